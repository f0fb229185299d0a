/*
 * Runs the extra menu commands against a real project tree, edit state and undo history, with a
 * scripted prompt in place of dialogs. A test builds the tracks or items it needs, queues the
 * answers, calls a command and then reads back the tree, the cursor, the transport and the
 * transaction names. The pure helpers for parsing, heights, bar targets and colours are also
 * checked directly with tables of values. Queued answers are used up in order, so they must be
 * added before the command that asks.
 */
#include "CommandTestSupport.h"
#include "engine/TempoMap.h"
#include "model/ItemOps.h"
#include "model/ProjectTree.h"
#include "ui/ExtraCommands.h"
#include "ui/ItemClipboard.h"
#include "ui/TimeSelectionCommands.h"
#include "ui/TransportCommands.h"

using commandtest::CommandFixture;

namespace
{
// The fixture's commands with a prompt that answers with the queued text,
// or cancels when none is queued.
struct ExtraRig : CommandFixture
{
    // Declaration order matters: the commands object is built from these two and its prompt uses
    // the string arrays, so it has to come last.
    TransportCommands transportCommands { context() };
    TimeSelectionCommands timeSelection { context(), clipboard };
    juce::StringArray answers;
    juce::StringArray titles, initials;
    ExtraCommands commands { context(), transportCommands, timeSelection,
                             [this] (const juce::String& title, const juce::String& initial, const juce::String&,
                                     std::function<void (juce::String)> onOk)
                             {
                                 // Recorded before the answer is looked up, so a cancelled prompt
                                 // leaves its title and initial text here too.
                                 titles.add (title);
                                 initials.add (initial);
                                 if (! answers.isEmpty())
                                 {
                                     // The answer is copied and taken off the queue before the
                                     // callback runs, so a second prompt opened from inside it
                                     // would get the next answer, not this one again.
                                     const auto answer = answers[0];
                                     answers.remove (0);
                                     onOk (answer);
                                 }
                             } };

    // Builds an item whose takes have files numbered from 0 and names numbered from 1: take index
    // 2 is take2.wav, called "Tomada 3". Everything here is written without an undo manager, so
    // the takes never become undo steps of their own.
    juce::ValueTree itemWithTakes (juce::ValueTree track, int numTakes, int active)
    {
        auto i = item (track, 1.0, 2.0);
        for (int n = 0; n < numTakes; ++n)
        {
            juce::ValueTree take (IDs::TAKE);
            take.setProperty (IDs::file, "/nada/take" + juce::String (n) + ".wav", nullptr);
            take.setProperty (IDs::offset, 0.0, nullptr);
            take.setProperty (IDs::name, "Tomada " + juce::String (n + 1), nullptr);
            i.appendChild (take, nullptr);
        }
        // Has to follow the loop, since the active take must exist before it can be selected. The
        // tests rely on the item's own file property matching the active take from then on.
        selectTake (i, active, nullptr);
        return i;
    }

    // Lists the files in child order, so a comparison checks both which takes are left and their
    // sequence.
    static juce::StringArray takeFiles (const juce::ValueTree& i)
    {
        juce::StringArray files;
        for (const auto& child : i)
            if (child.hasType (IDs::TAKE))
                files.add (child[IDs::file].toString());
        return files;
    }
};
} // namespace

TEST (ExtraCommands, GoToReadsBarsMinutesAndSeconds)
{
    const TempoMap map (120.0, 4, 4);
    struct Case { const char* text; double seconds; };
    // Two dots mean bar, beat and hundredths of a beat; one dot or a comma means decimal seconds.
    // At 120 bpm in 4/4 a bar lasts 2 s, so 9.3.50 is 8 bars (16 s) plus 2.5 beats of 0.5 s, which
    // is 17.25. Negative and unreadable text both give 0.
    for (const auto& c : { Case { "9.1.00", 16.0 }, Case { "9.3.50", 17.25 }, Case { "1:30", 90.0 },
                           Case { "9.5", 9.5 }, Case { "9,5", 9.5 }, Case { "  12 ", 12.0 }, Case { "-3", 0.0 },
                           Case { "abc", 0.0 }, Case { "", 0.0 } })
        EXPECT_NEAR (ExtraCommands::parseGoTo (c.text, map), c.seconds, 1e-9) << c.text;

    // Under a later tempo the beats of that bar are counted at its own tempo.
    TempoMap changed (120.0, 4, 4);
    // From 16 s, where bar 9 starts, a beat lasts 1 s instead of 0.5, so beat 2 falls at 17 s.
    changed.points.push_back ({ 16.0, 0.0, 0.0, 60.0, 4, 4 });
    // The points were edited directly, so the segments derived from them must be rebuilt before
    // the map is asked for a time.
    changed.rebuildSegments();
    EXPECT_NEAR (ExtraCommands::parseGoTo ("9.2.00", changed), 17.0, 1e-9);
}

