/*
 * Turns times, lengths, tempos and transport states into display text, and reads typed tempo,
 * signature and selection time back into numbers. The functions keep no state; whatever depends on
 * tempo or meter is asked of the TempoMap passed in. formatLength handles only the bars.beats
 * format itself and hands the others to formatTime. The parsers trim what the user typed and clamp
 * it into range.
 */
#include "arrange/TransportTexts.h"

#include "ui/TextFormats.h"

#include <cmath>
#include <cstdlib>

juce::String TransportTexts::formatTime (const TempoMap& map, double sampleRate, double t, int format)
{
    switch (format)
    {
        case 1:
            return formatMinutesSeconds (t);
        case 2:
            return juce::String (t, 3);
        case 3:
            return juce::String ((juce::int64) std::llround (sampleRate * t));
        case 4:
        {
            // Frames are counted on the magnitude so that a negative time
            // reads as the positive one with a sign, not as negative fields.
            const auto frames = (juce::int64) std::floor (30.0 * std::abs (t) + 1e-9);
            const auto two = [] (juce::int64 v) { return juce::String (v).paddedLeft ('0', 2); };
            // The sign needs at least one whole frame: -0.01 s floors to 0 frames and reads
            // 0:00:00:00 without a minus.
            return juce::String (t < 0.0 && frames > 0 ? "-" : "") + juce::String (frames / 108000) + ":"
                   + two ((frames % 108000) / 1800) + ":" + two ((frames % 1800) / 30) + ":" + two (frames % 30);
        }
        default:
            return map.formatBarsBeats (t);
    }
}

juce::String TransportTexts::formatLength (const TempoMap& map, double sampleRate, double from, double to,
                                           int format)
{
    if (format != 0)
        return formatTime (map, sampleRate, std::max (to - from, 0.0), format);

    // Both ends go through the map, so tempo changes between them are counted.
    const auto beats = std::max (0.0, map.beatAt (to) - map.beatAt (from));
    const auto& seg = map.segmentAt (from);
    // The bar length in whole quarter notes: 6/8 gives 3. A 1/16 bar is 0.25 and rounds to 0, so
    // the lower bound of 1 keeps the division and remainder below valid.
    const auto barLength = std::max<juce::int64> (1, std::llround (4.0 * seg.num / seg.den));
    const auto whole = (juce::int64) std::floor (beats + 1e-9);
    // When beats lies a hair under a whole number, whole has already been rounded up and the
    // difference is negative; the clamp turns that into 0. In 4/4, 9.5 beats read 2.1.50.
    const auto hundredths = juce::jlimit (0, 99, (int) std::floor ((beats - (double) whole) * 100.0));
    return juce::String (whole / barLength) + "." + juce::String (whole % barLength) + "."
           + juce::String (hundredths).paddedLeft ('0', 2);
}

juce::String TransportTexts::bpmText (double bpm)
{
    auto text = juce::String (bpm, 2);
    // Zeros go first and the point second: "120.00" becomes "120." and then "120". Trimming both
    // characters in one pass would also eat the zero of 120.
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return text;
}

juce::String TransportTexts::statusText (bool recording, bool playing, bool paused)
{
    if (recording)
        return "Gravando";
    if (playing)
        return "Tocando";
    if (paused)
        return "Pausado";
    return "Parado";
}

juce::String TransportTexts::automationText (const juce::String& mode)
{
    if (mode == "read")
        return "Read";
    if (mode == "touch")
        return "Touch";
    if (mode == "latch")
        return "Latch";
    if (mode == "write")
        return "Write";
    return "Desligada";
}

std::optional<double> TransportTexts::parseTempo (const juce::String& text)
{
    const auto cleaned = text.trim().replaceCharacter (',', '.');
    if (cleaned.isEmpty())
        return std::nullopt;

    const auto utf8Text = cleaned.toStdString();
    char* end = nullptr;
    const auto value = std::strtod (utf8Text.c_str(), &end);
    // strtod stops at the first character it can't use, so "120 bpm" is refused by the end check.
    // It also accepts words such as "inf", which the finite check refuses.
    if (end == utf8Text.c_str() || *end != '\0' || ! std::isfinite (value))
        return std::nullopt;
    return juce::jlimit (20.0, 400.0, value);
}

std::optional<std::pair<int, int>> TransportTexts::parseSignature (const juce::String& text)
{
    juce::StringArray parts;
    parts.addTokens (text, "/", {});
    if (parts.size() != 2)
        return std::nullopt;

    const auto den = parts[1].trim().getIntValue();
    if (den != 2 && den != 4 && den != 8 && den != 16)
        return std::nullopt;
    return std::make_pair (juce::jlimit (1, 32, parts[0].trim().getIntValue()), den);
}

double TransportTexts::parseSelectionTime (const TempoMap& map, const juce::String& text)
{
    const auto cleaned = text.trim().replaceCharacter (',', '.');
    double t = 0.0;

    const auto firstDot = cleaned.indexOfChar ('.');
    // A second dot marks bar.beat.hundredths and guarantees at least three parts; with one dot or
    // none the text is seconds.
    if (firstDot >= 0 && cleaned.substring (firstDot + 1).containsChar ('.'))
    {
        juce::StringArray parts;
        parts.addTokens (cleaned, ".", {});
        const auto bar = parts[0].getDoubleValue();
        const auto beat = parts[1].getDoubleValue();
        const auto hundredths = parts[2].getDoubleValue();
        // Bars and beats are typed from 1, hence the subtractions. "3.2.50" takes the start of bar
        // 3, turns it into beats and adds 1 + 0.5 quarter notes before going back to seconds.
        const auto barStart = map.timeAtBar (bar - 1.0);
        t = map.timeAtBeat (map.beatAt (barStart) + (beat - 1.0) + hundredths / 100.0);
    }
    else
    {
        t = cleaned.getDoubleValue();
    }

    return std::isfinite (t) ? std::max (t, 0.0) : 0.0;
}
