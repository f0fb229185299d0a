#include "CommandTestSupport.h"
#include "ui/commands/TransportCommands.h"

using commandtest::CommandFixture;
using commandtest::Spans;

namespace
{
RecordedTake midiTake (const juce::ValueTree& track, double start, double length)
{
    RecordedTake take;
    take.trackId = CommandFixture::id (track);
    take.isMidi = true;
    take.start = start;
    take.length = length;
    // Event times count from the project start, not from the take, so the take's start is added.
    // The note ends 0.5 s in, so a take needs to be longer than that to hold all of it.
    take.events.push_back ({ start + 0.1, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0 });
    take.events.push_back ({ start + 0.5, juce::MidiMessage::noteOff (1, 60), 0 });
    return take;
}
} // namespace

TEST (TransportCommands, LoopSwitchMakesFourBarsFromTheCursorsBarOnlyWithoutASelection)
{
    CommandFixture f;
    TransportCommands commands (f.context());

    // 120 bpm 4/4: bars of 2 s; the cursor at 5 s is in the third bar (2 from 0).
    f.edit.cursor = 5.0;
    // The cursor's bar starts at 2 x 2 s = 4 s, and four bars of 2 s end the loop at 12 s.
    commands.toggleLoop();
    EXPECT_TRUE (f.edit.loopOn);
    EXPECT_DOUBLE_EQ (f.edit.loopA, 4.0);
    EXPECT_DOUBLE_EQ (f.edit.loopB, 12.0);

    commands.toggleLoop();   // off: the range stays
    EXPECT_FALSE (f.edit.loopOn);
    EXPECT_DOUBLE_EQ (f.edit.loopA, 4.0);
    EXPECT_DOUBLE_EQ (f.edit.loopB, 12.0);

    f.edit.loopA = 1.0;
    f.edit.loopB = 3.0;
    commands.toggleLoop();   // an existing selection is only switched on
    EXPECT_DOUBLE_EQ (f.edit.loopA, 1.0);
    EXPECT_DOUBLE_EQ (f.edit.loopB, 3.0);

    // A cursor exactly on a bar line starts the loop there, even at 3/4.
    CommandFixture g;
    // At 3/4 a bar lasts 1.5 s, so 3.0 s is exactly two bars in. Rounding that fell just below 2
    // would start the loop at 1.5 instead; the right range is 3.0 to 3.0 + 4 x 1.5 = 9.0.
    g.project().setProperty (IDs::timeSigNum, 3, nullptr);
    TransportCommands threeFour (g.context());
    g.edit.cursor = 3.0;
    threeFour.toggleLoop();
    EXPECT_DOUBLE_EQ (g.edit.loopA, 3.0);
    EXPECT_DOUBLE_EQ (g.edit.loopB, 9.0);
}

TEST (TransportCommands, PlayStartsAtTheCursorOrTheLoopStartAndStopReturnsToTheCursor)
{
    struct Case { bool loopOn; double cursor; double expectedStart; };
    // The loop is the half-open range [4, 12): a cursor inside it is kept, and one outside starts
    // playback at 4.
    const Case cases[] = {
        { true, 13.0, 4.0 },   // after the loop
        { true, 2.0, 4.0 },    // before it
        { true, 12.0, 4.0 },   // at its end, which is outside
        { true, 6.0, 6.0 },    // inside
        { false, 13.0, 13.0 }, // loop off
    };

    for (const auto& c : cases)
    {
        CommandFixture f;
        TransportCommands commands (f.context());
        f.edit.loopOn = c.loopOn;
        f.edit.loopA = 4.0;
        f.edit.loopB = 12.0;
        f.edit.cursor = c.cursor;
        commands.togglePlayback();
        EXPECT_TRUE (f.transport.playing);
        EXPECT_DOUBLE_EQ (f.transport.position, c.expectedStart) << c.cursor;
        EXPECT_EQ (f.transport.loopOn, c.loopOn);
        // The range is passed on even when the loop is off; only the flag tells the engine whether
        // to use it.
        EXPECT_DOUBLE_EQ (f.transport.loopEnd, 12.0);

        // Pretends that playback ran on to 20 s. Playing leaves the edit cursor alone, so the stop
        // can send the transport back to it.
        f.transport.position = 20.0;
        commands.togglePlayback();
        EXPECT_FALSE (f.transport.playing);
        EXPECT_DOUBLE_EQ (f.transport.position, c.cursor);
        EXPECT_DOUBLE_EQ (f.edit.cursor, c.cursor);
    }

    // Without an engine only the edit state changes.
    CommandFixture f;
    // Set before the context is made, so that the commands see no engine.
    f.withEngine = false;
    sessiontest::ChangeCounter changes (f.edit);
    TransportCommands commands (f.context());
    commands.togglePlayback();
    // The change notice is delivered through the message queue, so the count is only meaningful
    // once the queue has been drained.
    sessiontest::drainMessages();
    EXPECT_EQ (changes.count, 1);
    EXPECT_EQ (f.transport.plays, 0);
}

