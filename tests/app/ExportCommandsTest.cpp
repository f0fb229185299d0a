/*
 * Runs the MIDI export and the action list page through the main component of a ShellRig, then
 * checks what lands on disk. An export test builds tracks, items and notes straight in the
 * session's value tree, puts the file name in rig.questions, runs the command and settles the
 * pending questions. The written file goes through readSmf, whose flat event list is searched by
 * status and type. The page tests swap in a launcher that records its calls, so the command line
 * can be compared.
 */
#include "ShellTestSupport.h"
#include "SmallFilesystem.h"
#include "TestBuilders.h"
#include "app/ProjectMidiExport.h"
#include "engine/EngineIdentifiers.h"
#include "model/Identifiers.h"
#include "model/ProjectTree.h"
#include "platform/ProcessLauncher.h"
#include "ui/TextFormats.h"

#include <sys/stat.h>

using shelltest::ShellRig;
using shelltest::RecordingLauncher;

namespace
{
// What a small reader of Standard MIDI Files finds, independent of JUCE's own
// reader: every event with its absolute tick, per track.
struct SmfEvent
{
    int track;
    // Ticks from the start of the track, summed from the delta times in the file.
    juce::int64 tick;
    int status;             // 0xff for meta events
    int type;               // meta type, or the first data byte (note number)
    std::vector<int> data;  // meta data, or the data bytes after the first
};

struct Smf
{
    // These defaults are what a missing or too short file yields, so a check for format 1 fails
    // when nothing was exported.
    int format = -1, tracks = 0, division = 0;
    std::vector<SmfEvent> events;

    // The status must match exactly, channel included: 0x90 finds note-ons of the first channel
    // only. A negative type matches any type, and events come back in file order.
    std::vector<SmfEvent> find (int status, int type = -1) const
    {
        std::vector<SmfEvent> found;
        for (const auto& e : events)
            if (e.status == status && (type < 0 || e.type == type))
                found.push_back (e);
        return found;
    }
};

Smf readSmf (const juce::File& file)
{
    juce::MemoryBlock block;
    Smf smf;
    if (! file.loadFileAsData (block) || block.getSize() < 14)
        return smf;
    const auto* b = static_cast<const juce::uint8*> (block.getData());
    const size_t size = block.getSize();
    // Numbers in the file are big-endian whatever the machine: the bytes 0x03 0xC0 give 3 * 256 +
    // 192 = 960.
    const auto be = [b] (size_t at, int n)
    {
        juce::int64 v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 8) | b[at + (size_t) i];
        return v;
    };
    // The header chunk has a four byte id and a four byte length, so its three 16-bit fields start
    // at byte 8 and the first track chunk at 14.
    smf.format = (int) be (8, 2);
    smf.tracks = (int) be (10, 2);
    smf.division = (int) be (12, 2);

    size_t at = 14;
    for (int track = 0; track < smf.tracks && at + 8 <= size; ++track)
    {
        // The length field is read before the position moves past the eight byte chunk header; it
        // counts only the bytes after that header.
        const auto end = at + 8 + (size_t) be (at + 4, 4);
        at += 8;
        juce::int64 tick = 0;
        int running = 0;
        // Variable-length number: seven bits per byte, high bit set while more follow. The bytes
        // 0x87 0x40 give 7 * 128 + 64 = 960. Delta times and meta lengths both use it, and it
        // advances the shared position.
        const auto vlq = [&]
        {
            juce::int64 v = 0;
            while (at < end)
            {
                const auto c = b[at++];
                v = (v << 7) | (c & 0x7f);
                if ((c & 0x80) == 0)
                    break;
            }
            return v;
        };
        while (at < end)
        {
            tick += vlq();
            // A byte below 0x80 is already data: the event reuses the last channel status, and the
            // position must stay put so that the byte is read again as the first data byte.
            int status = b[at];
            if (status & 0x80)
                ++at;
            else
                status = running;
            SmfEvent e { track, tick, status, 0, {} };
            if (status == 0xff)
            {
                e.type = b[at++];
                const auto length = (size_t) vlq();
                for (size_t i = 0; i < length; ++i)
                    e.data.push_back (b[at + i]);
                at += length;
            }
            else
            {
                running = status;
                e.type = b[at++];
                // Program change (0xc0) and channel pressure (0xd0) have one data byte; reading a
                // second would put every later event in the track out of step.
                if ((status & 0xf0) != 0xc0 && (status & 0xf0) != 0xd0)
                    e.data.push_back (b[at++]);
            }
            smf.events.push_back (e);
        }
        // The next chunk starts where the declared length says, not where the last event happened
        // to stop.
        at = end;
    }
    return smf;
}

