#pragma once

#include "OrvanJuce.h"

// The zoom and scroll of a piano roll and the coordinate maths of its canvas:
// a keyboard at the left, 128 pitch rows above a lane of velocities or
// controller values at the bottom. Beats are quarter notes from the item's
// content origin; x and y are component pixels. Plain values, message thread.
struct PianoRollView
{
    static constexpr int keyboardWidth = 56;
    static constexpr int laneHeight = 90;
    static constexpr int laneBand = 82;        // value band: 4 px below the lane top to 4 px above the bottom
    static constexpr double minPixelsPerBeat = 10.0;
    static constexpr double maxPixelsPerBeat = 800.0;

    double pixelsPerBeat = 80.0;
    int rowHeight = 12;
    double viewStartBeat = 0.0;                // never below 0
    int scrollY = 0;                           // pixels, 0 ... maxScrollY

    float xOfBeat (double beat) const noexcept;
    double beatAtX (double x) const noexcept;
    float rowTop (int pitch) const noexcept;
    // 0 ... 127 for any y.
    int pitchAtY (double y) const noexcept;

    // At least 3 px wide, so that a very short note can still be seen and hit.
    juce::Rectangle<float> noteBounds (double beat, double duration, int pitch) const noexcept;

    // Centres the rows on the middle of the item's notes (pitch 60 without
    // notes), 200 px below the top edge.
    void scrollToNotesOf (const juce::ValueTree& item);

    // The wheel: Ctrl zooms around the mouse x, Shift or a mostly horizontal
    // move scrolls the beats, otherwise the rows scroll. The height is that of
    // the whole canvas, lane included.
    void applyWheel (const juce::ModifierKeys& mods, float mouseX, float deltaX, float deltaY, int height);

    int maxScrollY (int height) const noexcept;
};

namespace PianoRollMaths
{
// The step of the drawn grid lines: the grid doubled until lines are at least
// 8 px apart.
double drawnGridStep (double gridBeats, double pixelsPerBeat);

// Where a click inserts a note: snapped down to the grid unless unsnapped;
// never below 0.
double insertBeat (double beat, double gridBeats, bool unsnapped);

// A note dragged by deltaBeats from where it started: nearest grid point
// unless unsnapped; never below 0.
double movedBeat (double startBeat, double deltaBeats, double gridBeats, bool unsnapped);

// The length of a note whose end is dragged by deltaBeats: its end on the
// nearest grid point and at least one grid step, or unsnapped at least 0.01.
double resizedLength (double beat, double duration, double deltaBeats, double gridBeats, bool unsnapped);

// The start of a quantised note: towards its grid point (halves away from
// zero) by the strength 0 ... 1, odd grid points later by swing · grid / 3.
double quantizedBeat (double beat, double gridBeats, float strength, float swing);

// The velocity a press at y in the lane sets: 1 ... 127.
int velocityAtY (float y, int height);

// The controller value a press at y in the lane draws: -8192 ... 8191 for
// pitch bend (128), 0 ... 127 otherwise.
int controllerValueAtY (float y, int height, int controller);

// The y of a controller value in the lane rectangle.
float controllerY (int value, int controller, juce::Rectangle<float> lane);

// The beat a controller point is drawn at: the grid point at or before the
// beat unless unsnapped; never below 0.
double controllerBeat (double beat, double gridBeats, bool unsnapped);

// True for the pitches drawn as black keys.
bool isBlackKey (int pitch);
} // namespace PianoRollMaths
