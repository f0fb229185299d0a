#pragma once

#include "OrvanJuce.h"

// The numbers of the settings file, each read with its default and bounded
// to the values the program itself offers: a file edited by hand (or written
// by another version) may hold anything, and an autosave period of 40000
// minutes overflows the timer into one backup per millisecond.
namespace SettingsNumbers
{
// The stored value of the key, or its default when absent, empty or no
// finite number, brought into its range (and onto its steps, such as bit
// depths of 16, 24 or 32). A key the program does not know reads as 0.
double read (const juce::PropertySet* settings, const juce::String& key);
int readInt (const juce::PropertySet* settings, const juce::String& key);

// A value for the key brought into its range, as read does.
double limit (const juce::String& key, double value);
} // namespace SettingsNumbers