// Microseconds per quarter note from the three big-endian bytes of a tempo event: 0x07 0xA1 0x20
// is 500000, which is 120 bpm.
int tempoOf (const SmfEvent& e)
{
    return (e.data[0] << 16) | (e.data[1] << 8) | e.data[2];
}

// Start, length and offset are in seconds. The returned tree shares its data with the child in the
// track, so notes added to it afterwards reach the project too.
juce::ValueTree midiItem (juce::ValueTree track, double start, double length, double offset = 0.0)
{
    auto item = orvantest::midiItem (start, length, offset);
    track.appendChild (item, nullptr);
    return item;
}

using orvantest::addNote;

// The answer has to be in place before the command runs. The result is the path the export is
// expected to write, with the extension forced: "notas" and "x.txt" come back as "notas.mid" and
// "x.mid".
juce::File exportTo (ShellRig& rig, const juce::File& chosen)
{
    rig.questions.fileToSave = chosen;
    rig.main.getProjectFiles().exportProjectMidiFile();
    rig.questions.settle();
    return chosen.withFileExtension ("mid");
}

} // namespace

TEST (MidiExport, TemposComeFromTheTempoMap)
{
    // A negative changeAt means no tempo change. The expected tempos are 60000000 / bpm, so 140
    // bpm gives 428571; a change at 2 s under 120 bpm falls on beat 4, tick 4 * 960 = 3840.
    struct Case { double bpm; double changeAt; double changeBpm; int first; juce::int64 changeTick; int second; };
    const Case cases[] = {
        { 120.0, 2.0, 140.0, 500000, 3840, 428571 },
        { 140.0, -1.0, 0.0, 428571, 0, 0 },
        { 0.0, -1.0, 0.0, 0xffffff, 0, 0 },       // 1 bpm in the map; the slowest tempo a file holds
        { 5000.0, -1.0, 0.0, 62500, 0, 0 },       // clamped to 960 bpm
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bpm);
        ShellRig rig;
        auto project = rig.session.getProject();
        project.setProperty (IDs::bpm, c.bpm, nullptr);
        if (c.changeAt > 0.0)
        {
            juce::ValueTree change (IDs::TEMPO);
            change.setProperty (IDs::time, c.changeAt, nullptr);
            change.setProperty (IDs::bpm, c.changeBpm, nullptr);
            change.setProperty (IDs::timeSigNum, 3, nullptr);
            project.getOrCreateChildWithName (IDs::TEMPOMAP, nullptr).appendChild (change, nullptr);
        }
        // At least one audible note is needed, or the export shows a message and writes no file.
        auto item = midiItem (rig.session.addTrack ("Piano"), 0.0, 30.0);
        addNote (item, 0.0, 1.0, 60);

        const auto smf = readSmf (exportTo (rig, rig.folder.child ("out.mid")));
        EXPECT_EQ (smf.format, 1);
        EXPECT_EQ (smf.division, 960);
        const auto tempos = smf.find (0xff, 0x51);
        ASSERT_EQ (tempos.size(), c.changeAt > 0.0 ? 2u : 1u);
        EXPECT_EQ (tempos[0].tick, 0);
        EXPECT_EQ (tempoOf (tempos[0]), c.first);
        if (c.changeAt > 0.0)
        {
            EXPECT_EQ (tempos[1].tick, c.changeTick);
            EXPECT_EQ (tempoOf (tempos[1]), c.second);
            const auto signatures = smf.find (0xff, 0x58);
            // One signature at the start and one at the change; the first data byte of each is the
            // numerator.
            ASSERT_EQ (signatures.size(), 2u);
            EXPECT_EQ (signatures[1].tick, c.changeTick);
            EXPECT_EQ (signatures[1].data[0], 3);
        }
    }
}

