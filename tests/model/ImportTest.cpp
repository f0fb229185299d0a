/*
 * Runs the import paths of a session against small inputs and checks the project tree that
 * results: direct writes of notes and controllers, audio files turned into items, and Standard
 * MIDI files turned into tracks, items and tempo changes. The audio and MIDI file tests build
 * their input in a scratch folder, import it, then read the tree back, converting item beats
 * through the project's tempo map where timing matters. An undo probe has to exist before the
 * edits it is asked to revert, so it is created right before them. Failed imports are compared as
 * XML before and after, so a half-made track or tempo change shows up as a difference.
 */
#include "ItemOpsTestSupport.h"

#include <map>

using namespace itemtest;

namespace
{
//==============================================================================
// Notes, controllers and empty MIDI items

TEST (ImportMidiContent, AddNoteClampsEveryValue)
{
    ItemFixture f;
    auto item = f.session.createMidiItem (f.track(), 1.0, 2.0);
    UndoProbe probe (f.session);

    // One call goes past four limits: pitch 200 drops to 127, beat -1 rises to 0, a zero length
    // becomes 0.001 beats and velocity 0 becomes 1. In MIDI a note-on with velocity 0 means
    // note-off, so 1 is the lowest velocity that still sounds.
    const auto note = addNote (item, 200, -1.0, 0.0, 0, f.undo());
    EXPECT_EQ ((int) note[IDs::pitch], 127);
    EXPECT_EQ (num (note, IDs::beat), 0.0);
    EXPECT_EQ (num (note, IDs::dur), 0.001);
    EXPECT_EQ ((int) note[IDs::vel], 1);
    EXPECT_EQ (note.getParent(), item);

    // The opposite limits: pitch -3 rises to 0 and velocity 300 drops to 127. Beat 2.5 and length
    // 1.5 are within range and must come through unchanged.
    const auto low = addNote (item, -3, 2.5, 1.5, 300, f.undo());
    EXPECT_EQ ((int) low[IDs::pitch], 0);
    EXPECT_EQ (num (low, IDs::beat), 2.5);
    EXPECT_EQ (num (low, IDs::dur), 1.5);
    EXPECT_EQ ((int) low[IDs::vel], 127);
    EXPECT_EQ (item.indexOf (low), 1) << "appended in the order written";

    // The undo takes both notes out again and leaves them out. The child count of 0 further down
    // depends on that, because by then just one more note has been added and deleted.
    EXPECT_TRUE (probe.undoRestores());

    // Written with a null undo manager, so the note stays out of the history. The deletion is then
    // the one step the second probe has to revert, and undoing it must bring this note back.
    const auto kept = addNote (item, 60, 1.0, 1.0, 100, nullptr);
    UndoProbe deletion (f.session);
    f.session.deleteNode (kept);
    EXPECT_EQ (item.getNumChildren(), 0);
    EXPECT_TRUE (deletion.undoRestores());
}

TEST (ImportMidiContent, OneValuePerControllerAndPosition)
{
    ItemFixture f;
    auto item = f.session.createMidiItem (f.track(), 0.0, 2.0);

    struct Case
    {
        int controller, value, stored;
    };

    // Controllers share one number space: 7 is an ordinary controller limited to 0..127, 128 is
    // pitch bend as a signed value from -8192 to 8191, and 129 is aftertouch, again 0..127. Values
    // inside the range, such as -100 for 128, are stored as they are.
    const Case cases[] = { { 7, 200, 127 }, { 7, -5, 0 }, { 128, 9000, 8191 }, { 128, -9000, -8192 },
                           { 128, -100, -100 }, { 129, 200, 127 }, { 129, 64, 64 } };

    // The seven writes all go to beat 1.0. A repeated controller overwrites its earlier value
    // there, so what remains is one child each for 7, 128 and 129.
    for (const auto& c : cases)
        EXPECT_EQ ((int) setControllerEvent (item, c.controller, 1.0, c.value, nullptr)[IDs::value], c.stored)
            << c.controller << " " << c.value;

    EXPECT_EQ (item.getNumChildren(), 3) << "one CC per controller at the beat";

    UndoProbe probe (f.session);
    // The position is 5e-7 beats from the stored 1.0, inside the tolerance, so the existing child
    // is updated. Its beat stays 1.0 and does not move to the new position; just the value changes
    // to 90.
    const auto first = setControllerEvent (item, 7, 1.0000005, 90, f.undo());
    EXPECT_EQ (item.getNumChildren(), 3) << "within 1e-6 beats is the same position";
    EXPECT_EQ ((int) first[IDs::value], 90);
    EXPECT_EQ (num (first, IDs::beat), 1.0);

    // At 1e-5 beats away this is a position of its own and gets a new child. With controller 10,
    // whose beat -2 is clamped to 0, the count goes from 3 to 5.
    const auto later = setControllerEvent (item, 7, 1.00001, 91, f.undo());
    EXPECT_NE (later, first);
    const auto negative = setControllerEvent (item, 10, -2.0, 64, f.undo());
    EXPECT_EQ (num (negative, IDs::beat), 0.0);
    EXPECT_EQ (item.getNumChildren(), 5);
    EXPECT_TRUE (probe.undoRestores());
}

// Controllers with a known use get a name after their number, while 2 and 0 have none and show the
// number alone. 128 and 129 drop the CC prefix because they are not controller numbers in MIDI.
TEST (ImportMidiContent, ControllerNames)
{
    const std::pair<int, const char*> names[] = {
        { 1, "CC1 Modulação" }, { 7, "CC7 Volume" },   { 10, "CC10 Pan" },     { 11, "CC11 Expressão" },
        { 64, "CC64 Sustain" }, { 74, "CC74 Brilho" }, { 128, "Pitch bend" }, { 129, "Aftertouch" },
        { 2, "CC2" },           { 0, "CC0" },
    };

    // The labels are UTF-8 literals with accented letters, so they must go through fromUTF8. The
    // plain char pointer constructor of juce::String expects ASCII and would garble them.
    for (const auto& [controller, label] : names)
        EXPECT_EQ (controllerName (controller), juce::String::fromUTF8 (label));
}

// A negative start and a zero length are accepted here without clamping, unlike importAudioFile,
// which moves a start before 0 to 0. Callers of createMidiItem therefore have to pass the range
// they want stored.
TEST (ImportMidiContent, CreateMidiItemIsOneUndoStep)
{
    ItemFixture f;
    auto track = f.track();
    UndoProbe probe (f.session);

    const auto item = f.session.createMidiItem (track, -1.0, 0.0);
    EXPECT_EQ (item.getParent(), track);
    EXPECT_EQ (item[IDs::kind].toString(), "midi");
    EXPECT_EQ (item[IDs::name].toString(), "MIDI");
    EXPECT_EQ (num (item, IDs::start), -1.0) << "stored as given";
    EXPECT_EQ (num (item, IDs::length), 0.0);
    EXPECT_EQ (num (item, IDs::offset), 0.0);
    EXPECT_EQ (num (item, IDs::gain), 1.0);
    // The length is checked instead of the text, because the id differs from one item to the next.
    EXPECT_EQ (item[IDs::id].toString().length(), 13);
    EXPECT_TRUE (probe.undoRestores());
}

//==============================================================================
// Audio files

struct ImportFixture : ItemFixture
{
    // Holds the files a test writes. Items store the full path name, so paths compared in the
    // tests lead into this folder.
    orvantest::TempFolder folder;
};

TEST (ImportAudio, WavBecomesAnItemOfItsLengthOnANewTrack)
{
    ImportFixture f;
    auto existing = f.track ("Primeira");
    const auto file = f.folder.child ("tom.wav");
    ASSERT_TRUE (orvantest::writeSineWav (file, 48000.0, 2, 2.0));

    // Created after the first track and before the import, so the new track and its item have to
    // disappear together in one undo.
    UndoProbe probe (f.session);
    // An invalid tree asks the import for a new track. The argument is taken by reference and
    // reassigned, which is how the caller learns where the item went.
    juce::ValueTree target;
    juce::String error;
    const auto item = f.session.importAudioFile (file, target, 1.5, error);

    ASSERT_TRUE (item.isValid()) << error;
    EXPECT_TRUE (target.isValid()) << "the caller's track now names the new one";
    EXPECT_EQ (target[IDs::name].toString(), "tom");
    // The existing track holds index 0, so a new track made without a target goes after it.
    EXPECT_EQ (getTracks (f.project()).indexOf (target), 1);
    EXPECT_EQ (item.getParent(), target);
    EXPECT_EQ (item[IDs::file].toString(), file.getFullPathName());
    EXPECT_EQ (num (item, IDs::start), 1.5);
    EXPECT_DOUBLE_EQ (num (item, IDs::length), 2.0);
    EXPECT_TRUE (probe.undoRestores());

    // A valid target is used as it is, and start -3 becomes 0. The undo above removed the track
    // named after the file, so the count of 1 below shows that this second import added none.
    const auto onExisting = f.session.importAudioFile (file, existing, -3.0, error);
    EXPECT_EQ (onExisting.getParent(), existing);
    EXPECT_EQ (num (onExisting, IDs::start), 0.0) << "never before 0";
    EXPECT_EQ (getTracks (f.project()).getNumChildren(), 1);
}

// Unfreezing removes every item of a frozen track, so a file meant for one
// goes to a new track right below it, in its folder, whichever mark the
// track carries; the track after it is where the caller goes on.
TEST (ImportAudio, AFrozenTrackHandsTheFileToANewTrackBelowIt)
{
    struct Case
    {
        const char* mark;
        bool flag, frozenChild;
    };

    // A track counts as frozen through its property, through a FROZEN child, or through both.
    // Checking just one of the two marks would let an item into a track whose contents are later
    // removed.
    const Case cases[] = { { "flag", true, false }, { "FROZEN child", false, true }, { "both", true, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mark);
        ImportFixture f;
        const auto folder = f.track ("Pasta");
        // Creation order sets the indexes: the folder is 0, the frozen track 1 and the following
        // track 2. The new track must take index 2 and push the last one to 3.
        auto frozen = f.track ("Congelada");
        const auto after = f.track ("Depois");
        // Folder membership is a property holding the folder's id, not nesting in the tree. The
        // new track therefore has to copy this property; sitting right below the frozen track is
        // not enough.
        frozen.setProperty (IDs::parent, folder[IDs::id], nullptr);
        if (c.flag)
            frozen.setProperty (IDs::frozen, true, nullptr);
        if (c.frozenChild)
            frozen.appendChild (juce::ValueTree (IDs::FROZEN), nullptr);
        const auto frozenXml = frozen.toXmlString();
        const auto file = f.folder.child ("tom.wav");
        ASSERT_TRUE (orvantest::writeSineWav (file, 48000.0, 1, 1.0));

        UndoProbe probe (f.session);
        // Copying a ValueTree copies a handle to the same node. The import points target at the
        // new track, while frozen goes on naming the old one, so both can be inspected afterwards.
        auto target = frozen;
        juce::String error;
        const auto item = f.session.importAudioFile (file, target, 2.0, error);

        ASSERT_TRUE (item.isValid()) << error;
        // The whole subtree is compared, so an item added to the frozen track or a mark removed
        // from it would fail here.
        EXPECT_EQ (frozen.toXmlString(), frozenXml);
        const auto tracks = getTracks (f.project());
        EXPECT_EQ (tracks.getNumChildren(), 4);
        EXPECT_EQ (tracks.indexOf (target), 2);
        EXPECT_EQ (item.getParent(), target);
        EXPECT_EQ (target[IDs::name].toString(), "tom");
        EXPECT_EQ (target[IDs::parent].toString(), folder[IDs::id].toString());
        EXPECT_EQ (tracks.getChild (3), after);
        EXPECT_TRUE (probe.undoRestores());
    }
}

// Encodes one 3 second source into two compressed formats and checks that the imported length
// matches. The lossless copy must agree to 1e-9 s, while the MP3 may be off by up to 0.1 s.
TEST (ImportAudio, FlacAndMp3)
{
    ImportFixture f;
    const auto wav = f.folder.child ("fonte.wav");
    ASSERT_TRUE (orvantest::writeSineWav (wav, 44100.0, 2, 3.0, 440.0, 0.5f, 16));

    struct Case
    {
        const char* name;
        juce::StringArray encoder;
        double tolerance; // MP3 carries the encoder's delay and padding
    };

    // The first word of each command doubles as the name of the tool to look for. The remaining
    // words are its arguments, with the output path inside the scratch folder under the same name
    // the import opens.
    const Case cases[] = {
        { "fonte.flac", { "flac", "-s", "-f", "-o", f.folder.child ("fonte.flac").getFullPathName(), wav.getFullPathName() }, 1e-9 },
        { "fonte.mp3", { "ffmpeg", "-y", "-loglevel", "error", "-i", wav.getFullPathName(), "-codec:a", "libmp3lame",
                         f.folder.child ("fonte.mp3").getFullPathName() }, 0.1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // A missing or failing encoder counts as a test failure, not as a skipped case. The
        // continue still lets the other format run, and it keeps the import from being tried on a
        // file that was not produced.
        if (! orvantest::haveTool (c.encoder[0]) || ! orvantest::runTool (c.encoder))
        {
            ADD_FAILURE() << "could not encode with " << c.encoder[0];
            continue;
        }

        // Declared inside the loop so that it starts invalid for each format and a new track is
        // made each time. One declared outside would still name the first track, and the second
        // item would land there.
        juce::ValueTree track;
        juce::String error;
        const auto item = f.session.importAudioFile (f.folder.child (c.name), track, 0.0, error);
        ASSERT_TRUE (item.isValid()) << error;
        EXPECT_NEAR (num (item, IDs::length), 3.0, c.tolerance);
        EXPECT_EQ (track[IDs::name].toString(), "fonte");
    }
}

TEST (ImportAudio, UnreadableFilesChangeNothing)
{
    ImportFixture f;
    const auto garbage = f.folder.child ("ruim.wav");
    ASSERT_TRUE (garbage.replaceWithText ("isto nao e audio"));

    // Two ways to fail: a file that exists with an audio extension but holds text, and a path
    // where nothing was written. Both must take the same exit, with an invalid item and a message.
    for (const auto& file : { garbage, f.folder.child ("sumiu.wav") })
    {
        SCOPED_TRACE (file.getFileName());
        const auto before = f.project().toXmlString();
        juce::ValueTree track;
        juce::String error;

        EXPECT_FALSE (f.session.importAudioFile (file, track, 0.0, error).isValid());
        // The target must stay invalid too. A track created before the file was opened would show
        // here, and again in the XML comparison below.
        EXPECT_FALSE (track.isValid());
        EXPECT_TRUE (error.isNotEmpty());
        // Two forms of message are accepted: a sentence closed by a full stop, or a text that
        // names the file.
        EXPECT_TRUE (error.endsWithChar ('.') || error.contains (file.getFileName())) << error;
        EXPECT_EQ (f.project().toXmlString(), before);
    }
}

//==============================================================================
// Standard MIDI files

constexpr int ticks = 480;

// Turns beats into ticks, so beat 0.25 is stamped 120 and beat 8 is stamped 3840. The message is
// taken by value, which leaves the caller's copy as it was. Files in SMPTE time must not use this,
// since their ticks do not count beats.
juce::MidiMessage at (juce::MidiMessage m, double beat)
{
    m.setTimeStamp (beat * ticks);
    return m;
}

// Tempo events store whole microseconds per quarter note: 120 bpm gives 500000 and 116.66 bpm
// gives 514315. The rounding means that a tempo read back differs slightly from the one written.
int microsecondsFor (double bpm)
{
    return juce::roundToInt (60.0e6 / bpm);
}

// Beat-based with 480 ticks per quarter note, or SMPTE when framesPerSecond is given.
bool writeMidi (const juce::File& file, const std::vector<juce::MidiMessageSequence>& tracks, int type = 1,
                int framesPerSecond = 0, int ticksPerFrame = 0)
{
    juce::MidiFile midi;

    if (framesPerSecond == 0)
        midi.setTicksPerQuarterNote (ticks);
    else
        midi.setSmpteTimeFormat (framesPerSecond, ticksPerFrame);

    for (const auto& t : tracks)
        midi.addTrack (t);

    // A FileOutputStream opened on an existing file appends to it. Without the deletion a second
    // write would put its data after the old file's.
    file.deleteFile();
    juce::FileOutputStream out (file);
    // If the file could not be opened the write is not attempted and the result is false, which
    // callers check with ASSERT_TRUE before importing.
    return out.openedOk() && midi.writeTo (out, type);
}

// Puts one half-beat note on each beat, so a count of 2001 ends with a note from beat 2000 to
// 2000.5. Pitches wrap after twelve steps, which keeps long runs in range: starting at 48 they
// stay within 48..59.
juce::MidiMessageSequence notesOnBeats (int channel, int count, int firstPitch)
{
    juce::MidiMessageSequence sequence;

    for (int b = 0; b < count; ++b)
    {
        sequence.addEvent (at (juce::MidiMessage::noteOn (channel, firstPitch + b % 12, (juce::uint8) 100), b));
        sequence.addEvent (at (juce::MidiMessage::noteOff (channel, firstPitch + b % 12), b + 0.5));
    }

    return sequence;
}

// The project beat of each note of the item and its length in beats.
std::vector<std::pair<double, double>> projectBeats (const TempoMap& map, const juce::ValueTree& item)
{
    // Each note goes from item beat to seconds and back to a project beat, so an error in the
    // item's start or offset or in the tempo map shows up in the first value. The second value is
    // the stored length, not converted.
    std::vector<std::pair<double, double>> beats;

    for (const auto& note : item)
        if (note.hasType (IDs::NOTE))
            beats.emplace_back (map.beatAt (map.itemBeatToTime (item, num (note, IDs::beat))), num (note, IDs::dur));

    return beats;
}

// Returns the first ITEM child, or an invalid tree when there is none. It does not check that the
// track holds just one.
juce::ValueTree onlyItem (const juce::ValueTree& track)
{
    return track.getChildWithName (IDs::ITEM);
}

TEST (ImportMidiFile, TempoAndNotesLandOnTheirBeats)
{
    ImportFixture f;
    const auto file = f.folder.child ("cancao.mid");

    // Conductor: 120 bpm, then 116.66 bpm in 3/4 from beat 8.
    juce::MidiMessageSequence conductor;
    conductor.addEvent (at (juce::MidiMessage::tempoMetaEvent (microsecondsFor (120.0)), 0));
    // The event is at beat 8, which is 4 s into the project at 120 bpm. The project stores 116.7
    // for it, so file and project tempo differ from here on.
    conductor.addEvent (at (juce::MidiMessage::tempoMetaEvent (microsecondsFor (116.66)), 8));
    conductor.addEvent (at (juce::MidiMessage::timeSignatureMetaEvent (3, 4), 8));

    // A named track with a note on every beat for 2000 beats (over 17 minutes:
    // tempo rounded to a tenth would move late notes by most of a beat if they
    // were placed by their seconds) and one of each controller kind.
    auto piano = notesOnBeats (1, 2001, 48);
    // Text type 3 is the track name in a MIDI file. The import uses it for the track and for the
    // item on it.
    piano.addEvent (at (juce::MidiMessage::textMetaEvent (3, "Piano"), 0));
    piano.addEvent (at (juce::MidiMessage::controllerEvent (1, 7, 90), 4));
    // JUCE counts the wheel from 0 with the centre at 8192, while the project stores a signed
    // value. 9192 must therefore arrive as 1000, and the centred event at beat 7 as 0.
    piano.addEvent (at (juce::MidiMessage::pitchWheel (1, 8192 + 1000), 5));
    piano.addEvent (at (juce::MidiMessage::channelPressureChange (1, 64), 6));
    piano.addEvent (at (juce::MidiMessage::pitchWheel (1, 8192), 7));

    // An unnamed track on two channels, one note held without note-off.
    auto second = notesOnBeats (2, 4, 60);
    // The same key as the note on channel 2 from beat 0 to 0.5, overlapping it from 0.25. Pairing
    // by key alone would end this note at the wrong note-off.
    second.addEvent (at (juce::MidiMessage::noteOn (3, 60, (juce::uint8) 90), 0.25));
    second.addEvent (at (juce::MidiMessage::noteOff (3, 60), 1.25));
    second.addEvent (at (juce::MidiMessage::noteOn (2, 72, (juce::uint8) 80), 10));
    second.updateMatchedPairs();

    // Controllers only: skipped, but counted in the track numbers.
    juce::MidiMessageSequence controllersOnly;
    controllersOnly.addEvent (at (juce::MidiMessage::controllerEvent (1, 64, 127), 1));

    // The order fixes the default names: the unnamed track is fourth in the file and becomes
    // "cancao 4", although it is the second track created.
    ASSERT_TRUE (writeMidi (file, { conductor, piano, controllersOnly, second }));

    UndoProbe probe (f.session);
    juce::String error;
    // Position 0 matters: the file's first tempo then replaces the project's own instead of being
    // added as a change.
    ASSERT_TRUE (f.session.importMidiFile (file, 0.0, error)) << error;

    // The tempo at 0 is the project's own; the change lands at beat 8.
    EXPECT_EQ (num (f.project(), IDs::bpm), 120.0);
    const auto changes = f.project().getChildWithName (IDs::TEMPOMAP);
    // One change, not two, because the tempo at beat 0 went into the project itself. Eight beats
    // at 0.5 s each put the remaining change at 4 s.
    ASSERT_EQ (changes.getNumChildren(), 1);
    EXPECT_NEAR (num (changes.getChild (0), IDs::time), 4.0, 1e-9);
    EXPECT_EQ (num (changes.getChild (0), IDs::bpm), 116.7);
    EXPECT_EQ ((int) changes.getChild (0)[IDs::timeSigNum], 3);
    EXPECT_EQ ((int) changes.getChild (0)[IDs::timeSigDen], 4);

    const auto tracks = getTracks (f.project());
    ASSERT_EQ (tracks.getNumChildren(), 2);
    const auto pianoTrack = tracks.getChild (0);
    const auto unnamed = tracks.getChild (1);
    EXPECT_EQ (pianoTrack[IDs::name].toString(), "Piano");
    EXPECT_EQ (unnamed[IDs::name].toString(), "cancao 4");

    // The created tracks are ready to play: MIDI as input, a synth first in the effects chain, and
    // an item from 0 that carries the track's name.
    for (const auto& t : { pianoTrack, unnamed })
    {
        EXPECT_EQ (t[IDs::inputType].toString(), "midi");
        const auto fx = t.getChildWithName (IDs::FXCHAIN).getChild (0);
        EXPECT_EQ (fx[IDs::type].toString(), "synth");
        EXPECT_EQ (onlyItem (t)[IDs::name].toString(), t[IDs::name].toString());
        EXPECT_EQ (num (onlyItem (t), IDs::start), 0.0);
    }

    const auto map = f.tempo();
    const auto pianoItem = onlyItem (pianoTrack);
    const auto beats = projectBeats (map, pianoItem);
    ASSERT_EQ (beats.size(), 2001u);

    // Positions have to be kept in beats for this tolerance to hold. Over the 1992 beats after the
    // change, the gap between 116.66 and 116.7 bpm adds up to about 0.68 beat if seconds are used.
    for (size_t b = 0; b < beats.size(); ++b)
    {
        EXPECT_NEAR (beats[b].first, (double) b, 1e-9) << "note " << b;
        EXPECT_NEAR (beats[b].second, 0.5, 1e-9) << "note " << b;
    }

    EXPECT_NEAR (num (pianoItem, IDs::length), map.timeAtBeat (2000.5), 1e-6) << "to its last event";

    // Returns the first matching child, so for 128 it finds the bend at beat 5 and not the one at
    // beat 7. With no match it returns an invalid tree, whose properties read as 0, and the
    // comparison fails without a crash.
    const auto cc = [&pianoItem] (int ctrl)
    {
        for (const auto& c : pianoItem)
            if (c.hasType (IDs::CC) && (int) c[IDs::ctrl] == ctrl)
                return c;

        return juce::ValueTree();
    };

    EXPECT_EQ ((int) cc (7)[IDs::value], 90);
    EXPECT_NEAR (num (cc (7), IDs::beat), 4.0, 1e-12);
    EXPECT_EQ ((int) cc (128)[IDs::value], 1000);
    EXPECT_EQ ((int) cc (129)[IDs::value], 64);

    // Notes on different channels and the same key stay apart; the held note
    // lasts one beat of the tempo at the import position (0.5 s).
    const auto unnamedItem = onlyItem (unnamed);
    const auto secondBeats = projectBeats (map, unnamedItem);
    // Six notes in order of start: beats 0, 0.25, 1, 2, 3 and 10. The second is the one from
    // channel 3 and the last is the held one, which is why indexes 1 and 5 are read below.
    ASSERT_EQ (secondBeats.size(), 6u);
    EXPECT_NEAR (secondBeats[0].second, 0.5, 1e-9);
    EXPECT_NEAR (secondBeats[1].first, 0.25, 1e-9);
    EXPECT_NEAR (secondBeats[1].second, 1.0, 1e-9);
    EXPECT_NEAR (secondBeats[5].first, 10.0, 1e-9);
    const auto heldStart = map.timeAtBeat (10.0);
    // Half a second is one beat at 120 bpm, but beat 10 lies after the change to 116.7 bpm. There
    // the same half second is about 0.9725 beats, so the stored length is not 1.
    EXPECT_NEAR (secondBeats[5].second, map.beatAt (heldStart + 0.5) - 10.0, 1e-9);
    // The file's last event is the held note's start at beat 10. The length given to that note
    // does not extend the item.
    EXPECT_NEAR (num (unnamedItem, IDs::length), heldStart, 1e-6);

    EXPECT_TRUE (probe.undoRestores());
}

// Imports at 10 s, which is beat 20 of a project at 120 bpm. The project's opening tempo has to
// survive, so the file's first tempo becomes a change at the import position.
TEST (ImportMidiFile, AtALaterPositionTheFileTempoBecomesChanges)
{
    ImportFixture f;
    const auto file = f.folder.child ("depois.mid");
    juce::MidiMessageSequence track = notesOnBeats (1, 12, 60);
    // addEvent inserts by time stamp, so the tempo events end up in place among notes that were
    // added before them.
    track.addEvent (at (juce::MidiMessage::tempoMetaEvent (microsecondsFor (100.0)), 0));
    track.addEvent (at (juce::MidiMessage::tempoMetaEvent (microsecondsFor (90.0)), 8));
    track.addEvent (at (juce::MidiMessage::timeSignatureMetaEvent (6, 8), 8));
    ASSERT_TRUE (writeMidi (file, { track }, 0));

    juce::String error;
    ASSERT_TRUE (f.session.importMidiFile (file, 10.0, error)) << error;

    EXPECT_EQ (num (f.project(), IDs::bpm), 120.0) << "the project's own tempo stays";
    const auto changes = f.project().getChildWithName (IDs::TEMPOMAP);
    // Both tempos become changes this time. The file gives no meter before its beat 8, so the
    // first change repeats the project's 4/4.
    ASSERT_EQ (changes.getNumChildren(), 2);
    EXPECT_NEAR (num (changes.getChild (0), IDs::time), 10.0, 1e-9);
    EXPECT_EQ (num (changes.getChild (0), IDs::bpm), 100.0);
    EXPECT_EQ ((int) changes.getChild (0)[IDs::timeSigNum], 4) << "the meter in force at the position";
    // Offsets are measured with the file's tempo: eight beats at 100 bpm last 8 * 0.6 = 4.8 s, so
    // the second change is at 14.8 s.
    EXPECT_NEAR (num (changes.getChild (1), IDs::time), 10.0 + 8 * 0.6, 1e-9);
    EXPECT_EQ (num (changes.getChild (1), IDs::bpm), 90.0);
    EXPECT_EQ ((int) changes.getChild (1)[IDs::timeSigNum], 6);
    EXPECT_EQ ((int) changes.getChild (1)[IDs::timeSigDen], 8);

    const auto tracks = getTracks (f.project());
    ASSERT_EQ (tracks.getNumChildren(), 1) << "a type-0 file is one track";
    EXPECT_EQ (tracks.getChild (0)[IDs::name].toString(), "depois 1");

    const auto map = f.tempo();
    // With the first change at beat 20, file beat n must be project beat 20 + n, also for the
    // notes after the second change.
    const auto beats = projectBeats (map, onlyItem (tracks.getChild (0)));
    ASSERT_EQ (beats.size(), 12u);

    for (size_t b = 0; b < beats.size(); ++b)
        EXPECT_NEAR (beats[b].first, 20.0 + (double) b, 1e-9);
}

TEST (ImportMidiFile, SmpteFilesArePlacedBySeconds)
{
    ImportFixture f;
    const auto file = f.folder.child ("smpte.mid");
    juce::MidiMessageSequence track;
    // 25 frames of 40 ticks: 1000 ticks per second.
    auto on = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100);
    // Stamped in raw ticks. At 1000 ticks per second the note runs from 1.5 s to 2.0 s, which at
    // 120 bpm is beat 3 with a length of one beat.
    on.setTimeStamp (1500.0);
    auto off = juce::MidiMessage::noteOff (1, 60);
    off.setTimeStamp (2000.0);
    track.addEvent (on);
    track.addEvent (off);
    ASSERT_TRUE (writeMidi (file, { track }, 1, 25, 40));

    juce::String error;
    ASSERT_TRUE (f.session.importMidiFile (file, 0.0, error)) << error;
    const auto item = onlyItem (getTracks (f.project()).getChild (0));
    const auto note = item.getChildWithName (IDs::NOTE);
    EXPECT_NEAR (num (note, IDs::beat), 3.0, 1e-9);  // 1.5 s at 120 bpm
    EXPECT_NEAR (num (note, IDs::dur), 1.0, 1e-9);
}

// Takes ints so that characters and values above 127 can be mixed in one list. Each one is reduced
// to its low eight bits, in the order given.
juce::MemoryBlock bytesOf (std::initializer_list<int> values)
{
    juce::MemoryBlock block;

    for (auto v : values)
    {
        const auto byte = (juce::uint8) v;
        block.append (&byte, 1);
    }

    return block;
}

TEST (ImportMidiFile, BadFilesReportAndChangeNothing)
{
    ImportFixture f;

    // A valid file to cut short.
    const auto good = f.folder.child ("bom.mid");
    ASSERT_TRUE (writeMidi (good, { notesOnBeats (1, 8, 60) }));
    juce::MemoryBlock goodBytes;
    ASSERT_TRUE (good.loadFileAsData (goodBytes));

    // Everything of a valid header except the last field: a length of 6, format 1 and one track.
    // Two division bytes must follow, and each case that starts from this header adds its own.
    const std::initializer_list<int> header1 = { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1 };

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };

    std::vector<Case> cases;
    // The bytes removed include the end-of-track event, while the track chunk still announces its
    // full length. The reader therefore runs out of data before the chunk is complete.
    cases.push_back ({ "cortado.mid", juce::MemoryBlock (goodBytes.getData(), goodBytes.getSize() - 6) });
    // The header is complete, with a division of 0x01e0 = 480, but it announces zero tracks and
    // none follow.
    cases.push_back ({ "sem-trilhas.mid", bytesOf ({ 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 0, 1, 0xe0 }) });
    cases.push_back ({ "vazio.mid", {} });
    cases.push_back ({ "texto.mid", juce::MemoryBlock ("isto nao e midi", 15) });

    // A note more than a day in: one tick per quarter and a delta of 2^28 - 1.
    auto farAway = bytesOf (header1);
    // The count of 25 is 2 division bytes, 8 bytes of chunk header and 15 bytes of events. It has
    // to change together with the list, or append would read too few bytes or beyond the block.
    farAway.append (bytesOf ({ 0, 1, 'M', 'T', 'r', 'k', 0, 0, 0, 15, 0xff, 0xff, 0xff, 0x7f, 0x90, 60, 100, 10,
                               0x80, 60, 64, 0, 0xff, 0x2f, 0 }).getData(), 25);
    cases.push_back ({ "distante.mid", farAway });

