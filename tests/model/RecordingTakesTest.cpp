#include "RecordingTestSupport.h"

#include "engine/TempoMap.h"
#include "model/ItemOps.h"
#include "model/RecordingTakes.h"

using namespace sessiontest;
using namespace recordingtest;

namespace
{
juce::ValueTree armedTrack (Session& session, const juce::String& name)
{
    auto track = addTrack (session, name);
    track.setProperty (IDs::armed, true, nullptr);
    return track;
}

RecordedTake audioTake (const juce::ValueTree& track, const juce::File& file, double start, double length,
                        double offset = 0.0, double punchLength = 0.0)
{
    RecordedTake take;
    take.trackId = track[IDs::id].toString();
    take.file = file;
    take.start = start;
    take.offset = offset;
    take.length = length;
    take.punchLength = punchLength;
    return take;
}

RecordedMidiEvent midiEvent (double time, const juce::MidiMessage& message)
{
    RecordedMidiEvent event;
    event.time = time;
    event.message = message;
    event.deviceIndex = 0;
    return event;
}

RecordedTake midiTake (const juce::ValueTree& track, double start, double length,
                       std::vector<RecordedMidiEvent> events)
{
    RecordedTake take;
    take.trackId = track[IDs::id].toString();
    take.start = start;
    take.length = length;
    take.isMidi = true;
    take.events = std::move (events);
    return take;
}

// Tracks "A" and "B" of a fresh session, and media files made on demand.
struct TwoTracks
{
    TwoTracks()
    {
        a = addTrack (session, "A");
        b = addTrack (session, "B");
    }

    juce::File wav (const juce::String& name, int channels, double seconds)
    {
        const auto file = folder.child (name);
        EXPECT_TRUE (orvantest::writeSineWav (file, 48000.0, channels, seconds));
        return file;
    }

    FakeEngine engine;
    Session session { &engine, nullptr };
    juce::UndoManager* undo = session.getUndoManager();
    juce::ValueTree a, b;
    orvantest::TempFolder folder;
};
} // namespace

//==============================================================================
// Targets carry the armed tracks' inputs; files go to "Gravacoes" beside a
// saved project, or to the documents folder's "Orvan/Gravacoes" without one,
// named after the track (made legal) and the time, every target its own file.
TEST (RecordingTakes, TargetsAndTheirFiles)
{
    FakeEngine engine;
    Session session (&engine, nullptr);

    auto first = armedTrack (session, "Voz");
    auto second = armedTrack (session, "Voz");
    addTrack (session, "Desarmada");
    auto midi = armedTrack (session, "Teclado: 1/2");
    first.setProperty (IDs::input, 3, nullptr);
    first.setProperty (IDs::inputStereo, true, nullptr);
    midi.setProperty (IDs::inputType, "midi", nullptr);
    midi.setProperty (IDs::midiInDevice, "kbd-7", nullptr);
    midi.setProperty (IDs::midiInChannel, 3, nullptr);

    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    const auto untitledFolder = documents.getChildFile ("Orvan").getChildFile ("Gravacoes");

    auto targets = session.makeRecordTargets();
    ASSERT_EQ (targets.size(), 3u);

    EXPECT_EQ (targets[0].trackId, first[IDs::id].toString());
    EXPECT_EQ (targets[0].inputChannel, 3);
    EXPECT_EQ (targets[0].numChannels, 2);
    EXPECT_FALSE (targets[0].isMidi);
    EXPECT_EQ (targets[1].inputChannel, 0);
    EXPECT_EQ (targets[1].numChannels, 1);
    EXPECT_TRUE (targets[2].isMidi);
    EXPECT_EQ (targets[2].midiInDevice, "kbd-7");
    EXPECT_EQ (targets[2].midiInChannel, 3);

    for (const auto& target : targets)
    {
        EXPECT_EQ (target.file.getParentDirectory(), untitledFolder);
        EXPECT_EQ (target.file.getFileExtension(), ".wav");
    }

    // Same name, same second: two files, the second numbered.
    const auto firstName = targets[0].file.getFileNameWithoutExtension();
    EXPECT_TRUE (firstName.startsWith ("Voz-"));
    EXPECT_EQ (firstName.length(), juce::String ("Voz-20261221-235959").length());
    EXPECT_NE (targets[0].file, targets[1].file);
    EXPECT_TRUE (targets[1].file.getFileNameWithoutExtension().startsWith (firstName));

    // Characters a file name cannot hold are left out.
    EXPECT_TRUE (targets[2].file.getFileName().startsWith ("Teclado 12-"));

    // A file that exists already is not taken.
    ASSERT_TRUE (untitledFolder.createDirectory());
    ASSERT_TRUE (targets[0].file.replaceWithText ("x"));
    EXPECT_NE (session.makeRecordTargets()[0].file, targets[0].file);

    targets[0].file.deleteFile();

    // A saved project records beside its file.
    orvantest::TempFolder folder;
    const auto projectFile = folder.child ("Show.orvan");
    ASSERT_TRUE (session.saveProject (projectFile));
    EXPECT_EQ (session.makeRecordTargets()[0].file.getParentDirectory(), folder.child ("Gravacoes"));
}