TEST (ExtraCommands, GoToPromptMovesTheCursorAndRevealsIt)
{
    ExtraRig f;
    f.edit.pps = 100.0;   // 6 s on the 600-pixel timeline
    f.answers.add ("9.1.00");
    f.commands.goTo();

    EXPECT_EQ (f.titles[0], "Ir para");
    EXPECT_EQ (f.initials[0], "1.1.00");
    EXPECT_DOUBLE_EQ (f.edit.cursor, 16.0);
    EXPECT_DOUBLE_EQ (f.transport.position, 16.0);
    // The cursor was off screen, so the view scrolls to leave it a tenth of the visible 6 s from
    // the left edge.
    EXPECT_NEAR (f.edit.viewStart, 16.0 - 0.6, 1e-9);

    // Cancelling changes nothing.
    f.commands.goTo();
    EXPECT_DOUBLE_EQ (f.edit.cursor, 16.0);
}

TEST (ExtraCommands, SeveralTracksAreClampedAndFollowTheSelectedTrack)
{
    struct Case { const char* answer; int added; };
    // The count is kept within 1 to 128, and text that is no number counts as 1.
    for (const auto& c : { Case { "200", 128 }, Case { "0", 1 }, Case { "x", 1 }, Case { " 3", 3 } })
    {
        ExtraRig f;
        for (int i = 0; i < 5; ++i)
            f.track ("T" + juce::String (i + 1));
        f.edit.selTrack = f.id (f.trackAt (1));
        f.answers.add (c.answer);

        f.commands.insertTracks();

        ASSERT_EQ (f.numTracks(), 5 + c.added) << c.answer;
        EXPECT_EQ (f.trackAt (0)[IDs::name].toString(), "T1");
        EXPECT_EQ (f.trackAt (1)[IDs::name].toString(), "T2");
        // New tracks go right after the selected T2, which pushes T3 from index 2 to 2 plus the
        // count. For " 3" T3 lands at 5 and the last new track, at 4, becomes the selected one.
        EXPECT_EQ (f.trackAt (2 + c.added)[IDs::name].toString(), "T3") << c.answer;
        EXPECT_EQ (f.edit.selTrack, f.id (f.trackAt (1 + c.added))) << c.answer;
        EXPECT_EQ (f.lastTransaction(), "Inserir trilhas");
        // However many tracks are added, one undo takes them all back.
        EXPECT_EQ (f.numTransactions(), 1);
    }

    // With nothing selected they go to the end; cancelling adds none.
    ExtraRig f;
    f.track ("A");
    f.commands.insertTracks();
    EXPECT_EQ (f.numTracks(), 1);
    f.answers.add ("2");
    f.commands.insertTracks();
    EXPECT_EQ (f.trackAt (0)[IDs::name].toString(), "A");
    EXPECT_EQ (f.edit.selTrack, f.id (f.trackAt (2)));
}

