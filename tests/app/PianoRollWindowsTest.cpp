/*
 * Checks when piano roll windows are created, reused and dropped, using a full main window for
 * each case. Windows are looked up by item id, but each one belongs to a particular item tree, so
 * the tests compare both the id and the tree. The rolls are opened by a direct call, by inserting
 * an item and by a double click on the timeline.
 */
#include "ShellTestSupport.h"
#include "arrange/TimelineGeometry.h"
#include "editors/PianoRollWindow.h"
#include "model/Identifiers.h"

TEST (MainComponentPianoRoll, OneWindowPerItemGoneWithTheProject)
{
    shelltest::ShellRig rig;
    auto track = rig.session.addTrack ("Teclas");
    auto item = rig.session.createMidiItem (track, 0.0, 4.0);
    const auto id = item[IDs::id].toString();
    ASSERT_TRUE (id.isNotEmpty());

    rig.main.getWindows().showPianoRoll (item);
    auto* window = rig.main.getWindows().getPianoRollWindow (id);
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (window->getName(), "Piano roll: Teclas / MIDI");

    // Closing hides; asking again shows the same window with its choices.
    window->getContent().getCanvas().setGridBeats (0.5);
    window->closeButtonPressed();
    rig.main.getWindows().showPianoRoll (item);
    EXPECT_EQ (rig.main.getWindows().getPianoRollWindow (id), window);
    EXPECT_TRUE (window->isVisible());
    // The grid set before closing is still there, so the content was kept and not rebuilt.
    EXPECT_EQ (window->getContent().getCanvas().getGridBeats(), 0.5);

    // Another tree under the same id (as an undo can bring back) gets a window of its own.
    auto copy = item.createCopy();
    // The old tree leaves before the copy joins, so the track never holds two items with the same
    // id.
    track.removeChild (item, nullptr);
    track.appendChild (copy, nullptr);
    rig.main.getWindows().showPianoRoll (copy);
    ASSERT_NE (rig.main.getWindows().getPianoRollWindow (id), nullptr);
    // ValueTree equality compares the shared object, not the contents. An equal-looking window
    // still tied to the old item would fail here.
    EXPECT_EQ (rig.main.getWindows().getPianoRollWindow (id)->getItem(), copy);

    // An audio item has no piano roll.
    auto audio = copy.createCopy();
    // The new id keeps the lookup below from finding the window of the MIDI item this was copied
    // from.
    audio.setProperty (IDs::kind, "audio", nullptr);
    audio.setProperty (IDs::id, "audio-1", nullptr);
    rig.main.getWindows().showPianoRoll (audio);
    EXPECT_EQ (rig.main.getWindows().getPianoRollWindow ("audio-1"), nullptr);

    ASSERT_TRUE (rig.main.addProjectTab ({}, "Segundo"));
    rig.questions.settle();
    // A new tab becomes the current project, and the roll of the previous one must not stay
    // reachable.
    EXPECT_EQ (rig.main.getWindows().getPianoRollWindow (id), nullptr);
}

TEST (MainComponentPianoRoll, InsertingAMidiItemOpensItsRoll)
{
    shelltest::ShellRig rig;
    rig.main.getEditCommands().insertEmptyMidiItem();

    // The command returns nothing to the test, so the new item is found through the selection it
    // leaves.
    const auto selected = rig.main.getSelectedItems();
    ASSERT_EQ (selected.size(), 1);
    auto* window = rig.main.getWindows().getPianoRollWindow (selected[0][IDs::id].toString());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getItem(), selected[0]);
}

TEST (MainComponentPianoRoll, DoubleClickOnAMidiItemOpensItsRoll)
{
    shelltest::ShellRig rig;
    rig.main.setSize (1400, 860);
    auto track = rig.session.addTrack ("Teclas");
    auto item = rig.session.createMidiItem (track, 1.0, 4.0);
    const auto& edit = rig.main.getEditState();
    // Built from the edit state's own zoom and scroll, so that the computed centre is where the
    // timeline has the item.
    const TimelineGeometry::View view { edit.pps, edit.viewStart };
    const auto centre = TimelineGeometry::itemBounds (item, view,
                                                      TimelineGeometry::trackTop (rig.session, track, edit.scrollY),
                                                      rig.session.getLaneHeight (track)).getCentre();

    auto& timeline = rig.main.getTimeline();
    const auto now = juce::Time::getCurrentTime();
    // The handler is called directly, without a window on the desktop. The position is relative to
    // the timeline, which is both the event's component and its originator, and the click count is
    // 2.
    timeline.mouseDoubleClick (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre,
                                                 juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                                 &timeline, &timeline, now, centre, now, 2, false));

    auto* window = rig.main.getWindows().getPianoRollWindow (item[IDs::id].toString());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getItem(), item);
    EXPECT_TRUE (window->isVisible());
}