    // A correct track with one note: its chunk length of 12 matches the events that follow. In the
    // two cases that use it, just the division before it is bad.
    const std::initializer_list<int> oneNote = { 'M', 'T', 'r', 'k', 0, 0, 0, 12, 0, 0x90, 60, 100, 10, 0x80, 60, 64,
                                                 0, 0xff, 0x2f, 0 };
    auto noDivision = bytesOf (header1);
    // A division of 0 means no ticks in a quarter note, so there is no way to turn ticks into
    // beats.
    noDivision.append (bytesOf ({ 0, 0 }).getData(), 2);
    noDivision.append (bytesOf (oneNote).getData(), oneNote.size());
    cases.push_back ({ "sem-divisao.mid", noDivision });

    auto noTicksPerFrame = bytesOf (header1);
    // As a signed byte 0xe7 is -25, which selects SMPTE time at 25 frames. With 0 ticks per frame
    // a second has 25 * 0 = 0 ticks, again leaving nothing to divide by.
    noTicksPerFrame.append (bytesOf ({ 0xe7, 0 }).getData(), 2);
    noTicksPerFrame.append (bytesOf (oneNote).getData(), oneNote.size());
    cases.push_back ({ "smpte-zero.mid", noTicksPerFrame });

    cases.push_back ({ "inexistente.mid", {} });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = f.folder.child (c.name);

