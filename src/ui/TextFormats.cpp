/*
 * Turns gains, durations and dates into display text, without keeping any state.
 */
#include "ui/TextFormats.h"

#include <cmath>

juce::String gainToDbText (double gain)
{
    // Written as a negation so that NaN also ends here.
    if (! (gain > 0.0))
        return "-inf";

    double db = juce::jmax (-100.0, 20.0 * std::log10 (gain));
    if (std::abs (db) < 0.05)
        db = 0.0;   // no "-0.0" just below unity
    return (db > 0.05 ? "+" : "") + juce::String (db, 1);
}

juce::String formatMinutesSeconds (double seconds)
{
    // Rounded before splitting so carries work: 59.9996 s becomes 60000 ms and reads "1:00.000",
    // not "0:60.000".
    const auto ms = (juce::int64) std::llround (std::abs (seconds) * 1000.0);
    const auto minutes = ms / 60000;
    const auto rest = ms % 60000;

    return juce::String (seconds < 0.0 ? "-" : "") + juce::String (minutes) + ":"
           + juce::String (rest / 1000).paddedLeft ('0', 2) + "."
           + juce::String (rest % 1000).paddedLeft ('0', 3);
}

juce::String dateTimeText (juce::Time time)
{
    return time.formatted ("%d/%m/%Y %H:%M");
}
