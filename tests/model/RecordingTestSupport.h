#pragma once

#include "SessionTestSupport.h"

// Shared by the recording, freeze and glue tests.
namespace recordingtest
{
inline juce::String pt (const char* utf8) { return juce::String::fromUTF8 (utf8); }

inline juce::Array<juce::ValueTree> childrenOfType (const juce::ValueTree& node, const juce::Identifier& type)
{
    juce::Array<juce::ValueTree> result;

    for (const auto& child : node)
        if (child.hasType (type))
            result.add (child);

    return result;
}
} // namespace recordingtest