        // Writing would create the file and turn this case into a second empty one. "vazio.mid"
        // also has no bytes, but it is written and exists with length 0.
        if (juce::String (c.name) != "inexistente.mid")
        {
            ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        }

        const auto before = f.project().toXmlString();
        juce::String error;
        EXPECT_FALSE (f.session.importMidiFile (file, 0.0, error));
        // The text is the same for all the causes and ends in the file name, so the user can tell
        // which file failed but not why.
        EXPECT_EQ (error, juce::String::fromUTF8 ("Não foi possível ler o arquivo MIDI: ") + c.name);
        EXPECT_EQ (f.project().toXmlString(), before);
    }
}

TEST (ImportMidiFile, AFileWithoutNotesLeavesEvenTheTempo)
{
    ImportFixture f;
    const auto file = f.folder.child ("controles.mid");
    juce::MidiMessageSequence track;
    // The tempos differ from the project's 120 bpm on purpose. If the import applied tempo before
    // it had looked for notes, the XML comparison at the end would fail.
    track.addEvent (at (juce::MidiMessage::tempoMetaEvent (microsecondsFor (90.0)), 0));
    track.addEvent (at (juce::MidiMessage::tempoMetaEvent (microsecondsFor (80.0)), 4));
    track.addEvent (at (juce::MidiMessage::controllerEvent (1, 7, 100), 1));
    track.addEvent (at (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0), 2)); // velocity 0 is a note-off
    ASSERT_TRUE (writeMidi (file, { track }));

    const auto before = f.project().toXmlString();
    juce::String error;
    EXPECT_FALSE (f.session.importMidiFile (file, 0.0, error));
    // The file itself is valid, so this message is a separate one and not the text for an
    // unreadable file.
    EXPECT_EQ (error, juce::String::fromUTF8 ("O arquivo MIDI não tem notas."));
    EXPECT_EQ (f.project().toXmlString(), before);
}

