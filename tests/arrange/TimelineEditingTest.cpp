#include "TimelineTestSupport.h"
#include "engine/EngineIdentifiers.h"

using timelinetest::CanvasRig;

namespace
{
double startOf (const juce::ValueTree& item) { return item.getProperty (IDs::start); }
} // namespace

TEST (TimelineEditing, AGroupDragStopsAtZeroKeepingSpacingAndIsOneUndoStep)
{
    CanvasRig rig;
    auto t0 = rig.track ("A"), t1 = rig.track ("B");
    auto a = rig.item (t0, 1.0, 1.0), b = rig.item (t1, 3.0, 1.0);
    rig.edit.selectedItemIds = { rig.id (a), rig.id (b) };

    rig.drag ({ 150, rig.middleOf (t0) }, { 0, rig.middleOf (t0) });   // 1.5 s to the left
    EXPECT_DOUBLE_EQ (startOf (a), 0.0);
    EXPECT_DOUBLE_EQ (startOf (b), 2.0);
    EXPECT_EQ (a.getParent(), t0);

    rig.session.getUndoManager()->undo();
    EXPECT_DOUBLE_EQ (startOf (a), 1.0);
    EXPECT_DOUBLE_EQ (startOf (b), 3.0);
}

TEST (TimelineEditing, ItemsChangeTracksTogetherOrNotAtAll)
{
    CanvasRig rig;
    auto t0 = rig.track ("A"), t1 = rig.track ("B"), t2 = rig.track ("C");
    auto a = rig.item (t1, 1.0, 1.0), b = rig.item (t2, 1.0, 1.0);
    auto resident = rig.item (t1, 5.0, 1.0);
    rig.edit.selectedItemIds = { rig.id (a), rig.id (b) };

    // Down one track: b would leave the list, so both stay while moving in time.
    rig.drag ({ 150, rig.middleOf (t1) }, { 200, rig.middleOf (t2) });
    EXPECT_EQ (a.getParent(), t1);
    EXPECT_EQ (b.getParent(), t2);
    EXPECT_DOUBLE_EQ (startOf (a), 1.5);
    EXPECT_DOUBLE_EQ (startOf (b), 1.5);

    // Up one track: both move, and land on top of what the target holds.
    rig.drag ({ 200, rig.middleOf (t2) }, { 200, rig.middleOf (t1) });
    EXPECT_EQ (b.getParent(), t1);
    EXPECT_EQ (a.getParent(), t0);
    EXPECT_EQ (t1.indexOf (b), t1.getNumChildren() - 1);
    EXPECT_EQ (resident.getParent(), t1);
}

TEST (TimelineEditing, FrozenTracksNeitherGiveNorTakeItems)
{
    CanvasRig rig;
    auto live = rig.track ("A"), frozen = rig.track ("B"), other = rig.track ("C");
    auto a = rig.item (live, 1.0, 1.0);

    // A freeze keeps a copy of the track's item, id and all, and the
    // selection may still name it.
    auto kept = createItem ({}, 2.0, 1.0);
    juce::ValueTree store (IDs::FROZEN);
    store.appendChild (kept, nullptr);
    frozen.appendChild (store, nullptr);
    frozen.setProperty (IDs::frozen, true, nullptr);
    rig.edit.selectedItemIds = { rig.id (a), rig.id (kept) };

    rig.drag ({ 150, rig.middleOf (live) }, { 250, rig.middleOf (live) });
    EXPECT_DOUBLE_EQ (startOf (a), 2.0);
    EXPECT_EQ (kept.getParent(), store);
    EXPECT_DOUBLE_EQ (startOf (kept), 2.0);

    // A frozen track is refused as a target: unfreezing would drop the item.
    rig.drag ({ 250, rig.middleOf (live) }, { 250, rig.middleOf (frozen) });
    EXPECT_EQ (a.getParent(), live);

    // A live track further down still takes it.
    rig.drag ({ 250, rig.middleOf (live) }, { 250, rig.middleOf (other) });
    EXPECT_EQ (a.getParent(), other);
}

TEST (TimelineEditing, TrimsAndFadesKeepTheirLimits)
{
    orvantest::TempFolder folder;
    const auto wav = folder.child ("tres.wav");
    ASSERT_TRUE (orvantest::writeSineWav (wav, 48000.0, 1, 3.0));

    CanvasRig rig;
    auto t0 = rig.track ("A");
    auto audio = rig.item (t0, 2.0, 2.0, wav.getFullPathName());
    audio.setProperty (IDs::offset, 0.5, nullptr);
    audio.setProperty (IDs::fadeIn, 1.5, nullptr);
    juce::ValueTree take (IDs::TAKE);
    take.setProperty (IDs::offset, 0.5, nullptr);
    audio.appendChild (take, nullptr);
    const int y = rig.middleOf (t0);

    // Left edge far left: the content begins at its media's start, item and take alike.
    rig.drag ({ 201, y }, { 0, y });
    EXPECT_DOUBLE_EQ (startOf (audio), 1.5);
    EXPECT_DOUBLE_EQ ((double) audio.getProperty (IDs::offset), 0.0);
    EXPECT_DOUBLE_EQ ((double) take.getProperty (IDs::offset), 0.0);
    EXPECT_DOUBLE_EQ ((double) audio.getProperty (IDs::length), 2.5);

    // Right edge far right: stops at the end of the 3-s file.
    rig.drag ({ 398, y }, { 790, y });
    EXPECT_NEAR ((double) audio.getProperty (IDs::length), 3.0, 1.0e-9);

    // Left edge far right: 0.01 s stays and the fade-in shrinks with it.
    rig.drag ({ 151, y }, { 790, y });
    EXPECT_NEAR ((double) audio.getProperty (IDs::length), 0.01, 1.0e-9);
    EXPECT_NEAR ((double) audio.getProperty (IDs::fadeIn), 0.01, 1.0e-9);

    // A MIDI item cannot be lengthened at its right edge.
    auto midi = rig.item (t0, 5.0, 1.0);
    midi.setProperty (IDs::kind, "midi", nullptr);
    rig.drag ({ 598, y }, { 790, y });
    EXPECT_DOUBLE_EQ ((double) midi.getProperty (IDs::length), 1.0);

    // The fade-in handle in the top band: dragged past the fade-out it stops there.
    midi.setProperty (IDs::fadeOut, 0.25, nullptr);
    const int top = TimelineGeometry::trackTop (rig.session, t0, 0) + 4;
    rig.drag ({ 500, top }, { 790, top });
    EXPECT_DOUBLE_EQ ((double) midi.getProperty (IDs::fadeIn), 0.75);
}

