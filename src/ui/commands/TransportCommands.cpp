/*
 * Starts and stops playback and recording, and keeps the engine's loop, position and metronome in
 * step with the edit state. Both toggles lead to stopTransport when the engine is already running,
 * so finished takes are processed in one place. The punch flag links the two ends of a recording:
 * toggleRecord sets it when it turns the engine's loop off, and stopTransport uses it to restore
 * the loop and handle the takes. Most commands tolerate a null engine and still update the edit
 * state.
 */
#include "ui/commands/TransportCommands.h"

#include "engine/TempoMap.h"
#include "model/Identifiers.h"
#include "model/ProjectTree.h"
#include "model/RecordingTakes.h"
#include "model/Session.h"
#include "ui/SettingsNumbers.h"
#include "ui/TextFormats.h"

#include <cmath>

namespace
{
// The length in seconds of one bar of the tempo segment at t.
double barSeconds (const TempoMap& map, double t)
{
    const auto& segment = map.segmentAt (t);
    return segment.beatsPerBar() * segment.secondsPerBeat();
}

bool anyTrackArmed (const juce::ValueTree& project)
{
    for (const auto& track : getTracks (project))
        if (track.hasType (IDs::TRACK) && (bool) track.getProperty (IDs::armed, false))
            return true;

    return false;
}
} // namespace

TransportCommands::TransportCommands (CommandContext c) : context (std::move (c))
{
}

void TransportCommands::applyMetronome()
{
    auto* engine = context.engine();

    if (engine == nullptr)
        return;

    auto* settings = context.settings ? context.settings() : nullptr;
    const auto level = (float) SettingsNumbers::read (settings, "metronomeDb");
    // Decibels to linear gain: 0 gives 1 and -20 gives 0.1. A level of -100 or lower is full
    // silence.
    const auto gain = level > -100.0f ? (float) std::pow (10.0, level * 0.05) : 0.0f;
    engine->setMetronome (context.edit.metronomeOn, gain);
}

void TransportCommands::togglePlayback()
{
    auto& edit = context.edit;

    if (auto* engine = context.engine())
    {
        if (engine->isPlaying())
        {
            stopTransport();
            return;
        }

        auto start = edit.cursor;

        // A cursor outside an active loop starts at the loop's beginning, and the end counts as
        // outside: with a loop from 4 to 8 s, a cursor at 8 starts at 4 and one at 5 starts at 5.
        if (edit.loopOn && edit.loopA < edit.loopB && (edit.cursor < edit.loopA || edit.cursor >= edit.loopB))
            start = edit.loopA;

        // The loop and position are set before play, so that the first audio already follows them.
        engine->setLoop (edit.loopOn, edit.loopA, edit.loopB);
        engine->setPosition (start);
        engine->play();
    }

    edit.sendChangeMessage();
}

void TransportCommands::stopTransport()
{
    auto& edit = context.edit;
    auto& session = context.session;
    auto* engine = context.engine();

    if (engine != nullptr && engine->isRecording())
    {
        // Read before the recording is stopped, because it becomes the cursor below.
        const auto stoppedAt = engine->getPositionSeconds();
        // What the disk cut short is told, not only what could not be added.
        juce::String cutShort;
        auto takes = engine->stopRecording (cutShort);

        if (punch)
        {
            // Done before the replace step, which reads each take's start and length. The loop
            // that toggleRecord turned off is then given back to the engine.
            punchRecordedTakes (takes, edit.loopA, edit.loopB);
            engine->setLoop (edit.loopOn, edit.loopA, edit.loopB);
            punch = false;
        }

        // Old material must be cleared before the takes are added, otherwise the new items would
        // be cleared with it. Takes whose track no longer exists are skipped here.
        if (edit.recordReplace)
        {
            for (const auto& take : takes)
            {
                auto track = session.findTrackById (take.trackId);

                if (! track.isValid())
                    continue;

                context.beginTransaction (utf8 ("Gravação"));
                session.clearTrackRange (track, take.start, take.start + take.length, {});
            }
        }

        juce::String notAdded;
        const auto items = session.addRecordedTakes (takes, &notAdded);
        edit.selectedItemIds.clear();

        for (const auto& item : items)
            edit.selectedItemIds.add (item.getProperty (IDs::id).toString());

        edit.cursor = stoppedAt;

        juce::StringArray warnings { cutShort, notAdded };
        warnings.removeEmptyStrings();
        if (! warnings.isEmpty())
            context.message (warnings.joinIntoString ("\n"));
    }

    if (engine != nullptr)
        engine->stop();

    edit.paused = false;

    // After a recording the cursor is where it stopped; after plain playback it has not moved, so
    // the engine returns to where the cursor stands.
    if (engine != nullptr)
        engine->setPosition (edit.cursor);

    const auto width = context.timelineWidth ? context.timelineWidth() : 0;
    const auto visible = (double) width / edit.pps;

    if (edit.cursor < edit.viewStart || edit.cursor > edit.viewStart + visible)
        edit.viewStart = juce::jmax (0.0, edit.cursor - 0.1 * visible);

    edit.sendChangeMessage();
}

