/*
 * Walks a project subtree depth first and gathers the media paths its nodes name, resolved to full
 * paths and without repeats. Built-in effects are asked through a temporary processor that reads
 * their saved state; plug-ins are passed over.
 */
#include "model/MediaReferences.h"

#include "effects/BuiltinFactory.h"
#include "model/Identifiers.h"

#include <unordered_set>

namespace
{
juce::String resolved (const juce::String& path, const juce::File& folder)
{
    if (juce::File::isAbsolutePath (path))
        return juce::File (path).getFullPathName();
    // Without a folder a relative path becomes empty, and mediaNamedBy removes it at the end.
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

    // Made only to read the names from the state; an unknown type gives null and so no files.
    const auto processor = createBuiltinProcessor (fx.getProperty (IDs::type).toString());
    return processor != nullptr ? processor->filesNamedByState (bytes.getData(), (int) bytes.getSize())
                                : juce::StringArray();
}

// The paths named, each once in the order first met. A project names the
// same few files in thousands of items: a path met before is passed over
// before it is resolved or looked for among those found.
struct Collector
{
    const juce::File& folder;
    bool withEffects;
    juce::StringArray& into;
    std::unordered_set<juce::String> met;

    void add (const juce::String& path)
    {
        // Two filters: `met` compares raw texts, the array full paths. With folder /p, "a.wav" and
        // "/p/a.wav" pass the first as different and are merged by the second.
        if (met.insert (path).second)
            into.addIfNotAlreadyThere (resolved (path, folder));
    }

    void collect (const juce::ValueTree& node)
    {
        for (const auto* property : { &IDs::file, &IDs::reversedFrom })
            if (const auto path = node.getProperty (*property).toString(); path.isNotEmpty())
                add (path);

        if (withEffects && node.hasType (IDs::FX))
            for (const auto& path : filesOfEffect (node))
                add (path);

        for (const auto& child : node)
            collect (child);
    }
};
} // namespace

juce::StringArray mediaNamedBy (const juce::ValueTree& subtree, const juce::File& folder, bool withEffects)
{
    juce::StringArray paths;
    Collector { folder, withEffects, paths, {} }.collect (subtree);
    paths.removeEmptyStrings();
    return paths;
}
