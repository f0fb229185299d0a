/*
 * Checks the piano roll's arithmetic without opening a window: scrolling, zooming, the drawn grid,
 * snapping, quantising and the lane under the notes. The view tests set fields such as scrollY
 * directly or turn the wheel, then read the same object back, so each begins with a new view. The
 * other tests call functions that get all their input as arguments. The expected numbers rest on
 * rows 12 px high and a lane 90 px high.
 */
#include "TestSupport.h"
#include "editors/PianoRollView.h"
#include "model/Identifiers.h"
#include "model/ItemOps.h"

namespace
{
// Every note gets the same beat, length and velocity, so only its pitch can affect the scroll. An
// empty list gives an item without notes.
juce::ValueTree itemWithPitches (std::initializer_list<int> pitches)
{
    juce::ValueTree item (IDs::ITEM);
    for (auto p : pitches)
        addNote (item, p, 0.0, 1.0, 100, nullptr);
    return item;
}
} // namespace

TEST (PianoRollMaths, InitialScrollCentresTheNotes)
{
    struct Case { std::initializer_list<int> pitches; int scrollY; };
    // The results fit (127 - centre) * 12 - 200: pitch 60 gives 804 - 200 = 604, pitch 100 gives
    // 324 - 200 = 124, and pitch 127 gives -200, which is held at 0.
    const Case cases[] = {
        { {}, 604 },            // no notes: centred on 60
        { { 40, 81 }, 604 },    // (40 + 81) / 2 = 60
        { { 100 }, 124 },
        { { 127 }, 0 },         // would be negative
    };

    for (const auto& c : cases)
    {
        PianoRollView view;
        // A value no case expects, so a call that left scrollY alone would fail.
        view.scrollY = 999;
        view.scrollToNotesOf (itemWithPitches (c.pitches));
        EXPECT_EQ (view.scrollY, c.scrollY) << "first pitch " << (c.pitches.size() ? *c.pitches.begin() : -1);
    }
}

TEST (PianoRollMaths, WheelKeepsZoomAndScrollInRange)
{
    PianoRollView view;
    juce::Random random (1234);
    const int height = 500;
    const juce::ModifierKeys kinds[] = { juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::shiftModifier, {} };

    for (int i = 0; i < 2000; ++i)
    {
        const auto mods = kinds[random.nextInt (3)];
        const auto x = random.nextFloat() * 800.0f;
        const auto before = view.beatAtX (x);

        view.applyWheel (mods, x, random.nextFloat() * 2.0f - 1.0f, random.nextFloat() * 2.0f - 1.0f, height);

        ASSERT_GE (view.pixelsPerBeat, 10.0);
        ASSERT_LE (view.pixelsPerBeat, 800.0);
        ASSERT_GE (view.viewStartBeat, 0.0);
        ASSERT_GE (view.scrollY, 0);
        // 128 rows of 12 px less the 410 px above the lane: 1536 - 410 = 1126.
        ASSERT_LE (view.scrollY, 128 * 12 - (height - 90));

        // The beat under the mouse stays put unless the left edge hit beat 0.
        if (mods.isCtrlDown() && view.viewStartBeat > 0.0)
        {
            ASSERT_NEAR (view.beatAtX (x), before, 1e-9);
        }
    }
}

TEST (PianoRollMaths, ZoomStopsAtItsLimits)
{
    PianoRollView view;
    for (int i = 0; i < 50; ++i)
        view.applyWheel (juce::ModifierKeys::ctrlModifier, 300.0f, 0.0f, 1.0f, 500);
    EXPECT_EQ (view.pixelsPerBeat, 800.0);

    for (int i = 0; i < 50; ++i)
        view.applyWheel (juce::ModifierKeys::ctrlModifier, 300.0f, 0.0f, -1.0f, 500);
    EXPECT_EQ (view.pixelsPerBeat, 10.0);
}

TEST (PianoRollMaths, DrawnGridDoublesUntilEightPixels)
{
    EXPECT_EQ (PianoRollMaths::drawnGridStep (0.125, 10.0), 1.0);   // 1.25, 2.5, 5, 10 px
    EXPECT_EQ (PianoRollMaths::drawnGridStep (0.25, 80.0), 0.25);
    // 3.33 px doubles to 6.67 and then to 13.33, so 1/3 becomes 4/3. Doubling loses no precision,
    // which is why an exact comparison holds.
    EXPECT_EQ (PianoRollMaths::drawnGridStep (1.0 / 3.0, 10.0), 4.0 / 3.0);
}

TEST (PianoRollMaths, CoordinatesRoundTripAndClampPitch)
{
    PianoRollView view;
    view.viewStartBeat = 2.0;
    view.scrollY = 604;

    EXPECT_FLOAT_EQ (view.xOfBeat (2.0), 56.0f);
    EXPECT_NEAR (view.beatAtX (view.xOfBeat (5.3)), 5.3, 1e-5);
    EXPECT_EQ (view.pitchAtY (view.rowTop (60)), 60);
    // A row owns its top edge but not its bottom one: 12 px down already belongs to the next lower
    // pitch.
    EXPECT_EQ (view.pitchAtY (view.rowTop (60) + 11.9f), 60);
    EXPECT_EQ (view.pitchAtY (view.rowTop (60) + 12.0f), 59);
    EXPECT_EQ (view.pitchAtY (-10000.0), 127);
    EXPECT_EQ (view.pitchAtY (10000.0), 0);

    // A very short note keeps a width that can be seen and clicked.
    EXPECT_EQ (view.noteBounds (3.0, 0.001, 60).getWidth(), 3.0f);
    EXPECT_FLOAT_EQ (view.noteBounds (3.0, 0.5, 60).getWidth(), 40.0f);
}