// An item that starts at beat 2 with one beat of offset puts a note at content beat b on timeline
// beat b + 1. The note at 2.0 thus lands on 3 * 960 = 2880, and the one at 5.5 on beat 6.5,
// outside the item.
TEST (MidiExport, NotesAtTheItemEdgesVelocitiesAndPitches)
{
    ShellRig rig;   // 120 bpm: a beat is half a second
    auto piano = rig.session.addTrack ("Piano");
    // Beats 2 to 6 of the timeline, its content starting one beat earlier.
    auto item = midiItem (piano, 1.0, 2.0, 0.5);
    addNote (item, 0.5, 1.0, 60);               // beat 1.5: before the visible start
    addNote (item, 1.0 - 1e-7, 1.0, 61, 0);     // just before the start, still in
    // Velocities are held within 1 to 127: this 200 becomes 127, and the 0 above becomes 1, since
    // a note-on with velocity 0 would mean note-off.
    addNote (item, 2.0, 1.0, 62, 200);
    addNote (item, 4.0, 3.0, 63);               // runs past the end at beat 6
    addNote (item, 4.5, 1.0, 200, 90);          // out of range pitch
    addNote (item, 5.5, 1.0, 64);               // starts at the end: out

    auto muted = midiItem (piano, 10.0, 2.0);
    muted.setProperty (IDs::itemMute, true, nullptr);
    addNote (muted, 0.0, 1.0, 70);

    // The item lasts two beats and its only note is at beat 8, so the track has nothing to export
    // and gets no chunk.
    auto outside = midiItem (rig.session.addTrack ("Vazia"), 0.0, 1.0);
    addNote (outside, 8.0, 1.0, 72);

    const auto smf = readSmf (exportTo (rig, rig.folder.child ("notas")));
    EXPECT_EQ (smf.tracks, 2) << "the tempo track and Piano";
    const auto names = smf.find (0xff, 0x03);
    ASSERT_EQ (names.size(), 1u);
    juce::String name;
    for (const auto c : names[0].data)
        name += (juce::juce_wchar) c;
    EXPECT_EQ (name, "Piano");

    const auto ons = smf.find (0x90);
    ASSERT_EQ (ons.size(), 4u);
    struct Expected { int pitch; int vel; juce::int64 tick; };
    const Expected expected[] = { { 61, 1, 1920 }, { 62, 127, 2880 }, { 63, 100, 4800 }, { 127, 90, 5280 } };
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (ons[i].type, expected[i].pitch);
        EXPECT_EQ (ons[i].data[0], expected[i].vel);
        // One tick of slack, as the first note sits a hair before beat 2 and may round either way.
        EXPECT_NEAR ((double) ons[i].tick, (double) expected[i].tick, 1.0);
    }

    // A note may end with a note-off or with a note-on of velocity 0, so both count.
    juce::int64 lastOff = 0;
    for (const auto& off : smf.events)
        if ((off.status & 0xf0) == 0x80 || ((off.status & 0xf0) == 0x90 && off.data[0] == 0))
            lastOff = std::max (lastOff, off.tick);
    // Pitch 63 starts at beat 5 and would last until beat 8; the cut at beat 6 gives tick 5760.
    EXPECT_EQ (lastOff, 6 * 960) << "the long note ends with the item";
}

TEST (MidiExport, NoNotesShowsTheMessage)
{
    ShellRig rig;
    auto muted = midiItem (rig.session.addTrack ("Piano"), 0.0, 2.0);
    muted.setProperty (IDs::itemMute, true, nullptr);
    addNote (muted, 0.0, 1.0, 60);

    rig.main.getProjectFiles().exportProjectMidiFile();
    rig.questions.settle();
    ASSERT_EQ (rig.questions.messages.size(), 1);
    EXPECT_EQ (rig.questions.messages[0], utf8 ("O projeto não tem notas MIDI para exportar."));
}

