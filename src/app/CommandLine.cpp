#include "app/CommandLine.h"

namespace
{
juce::String unquoted (const juce::String& text)
{
    return text.trim().unquoted().trim();
}
} // namespace

namespace CommandLine
{
juce::Array<juce::File> files (const juce::String& commandLine)
{
    juce::StringArray tokens;
    tokens.addTokens (commandLine, " ", "\"");

    juce::Array<juce::File> result;
    for (const auto& token : tokens)
    {
        const auto path = unquoted (token);
        if (path.isEmpty() || path.startsWith ("--") || ! juce::File::isAbsolutePath (path))
            continue;
        const juce::File file (path);
        if (file.existsAsFile())
            result.add (file);
    }
    return result;
}

bool hasTheme (const juce::String& commandLine)
{
    return commandLine.contains ("--tema=");
}

juce::String theme (const juce::String& commandLine)
{
    if (! hasTheme (commandLine))
        return {};
    const auto rest = commandLine.fromFirstOccurrenceOf ("--tema=", false, false);
    return unquoted (rest.upToFirstOccurrenceOf (" --", false, false));
}

juce::String snapshotPath (const juce::String& commandLine)
{
    if (! commandLine.contains ("--snapshot="))
        return {};
    const auto rest = commandLine.fromFirstOccurrenceOf ("--snapshot=", false, false);
    return unquoted (rest.upToFirstOccurrenceOf (" ", false, false));
}

int snapshotWidth (const juce::String& commandLine)
{
    if (! commandLine.contains ("--snapshot-w="))
        return 0;
    return commandLine.fromFirstOccurrenceOf ("--snapshot-w=", false, false).getIntValue();
}

juce::Rectangle<int> snapshotBounds (int width)
{
    return { 20, 20, width <= 0 ? 1600 : width, width <= 1700 ? 940 : 1040 };
}

juce::File snapshotFile (const juce::String& path)
{
    const int png = path.indexOfIgnoreCase (".png");
    const auto cut = png >= 0 ? path.substring (0, png + 4) : path;
    return juce::File::getCurrentWorkingDirectory().getChildFile (cut);
}

int splashRemainingMs (juce::uint32 shownAtMs, juce::uint32 nowMs)
{
    const auto elapsed = (juce::int64) (juce::int32) (nowMs - shownAtMs);
    return (int) juce::jlimit<juce::int64> (0, 1400, 1400 - elapsed);
}
} // namespace CommandLine