void TransportCommands::toggleRecord()
{
    auto* engine = context.engine();

    if (engine == nullptr)
        return;

    if (engine->isRecording())
    {
        stopTransport();
        return;
    }

    // Playback is ended first, so that recording starts from a stopped engine and the cursor.
    if (engine->isPlaying())
        stopTransport();

    auto& edit = context.edit;
    auto& session = context.session;

    // Recording needs a target: with nothing armed, the selected track is armed, or a new one if
    // none is found, as an undoable step.
    if (! anyTrackArmed (session.getProject()))
    {
        context.beginTransaction ("Armar trilha");
        auto track = session.findTrackById (edit.selTrack);

        if (! track.isValid())
            track = session.addTrack();

        track.setProperty (IDs::armed, true, session.getUndoManager());
        edit.selTrack = track.getProperty (IDs::id).toString();
    }

    const auto map = session.getTempoMap();
    const auto a = edit.loopA, b = edit.loopB;
    double start = 0.0, preRoll = 0.0;

    if (edit.autoPunch && b > a)
    {
        punch = true;
        engine->setLoop (false, a, b);
        start = a;
        // A punch has at least one bar of pre-roll, even without a count-in. In 4/4 at 120 bpm, no
        // count-in gives 2 s and two bars give 4 s.
        preRoll = juce::jmax (edit.countInBars * barSeconds (map, a), barSeconds (map, a));
        edit.recordStart = a;
    }
    else
    {
        punch = false;
        start = edit.cursor;
        const auto looping = edit.loopOn && b > a;
        edit.recordStart = looping ? a : edit.cursor;
        engine->setLoop (edit.loopOn, a, b);

        if (edit.countInBars > 0)
        {
            const auto from = looping ? a : edit.cursor;
            // Counting back in bars through the map respects tempo changes on the way. From 8 s in
            // steady 4/4 at 120 bpm, two bars lead from bar 4 to bar 2 at 4 s, so the pre-roll is
            // 4 s.
            preRoll = from - map.timeAtBar (map.secondsToBars (from) - edit.countInBars);
        }
    }

    applyMetronome();

    juce::String error;

    if (! engine->startRecording (session.makeRecordTargets(), start, error, preRoll, edit.countInBars > 0))
        context.message (error);

    edit.sendChangeMessage();
}

void TransportCommands::toggleLoop()
{
    auto& edit = context.edit;
    edit.loopOn = ! edit.loopOn;

    if (edit.loopOn && edit.loopA >= edit.loopB)
    {
        // Bars count from 0 inside the tempo map.
        const auto map = TempoMap::fromProject (context.session.getProject());
        // Turning the loop on without a range makes one of four bars from the cursor's bar: at 5 s
        // in 4/4 at 120 bpm, 2.5 bars floors to bar 2, giving 4 to 12 s. The small addition keeps
        // a cursor on a bar line from falling into the bar before.
        const auto bar = std::floor (map.secondsToBars (edit.cursor) + 1e-9);
        edit.loopA = map.timeAtBar (bar);
        edit.loopB = map.timeAtBar (bar + 4.0);
    }

    edit.sendChangeMessage();
}

void TransportCommands::goToStart()
{
    auto& edit = context.edit;
    edit.cursor = 0.0;
    edit.viewStart = 0.0;

    if (auto* engine = context.engine())
        engine->setPosition (0.0);

    edit.sendChangeMessage();
}

void TransportCommands::goToEnd()
{
    auto& edit = context.edit;
    edit.cursor = getProjectLength (context.session.getProject());

    if (auto* engine = context.engine())
        engine->setPosition (edit.cursor);

    edit.sendChangeMessage();
}