TEST (ExtraCommands, TrackHeightsFollowTheirChains)
{
    std::vector<int> taller, shorter;
    // Each height is computed from the previous rounded one, so rounding carries along the chain.
    // The starting 82 is pushed before the first scaling.
    for (int h = 82; taller.size() < 12; h = ExtraCommands::scaledHeight (h, 1.25))
        taller.push_back (h);
    for (int h = 82; shorter.size() < 6; h = ExtraCommands::scaledHeight (h, 0.8))
        shorter.push_back (h);

    // Halves round to the even number: 102.5 gives 102, but 127.5 gives 128. After 390 the next
    // value would be 487.5, and the upper limit of 400 holds it.
    EXPECT_EQ (taller, (std::vector<int> { 82, 102, 128, 160, 200, 250, 312, 390, 400, 400, 400, 400 }));
    // 34 times 0.8 is about 27, below the smallest height, so the chain stays at 34.
    EXPECT_EQ (shorter, (std::vector<int> { 82, 66, 53, 42, 34, 34 }));

    ExtraRig f;
    auto a = f.track ("A");
    auto b = f.track ("B");
    a.removeProperty (IDs::height, nullptr);   // read as the default 82
    b.setProperty (IDs::height, 200, nullptr);
    f.commands.scaleTrackHeights (1.25);
    EXPECT_EQ ((int) a[IDs::height], 102);
    EXPECT_EQ ((int) b[IDs::height], 250);
    // A view property: nothing to undo.
    EXPECT_EQ (f.numTransactions(), 0);
    // Even a factor of zero cannot take a track below the minimum height.
    f.commands.scaleTrackHeights (0.0);
    EXPECT_EQ ((int) a[IDs::height], 34);
    EXPECT_EQ ((int) b[IDs::height], 34);
}

TEST (ExtraCommands, PreviousAndNextBarFromOnAndJustAfterABarLine)
{
    struct Case { double bars; bool next; int target; };
    // Bars count from 0 here. A position within about a millionth of a line counts as being on it,
    // so 4.0000005 steps back to 3, while 4.01 only returns to 4. The target may be -1; it is the
    // command that stops at the project start.
    for (const auto& c : { Case { 4.0, false, 3 }, Case { 4.0 + 5e-7, false, 3 }, Case { 4.01, false, 4 },
                           Case { 3.9999995, false, 3 }, Case { 4.0, true, 5 }, Case { 4.5, true, 5 },
                           Case { 0.0, false, -1 } })
        EXPECT_EQ (ExtraCommands::barTarget (c.bars, c.next), c.target) << c.bars << " " << c.next;

    ExtraRig f;
    f.edit.cursor = 8.0;   // bar 5 at 120 bpm 4/4
    f.commands.stepBar (false);
    EXPECT_DOUBLE_EQ (f.edit.cursor, 6.0);
    f.edit.cursor = 8.1;
    f.commands.stepBar (false);
    EXPECT_DOUBLE_EQ (f.edit.cursor, 8.0);
    f.commands.stepBar (true);
    EXPECT_DOUBLE_EQ (f.edit.cursor, 10.0);
    f.edit.cursor = 0.0;
    f.commands.stepBar (false);
    // The target of -1 bar is held at time 0.
    EXPECT_DOUBLE_EQ (f.edit.cursor, 0.0);
}

TEST (ExtraCommands, PauseStopsWherePlayingAndResumesFromThere)
{
    ExtraRig f;
    f.edit.cursor = 1.0;
    f.transport.playing = true;
    f.transport.position = 7.5;

    // Pausing moves the edit cursor to the play position, so the old cursor at 1 s is given up and
    // the next call resumes from 7.5 s.
    f.commands.pause();
    EXPECT_FALSE (f.transport.playing);
    EXPECT_TRUE (f.edit.paused);
    EXPECT_DOUBLE_EQ (f.edit.cursor, 7.5);
    EXPECT_DOUBLE_EQ (f.transport.position, 7.5);

    f.commands.pause();
    EXPECT_TRUE (f.transport.playing);
    EXPECT_FALSE (f.edit.paused);
    EXPECT_DOUBLE_EQ (f.transport.position, 7.5);

    // Without an engine nothing happens.
    f.withEngine = false;
    f.commands.pause();
    EXPECT_FALSE (f.edit.paused);
}