TEST (PianoRollMaths, SnappingOfInsertMoveAndResize)
{
    // 3.9 is 15.6 steps of 0.25: inserting takes step 15, while moving takes the nearest, 16. A
    // last argument of true turns snapping off, yet beat 0 stays the lower bound.
    EXPECT_EQ (PianoRollMaths::insertBeat (3.9, 0.25, false), 3.75);   // down
    EXPECT_NEAR (PianoRollMaths::insertBeat (3.9, 0.25, true), 3.9, 1e-12);
    EXPECT_EQ (PianoRollMaths::insertBeat (-0.3, 0.25, false), 0.0);
    EXPECT_EQ (PianoRollMaths::movedBeat (3.0, 0.9, 0.25, false), 4.0); // nearest
    EXPECT_EQ (PianoRollMaths::movedBeat (1.0, -5.0, 0.25, false), 0.0);
    EXPECT_EQ (PianoRollMaths::movedBeat (1.0, -5.0, 0.25, true), 0.0);
    EXPECT_EQ (PianoRollMaths::movedBeat (1.0, 2.0, 1.0 / 3.0, false), 3.0);

    // A note cannot shrink below one grid step, or below 0.01 beat with snapping off. Growing to
    // 1.6 is 6.4 steps, so it ends at 6 steps, 1.5.
    EXPECT_EQ (PianoRollMaths::resizedLength (1.0, 1.0, -5.0, 0.25, false), 0.25);
    EXPECT_EQ (PianoRollMaths::resizedLength (1.0, 1.0, -5.0, 0.25, true), 0.01);
    EXPECT_EQ (PianoRollMaths::resizedLength (1.0, 1.0, 0.6, 0.25, false), 1.5);
    EXPECT_NEAR (PianoRollMaths::resizedLength (1.0, 1.0, 0.6, 0.25, true), 1.6, 1e-12);
}

TEST (PianoRollMaths, Quantise)
{
    struct Case { double beat; float strength, swing; double expected; };
    const Case cases[] = {
        { 0.125, 1.0f, 0.0f, 0.25 },      // half a step rounds away from zero
        { 0.125, 1.0f, 0.66f, 0.305 },    // odd grid point swings by a third
        { 0.375, 1.0f, 0.66f, 0.5 },      // even grid point does not
        { 1.1, 0.5f, 0.0f, 1.05 },
        { 0.1, 1.0f, 0.0f, 0.0 },
    };

    // Odd grid points move by swing * step / 3: 0.25 + 0.66 * 0.25 / 3 = 0.305. Strength covers
    // part of the way: at 0.5, 1.1 goes half way to 1.0.
    for (const auto& c : cases)
        EXPECT_NEAR (PianoRollMaths::quantizedBeat (c.beat, 0.25, c.strength, c.swing), c.expected, 1e-6)
            << c.beat << " strength " << c.strength << " swing " << c.swing;
}

TEST (PianoRollMaths, LaneValues)
{
    const int height = 400;
    const juce::Rectangle<float> lane (0.0f, height - 90.0f, 600.0f, 90.0f);
    const auto top = lane.getY() + 4.0f, bottom = lane.getBottom() - 4.0f;

    // The range -8192 to 8191 is not symmetric, so 0 lies about 0.0025 px off the middle; the
    // tolerance allows for that.
    EXPECT_NEAR (PianoRollMaths::controllerY (0, 128, lane), (top + bottom) / 2.0f, 0.01f);
    EXPECT_FLOAT_EQ (PianoRollMaths::controllerY (8191, 128, lane), top);
    EXPECT_FLOAT_EQ (PianoRollMaths::controllerY (-8192, 128, lane), bottom);
    EXPECT_FLOAT_EQ (PianoRollMaths::controllerY (127, 74, lane), top);

    EXPECT_EQ (PianoRollMaths::controllerValueAtY (lane.getY(), height, 128), 8191);
    EXPECT_EQ (PianoRollMaths::controllerValueAtY ((float) height - 1.0f, height, 128), -8192);
    EXPECT_EQ (PianoRollMaths::controllerValueAtY (lane.getY(), height, 7), 127);
    EXPECT_EQ (PianoRollMaths::controllerValueAtY ((float) height, height, 7), 0);

    EXPECT_EQ (PianoRollMaths::velocityAtY (lane.getY(), height), 127);
    // Velocity stops at 1, since a MIDI note-on with velocity 0 means note-off.
    EXPECT_EQ (PianoRollMaths::velocityAtY ((float) height, height), 1);
    EXPECT_EQ (PianoRollMaths::velocityAtY ((float) height - 43.0f, height), 63);
}

TEST (PianoRollMaths, BlackKeys)
{
    juce::String keys;
    for (int p = 60; p < 72; ++p)
        keys << (PianoRollMaths::isBlackKey (p) ? "b" : "w");
    EXPECT_EQ (keys, "wbwbwwbwbwbw");
}
