/*
 * Checks how typed positions, zoom, bar steps, pause and named markers change the edit state and
 * the transport. The pure calculations, parseGoTo and barTarget, are tested as static calls with
 * tables of cases; the rest goes through the rig's commands and is read back from the cursor, the
 * view start, the zoom in pixels per second and the transport position. Tests write those fields
 * directly before a call, so their values are the starting point of each command. Unless a test
 * changes the tempo map, the times assume 120 bpm in 4/4, where a bar lasts 2 s.
 */
#include "PromptRig.h"
#include "engine/TempoMap.h"
#include "model/ProjectTree.h"
#include "ui/commands/NavigationCommands.h"

using commandtest::PromptRig;

TEST (NavigationCommands, GoToReadsBarsMinutesAndSeconds)
{
    const TempoMap map (120.0, 4, 4);
    struct Case { const char* text; double seconds; };
    // Three dotted parts mean bar, beat and hundredths, counted from 1: 9.3.50 is 8 bars (16 s)
    // plus 2.5 beats of 0.5 s, so 17.25. Two parts, as in 9.5, are plain seconds. Negative,
    // unreadable and empty text all end at zero.
    for (const auto& c : { Case { "9.1.00", 16.0 }, Case { "9.3.50", 17.25 }, Case { "1:30", 90.0 },
                           Case { "9.5", 9.5 }, Case { "9,5", 9.5 }, Case { "  12 ", 12.0 }, Case { "-3", 0.0 },
                           Case { "abc", 0.0 }, Case { "", 0.0 } })
        EXPECT_NEAR (NavigationCommands::parseGoTo (c.text, map), c.seconds, 1e-9) << c.text;

    // Under a later tempo the beats of that bar are counted at its own tempo.
    TempoMap changed (120.0, 4, 4);
    // The new tempo starts at 16 s, the line of bar 9, so one beat at 60 bpm puts beat 2 at 17 s.
    // The segments are rebuilt after the direct change to the points.
    changed.points.push_back ({ 16.0, 0.0, 0.0, 60.0, 4, 4 });
    changed.rebuildSegments();
    EXPECT_NEAR (NavigationCommands::parseGoTo ("9.2.00", changed), 17.0, 1e-9);
}

TEST (NavigationCommands, GoToPromptMovesTheCursorAndRevealsIt)
{
    PromptRig f;
    f.edit.pps = 100.0;   // 6 s on the 600-pixel timeline
    f.answers.add ("9.1.00");
    f.navigation.goTo();

    EXPECT_EQ (f.titles[0], "Ir para");
    EXPECT_EQ (f.initials[0], "1.1.00");
    EXPECT_DOUBLE_EQ (f.edit.cursor, 16.0);
    EXPECT_DOUBLE_EQ (f.transport.position, 16.0);
    // The target lies outside the 6 s on screen, so the view moves to put the cursor a tenth of
    // its width, 0.6 s, from the left edge.
    EXPECT_NEAR (f.edit.viewStart, 16.0 - 0.6, 1e-9);

    // Cancelling changes nothing.
    f.navigation.goTo();
    // The single answer was used up above, so this second prompt ends without calling back.
    EXPECT_DOUBLE_EQ (f.edit.cursor, 16.0);
}

TEST (NavigationCommands, ZoomToRangeFillsTheViewWithAMargin)
{
    PromptRig f;
    f.timelineWidth = 1040;

    // The margin is 2 % of the range on either side: 10 s become 10.4 s, 1040 / 10.4 gives 100
    // pixels per second, and the view starts 0.2 s early.
    f.navigation.zoomToRange (10.0, 20.0);
    EXPECT_DOUBLE_EQ (f.edit.pps, 100.0);
    EXPECT_DOUBLE_EQ (f.edit.viewStart, 9.8);

    f.navigation.zoomToRange (5.0, 5.0);   // an empty range changes nothing
    EXPECT_DOUBLE_EQ (f.edit.pps, 100.0);

    // So short a range would ask for an enormous zoom, which stops at 20000. The margin before
    // zero is clamped away.
    f.navigation.zoomToRange (0.0, 1.0e-6);
    EXPECT_DOUBLE_EQ (f.edit.pps, 20000.0);
    EXPECT_DOUBLE_EQ (f.edit.viewStart, 0.0);
}