//==============================================================================
// Punching keeps what lies inside the range: the audio head is skipped
// through the offset, takes with (almost) nothing inside go, and notes begun
// inside keep their note-offs.
TEST (RecordingTakes, PunchClipsTakesToTheRange)
{
    juce::ValueTree track (IDs::TRACK);
    track.setProperty (IDs::id, "t1", nullptr);

    std::vector<RecordedTake> takes;
    takes.push_back (audioTake (track, juce::File ("/tmp/a.wav"), 8.0, 15.0, 0.01, 4.0));
    takes.push_back (audioTake (track, juce::File ("/tmp/b.wav"), 21.0, 4.0));
    takes.push_back (audioTake (track, juce::File ("/tmp/c.wav"), 5.0, 5.005));  // 5 ms inside
    takes.push_back (midiTake (track, 8.0, 15.0,
                               { midiEvent (9.0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)),
                                 midiEvent (9.5, juce::MidiMessage::noteOff (1, 60)),
                                 midiEvent (12.0, juce::MidiMessage::controllerEvent (1, 7, 90)),
                                 midiEvent (19.0, juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100)),
                                 midiEvent (20.5, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100)),
                                 midiEvent (21.0, juce::MidiMessage::noteOff (1, 62)),
                                 midiEvent (21.5, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 0)) }));

    punchRecordedTakes (takes, 10.0, 20.0);

    ASSERT_EQ (takes.size(), 2u);

    EXPECT_EQ (takes[0].file, juce::File ("/tmp/a.wav"));
    EXPECT_DOUBLE_EQ (takes[0].start, 10.0);
    EXPECT_DOUBLE_EQ (takes[0].length, 10.0);
    EXPECT_DOUBLE_EQ (takes[0].offset, 2.01);
    EXPECT_EQ (takes[0].punchLength, 0.0);

    EXPECT_TRUE (takes[1].isMidi);
    EXPECT_DOUBLE_EQ (takes[1].start, 10.0);
    EXPECT_DOUBLE_EQ (takes[1].length, 10.0);
    EXPECT_EQ (takes[1].offset, 0.0);

    std::vector<double> kept;

    for (const auto& event : takes[1].events)
        kept.push_back (event.time);

    EXPECT_EQ (kept, (std::vector<double> { 12.0, 19.0, 21.0, 21.5 }));
}