TEST (ExtraCommands, PauseDuringARecordingStopsIt)
{
    ExtraRig f;
    auto t = f.track();
    t.setProperty (IDs::armed, true, nullptr);
    f.transportCommands.toggleRecord();
    ASSERT_TRUE (f.transport.recording);

    f.commands.pause();
    EXPECT_FALSE (f.transport.recording);
    // A recording is ended rather than held, so no paused state is left for a later call to
    // resume.
    EXPECT_FALSE (f.edit.paused);
}

TEST (ExtraCommands, TakesCropDeletePreviousAndExplode)
{
    ExtraRig f;
    auto t = f.track();
    auto crop = f.itemWithTakes (t, 4, 2);
    f.select ({ crop });
    f.commands.cropToActiveTake();
    EXPECT_EQ (getNumTakes (crop), 1);
    // The kept take moves from index 2 to 0, so the active index has to be rewritten along with
    // the removal.
    EXPECT_EQ ((int) crop[IDs::take], 0);
    EXPECT_EQ (crop[IDs::file].toString(), "/nada/take2.wav");
    EXPECT_EQ (ExtraRig::takeFiles (crop), juce::StringArray ("/nada/take2.wav"));
    EXPECT_EQ (f.lastTransaction(), "Cortar para a tomada ativa");

    auto last = f.itemWithTakes (t, 3, 2);
    f.select ({ last });
    f.commands.deleteActiveTake();
    EXPECT_EQ (getNumTakes (last), 2);
    // Index 2 no longer exists once the last take is gone, so the active index falls back to the
    // new last take.
    EXPECT_EQ ((int) last[IDs::take], 1);
    EXPECT_EQ (last[IDs::file].toString(), "/nada/take1.wav");

    auto middle = f.itemWithTakes (t, 3, 1);
    f.select ({ middle });
    f.commands.deleteActiveTake();
    EXPECT_EQ (ExtraRig::takeFiles (middle), juce::StringArray ("/nada/take0.wav", "/nada/take2.wav"));
    // The active index stays 1, where the following take has moved up, so the item's file must
    // change although its index does not.
    EXPECT_EQ (middle[IDs::file].toString(), "/nada/take2.wav");

    auto wrap = f.itemWithTakes (t, 3, 0);
    auto single = f.item (t, 8.0, 1.0);
    // The second item has no takes; it is there to show that a mixed selection still switches the
    // item that has them.
    f.select ({ wrap, single });
    f.commands.previousTake();
    EXPECT_EQ ((int) wrap[IDs::take], 2);
    EXPECT_EQ (wrap[IDs::file].toString(), "/nada/take2.wav");
    EXPECT_EQ (f.lastTransaction(), "Trocar tomada");

    // Undo gives back every take the crop removed.
    while (f.undo().canUndo())
        f.undo().undo();
    // The count returns to 4 and not to 0, because the takes were appended outside the undo
    // history.
    EXPECT_EQ (getNumTakes (crop), 4);

    auto explode = f.itemWithTakes (t, 3, 0);
    f.select ({ explode });
    const auto before = f.numTracks();
    f.commands.explodeTakes();
    EXPECT_GT (f.numTracks(), before);
    EXPECT_EQ (f.lastTransaction(), "Explodir tomadas");
}

