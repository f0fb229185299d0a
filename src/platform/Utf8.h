#pragma once

#include "OrvanJuce.h"

// A text written in the sources as UTF-8 (every Portuguese literal), as a
// juce::String. juce::String's own const char* constructor takes ASCII only.
inline juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}