// Dense controller data (a pitch-bend sweep with repeated positions, several
// controllers sharing ticks) must import exactly as writing each event with
// setControllerEvent would: one value per controller and position, the later
// one kept, in the order the positions first appeared.
TEST (ImportMidiFile, DenseControllersKeepOneValuePerControllerAndPosition)
{
    ImportFixture f;
    const auto file = f.folder.child ("denso.mid");
    auto track = notesOnBeats (1, 1, 60);

    for (int i = 0; i < 2400; ++i)
    {
        // The integer division puts i = 0 and 1 on tick 0, i = 2 and 3 on tick 1, and so on up to
        // tick 1199. Each tick gets two bends, and the second must win: on tick 0 the raw value 37
        // replaces 0.
        const auto beat = (i / 2) / 480.0;
        track.addEvent (at (juce::MidiMessage::pitchWheel (1, (i * 37) % 16384), beat));
        if (i % 3 == 0)
            track.addEvent (at (juce::MidiMessage::controllerEvent (1, 7, i % 128), beat));
        if (i % 5 == 0)
            track.addEvent (at (juce::MidiMessage::channelPressureChange (1, (i / 5) % 128), beat));
    }
    track.sort();
    ASSERT_TRUE (writeMidi (file, { track }, 0));

    juce::String error;
    ASSERT_TRUE (f.session.importMidiFile (file, 0.0, error)) << error;
    const auto imported = onlyItem (getTracks (f.project()).getChild (0));

    // The reference: every event written one by one, in file order.
    juce::ValueTree reference (IDs::ITEM);
    juce::MidiFile midi;
    // The file is read back instead of using the sequence in memory, so the reference sees the
    // same event order and whole ticks as the import did.
    juce::FileInputStream in (file);
    ASSERT_TRUE (midi.readFrom (in));
    // Notes and other messages pass through here as well, and the counts compared below match just
    // if those add no child. Time stamps are ticks, so dividing by 480 gives beats.
    for (const auto* event : *midi.getTrack (0))
        setControllerFromMessage (reference, event->message, event->message.getTimeStamp() / ticks, nullptr);

    // Collects the controllers alone, since the imported item also holds a note. They are copied
    // because a ValueTree node can have one parent, and the imported item is left as it is.
    juce::ValueTree ccs (IDs::ITEM);
    for (const auto& child : imported)
        if (child.hasType (IDs::CC))
            ccs.appendChild (child.createCopy(), nullptr);

    // The counts must agree before children are compared by index. That comparison also fixes the
    // order, so the right values in a different order fail.
    ASSERT_EQ (ccs.getNumChildren(), reference.getNumChildren());
    for (int i = 0; i < ccs.getNumChildren(); ++i)
    {
        const auto a = ccs.getChild (i), b = reference.getChild (i);
        ASSERT_EQ ((int) a[IDs::ctrl], (int) b[IDs::ctrl]) << i;
        ASSERT_NEAR ((double) a[IDs::beat], (double) b[IDs::beat], 1.0e-9) << i;
        ASSERT_EQ ((int) a[IDs::value], (int) b[IDs::value]) << i;
    }
}

