/*
 * Answers questions about the argument list and does the small sums start-up needs, holding no
 * state: each call scans the list again. The switches with a value share valueAfter, which stops
 * at the first match, so later repeats are ignored.
 */
#include "app/CommandLine.h"

namespace
{
// The rest of the first argument that starts with the prefix; false when none does.
bool valueAfter (const juce::StringArray& arguments, const juce::String& prefix, juce::String& value)
{
    for (const auto& argument : arguments)
    {
        // The "=" in the prefix keeps "--snapshot=" from matching "--snapshot-w=800".
        if (argument.startsWith (prefix))
        {
            value = argument.substring (prefix.length());
            return true;
        }
    }
    return false;
}
} // namespace

namespace CommandLine
{
bool hasSwitch (const juce::StringArray& arguments, const juce::String& name)
{
    return arguments.contains (name);
}

juce::Array<juce::File> files (const juce::StringArray& arguments)
{
    juce::Array<juce::File> result;
    for (const auto& path : arguments)
    {
        if (path.isEmpty() || path.startsWith ("--") || ! juce::File::isAbsolutePath (path))
            continue;
        const juce::File file (path);
        if (file.existsAsFile())
            result.add (file);
    }
    return result;
}

bool hasTheme (const juce::StringArray& arguments)
{
    // Tells "--tema=" with nothing after it from no switch at all, which theme cannot.
    juce::String value;
    return valueAfter (arguments, "--tema=", value);
}

juce::String theme (const juce::StringArray& arguments)
{
    juce::String value;
    valueAfter (arguments, "--tema=", value);
    return value.trim();
}

juce::String snapshotPath (const juce::StringArray& arguments)
{
    juce::String value;
    valueAfter (arguments, "--snapshot=", value);
    return value;
}

int snapshotWidth (const juce::StringArray& arguments)
{
    juce::String value;
    valueAfter (arguments, "--snapshot-w=", value);
    return value.getIntValue();
}

juce::Rectangle<int> snapshotBounds (int width)
{
    // The height follows the width given: 1700 gives 940, 1701 gives 1040, and 0 gives 1600 x 940.
    return { 20, 20, width <= 0 ? 1600 : width, width <= 1700 ? 940 : 1040 };
}

juce::File snapshotFile (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

int splashRemainingMs (juce::uint32 shownAtMs, juce::uint32 nowMs)
{
    // Shown at 0xfffffff0 and asked at 100, the difference is 116, so 1284 ms remain.
    const auto elapsed = (juce::int64) (juce::int32) (nowMs - shownAtMs);
    // The 64-bit type keeps 1400 - elapsed from overflowing at the most negative difference.
    return (int) juce::jlimit<juce::int64> (0, 1400, 1400 - elapsed);
}
} // namespace CommandLine