TEST (NavigationCommands, CursorRevealScrollsOnlyWhenOffScreen)
{
    PromptRig f;
    f.timelineWidth = 1040;
    f.edit.pps = 104.0;   // 10 s on screen
    f.edit.viewStart = 20.0;

    f.navigation.setCursorAndReveal (25.0);
    EXPECT_DOUBLE_EQ (f.edit.cursor, 25.0);
    EXPECT_DOUBLE_EQ (f.edit.viewStart, 20.0);
    EXPECT_DOUBLE_EQ (f.transport.position, 25.0);

    // 45 s is past the right edge at 30 s, so the view starts a tenth of its 10 s before the
    // cursor. For 0.5 s the same rule gives -0.5, clamped to 0.
    f.navigation.setCursorAndReveal (45.0);
    EXPECT_DOUBLE_EQ (f.edit.viewStart, 44.0);

    f.navigation.setCursorAndReveal (0.5);
    EXPECT_DOUBLE_EQ (f.edit.viewStart, 0.0);
}

TEST (NavigationCommands, PreviousAndNextBarFromOnAndJustAfterABarLine)
{
    // Bars count from zero here, so 4.0 is the line of bar 5. A position within a tiny tolerance
    // of a line counts as on it: 4.0000005 steps back to 3, while 4.01 steps back to 4. The result
    // may be -1; stepBar is what keeps the cursor at zero.
    struct Case { double bars; bool next; int target; };
    for (const auto& c : { Case { 4.0, false, 3 }, Case { 4.0 + 5e-7, false, 3 }, Case { 4.01, false, 4 },
                           Case { 3.9999995, false, 3 }, Case { 4.0, true, 5 }, Case { 4.5, true, 5 },
                           Case { 0.0, false, -1 } })
        EXPECT_EQ (NavigationCommands::barTarget (c.bars, c.next), c.target) << c.bars << " " << c.next;

    PromptRig f;
    f.edit.cursor = 8.0;   // bar 5 at 120 bpm 4/4
    f.navigation.stepBar (false);
    EXPECT_DOUBLE_EQ (f.edit.cursor, 6.0);
    f.edit.cursor = 8.1;
    f.navigation.stepBar (false);
    EXPECT_DOUBLE_EQ (f.edit.cursor, 8.0);
    f.navigation.stepBar (true);
    EXPECT_DOUBLE_EQ (f.edit.cursor, 10.0);
    f.edit.cursor = 0.0;
    f.navigation.stepBar (false);
    EXPECT_DOUBLE_EQ (f.edit.cursor, 0.0);
}

TEST (NavigationCommands, PauseStopsWherePlayingAndResumesFromThere)
{
    PromptRig f;
    f.edit.cursor = 1.0;
    f.transport.playing = true;
    f.transport.position = 7.5;

    f.navigation.pause();
    EXPECT_FALSE (f.transport.playing);
    EXPECT_TRUE (f.edit.paused);
    // The cursor leaves its old place at 1.0 and takes the playing position, which is where the
    // next call resumes.
    EXPECT_DOUBLE_EQ (f.edit.cursor, 7.5);
    EXPECT_DOUBLE_EQ (f.transport.position, 7.5);

    f.navigation.pause();
    EXPECT_TRUE (f.transport.playing);
    EXPECT_FALSE (f.edit.paused);
    EXPECT_DOUBLE_EQ (f.transport.position, 7.5);

    // Without an engine nothing happens.
    f.withEngine = false;
    f.navigation.pause();
    EXPECT_FALSE (f.edit.paused);
}

