/*
 * Polls the engine at 30 Hz and turns the tracks' current volume and pan into envelope points
 * while it plays. timerCallback passes the play time to process, which picks each track's mode and
 * hands both parameters to recordParameter. That method compares the value with the last tick's,
 * decides whether to write, and replaces the old points the playhead has just passed. The memory
 * between ticks is in states and transactionOpen, and a tick that is not playing resets both.
 */
#include "ui/AutomationRecorder.h"

#include "model/Envelopes.h"
#include "model/Identifiers.h"
#include "model/ProjectTree.h"
#include "model/Session.h"

#include <cmath>

namespace
{
constexpr double sameTime = 1e-6;
constexpr float sameValue = 1e-5f;
constexpr double tickSeconds = 1.0 / 30.0;
constexpr double touchHoldSeconds = 0.3;

double pointTime (const juce::ValueTree& point)
{
    return (double) point.getProperty (IDs::time);
}

float pointValue (const juce::ValueTree& point)
{
    return (float) (double) point.getProperty (IDs::value);
}
} // namespace

AutomationRecorder::AutomationRecorder (Session& s, std::function<EngineLink*()> t)
    : session (s), transport (std::move (t))
{
}

AutomationRecorder::~AutomationRecorder()
{
    stopTimer();
}

void AutomationRecorder::start()
{
    startTimerHz (30);
}

void AutomationRecorder::timerCallback()
{
    auto* engine = transport ? transport() : nullptr;

    if (engine == nullptr)
        return;

    if (engine->isPlaying())
        process (engine->getPositionSeconds(), true);
    else
        process (0.0, false);
}

void AutomationRecorder::process (double t, bool playing)
{
    if (! playing)
    {
        states.clear();
        transactionOpen = false;
        return;
    }

    // Only TRACK nodes: the master's mix is never recorded.
    for (auto track : getTracks (session.getProject()))
    {
        if (! track.hasType (IDs::TRACK))
            continue;

        const auto mode = overrideMode.isNotEmpty() ? overrideMode
                                                    : track.getProperty (IDs::automode, "read").toString();

        if (mode == "read")
            continue;

        recordParameter (track, "volume", mode, t);
        recordParameter (track, "pan", mode, t);
    }
}

void AutomationRecorder::recordParameter (juce::ValueTree track, const juce::String& param, const juce::String& mode,
                                          double t)
{
    const auto& property = param == "pan" ? IDs::pan : IDs::volume;
    const auto v = (float) (double) track.getProperty (property, param == "pan" ? 0.0 : 1.0);
    auto& state = states[track.getProperty (IDs::id).toString() + "/" + param];

    // The first tick of a pass only takes a baseline in touch and latch, so the value found at the
    // start does not count as a change. Write mode goes on and puts down a point at once.
    if (! state.seen)
    {
        state.seen = true;
        state.lastValue = v;

        if (mode != "write")
            return;
    }

    if (std::abs (v - state.lastValue) > sameValue)
    {
        state.lastChangeTime = t;
        state.changed = true;
    }

    state.lastValue = v;

    // Latch keeps writing until the pass ends, since changed is not reset before that. Touch stops
    // 0.3 s after the last change: a fader last moved at 2.0 s writes up to just before 2.3 s.
    const auto writing = mode == "write" || (mode == "latch" && state.changed)
                         || (mode == "touch" && t - state.lastChangeTime < touchHoldSeconds);

    if (! writing)
    {
        // Ends the stretch. With the old time kept, the next stretch would erase every point in
        // the gap that was deliberately left alone.
        state.lastWriteTime = -1.0;
        return;
    }

    auto* undo = session.getUndoManager();

    // Opened by the first write, so a pass that writes nothing leaves no empty transaction in the
    // undo history.
    if (! transactionOpen)
    {
        undo->beginNewTransaction (juce::String::fromUTF8 ("Gravar automação"));
        transactionOpen = true;
    }

    auto envelope = session.getEnvelope (track, param, true);
    envelope.setProperty (IDs::visible, true, nullptr);
    envelope.setProperty (IDs::active, true, nullptr);

    // After a loop wrap or a seek back the playhead is behind the last point
    // written: moving that point to t would leave the points out of order, so
    // the tick writes as the first one of a stretch does.
    if (state.lastWriteTime >= 0.0 && t < state.lastWriteTime)
        state.lastWriteTime = -1.0;

    // The first tick of a stretch clears one tick back: at t = 2.0 s it erases from about 1.967 s.
    // Later ticks clear from the last point written, which the strict comparison below keeps.
    const auto from = state.lastWriteTime >= 0.0 ? state.lastWriteTime : t - tickSeconds;

    for (int i = envelope.getNumChildren(); --i >= 0;)
    {
        const auto point = envelope.getChild (i);

        if (point.hasType (IDs::POINT) && pointTime (point) > from + sameTime && pointTime (point) <= t + sameTime)
            envelope.removeChild (i, undo);
    }

    // Searched for after the removal, because removing children shifts the indices.
    int last = -1;

    if (state.lastWriteTime >= 0.0)
        for (int i = envelope.getNumChildren(); --i >= 0;)
            if (std::abs (pointTime (envelope.getChild (i)) - state.lastWriteTime) <= sameTime)
            {
                last = i;
                break;
            }

    // A flat stretch stays two points: the second one moves with the playhead.
    if (last > 0 && std::abs (pointValue (envelope.getChild (last)) - v) <= sameValue
        && std::abs (pointValue (envelope.getChild (last - 1)) - v) <= sameValue)
        envelope.getChild (last).setProperty (IDs::time, t, undo);
    else
        addEnvelopePoint (envelope, t, v, undo);

    state.lastWriteTime = t;
}