TEST (ExtraCommands, RandomColoursStayInTheirRangesAndDefaultsRemoveThem)
{
    juce::Random random (1234);
    for (int i = 0; i < 200; ++i)
    {
        const auto c = ExtraCommands::randomColour (random);
        // The tolerance allows for the colour being stored as 8-bit channels, which shifts
        // saturation and brightness slightly when they are read back.
        EXPECT_GE (c.getSaturation(), 0.45f - 1e-2f);
        EXPECT_LE (c.getSaturation(), 0.75f + 1e-2f);
        EXPECT_GE (c.getBrightness(), 0.7f - 1e-2f);
        EXPECT_LE (c.getBrightness(), 0.9f + 1e-2f);
        EXPECT_EQ (c.getAlpha(), 255);
    }

    ExtraRig f;
    auto t = f.track();
    auto a = f.item (t, 0.0, 1.0);
    auto b = f.item (t, 2.0, 1.0);
    f.select ({ a, b });
    f.commands.setRandomSeed (99);
    f.commands.colourItems (true);

    // A generator with the same seed repeats the command's draws, which proves one colour per
    // item, taken in selection order. Any extra draw in the command would break the second
    // comparison.
    juce::Random expected (99);
    EXPECT_EQ (a[IDs::colour].toString(), ExtraCommands::randomColour (expected).toString());
    EXPECT_EQ (b[IDs::colour].toString(), ExtraCommands::randomColour (expected).toString());
    EXPECT_EQ (f.lastTransaction(), "Cor dos itens");

    f.commands.colourItems (false);
    EXPECT_FALSE (a.hasProperty (IDs::colour));
    EXPECT_FALSE (b.hasProperty (IDs::colour));

    // Track colours need a selected track and change only that one.
    auto other = f.track ("B");
    const auto otherColour = other[IDs::colour];
    f.commands.colourTrack (true);
    EXPECT_EQ (other[IDs::colour], otherColour);
    f.edit.selTrack = f.id (t);
    // Black makes the reset visible. Unlike items, which lose the property, a track gets back the
    // default colour for its position, here index 0.
    t.setProperty (IDs::colour, "ff000000", nullptr);
    f.commands.colourTrack (false);
    EXPECT_EQ (t[IDs::colour].toString(), colourForTrack (0).toString());
    EXPECT_EQ (other[IDs::colour], otherColour);
}

TEST (ExtraCommands, NamedMarkerSnapsToTheBarLineAtACoarseZoom)
{
    ExtraRig f;
    f.edit.snapToGrid = true;
    f.edit.gridBeats = 0.25;
    // The pull towards a bar line is measured in pixels, so its reach in seconds shrinks as the
    // view zooms in.
    f.edit.pps = 20.0;              // 12 px = 0.6 s, more than an eighth of a 2-s bar
    f.edit.cursor = 8.0 + 0.5;      // 10 px after bar 5
    f.answers.add (juce::String::fromUTF8 ("Refrão"));

    f.commands.insertNamedMarker();

    const auto markers = f.project().getChildWithName (IDs::MARKERS);
    ASSERT_EQ (markers.getNumChildren(), 1);
    EXPECT_DOUBLE_EQ ((double) markers.getChild (0)[IDs::time], 8.0);
    EXPECT_EQ (markers.getChild (0)[IDs::name].toString(), juce::String::fromUTF8 ("Refrão"));
    EXPECT_EQ (f.titles[0], "Nome do marcador");
    // Adding the marker and naming it share one transaction, so a single undo removes both.
    EXPECT_EQ (f.numTransactions(), 1);

    // Zoomed in, the grid wins; a cancelled name keeps the number.
    f.edit.pps = 1000.0;
    f.edit.cursor = 8.5;
    f.commands.insertNamedMarker();
    ASSERT_EQ (markers.getNumChildren(), 2);
    EXPECT_DOUBLE_EQ ((double) markers.getChild (1)[IDs::time], 8.5);
    // The marker is inserted before the name is asked for, so cancelling leaves it in place with
    // its automatic name.
    EXPECT_TRUE (markers.getChild (1)[IDs::name].toString().isNotEmpty());
}

// The name box is modal for the mouse and the keys, not for commands that
// arrive over OSC: the marker's tab can close before the name is typed, and
// with it the undo history the marker was added in.
TEST (ExtraCommands, AMarkerNamedAfterItsTabClosedTouchesNoOtherHistory)
{
    ExtraRig f;
    std::function<void (juce::String)> typeName;
    // This prompt keeps the callback instead of calling it, which lets the test close the tab
    // between the question and the answer.
    ExtraCommands commands { f.context(), f.transportCommands, f.timeSelection,
                             [&typeName] (const juce::String&, const juce::String&, const juce::String&,
                                          std::function<void (juce::String)> onOk) { typeName = std::move (onOk); } };

    commands.insertNamedMarker();
    ASSERT_TRUE (typeName != nullptr);
    // A value tree is reference counted, so this handle keeps the marker alive after its project
    // has been closed.
    auto marker = f.project().getChildWithName (IDs::MARKERS).getChild (0);

    // The second tab is opened before the first is closed, so the session is left with exactly
    // that one and its own undo history.
    f.session.addTab ({}, "Outra");
    f.session.closeTab (0);
    ASSERT_EQ (f.session.getNumTabs(), 1);

    typeName (juce::String::fromUTF8 ("Refrão"));
    EXPECT_EQ (marker[IDs::name].toString(), juce::String::fromUTF8 ("Refrão"));
    // The name reached the old marker, yet the remaining tab must have nothing to undo; otherwise
    // its undo would alter a project that is no longer open.
    EXPECT_FALSE (f.session.getUndoManager()->canUndo());
}