TEST (MidiExport, TheOldFileStaysUntilANewOneIsCompleteAndIsAskedAbout)
{
    ShellRig rig;
    addNote (midiItem (rig.session.addTrack ("Piano"), 0.0, 2.0), 0.0, 1.0, 60);

    // Typed "x.txt": the ".mid" file it becomes exists and was never asked about.
    const auto existing = rig.folder.child ("x.mid");
    ASSERT_TRUE (existing.replaceWithText ("older"));
    // Answers are button indexes: 1 declines the replacement and 0 accepts it.
    rig.questions.answers = { 1 };
    exportTo (rig, rig.folder.child ("x.txt"));
    ASSERT_EQ (rig.questions.asked.size(), 1);
    EXPECT_EQ (existing.loadFileAsString(), "older");

    rig.questions.answers = { 0 };
    exportTo (rig, rig.folder.child ("x.txt"));
    EXPECT_EQ (readSmf (existing).format, 1);

    // A full disk: the write cannot finish, and the file that was there stays.
    orvantest::SmallFilesystem disk ("64k");
    if (! disk.isMounted())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    const auto inside = disk.get().getChildFile ("y.mid");
    // Written while there is still room; the filler then takes what is left.
    ASSERT_TRUE (inside.replaceWithText ("keep"));
    {
        juce::FileOutputStream filler (disk.get().getChildFile ("filler"));
        const std::vector<char> chunk (1024, 'x');
        // Flushing after each kilobyte pushes the stream's buffer to the disk, so the loop sees
        // the failure as soon as the disk is full.
        while (filler.write (chunk.data(), chunk.size()) && filler.getStatus().wasOk())
            filler.flush();
    }
    // At three bytes or more per event this is over 12 KB, far beyond what the filler leaves free.
    juce::MidiMessageSequence many;
    for (int i = 0; i < 4000; ++i)
        many.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), i * 10.0);
    juce::MidiFile midi;
    midi.addTrack (many);
    EXPECT_FALSE (ProjectMidiExport::write (midi, inside));
    EXPECT_EQ (inside.loadFileAsString(), "keep");
}

TEST (ActionList, PageInAPrivateFolderUnderANewNameOpenedWithArguments)
{
    ShellRig rig;
    auto launcher = std::make_shared<RecordingLauncher>();
    rig.main.getProjectFiles().setLauncher (launcher);

    const auto first = rig.main.getProjectFiles().exportActionListHtml();
    const auto second = rig.main.getProjectFiles().exportActionListHtml();
    ASSERT_TRUE (first.existsAsFile());
    EXPECT_NE (first, second);
    EXPECT_EQ (first.getParentDirectory(), ProjectFiles::actionListFolder());
    EXPECT_TRUE (first.getParentDirectory().isAChildOf (orvantest::testHome()));

    // Only the owner may read, write or enter the folder; the mask drops the file type bits from
    // the mode.
    struct stat info {};
    ASSERT_EQ (::stat (first.getParentDirectory().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u);

    ASSERT_EQ (launcher->launched.size(), 2u);
    // The separator shows that the program and the path are two arguments, not one command string.
    EXPECT_EQ (launcher->launched[0].joinIntoString ("|"), "xdg-open|" + first.getFullPathName());

    const auto html = first.loadFileAsString();
    EXPECT_TRUE (html.startsWith ("<html><head><meta charset='utf-8'><title>Orvan - lista de acoes</title>"));
    EXPECT_TRUE (html.endsWith ("</table></body></html>"));
    EXPECT_FALSE (html.contains ("\r"));
    EXPECT_TRUE (html.contains (utf8 ("<tr><td>Tocar / parar</td><td>Espaço</td></tr>"))) << html;
}

// The pages live as long as the program that wrote them; none is left behind.
TEST (ActionList, PagesGoWithTheMainComponent)
{
    // Held by pointer so that the rig can be destroyed in the middle of the test.
    auto rig = std::make_unique<ShellRig>();
    rig->main.getProjectFiles().setLauncher (std::make_shared<RecordingLauncher>());
    const auto pages = ProjectFiles::actionListFolder();
    // The folder may already hold pages, so the final count is compared with this one rather than
    // with zero.
    const auto before = pages.getNumberOfChildFiles (juce::File::findFiles);

    const auto first = rig->main.getProjectFiles().exportActionListHtml();
    const auto second = rig->main.getProjectFiles().exportActionListHtml();
    ASSERT_TRUE (first.existsAsFile());
    ASSERT_TRUE (second.existsAsFile());

    rig.reset();
    EXPECT_FALSE (first.exists());
    EXPECT_FALSE (second.exists());
    EXPECT_EQ (pages.getNumberOfChildFiles (juce::File::findFiles), before);
}