//==============================================================================
// Audio takes become items playing their files after the latency; a loop
// recording is cut into passes, one TAKE each, with the last one in play
// (a last pass counts when more than half of it was recorded).
TEST (RecordingTakes, AudioTakesAndLoopPasses)
{
    FakeEngine engine;
    Session session (&engine, nullptr);
    auto track = addTrack (session, "Guitarra");
    orvantest::TempFolder folder;
    const auto file = folder.child ("take.wav");
    ASSERT_TRUE (orvantest::writeSineWav (file, 48000.0, 1, 12.0));

    struct Case
    {
        double length;
        int passes;   // 0: one plain item
    };

    const Case cases[] = { { 10.5, 3 }, { 9.9, 2 }, { 4.1, 0 }, { 12.0, 3 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.length);
        const auto added = session.addRecordedTakes ({ audioTake (track, file, 4.0, c.length, 0.02, 4.0) });
        ASSERT_EQ (added.size(), 1);
        const auto item = added[0];

        EXPECT_EQ (item.getParent(), track);
        EXPECT_EQ (item[IDs::file].toString(), file.getFullPathName());
        EXPECT_DOUBLE_EQ ((double) item[IDs::start], 4.0);

        const auto takes = childrenOfType (item, IDs::TAKE);

        if (c.passes == 0)
        {
            EXPECT_DOUBLE_EQ ((double) item[IDs::length], c.length);
            EXPECT_DOUBLE_EQ ((double) item[IDs::offset], 0.02);
            EXPECT_TRUE (takes.isEmpty());
            continue;
        }

        EXPECT_DOUBLE_EQ ((double) item[IDs::length], 4.0);
        ASSERT_EQ (takes.size(), c.passes);

        for (int i = 0; i < c.passes; ++i)
        {
            EXPECT_EQ (takes[i][IDs::file].toString(), file.getFullPathName());
            EXPECT_DOUBLE_EQ ((double) takes[i][IDs::offset], i * 4.0 + 0.02);
            EXPECT_EQ (takes[i][IDs::name].toString(), "Tomada " + juce::String (i + 1));
        }

        EXPECT_EQ ((int) item[IDs::take], c.passes - 1);
        EXPECT_DOUBLE_EQ ((double) item[IDs::offset], (c.passes - 1) * 4.0 + 0.02);
        EXPECT_EQ (item[IDs::name].toString(), "Tomada " + juce::String (c.passes));
    }
}

//==============================================================================
// A MIDI take becomes a MIDI item at the beats of its events: notes paired
// per channel and note number, held notes ending with the take, controllers,
// pitch bend as 128 around 0 and channel pressure as 129.
TEST (RecordingTakes, MidiTakesBecomeNotesAndControllers)
{
    FakeEngine engine;
    Session session (&engine, nullptr);
    session.getProject().setProperty (IDs::bpm, 90.0, nullptr);   // 1.5 beats a second
    auto track = addTrack (session, "Piano");

    using M = juce::MidiMessage;
    const auto v = [] (int velocity) { return (juce::uint8) velocity; };

    const auto added = session.addRecordedTakes (
        { midiTake (track, 2.0, 4.0,
                    { midiEvent (2.0, M::noteOn (1, 60, v (100))),
                      midiEvent (2.5, M::noteOn (2, 60, v (80))),      // same note, other channel: overlaps
                      midiEvent (3.0, M::noteOff (1, 60)),
                      midiEvent (3.2, M::noteOn (2, 60, v (0))),       // note-off by velocity 0
                      midiEvent (3.3, M::noteOn (1, 62, v (50))),
                      midiEvent (3.4, M::noteOn (1, 62, v (70))),      // again without an off: the later one
                      midiEvent (3.5, M::noteOff (1, 61)),             // nothing pending: ignored
                      midiEvent (4.0, M::controllerEvent (1, 7, 99)),
                      midiEvent (4.2, M::pitchWheel (1, 8192)),
                      midiEvent (4.4, M::channelPressureChange (1, 64)),
                      midiEvent (5.0, M::noteOn (3, 65, v (90))) }) }); // held to the end

    ASSERT_EQ (added.size(), 1);
    const auto item = added[0];
    EXPECT_EQ (item[IDs::kind].toString(), "midi");
    EXPECT_DOUBLE_EQ ((double) item[IDs::start], 2.0);
    EXPECT_DOUBLE_EQ ((double) item[IDs::length], 4.0);

    const auto map = session.getTempoMap();
    const auto timeOf = [&] (double beat) { return map.itemBeatToTime (item, beat); };

    struct Expected
    {
        int pitch;
        double start, end;
        int velocity;
    };

    const Expected expected[] = { { 60, 2.0, 3.0, 100 }, { 60, 2.5, 3.2, 80 }, { 62, 3.4, 6.0, 70 },
                                  { 65, 5.0, 6.0, 90 } };

    const auto notes = childrenOfType (item, IDs::NOTE);
    ASSERT_EQ (notes.size(), (int) std::size (expected));

    for (int i = 0; i < notes.size(); ++i)
    {
        SCOPED_TRACE (i);
        const auto beat = (double) notes[i][IDs::beat];
        EXPECT_EQ ((int) notes[i][IDs::pitch], expected[i].pitch);
        EXPECT_NEAR (timeOf (beat), expected[i].start, 1e-9);
        EXPECT_NEAR (timeOf (beat + (double) notes[i][IDs::dur]), expected[i].end, 1e-9);
        EXPECT_EQ ((int) notes[i][IDs::vel], expected[i].velocity);
    }

    const auto ccs = childrenOfType (item, IDs::CC);
    ASSERT_EQ (ccs.size(), 3);
    EXPECT_EQ ((int) ccs[0][IDs::ctrl], 7);
    EXPECT_EQ ((int) ccs[0][IDs::value], 99);
    EXPECT_NEAR (timeOf ((double) ccs[0][IDs::beat]), 4.0, 1e-9);
    EXPECT_EQ ((int) ccs[1][IDs::ctrl], 128);
    EXPECT_EQ ((int) ccs[1][IDs::value], 0);
    EXPECT_EQ ((int) ccs[2][IDs::ctrl], 129);
    EXPECT_EQ ((int) ccs[2][IDs::value], 64);

    // A very short take still gives an item one can see.
    const auto tiny = session.addRecordedTakes (
        { midiTake (track, 8.0, 0.05, { midiEvent (8.01, M::noteOn (1, 60, v (100))) }) });
    ASSERT_EQ (tiny.size(), 1);
    EXPECT_DOUBLE_EQ ((double) tiny[0][IDs::length], 0.1);
}