TEST (TransportCommands, MetronomeLevelFromTheSettings)
{
    struct Case { double db; float gain; };
    // The gain is 10^(dB/20), so -6 dB gives about 0.501. At -100 dB and below it is cut to
    // silence, while -99 dB still gives a tiny gain.
    for (const auto& c : { Case { -6.0, 0.501187f }, Case { 0.0, 1.0f }, Case { -99.0, 1.1220185e-5f },
                           Case { -100.0, 0.0f }, Case { -140.0, 0.0f } })
    {
        CommandFixture f;
        f.settings.setValue ("metronomeDb", c.db);
        f.edit.metronomeOn = true;
        TransportCommands (f.context()).applyMetronome();
        EXPECT_TRUE (f.transport.metronomeOn);
        // The tolerance scales with the gain. A fixed 1e-4 would accept zero for the -99 dB case,
        // and for the silent cases the tolerance is zero, so the gain has to be exactly 0.
        EXPECT_NEAR (f.transport.metronomeGain, c.gain, c.gain * 1e-4f) << c.db;
    }

    CommandFixture f;   // no value stored: -6 dB
    TransportCommands (f.context()).applyMetronome();
    EXPECT_NEAR (f.transport.metronomeGain, 0.501187f, 1e-4f);
}

TEST (TransportCommands, RecordPreRollFromCountInPunchAndLoop)
{
    // 120 bpm 4/4: a bar is 2 s.
    struct Case
    {
        const char* what;
        bool autoPunch, loopOn;
        int countIn;
        double cursor, expectedStart, expectedPreRoll, expectedRecordStart;
        bool expectedLoopToEngine;
    };
    // The engine gets its start and the pre-roll as separate values, so a count-in may reach back
    // past zero: a cursor at 1 s with two bars gives a start of 1 and a pre-roll of 4. Punching
    // starts at the selection's 4 s whatever the cursor, with a pre-roll of max(1, count-in) bars,
    // hence 2 s for none and 6 s for three.
    const Case cases[] = {
        { "no count-in", false, false, 0, 5.0, 5.0, 0.0, 5.0, false },
        { "one bar back from 2.5 bars", false, false, 1, 5.0, 5.0, 2.0, 5.0, false },
        { "two bars back from 2.5 bars", false, false, 2, 5.0, 5.0, 4.0, 5.0, false },
        { "count-in before the project start", false, false, 2, 1.0, 1.0, 4.0, 1.0, false },
        { "looping counts back from the loop start", false, true, 1, 9.0, 9.0, 2.0, 4.0, true },
        { "punch pre-rolls at least a bar", true, true, 0, 9.0, 4.0, 2.0, 4.0, false },
        { "punch with a count-in", true, false, 3, 9.0, 4.0, 6.0, 4.0, false },
    };

    for (const auto& c : cases)
    {
        CommandFixture f;
        auto t = f.track();
        t.setProperty (IDs::armed, true, nullptr);
        f.edit.autoPunch = c.autoPunch;
        f.edit.loopOn = c.loopOn;
        f.edit.loopA = 4.0;
        f.edit.loopB = 8.0;
        f.edit.countInBars = c.countIn;
        f.edit.cursor = c.cursor;

        TransportCommands commands (f.context());
        commands.toggleRecord();
        EXPECT_TRUE (f.transport.recording) << c.what;
        // The engine's start and the one kept in the edit state can differ: in the looping case
        // the engine gets the cursor's 9 s while the edit state keeps the loop's 4 s.
        EXPECT_DOUBLE_EQ (f.transport.recordStart, c.expectedStart) << c.what;
        EXPECT_NEAR (f.transport.preRoll, c.expectedPreRoll, 1e-9) << c.what;
        EXPECT_DOUBLE_EQ (f.edit.recordStart, c.expectedRecordStart) << c.what;
        // While punching the loop is withheld from the engine, even if it is switched on, because
        // the range then marks the punch and not a repeat.
        EXPECT_EQ (f.transport.loopOn, c.expectedLoopToEngine) << c.what;
        // The click follows the count-in and not the pre-roll: a punch without a count-in still
        // runs one bar early, but silently.
        EXPECT_EQ (f.transport.clickDuringPreRoll, c.countIn > 0) << c.what;
        EXPECT_EQ (commands.isPunching(), c.autoPunch) << c.what;
        EXPECT_EQ (f.transport.targets.size(), 1u) << c.what;
    }
}