TEST (TimelineEditing, LockedItemsAreSelectedButStay)
{
    CanvasRig rig;
    auto t0 = rig.track ("A");
    auto locked = rig.item (t0, 1.0, 1.0), free = rig.item (t0, 3.0, 1.0);
    locked.setProperty (IDs::locked, true, nullptr);
    const int y = rig.middleOf (t0);

    rig.drag ({ 150, y }, { 250, y });
    EXPECT_EQ (rig.edit.selectedItemIds, juce::StringArray (rig.id (locked)));
    EXPECT_DOUBLE_EQ (startOf (locked), 1.0);

    // In a selection, the locked one stays while the other moves.
    rig.edit.selectedItemIds = { rig.id (locked), rig.id (free) };
    rig.drag ({ 350, y }, { 450, y });
    EXPECT_DOUBLE_EQ (startOf (free), 4.0);
    EXPECT_DOUBLE_EQ (startOf (locked), 1.0);
}

TEST (TimelineEditing, AClickInASelectionNarrowsItAtRelease)
{
    CanvasRig rig;
    auto t0 = rig.track ("A");
    auto a = rig.item (t0, 1.0, 1.0), b = rig.item (t0, 3.0, 1.0);
    rig.edit.selectedItemIds = { rig.id (a), rig.id (b) };
    const int y = rig.middleOf (t0);

    rig.canvas.mouseDown (rig.event ({ 150, y }));
    EXPECT_EQ (rig.edit.selectedItemIds.size(), 2);     // a drag now would move both
    rig.canvas.mouseUp (rig.event ({ 151, y }, {}));
    EXPECT_EQ (rig.edit.selectedItemIds, juce::StringArray (rig.id (a)));
    EXPECT_DOUBLE_EQ (rig.edit.cursor, 1.51);
    EXPECT_DOUBLE_EQ (startOf (a), 1.0);

    // Shift-click on empty space keeps the selection and moves the cursor;
    // a right click there clears it and leaves the cursor.
    rig.canvas.mouseDown (rig.event ({ 700, y }, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (rig.edit.selectedItemIds.size(), 1);
    EXPECT_DOUBLE_EQ (rig.edit.cursor, 7.0);
    rig.canvas.mouseDown (rig.event ({ 600, y }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_TRUE (rig.edit.selectedItemIds.isEmpty());
    EXPECT_DOUBLE_EQ (rig.edit.cursor, 7.0);
}

TEST (TimelineEditing, MovingIntoAnotherItemCrossfadesBoth)
{
    CanvasRig rig;
    auto t0 = rig.track ("A");
    auto a = rig.item (t0, 0.0, 2.0), b = rig.item (t0, 3.0, 2.0);
    const int y = rig.middleOf (t0);

    rig.drag ({ 350, y }, { 200, y });   // b now starts at 1.5, overlapping a by 0.5 s
    EXPECT_DOUBLE_EQ (startOf (b), 1.5);
    EXPECT_GT ((double) a.getProperty (IDs::fadeOut, 0.0), 0.0);
    EXPECT_GT ((double) b.getProperty (IDs::fadeIn, 0.0), 0.0);

    // Switched off, a move leaves the fades alone.
    rig.edit.autoCrossfade = false;
    auto c = rig.item (t0, 6.0, 1.0);
    rig.drag ({ 650, y }, { 350, y });   // 3.0 ... 4.0, over b's last half second
    EXPECT_DOUBLE_EQ (startOf (c), 3.0);
    EXPECT_DOUBLE_EQ ((double) c.getProperty (IDs::fadeIn, 0.0), 0.0);
}

TEST (TimelineEditing, RulerDoubleClickSelectsOneBarAcrossASignatureChange)
{
    CanvasRig rig;
    rig.tempo (4.0, 120.0, 3, 4);

    struct Case { int x; double a, b; };
    for (const auto& c : { Case { 100, 0.0, 2.0 }, Case { 500, 4.0, 5.5 }, Case { 560, 5.5, 7.0 } })
    {
        rig.canvas.mouseDoubleClick (rig.event ({ c.x, 40 }));
        EXPECT_NEAR (rig.edit.loopA, c.a, 1.0e-9) << c.x;
        EXPECT_NEAR (rig.edit.loopB, c.b, 1.0e-9) << c.x;
    }
    EXPECT_FALSE (rig.edit.loopOn);
}
