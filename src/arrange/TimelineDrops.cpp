/*
 * Turns the media wildcard into a list of dotted, lower-case extensions, then judges dropped paths
 * against it by their text alone.
 */
#include "arrange/TimelineDrops.h"

namespace TimelineDrops
{
juce::StringArray acceptedExtensions (const juce::String& mediaWildcard)
{
    juce::StringArray extensions;

    for (auto pattern : juce::StringArray::fromTokens (mediaWildcard, ";,", {}))
    {
        // "*.WAV" is stored as ".wav". A bare "*" or "*.*" shrinks to "" or ".", which the length
        // test drops, so a catch-all pattern adds nothing.
        pattern = pattern.removeCharacters ("*").trim();
        if (pattern.length() > 1 && pattern.startsWithChar ('.'))
            extensions.addIfNotAlreadyThere (pattern.toLowerCase());
    }

    for (const auto* more : { ".mid", ".midi", ".als", ".cfg", ".orvan" })
        extensions.addIfNotAlreadyThere (more);

    return extensions;
}

bool isAccepted (const juce::String& path, const juce::StringArray& extensions)
{
    const auto extension = juce::File::createFileWithoutCheckingPath (path).getFileExtension();
    // A path without an extension is refused before the list is searched.
    return extension.isNotEmpty() && extensions.contains (extension, true);
}

bool isProjectFile (const juce::File& file)
{
    return file.hasFileExtension ("orvan;als;cfg");
}

juce::StringArray absolutePaths (const juce::StringArray& paths)
{
    juce::StringArray result;
    for (const auto& path : paths)
        if (juce::File::isAbsolutePath (path))
            result.add (path);
    return result;
}
} // namespace TimelineDrops