TEST (TransportCommands, RecordingArmsTheSelectedTrackOrANewOneInOneStep)
{
    {
        CommandFixture f;
        f.track ("A");
        auto b = f.track ("B");
        f.edit.selTrack = CommandFixture::id (b);
        // No track is armed, so the selected one is armed first; with no selection, as in the next
        // block, a track is created for it.
        TransportCommands (f.context()).toggleRecord();
        EXPECT_TRUE ((bool) b[IDs::armed]);
        EXPECT_FALSE ((bool) f.trackAt (0)[IDs::armed]);
        EXPECT_EQ (f.lastTransaction(), "Armar trilha");
        EXPECT_EQ (f.numTransactions(), 1);
    }
    {
        CommandFixture f;
        f.transport.refuseRecording = true;
        TransportCommands (f.context()).toggleRecord();
        // A new track, armed and selected; the arming stays although the start failed.
        ASSERT_EQ (f.numTracks(), 1);
        EXPECT_TRUE ((bool) f.trackAt (0)[IDs::armed]);
        EXPECT_EQ (f.edit.selTrack, CommandFixture::id (f.trackAt (0)));
        EXPECT_EQ (f.messages, juce::StringArray ("Sem entradas."));
        // A single undo takes back both the new track and its arming, as they share one step.
        f.undo().undo();
        EXPECT_EQ (f.numTracks(), 0);
    }
    {
        CommandFixture f;   // nothing at all without an engine
        f.withEngine = false;
        // The engine is checked before any arming, otherwise a track would be left behind for a
        // recording that cannot start.
        TransportCommands (f.context()).toggleRecord();
        EXPECT_EQ (f.numTracks(), 0);
    }
}

TEST (TransportCommands, StopAfterRecordingSelectsTheTakesAndLeavesTheCursorWhereItStopped)
{
    CommandFixture f;
    auto t = f.track();
    t.setProperty (IDs::armed, true, nullptr);
    f.edit.cursor = 2.0;
    f.timelineWidth = 600;   // 10 s visible at 60 px/s

    TransportCommands commands (f.context());
    commands.toggleRecord();
    // Stands for 12 s of recording from the cursor at 2 s. The stop reads this position to place
    // the cursor, unlike a playback stop, which goes back to where the cursor was.
    f.transport.position = 14.0;
    f.transport.takes = { midiTake (t, 2.0, 12.0) };
    commands.toggleRecord();   // stops

    EXPECT_FALSE (f.transport.recording);
    ASSERT_EQ (f.edit.selectedItemIds.size(), 1);
    const auto item = findById (t, f.edit.selectedItemIds[0]);
    EXPECT_DOUBLE_EQ ((double) item[IDs::start], 2.0);
    EXPECT_DOUBLE_EQ (f.edit.cursor, 14.0);
    EXPECT_DOUBLE_EQ (f.transport.position, 14.0);
    // 14 s lies beyond the ten visible seconds, so the view moves to leave one second in front of
    // the cursor.
    EXPECT_DOUBLE_EQ (f.edit.viewStart, 13.0);   // scrolled to show the cursor
    EXPECT_EQ (f.lastTransaction(), juce::String::fromUTF8 ("Gravação"));
}

// A disk that fell behind or filled up is told at the stop, along with any
// take that could not be added, and the takes that came through still land.
TEST (TransportCommands, StopTellsWhatTheDiskCutShortAndWhatCouldNotBeAdded)
{
    const juce::String disk = juce::String::fromUTF8 ("O disco ficou cheio durante a gravação de \"a.wav\": "
                                                      "foram mantidos 2,0 s dos 5,0 s gravados.");
    struct Case { const char* what; juce::String diskWarning; bool takeOfAGoneTrack; };
    const Case cases[] = {
        { "disk only", disk, false },
        { "disk and a take not added", disk, true },
        { "a take not added only", {}, true },
        { "nothing to tell", {}, false },
    };

    for (const auto& c : cases)
    {
        CommandFixture f;
        auto t = f.track();
        t.setProperty (IDs::armed, true, nullptr);
        TransportCommands commands (f.context());
        commands.toggleRecord();

        // This take has a live track and is added in every case, whatever else goes wrong, which
        // is why one item is selected each time.
        f.transport.takes = { midiTake (t, 0.0, 2.0) };
        if (c.takeOfAGoneTrack)
        {
            // An audio take whose track was deleted meanwhile.
            RecordedTake gone;
            // No track has this id, so there is nowhere to put the take and it has to be reported.
            gone.trackId = "sem-trilha";
            gone.file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("perdida.wav");
            gone.start = 0.0;
            gone.length = 2.0;
            f.transport.takes.push_back (gone);
        }
        f.transport.recordingWarning = c.diskWarning;
        commands.stopTransport();

        EXPECT_EQ (f.edit.selectedItemIds.size(), 1) << c.what;
        if (c.diskWarning.isEmpty() && ! c.takeOfAGoneTrack)
        {
            EXPECT_TRUE (f.messages.isEmpty()) << c.what;
            continue;
        }

        // Both problems share one message, a line each, with the disk warning first and passed on
        // unchanged. Both together give two lines.
        ASSERT_EQ (f.messages.size(), 1) << c.what;
        juce::StringArray lines;
        lines.addLines (f.messages[0]);
        ASSERT_EQ (lines.size(), (c.diskWarning.isNotEmpty() ? 1 : 0) + (c.takeOfAGoneTrack ? 1 : 0)) << f.messages[0];
        if (c.diskWarning.isNotEmpty())
        {
            EXPECT_EQ (lines[0], disk) << c.what;
        }
        if (c.takeOfAGoneTrack)
        {
            EXPECT_TRUE (lines[lines.size() - 1].contains (juce::String::fromUTF8 ("não foi adicionada")))
                << f.messages[0];
        }
    }
}