// Meter events JUCE decodes by an unchecked shift (a denominator exponent of
// 253) or that give a meter of zero beats are skipped; the rest still apply.
TEST (ImportMidiFile, ImpossibleMetersAreSkipped)
{
    ImportFixture f;
    const auto file = f.folder.child ("compasso.mid");
    auto track = notesOnBeats (1, 4, 60);
    // The event data is the numerator followed by the power of two of the denominator, so this one
    // claims 7 over 2 to the 253rd. The constructor from raw bytes is used because the factory
    // function would not produce it.
    const juce::uint8 hugeDenominator[] = { 0xff, 0x58, 4, 7, 253, 24, 8 };
    const juce::uint8 zeroBeats[] = { 0xff, 0x58, 4, 0, 2, 24, 8 };
    track.addEvent (at (juce::MidiMessage (hugeDenominator, sizeof (hugeDenominator)), 0));
    track.addEvent (at (juce::MidiMessage (zeroBeats, sizeof (zeroBeats)), 0));
    track.addEvent (at (juce::MidiMessage::timeSignatureMetaEvent (6, 8), 2));
    ASSERT_TRUE (writeMidi (file, { track }));

    juce::String error;
    ASSERT_TRUE (f.session.importMidiFile (file, 0.0, error)) << error;
    // Both bad events sit at beat 0, where a valid one would have replaced the project's meter.
    // 4/4 has to remain, and the 6/8 at beat 2 must be the first entry of the tempo map.
    EXPECT_EQ ((int) f.project()[IDs::timeSigNum], 4);
    EXPECT_EQ ((int) f.project()[IDs::timeSigDen], 4);
    const auto tempo = f.project().getChildWithName (IDs::TEMPOMAP).getChild (0);
    EXPECT_EQ ((int) tempo[IDs::timeSigNum], 6);
    EXPECT_EQ ((int) tempo[IDs::timeSigDen], 8);
}