//==============================================================================
// All takes of one recording are one undo step "Gravação"; takes whose track
// went or whose file cannot be read add nothing, and the recorded files stay
// on disk whatever happens to the items.
TEST (RecordingTakes, OneUndoStepAndSkippedTakes)
{
    TwoTracks t;
    auto& session = t.session;
    auto* undo = t.undo;
    const auto& a = t.a;
    const auto& b = t.b;
    const auto fileA = t.wav ("a.wav", 1, 2.0);
    const auto fileB = t.wav ("b.wav", 2, 2.0);
    undo->clearUndoHistory();

    const auto before = session.getProject().toXmlString();

    juce::ValueTree gone (IDs::TRACK);
    gone.setProperty (IDs::id, "deleted-track", nullptr);

    const auto unreadable = t.folder.child ("estragado.wav");
    ASSERT_TRUE (unreadable.replaceWithText ("não é áudio"));

    juce::String warning = "anterior";
    const auto added = session.addRecordedTakes ({ audioTake (a, fileA, 1.0, 2.0),
                                                   audioTake (gone, fileA, 1.0, 2.0),
                                                   audioTake (b, t.folder.child ("missing.wav"), 1.0, 2.0),
                                                   audioTake (b, unreadable, 1.0, 2.0),
                                                   audioTake (b, fileB, 3.0, 2.0),
                                                   midiTake (gone, 1.0, 1.0, {}) },
                                                 &warning);
    ASSERT_EQ (added.size(), 2);

    // Every recorded file left out is named with its full path.
    EXPECT_EQ (warning, pt ("A tomada gravada em \"") + fileA.getFullPathName()
                            + pt ("\" não foi adicionada porque a trilha foi apagada durante a gravação; o arquivo "
                                  "continua no disco. A tomada gravada em \"")
                            + t.folder.child ("missing.wav").getFullPathName()
                            + pt ("\" não foi adicionada porque o arquivo não pôde ser carregado. "
                                  "A tomada gravada em \"")
                            + unreadable.getFullPathName()
                            + pt ("\" não foi adicionada porque o arquivo não pôde ser carregado; o arquivo "
                                  "continua no disco."));

    EXPECT_EQ (added[0].getParent(), a);
    EXPECT_EQ (added[1].getParent(), b);
    EXPECT_EQ (undo->getUndoDescription(), pt ("Gravação"));

    EXPECT_TRUE (undo->undo());
    EXPECT_EQ (session.getProject().toXmlString(), before);
    EXPECT_FALSE (undo->canUndo());
    EXPECT_TRUE (fileA.existsAsFile());
    EXPECT_TRUE (fileB.existsAsFile());

    EXPECT_TRUE (session.addRecordedTakes ({}, &warning).isEmpty());
    EXPECT_TRUE (warning.isEmpty());
    EXPECT_FALSE (undo->canUndo());
}

