#include "ui/SettingsNumbers.h"

#include <cmath>

namespace
{
struct Range
{
    const char* key;
    double fallback, lowest, highest;
    double step;   // 0: any value in between
};

// The menus offer autosave periods up to 15 minutes, count-ins up to 4 bars
// and metronome levels up to 0 dB (-100 dB and below mute the click); the
// render dialog bit depths of 16, 24 or 32, formats 0 to 3 and tails up to
// 30 s; the media explorer's volume slider runs from -40 to +6 dB.
constexpr Range ranges[] = {
    { "autosaveMinutes", 5.0, 0.0, 15.0, 1.0 },
    { "countInBars", 0.0, 0.0, 4.0, 1.0 },
    { "metronomeDb", -6.0, -100.0, 0.0, 0.0 },
    { "renderBits", 24.0, 16.0, 32.0, 8.0 },
    { "renderFormat", 0.0, 0.0, 3.0, 1.0 },
    { "renderTail", 0.0, 0.0, 30.0, 0.0 },
    { "mediaVolume", -6.0, -40.0, 6.0, 0.0 },
};

const Range* rangeOf (const juce::String& key)
{
    for (const auto& range : ranges)
        if (key == range.key)
            return &range;

    return nullptr;
}

double bounded (const Range& range, double value)
{
    if (! std::isfinite (value))
        return range.fallback;

    value = juce::jlimit (range.lowest, range.highest, value);
    return range.step > 0.0 ? range.lowest + std::round ((value - range.lowest) / range.step) * range.step : value;
}

// Digits with an optional sign, point and exponent: what getDoubleValue reads
// in full, so "abc" or "12 min" do not pass as 0 or 12.
bool isNumberText (const juce::String& text)
{
    const auto t = text.trim();
    return t.isNotEmpty() && t.containsOnly ("0123456789+-.eE") && t.containsAnyOf ("0123456789");
}
} // namespace

namespace SettingsNumbers
{
double read (const juce::PropertySet* settings, const juce::String& key)
{
    const auto* range = rangeOf (key);

    if (range == nullptr)
        return 0.0;

    const auto text = settings != nullptr ? settings->getValue (key) : juce::String();
    return isNumberText (text) ? bounded (*range, text.trim().getDoubleValue()) : range->fallback;
}

int readInt (const juce::PropertySet* settings, const juce::String& key)
{
    return juce::roundToInt (read (settings, key));
}

double limit (const juce::String& key, double value)
{
    const auto* range = rangeOf (key);
    return range != nullptr ? bounded (*range, value) : 0.0;
}
} // namespace SettingsNumbers