TEST (NavigationCommands, PauseDuringARecordingStopsIt)
{
    PromptRig f;
    auto t = f.track();
    t.setProperty (IDs::armed, true, nullptr);
    f.transportCommands.toggleRecord();
    // Without this check the test could pass with no recording ever started, since recording would
    // be false at the end anyway.
    ASSERT_TRUE (f.transport.recording);

    f.navigation.pause();
    EXPECT_FALSE (f.transport.recording);
    EXPECT_FALSE (f.edit.paused);
}

TEST (NavigationCommands, NamedMarkerSnapsToTheBarLineAtACoarseZoom)
{
    PromptRig f;
    f.edit.snapToGrid = true;
    f.edit.gridBeats = 0.25;
    f.edit.pps = 20.0;              // 12 px = 0.6 s, more than an eighth of a 2-s bar
    // 8.5 s already lies on the quarter-beat grid of 0.125 s, so a marker at 8.0 can only come
    // from the pull of the bar line, 10 px away and inside the 12 px reach.
    f.edit.cursor = 8.0 + 0.5;      // 10 px after bar 5
    f.answers.add (juce::String::fromUTF8 ("Refrão"));

    f.navigation.insertNamedMarker();

    const auto markers = f.project().getChildWithName (IDs::MARKERS);
    ASSERT_EQ (markers.getNumChildren(), 1);
    EXPECT_DOUBLE_EQ ((double) markers.getChild (0)[IDs::time], 8.0);
    EXPECT_EQ (markers.getChild (0)[IDs::name].toString(), juce::String::fromUTF8 ("Refrão"));
    EXPECT_EQ (f.titles[0], "Nome do marcador");
    // Adding the marker and giving it the typed name count as one undo step.
    EXPECT_EQ (f.numTransactions(), 1);

    // Zoomed in, the grid wins; a cancelled name keeps the number.
    f.edit.pps = 1000.0;
    // At 1000 pixels per second the bar line is 500 px away, far out of reach, and 8.5 stays
    // because it is on the grid.
    f.edit.cursor = 8.5;
    f.navigation.insertNamedMarker();
    ASSERT_EQ (markers.getNumChildren(), 2);
    EXPECT_DOUBLE_EQ ((double) markers.getChild (1)[IDs::time], 8.5);
    EXPECT_TRUE (markers.getChild (1)[IDs::name].toString().isNotEmpty());
}

// The name box is modal for the mouse and the keys, not for commands that
// arrive over OSC: the marker's tab can close before the name is typed, and
// with it the undo history the marker was added in.
TEST (NavigationCommands, AMarkerNamedAfterItsTabClosedTouchesNoOtherHistory)
{
    PromptRig f;
    // Holds the prompt's callback so that the test can answer later. It is declared before the
    // commands whose context refers to it, and so outlives them.
    std::function<void (juce::String)> typeName;
    auto context = f.context();
    context.askText = [&typeName] (const juce::String&, const juce::String&, const juce::String&,
                                   std::function<void (juce::String)> onOk) { typeName = std::move (onOk); };
    NavigationCommands commands { context, f.transportCommands };

    commands.insertNamedMarker();
    ASSERT_TRUE (typeName != nullptr);
    // This handle keeps the marker's node alive after its tab has closed.
    auto marker = f.project().getChildWithName (IDs::MARKERS).getChild (0);

    // Another tab is opened first, so one remains after the close and its undo manager becomes the
    // current one.
    f.session.addTab ({}, "Outra");
    f.session.closeTab (0);
    ASSERT_EQ (f.session.getNumTabs(), 1);

    typeName (juce::String::fromUTF8 ("Refrão"));
    // The late name still reaches the detached marker, but no undo step may appear in the history
    // of the other tab.
    EXPECT_EQ (marker[IDs::name].toString(), juce::String::fromUTF8 ("Refrão"));
    EXPECT_FALSE (f.session.getUndoManager()->canUndo());
}