//==============================================================================
// An armed frozen track would lose its take on unfreezing: the take goes to a
// new track below it, named after it (with an instrument for a MIDI take),
// the frozen track stays as it was, and one undo takes it all back.
TEST (RecordingTakes, ATakeForAFrozenTrackGoesToANewTrackBelowIt)
{
    for (const bool midi : { false, true })
    {
        SCOPED_TRACE (midi ? "MIDI" : "audio");
        TwoTracks t;
        orvantest::markFrozen (t.a);
        const auto frozenXml = t.a.toXmlString();
        const auto file = t.wav ("a.wav", 1, 2.0);
        t.undo->clearUndoHistory();
        const auto before = t.session.getProject().toXmlString();

        const auto take = midi ? midiTake (t.a, 1.0, 2.0, { midiEvent (1.0, juce::MidiMessage::noteOn (1, 60, 0.8f)) })
                               : audioTake (t.a, file, 1.0, 2.0);
        const auto added = t.session.addRecordedTakes ({ take, audioTake (t.b, file, 1.0, 2.0) });

        ASSERT_EQ (added.size(), 2);
        EXPECT_EQ (t.a.toXmlString(), frozenXml);
        const auto tracks = getTracks (t.session.getProject());
        EXPECT_EQ (tracks.getNumChildren(), 3);
        const auto below = tracks.getChild (1);
        EXPECT_EQ (added[0].getParent(), below);
        EXPECT_EQ (below[IDs::name].toString(), "A");
        EXPECT_EQ (t.session.trackHasInstrument (below), midi);
        EXPECT_EQ (added[1].getParent(), t.b);

        EXPECT_TRUE (t.undo->undo());
        EXPECT_EQ (t.session.getProject().toXmlString(), before);
    }
}

//==============================================================================
// Recording with replace, as the transport does it on stop: each take's range
// is cleared on its track under a "Gravação" step of its own, then the takes
// go in under one more; undo takes them back one step at a time.
TEST (RecordingTakes, ReplaceClearsEachRangeAsItsOwnStep)
{
    TwoTracks t;
    auto& session = t.session;
    auto* undo = t.undo;
    auto& a = t.a;
    auto& b = t.b;
    const auto old = t.wav ("old.wav", 1, 20.0);
    const auto recorded = t.wav ("new.wav", 1, 20.0);

    a.appendChild (createItem (old.getFullPathName(), 0.0, 10.0), nullptr);
    b.appendChild (createItem (old.getFullPathName(), 0.0, 10.0), nullptr);
    undo->clearUndoHistory();

    const auto original = session.getProject().toXmlString();
    const std::vector<RecordedTake> takes { audioTake (a, recorded, 2.0, 3.0, 0.005),
                                            audioTake (b, recorded, 4.0, 2.0, 0.005) };

    for (const auto& take : takes)
    {
        undo->beginNewTransaction (pt ("Gravação"));
        session.clearTrackRange (session.findTrackById (take.trackId), take.start, take.start + take.length, {});
    }

    const auto cleared = session.getProject().toXmlString();
    const auto added = session.addRecordedTakes (takes);
    ASSERT_EQ (added.size(), 2);

    // Track A now holds 0..2, the new take 2..5, and 5..10.
    std::vector<std::pair<double, double>> spans;

    for (const auto& item : childrenOfType (a, IDs::ITEM))
        spans.emplace_back ((double) item[IDs::start], (double) item[IDs::start] + (double) item[IDs::length]);

    std::sort (spans.begin(), spans.end());
    ASSERT_EQ (spans.size(), 3u);
    EXPECT_NEAR (spans[0].second, 2.0, 1e-9);
    EXPECT_NEAR (spans[1].first, 2.0, 1e-9);
    EXPECT_NEAR (spans[1].second, 5.0, 1e-9);
    EXPECT_NEAR (spans[2].first, 5.0, 1e-9);

    EXPECT_TRUE (undo->undo());
    EXPECT_EQ (session.getProject().toXmlString(), cleared);
    EXPECT_TRUE (undo->undo());
    EXPECT_TRUE (undo->undo());
    EXPECT_EQ (session.getProject().toXmlString(), original);
}
