#pragma once

#include "model/Envelopes.h"
#include "model/SessionTestSupport.h"
#include "ui/commands/CommandContext.h"
#include "ui/ItemClipboard.h"

namespace commandtest
{
// An engine stand-in that keeps what the commands asked of it and hands
// back the takes the test gives it.
struct FakeTransport : EngineLink
{
    bool playing = false, recording = false;
    double position = 0.0;
    bool loopOn = false;
    double loopStart = 0.0, loopEnd = 0.0;
    bool metronomeOn = false;
    // Starts at a value no real gain has, so a test can tell that setMetronome was never called.
    // The record start and pre-roll below work the same way.
    float metronomeGain = -1.0f;
    int plays = 0, stops = 0;

    // Makes startRecording fail with an error text and leave the playing and recording flags as
    // they were.
    bool refuseRecording = false;
    std::vector<RecordTarget> targets;
    double recordStart = -1.0, preRoll = -1.0;
    bool clickDuringPreRoll = false;
    std::vector<RecordedTake> takes;   // handed back by stopRecording
    juce::String recordingWarning;     // and its warning

    void setGraph (std::shared_ptr<PlaybackGraph>) override {}
    bool isPlaying() const noexcept override { return playing; }
    bool isRecording() const noexcept override { return recording; }
    double getPositionSeconds() const override { return position; }
    void play() override { playing = true; ++plays; }
    // Also ends a recording, but leaves the takes where they are; only stopRecording hands them
    // over.
    void stop() override { playing = recording = false; ++stops; }
    void setPosition (double seconds) override { position = seconds; }
    void setLoop (bool on, double a, double b) override
    {
        loopOn = on;
        loopStart = a;
        loopEnd = b;
    }
    void setMetronome (bool on, float gain) override
    {
        metronomeOn = on;
        metronomeGain = gain;
    }
    bool startRecording (const std::vector<RecordTarget>& t, double start, juce::String& error, double pre,
                         bool click) override
    {
        // The request is stored before the refusal is decided, so a test can check what was asked
        // for even when recording did not start.
        targets = t;
        recordStart = start;
        preRoll = pre;
        clickDuringPreRoll = click;
        if (refuseRecording)
        {
            error = "Sem entradas.";
            return false;
        }
        playing = recording = true;
        return true;
    }
    std::vector<RecordedTake> stopRecording (juce::String& warning) override
    {
        playing = recording = false;
        warning = recordingWarning;
        // Moves the takes out and leaves the list empty, so a second stop returns none unless the
        // test fills it again.
        return std::move (takes);
    }
};

// A session on an empty project at 120 bpm 4/4, an edit state, a fake
// engine and a clipboard, with helpers that build content outside the undo
// history so that only the command under test is recorded.
struct CommandFixture
{
    // Must stay above the session, which receives its address. Members are built in this order and
    // destroyed in reverse, so the engine outlives the session.
    sessiontest::FakeEngine engine;
    Session session { &engine, nullptr };
    EditState edit;
    FakeTransport transport;
    bool withEngine = true;
    juce::PropertySet settings;
    juce::StringArray messages;
    ItemClipboard clipboard;
    juce::ValueTree pianoRoll;
    int zoomsToFit = 0;
    int timelineWidth = 600;

    CommandContext context()
    {
        CommandContext c { session, edit };
        // The callbacks capture this fixture and read its members when called. Switching
        // withEngine off later takes effect at once, and the fixture must neither move nor go
        // before the context does.
        c.transport = [this]() -> EngineLink* { return withEngine ? &transport : nullptr; };
        c.showMessage = [this] (const juce::String& text) { messages.add (text); };
        c.timelineWidth = [this] { return timelineWidth; };
        c.settings = [this] { return &settings; };
        c.showPianoRoll = [this] (juce::ValueTree item) { pianoRoll = item; };
        c.zoomToFit = [this] { ++zoomsToFit; };
        return c;
    }

    juce::ValueTree project() { return session.getProject(); }
    juce::UndoManager& undo() { return *session.getUndoManager(); }

    juce::ValueTree track (const juce::String& name = "T")
    {
        auto tracks = getTracks (project());
        // The colour comes from the number of tracks before this one is added, which is the index
        // it will get.
        auto t = createTrack (name, colourForTrack (tracks.getNumChildren()));
        tracks.appendChild (t, nullptr);
        // A ValueTree is a handle to a shared node, so what a test changes through it changes the
        // project.
        return t;
    }

    static juce::ValueTree item (juce::ValueTree track, double start, double length,
                                 const juce::String& file = "/nada/a.wav")
    {
        auto i = createItem (file, start, length);
        track.appendChild (i, nullptr);
        return i;
    }

    static juce::String id (const juce::ValueTree& node) { return node.getProperty (IDs::id).toString(); }

    void select (std::initializer_list<juce::ValueTree> items)
    {
        edit.selectedItemIds.clear();
        for (const auto& i : items)
            edit.selectedItemIds.add (id (i));
    }

    // (start, end) of a track's items, ordered by start.
    static std::vector<std::pair<double, double>> spans (const juce::ValueTree& track)
    {
        std::vector<std::pair<double, double>> result;
        // A track also holds children that are not items, such as its effect chain, and these are
        // skipped.
        for (const auto& child : track)
            if (child.hasType (IDs::ITEM))
                result.emplace_back ((double) child[IDs::start],
                                     (double) child[IDs::start] + (double) child[IDs::length]);
        std::sort (result.begin(), result.end());
        return result;
    }

    juce::ValueTree trackAt (int index) { return getTracks (project()).getChild (index); }
    int numTracks() { return getTracks (project()).getNumChildren(); }
    juce::String lastTransaction() { return undo().getUndoDescription(); }
    // Counts the steps that can still be undone, so the number goes down after an undo.
    int numTransactions() { return undo().getUndoDescriptions().size(); }
};

using Spans = std::vector<std::pair<double, double>>;
} // namespace commandtest
