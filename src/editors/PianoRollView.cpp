/*
 * Converts between musical positions and canvas pixels for a piano roll, and turns clicks, drags
 * and wheel moves into beats, lengths and lane values. The view methods share one zoom and scroll,
 * so xOfBeat and beatAtX must stay inverses, as must rowTop and pitchAtY, or notes would be hit
 * away from where they are drawn. The PianoRollMaths functions keep no state and take grid, zoom
 * or height as arguments.
 */
#include "editors/PianoRollView.h"
#include "model/Identifiers.h"

#include <cmath>

float PianoRollView::xOfBeat (double beat) const noexcept
{
    return (float) ((beat - viewStartBeat) * pixelsPerBeat + keyboardWidth);
}

double PianoRollView::beatAtX (double x) const noexcept
{
    return (x - keyboardWidth) / pixelsPerBeat + viewStartBeat;
}

float PianoRollView::rowTop (int pitch) const noexcept
{
    return (float) ((127 - pitch) * rowHeight - scrollY);
}

int PianoRollView::pitchAtY (double y) const noexcept
{
    return juce::jlimit (0, 127, 127 - (int) std::floor ((scrollY + y) / rowHeight));
}

juce::Rectangle<float> PianoRollView::noteBounds (double beat, double duration, int pitch) const noexcept
{
    const auto left = xOfBeat (beat);
    const auto width = std::max (3.0f, xOfBeat (beat + duration) - left);
    return { left, rowTop (pitch), width, (float) rowHeight };
}

void PianoRollView::scrollToNotesOf (const juce::ValueTree& item)
{
    int lowest = 128, highest = -1;

    for (const auto& note : item)
    {
        if (! note.hasType (IDs::NOTE))
            continue;

        const int pitch = note.getProperty (IDs::pitch, 60);
        lowest = std::min (lowest, pitch);
        highest = std::max (highest, pitch);
    }

    // highest is still -1 when no NOTE child was seen. Centre 60 with 12 px rows gives 67 * 12 -
    // 200 = 604.
    const int centre = highest < 0 ? 60 : (lowest + highest) / 2;
    scrollY = std::max (0, (127 - centre) * rowHeight - 200);
}

int PianoRollView::maxScrollY (int height) const noexcept
{
    return std::max (0, 128 * rowHeight - (height - laneHeight));
}

void PianoRollView::applyWheel (const juce::ModifierKeys& mods, float mouseX, float deltaX, float deltaY, int height)
{
    if (mods.isCtrlDown())
    {
        // The beat under the mouse is read before the zoom changes, so that the new start can put
        // it back there. From start 0 at 80 px per beat, x = 216 is beat 2; a deltaY of 0.25 zooms
        // to 100 and the start becomes 2 - 160 / 100 = 0.4.
        const auto beat = beatAtX (mouseX);
        pixelsPerBeat = juce::jlimit (minPixelsPerBeat, maxPixelsPerBeat,
                                      pixelsPerBeat * std::pow (1.25, deltaY * 4.0));
        viewStartBeat = std::max (0.0, beat - ((double) mouseX - keyboardWidth) / pixelsPerBeat);
    }
    else if (mods.isShiftDown())
    {
        viewStartBeat = std::max (0.0, viewStartBeat - deltaY * 300.0 / pixelsPerBeat);
    }
    else if (std::abs (deltaX) > std::abs (deltaY))
    {
        viewStartBeat = std::max (0.0, viewStartBeat - deltaX * 300.0 / pixelsPerBeat);
    }
    else
    {
        scrollY = juce::jlimit (0, maxScrollY (height), scrollY - juce::roundToInt (deltaY * 300.0f));
    }
}

namespace PianoRollMaths
{
double drawnGridStep (double gridBeats, double pixelsPerBeat)
{
    auto step = gridBeats > 0.0 ? gridBeats : 1.0;

    while (step * pixelsPerBeat < 8.0)
        step *= 2.0;

    return step;
}

double insertBeat (double beat, double gridBeats, bool unsnapped)
{
    if (! unsnapped && gridBeats > 0.0)
        beat = std::floor (beat / gridBeats) * gridBeats;

    return std::max (0.0, beat);
}

double movedBeat (double startBeat, double deltaBeats, double gridBeats, bool unsnapped)
{
    auto beat = startBeat + deltaBeats;

    if (! unsnapped && gridBeats > 0.0)
        beat = std::round (beat / gridBeats) * gridBeats;

    return std::max (0.0, beat);
}

double resizedLength (double beat, double duration, double deltaBeats, double gridBeats, bool unsnapped)
{
    const auto end = beat + duration + deltaBeats;

    if (unsnapped || gridBeats <= 0.0)
        return std::max (0.01, end - beat);

    // The end is snapped, not the length: a note at 1.1 whose end is dragged to 1.9 on a 0.5 grid
    // ends at 2.0 and is 0.9 long.
    return std::max (gridBeats, std::round (end / gridBeats) * gridBeats - beat);
}

double quantizedBeat (double beat, double gridBeats, float strength, float swing)
{
    if (gridBeats <= 0.0)
        return std::max (0.0, beat);

    const auto g = std::round (beat / gridBeats);   // halves away from zero
    auto target = g * gridBeats;

    // fmod keeps the sign, so abs is needed for odd grid points below zero. Beat 0.2, grid 0.25,
    // swing 0.6 and strength 0.5 give the target 0.30 and the result 0.25.
    if (std::fmod (std::abs (g), 2.0) == 1.0)
        target += swing * gridBeats / 3.0;

    return std::max (0.0, beat + (target - beat) * strength);
}

int velocityAtY (float y, int height)
{
    const auto v = (int) ((height - y - 2.0f) * 127.0f / (float) PianoRollView::laneBand);
    return juce::jlimit (1, 127, v);
}

int controllerValueAtY (float y, int height, int controller)
{
    const auto v = juce::jlimit (0.0f, 1.0f, ((float) height - 4.0f - y) / (float) PianoRollView::laneBand);

    if (controller == 128)
        return juce::roundToInt (v * 16383.0f) - 8192;

    return juce::roundToInt (v * 127.0f);
}

// Inverse of controllerValueAtY, up to rounding, when the lane is laneHeight high: 90 - 8 is
// laneBand.
float controllerY (int value, int controller, juce::Rectangle<float> lane)
{
    const auto top = lane.getY() + 4.0f;
    const auto band = std::max (0.0f, lane.getHeight() - 8.0f);
    const auto normalised = controller == 128 ? (value + 8192.0f) / 16383.0f : value / 127.0f;
    return top + band - band * normalised;
}

double controllerBeat (double beat, double gridBeats, bool unsnapped)
{
    beat = std::max (0.0, beat);

    // The small offset keeps a beat already on the grid from dropping a whole step through
    // rounding: 0.3 / 0.1 comes out just under 3.
    if (! unsnapped && gridBeats > 0.0)
        beat = std::max (0.0, std::floor (beat / gridBeats + 1e-9) * gridBeats);

    return beat;
}

bool isBlackKey (int pitch)
{
    // The second modulo keeps the shift within 0 ... 11 for negative pitches: -1 gives 11.
    return ((1354 >> (((pitch % 12) + 12) % 12)) & 1) != 0;
}
} // namespace PianoRollMaths