TEST (ImportMidiFile, ANoteEndingOnTheTickItStartsGetsTheShortestLength)
{
    ImportFixture f;
    const auto file = f.folder.child ("batidas.mid");

    // Each note-off follows its note-on at the same tick, as the file stores them.
    juce::MidiMessageSequence track;
    // Adds the note-on before the note-off, and addEvent keeps that order for equal time stamps.
    // The order of the calls below therefore decides how events on a shared tick lie in the file.
    const auto note = [&track] (int key, double on, double off)
    {
        track.addEvent (at (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), on));
        track.addEvent (at (juce::MidiMessage::noteOff (1, key), off));
    };

    // The note-off on the same tick must close this note. If it were passed over, the note would
    // run on to the release at 2.5 or be treated as held.
    note (60, 1.0, 1.0);   // same tick, the key played again a beat later
    note (60, 2.0, 2.5);
    // At beat 1 the release comes before the new strike. It has to end the first note at length 1
    // and must not close the one that starts there.
    note (62, 0.0, 1.0);   // held, then struck again on the tick it is let go
    note (62, 1.0, 1.5);
    note (64, 3.0, 3.0);   // same tick, the last event of its key
    ASSERT_TRUE (writeMidi (file, { track }));

    juce::String error;
    ASSERT_TRUE (f.session.importMidiFile (file, 0.0, error)) << error;

    // Keyed by pitch and start, so the check does not depend on the order of the notes in the
    // item. Two notes with the same key and start would collapse into one entry and fail the size
    // check.
    std::map<std::pair<int, double>, double> lengths;
    for (const auto& n : onlyItem (getTracks (f.project()).getChild (0)))
        if (n.hasType (IDs::NOTE))
            lengths[{ (int) n[IDs::pitch], num (n, IDs::beat) }] = num (n, IDs::dur);

    // A note without length gets 0.01 beats from the import, longer than the 0.001 that addNote
    // applies to a zero length.
    const std::map<std::pair<int, double>, double> expected {
        { { 60, 1.0 }, 0.01 }, { { 60, 2.0 }, 0.5 }, { { 62, 0.0 }, 1.0 }, { { 62, 1.0 }, 0.5 }, { { 64, 3.0 }, 0.01 },
    };
    ASSERT_EQ (lengths.size(), expected.size());

    // Looking up a missing key inserts a length of 0, so a note at the wrong beat is reported as a
    // wrong length under the key that was expected.
    for (const auto& [key, length] : expected)
        EXPECT_NEAR (lengths[key], length, 1e-9) << "key " << key.first << " at beat " << key.second;
}
// Note bytes of 128 and more, which JUCE's reader passes on unmasked, must
// neither reach outside the import's tables (found by fuzzing; shows under
// AddressSanitizer) nor become notes outside 0..127.
TEST (ImportMidiFile, NoteBytesBeyondTheirRangeAreClamped)
{
    ImportFixture f;
    const auto file = f.folder.child ("forjado.mid");

    // One track: a note-on on channel 16 with the note byte 0x90, its
    // note-off on the same tick, then a regular note; all at running delta 0.
    const std::initializer_list<int> bytes = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 1, 0xe0,
        'M', 'T', 'r', 'k', 0, 0, 0, 20,
        0, 0x9f, 0x90, 0x40,
        0, 0x8f, 0x90, 0x00,
        0, 0x90, 0x3c, 0x64,
        0x60, 0x80, 0x3c, 0x00,
        0, 0xff, 0x2f, 0 };
    juce::MemoryBlock midi;
    for (auto b : bytes)
    {
        const auto byte = (juce::uint8) b;
        midi.append (&byte, 1);
    }
    ASSERT_TRUE (file.replaceWithData (midi.getData(), midi.getSize()));

    juce::String error;
    ASSERT_TRUE (f.session.importMidiFile (file, 0.0, error)) << error;
    const auto item = onlyItem (getTracks (f.project()).getChild (0));
    ASSERT_TRUE (item.isValid());

    // 0x90 is 144, so a note byte copied unchanged from the file into the item would fail here.
    for (const auto& note : item)
        if (note.hasType (IDs::NOTE))
        {
            EXPECT_LE ((int) note[IDs::pitch], 127);
        }
}

} // namespace