TEST (TransportCommands, RecordReplaceClearsUnderEachTakeAsAStepOfItsOwn)
{
    CommandFixture f;
    auto t = f.track();
    auto other = f.track ("Outra");
    t.setProperty (IDs::armed, true, nullptr);
    CommandFixture::item (t, 1.0, 4.0);       // [1, 5)
    CommandFixture::item (other, 1.0, 4.0);   // not recorded on: untouched
    f.edit.recordReplace = true;

    TransportCommands commands (f.context());
    commands.toggleRecord();
    // Counted after the recording has started, so that only the steps made by the stop are
    // measured.
    const auto before = f.numTransactions();
    f.transport.takes = { midiTake (t, 2.0, 2.0) };
    commands.stopTransport();

    // The take covers [2, 4), so the old item [1, 5) is cut to [1, 2) and [4, 5) and the take
    // fills the gap.
    EXPECT_EQ (CommandFixture::spans (t), (Spans { { 1.0, 2.0 }, { 2.0, 4.0 }, { 4.0, 5.0 } }));
    EXPECT_EQ (CommandFixture::spans (other), (Spans { { 1.0, 5.0 } }));
    EXPECT_EQ (f.numTransactions(), before + 2);   // the clearing, then the takes

    f.undo().undo();   // the takes go, the clearing stays
    EXPECT_EQ (CommandFixture::spans (t), (Spans { { 1.0, 2.0 }, { 4.0, 5.0 } }));
}

TEST (TransportCommands, APunchedRecordingIsTrimmedToTheSelectionAndTheLoopComesBack)
{
    CommandFixture f;
    auto t = f.track();
    t.setProperty (IDs::armed, true, nullptr);
    f.edit.autoPunch = true;
    f.edit.loopOn = true;
    f.edit.loopA = 4.0;
    f.edit.loopB = 8.0;

    TransportCommands commands (f.context());
    commands.toggleRecord();
    EXPECT_FALSE (f.transport.loopOn);   // the engine records through, not in a loop

    // The take runs from 2 to 10 s, wider than the selection on both sides: 2 s go from its start
    // and 2 s from its end, leaving [4, 8).
    RecordedTake take;
    take.trackId = CommandFixture::id (t);
    take.isMidi = true;
    take.start = 2.0;
    take.length = 8.0;
    f.transport.takes = { take };
    f.transport.position = 10.0;
    commands.stopTransport();

    // Only the engine's loop was off during the punch; the stop hands it the edit state's loop
    // again.
    EXPECT_TRUE (f.transport.loopOn);
    EXPECT_FALSE (commands.isPunching());
    EXPECT_EQ (CommandFixture::spans (t), (Spans { { 4.0, 8.0 } }));
}

TEST (TransportCommands, GoToStartAndEnd)
{
    CommandFixture f;
    auto t = f.track();
    CommandFixture::item (t, 3.0, 4.0);
    f.edit.cursor = 5.0;
    f.edit.viewStart = 2.0;
    TransportCommands commands (f.context());

    // The end is where the last item stops, 3 + 4 = 7 s.
    commands.goToEnd();
    EXPECT_DOUBLE_EQ (f.edit.cursor, 7.0);
    EXPECT_DOUBLE_EQ (f.transport.position, 7.0);
    EXPECT_DOUBLE_EQ (f.edit.viewStart, 2.0);   // the view does not scroll

    commands.goToStart();
    EXPECT_DOUBLE_EQ (f.edit.cursor, 0.0);
    EXPECT_DOUBLE_EQ (f.edit.viewStart, 0.0);
    EXPECT_DOUBLE_EQ (f.transport.position, 0.0);

    CommandFixture empty;
    empty.edit.cursor = 5.0;
    // Without items the project ends at 0, so the cursor goes back to the start.
    TransportCommands (empty.context()).goToEnd();
    EXPECT_DOUBLE_EQ (empty.edit.cursor, 0.0);
}