TEST (ExtraCommands, TrackSelectionFolderRemoveAndEnvelopes)
{
    ExtraRig f;
    f.commands.selectTrackStep (1);
    // With no tracks at all, stepping must leave the selection empty.
    EXPECT_TRUE (f.edit.selTrack.isEmpty());

    auto a = f.track ("A");
    auto b = f.track ("B");
    f.commands.selectTrackStep (1);
    EXPECT_EQ (f.edit.selTrack, f.id (a));   // none selected: the first
    f.commands.selectTrackStep (1);
    f.commands.selectTrackStep (1);
    EXPECT_EQ (f.edit.selTrack, f.id (b));   // stays on the last
    f.commands.selectTrackStep (-1);
    f.commands.selectTrackStep (-1);
    EXPECT_EQ (f.edit.selTrack, f.id (a));

    f.edit.selTrack = f.id (b);
    f.commands.newFolderTrack();
    ASSERT_EQ (f.numTracks(), 3);
    // The folder takes B's place at index 1 and B moves down to become its child.
    auto folder = f.trackAt (1);
    EXPECT_EQ (folder[IDs::name].toString(), "Pasta");
    EXPECT_EQ (b[IDs::parent].toString(), f.id (folder));
    EXPECT_EQ (f.edit.selTrack, f.id (folder));

    f.edit.selTrack = f.id (a);
    f.commands.toggleEnvelope ("volume");
    auto volume = f.session.getEnvelope (a, "volume", false);
    ASSERT_TRUE (volume.isValid());
    // The fallback is the opposite of the expected value here and in the next check, so a missing
    // property fails the test instead of passing by default.
    EXPECT_TRUE ((bool) volume.getProperty (IDs::visible, false));
    f.commands.toggleEnvelope ("volume");
    EXPECT_FALSE ((bool) volume.getProperty (IDs::visible, true));
    f.commands.clearEnvelopes();
    EXPECT_EQ (a.getChildWithName (IDs::ENVELOPES).getNumChildren(), 0);
    EXPECT_EQ (f.lastTransaction(), "Limpar envelopes");

    f.commands.removeTrack();
    EXPECT_EQ (f.numTracks(), 2);
    EXPECT_TRUE (f.edit.selTrack.isEmpty());
    // Removing a track clears the selection, so a repeated call has no target and deletes nothing
    // more.
    f.commands.removeTrack();
    EXPECT_EQ (f.numTracks(), 2);
}

TEST (ExtraCommands, QuantizeAndGridNudgeUseTheGridOrOneBar)
{
    ExtraRig f;
    auto t = f.track();
    auto i = f.item (t, 1.3, 1.0);
    f.select ({ i });
    f.edit.gridBeats = 1.0;
    f.commands.quantizeItems();
    // One beat is 0.5 s, and 1.3 s is nearest to the third grid line at 1.5.
    EXPECT_DOUBLE_EQ ((double) i[IDs::start], 1.5);

    f.edit.gridBeats = 0.0;   // one bar, 2 s
    f.commands.nudgeItemsByGrid (true);
    EXPECT_DOUBLE_EQ ((double) i[IDs::start], 3.5);
    f.commands.quantizeItems();
    EXPECT_DOUBLE_EQ ((double) i[IDs::start], 4.0);

    // The offset is relative, may be negative and accepts a decimal comma: 4.0 - 0.5 = 3.5.
    f.answers.add ("-0,5");
    f.commands.moveItemsByPrompt();
    EXPECT_DOUBLE_EQ ((double) i[IDs::start], 3.5);
}
