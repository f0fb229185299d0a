#include "model/MediaReferences.h"

#include "effects/BuiltinFactory.h"
#include "model/Identifiers.h"

namespace
{
juce::String resolved (const juce::String& path, const juce::File& folder)
{
    if (juce::File::isAbsolutePath (path))
        return juce::File (path).getFullPathName();
    return folder != juce::File() ? folder.getChildFile (path).getFullPathName() : juce::String();
}

juce::StringArray filesOfEffect (const juce::ValueTree& fx)
{
    if (fx.getProperty (IDs::kind).toString() == "plugin")
        return {};

    const auto state = fx.getProperty (IDs::state).toString();
    juce::MemoryBlock bytes;
    if (state.isEmpty() || ! bytes.fromBase64Encoding (state))
        return {};

    const auto processor = createBuiltinProcessor (fx.getProperty (IDs::type).toString());
    return processor != nullptr ? processor->filesNamedByState (bytes.getData(), (int) bytes.getSize())
                                : juce::StringArray();
}

void collect (const juce::ValueTree& node, const juce::File& folder, bool withEffects, juce::StringArray& into)
{
    for (const auto* property : { &IDs::file, &IDs::reversedFrom })
        if (const auto path = node.getProperty (*property).toString(); path.isNotEmpty())
            into.addIfNotAlreadyThere (resolved (path, folder));

    if (withEffects && node.hasType (IDs::FX))
        for (const auto& path : filesOfEffect (node))
            into.addIfNotAlreadyThere (resolved (path, folder));

    for (const auto& child : node)
        collect (child, folder, withEffects, into);
}
} // namespace

juce::StringArray mediaNamedBy (const juce::ValueTree& subtree, const juce::File& folder, bool withEffects)
{
    juce::StringArray paths;
    collect (subtree, folder, withEffects, paths);
    paths.removeEmptyStrings();
    return paths;
}
