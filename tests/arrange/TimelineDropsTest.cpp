/*
 * Drops files on the timeline and checks what reaches the session: which tracks receive them, at
 * what time, what is undone, what is reported and what is painted while files hover. DropFixture
 * supplies four tracks and writes real audio and MIDI files, and its layout() turns the result
 * into one string per track that tests compare. The same import is reached by three routes: file
 * drops on the canvas, drops on the ArrangeView around it, and internal drags from a file tree. A
 * project file among the paths takes precedence and stops the import.
 */
#include "TimelineTestSupport.h"
#include "arrange/ArrangeView.h"
#include "arrange/TimelineDrops.h"
#include "ui/Palette.h"
#include "ui/TextFormats.h"

#include <vector>

using timelinetest::CanvasRig;

namespace
{
// Four tracks, 2-second WAVs made with sox, and the messages the canvas shows.
struct DropFixture : CanvasRig
{
    orvantest::TempFolder folder;
    // Handles to the first four tracks only. Tracks created by a drop are reached through trackNo,
    // which counts in session order.
    std::vector<juce::ValueTree> tracks;
    juce::StringArray messages;
    juce::Array<juce::File> opened;

    DropFixture()
    {
        // The indicator test samples pixels at x = 600, so the canvas must be wider than that.
        canvas.setSize (800, 500);
        for (auto name : { "T1", "T2", "T3", "T4" })
            tracks.push_back (track (name));
        // Both callbacks capture this, so the fixture must stay where it was built and not be
        // copied or moved.
        canvas.onShowMessage = [this] (const juce::String& text) { messages.add (text); };
        canvas.onOpenProjectFile = [this] (const juce::File& file) { opened.add (file); };
    }

    // Without sox on the machine the test helper writes an equivalent file: 44.1 kHz, stereo, two
    // seconds. The name given here is what layout() later shows for the item.
    juce::String wav (const juce::String& name)
    {
        const auto file = folder.child (name + ".wav");
        if (orvantest::haveTool ("sox"))
            EXPECT_TRUE (orvantest::runTool ({ "sox", "-n", "-r", "44100", "-c", "2", file.getFullPathName(),
                                               "synth", "2", "sine", "440" }));
        else
            EXPECT_TRUE (orvantest::writeSineWav (file, 44100.0, 2, 2.0));
        return file.getFullPathName();
    }

    juce::StringArray wavs (int count)
    {
        juce::StringArray paths;
        for (int i = 1; i <= count; ++i)
            paths.add (wav ("som" + juce::String (i)));
        return paths;
    }

    juce::String midi (const juce::String& name)
    {
        const auto file = folder.child (name + ".mid");
        EXPECT_TRUE (orvantest::writeOneNoteMidi (file));
        return file.getFullPathName();
    }

    int trackCount() const { return getTracks (session.getProject()).getNumChildren(); }
    // Looks the track up in the session at the time of the call, so an index means the position
    // after any tracks a drop has inserted.
    juce::ValueTree trackNo (int index) const { return getTracks (session.getProject()).getChild (index); }

    // The items on each track as "file names", one entry per track in order.
    juce::StringArray layout() const
    {
        // A track without items gives "T1:", one with two gives "T1:a,b". Children that are not
        // items, such as the FROZEN node, are skipped, so they cannot disturb the comparison.
        juce::StringArray rows;
        for (const auto& t : getTracks (session.getProject()))
        {
            juce::StringArray names;
            for (const auto& child : t)
                if (child.hasType (IDs::ITEM))
                    names.add (juce::File (child[IDs::file].toString()).getFileNameWithoutExtension());
            rows.add (t[IDs::name].toString() + ":" + names.joinIntoString (","));
        }
        return rows;
    }

    // Collected over all tracks in session order, not in the order of the drop.
    std::vector<double> starts() const
    {
        std::vector<double> result;
        for (const auto& t : getTracks (session.getProject()))
            for (const auto& child : t)
                if (child.hasType (IDs::ITEM))
                    result.push_back ((double) child[IDs::start]);
        return result;
    }

    void undo() { session.getUndoManager()->undo(); }
};
} // namespace

//==============================================================================
TEST (TimelineDrops, AcceptsMediaMidiSetsAndProjectsByExtensionOnly)
{
    // The list is the given audio wildcards plus the MIDI, set and project extensions, which is
    // why .mid passes although no wildcard names it.
    const auto extensions = TimelineDrops::acceptedExtensions ("*.wav;*.aiff;*.flac;*.mp3");
    // None of these paths needs to exist, as only the text is examined. Case is ignored, only the
    // last extension counts (x.wav.bak fails), and a dot in a folder name does not count as one.
    const struct { const char* path; bool accepted; } cases[] = {
        { "/a/loop.wav", true }, { "/a/LOOP.WAV", true }, { "/a/voz.mp3", true }, { "/a/x.aiff", true },
        { "/a/song.mid", true }, { "/a/song.MIDI", true }, { "/a/set.als", true }, { "/a/info.cfg", true },
        { "/a/meu.orvan", true }, { "/a/notas.txt", false }, { "/a/wav", false }, { "/a.wav/leia", false },
        { "/a/x.wav.bak", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (TimelineDrops::isAccepted (c.path, extensions), c.accepted) << c.path;

    // The canvas asks the media cache: a drag is wanted when any path is.
    CanvasRig rig;
    EXPECT_FALSE (rig.canvas.isInterestedInFileDrag ({ "/a/notas.txt", "/a/foto.png" }));
    EXPECT_TRUE (rig.canvas.isInterestedInFileDrag ({ "/a/notas.txt", "/a/loop.wav" }));
    EXPECT_TRUE (rig.canvas.isInterestedInFileDrag ({ "/a/meu.orvan" }));
}

TEST (TimelineDrops, AudioFilesFillTracksDownwardsFromTheDropPointThenNewTracks)
{
    const struct
    {
        int files;
        int onTrack;   // -1: below the last track
        const char* layout;
    } cases[] = {
        { 3, 1, "T1:|T2:som1|T3:som2|T4:som3" },
        { 5, 1, "T1:|T2:som1|T3:som2|T4:som3|som4:som4|som5:som5" },
        { 2, -1, "T1:|T2:|T3:|T4:|som1:som1|som2:som2" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.layout);
        DropFixture f;
        // A deep copy, since the project handle itself would change along with the drop and
        // compare equal to anything.
        const auto before = f.session.getProject().createCopy();
        // For the case below all tracks, y is taken from the header and content heights, 10 px
        // past the last row, so it holds for whatever lane heights are in use.
        const int y = c.onTrack >= 0 ? f.middleOf (f.tracks[(size_t) c.onTrack])
                                     : TimelineGeometry::headerHeight + f.canvas.getContentHeight() + 10;

        f.canvas.filesDropped (f.wavs (c.files), 150, y);

        EXPECT_EQ (f.layout().joinIntoString ("|"), c.layout);
        EXPECT_TRUE (f.messages.isEmpty()) << f.messages.joinIntoString ("\n");
        // x = 150 is 1.5 s at 100 px per second. The files share this start and are not laid end
        // to end.
        for (const double start : f.starts())
            EXPECT_DOUBLE_EQ (start, 1.5);

        // Only the last imported item is selected.
        const auto last = f.trackNo (f.trackCount() - 1);
        ASSERT_EQ (f.edit.selectedItemIds.size(), 1);
        EXPECT_EQ (f.edit.selectedItemIds[0], last.getChild (last.getNumChildren() - 1)[IDs::id].toString());

        // One undo removes the whole drop, new tracks included.
        EXPECT_EQ (f.session.getUndoManager()->getUndoDescription(), utf8 ("Importar mídia"));
        f.undo();
        // Compares contents in depth, so leftover tracks or changed properties would show.
        EXPECT_TRUE (f.session.getProject().isEquivalentTo (before));
    }
}

TEST (TimelineDrops, AProjectFileAmongTheMediaIsOpenedAndNothingIsImported)
{
    for (const char* name : { "conjunto.als", "info.cfg", "outro.orvan" })
    {
        SCOPED_TRACE (name);
        DropFixture f;
        const auto project = f.folder.child (name);
        // The content is a mere "x": the file is recognised by its extension before anything reads
        // it.
        ASSERT_TRUE (project.replaceWithText ("x"));
        const auto later = f.folder.child ("depois.orvan");
        const auto before = f.session.getProject().createCopy();

        // The project sits between two audio files, so importing "a" before noticing it would be
        // caught below. The second project file must be ignored: only the first one is opened.
        f.canvas.filesDropped ({ f.wav ("a"), project.getFullPathName(), f.wav ("b"), later.getFullPathName() },
                               100, f.middleOf (f.tracks[0]));

        EXPECT_EQ (f.opened, juce::Array<juce::File> { project });
        EXPECT_TRUE (f.session.getProject().isEquivalentTo (before));
        EXPECT_FALSE (f.session.getUndoManager()->canUndo());
    }
}

TEST (TimelineDrops, AnUnreadableFileIsReportedAndTheOthersAreStillImported)
{
    DropFixture f;
    const auto broken = f.folder.child ("ruim.wav");
    // The extension is an accepted one, so the file passes the check by name and fails only when
    // its content is read.
    ASSERT_TRUE (broken.replaceWithText ("isto nao e audio"));

    f.canvas.filesDropped ({ f.wav ("a"), broken.getFullPathName(), f.wav ("b") }, 100, f.middleOf (f.tracks[0]));

    ASSERT_EQ (f.messages.size(), 1);
    // The media reader's own sentence, naming the file.
    EXPECT_TRUE (f.messages[0].startsWith (utf8 ("Formato não suportado ou arquivo danificado: ruim.wav")))
        << f.messages[0];
    // The broken file takes no track: "b" goes to the track right after "a".
    EXPECT_EQ (f.layout().joinIntoString ("|"), "T1:a|T2:b|T3:|T4:");
}

TEST (TimelineDrops, MidiFilesAddTracksOfTheirOwnAndLeaveTheAudioTargetAlone)
{
    DropFixture f;
    // The MIDI file stands between the audio files to show that it does not use up a track: "b"
    // still goes to T2, right after "a".
    f.canvas.filesDropped ({ f.wav ("a"), f.midi ("notas"), f.wav ("b") }, 100, f.middleOf (f.tracks[0]));

    const auto rows = f.layout();
    ASSERT_EQ (rows.size(), 5) << rows.joinIntoString ("|");
    // The last row is cut off before comparing, so the test does not depend on the name given to
    // the MIDI track.
    EXPECT_EQ (rows.joinIntoString ("|").upToLastOccurrenceOf ("|", false, false), "T1:a|T2:b|T3:|T4:");
    const auto midiTrack = f.trackNo (4);
    ASSERT_TRUE (midiTrack.getChildWithName (IDs::ITEM).isValid());
    EXPECT_EQ (midiTrack.getChildWithName (IDs::ITEM)[IDs::kind].toString(), "midi");
    EXPECT_DOUBLE_EQ ((double) midiTrack.getChildWithName (IDs::ITEM)[IDs::start], 1.0);
}

TEST (TimelineDrops, AFrozenTrackKeepsItsItemsAndItsFileGoesToANewTrackBelowIt)
{
    DropFixture f;
    // Two marks of a frozen track are covered: T2 has a FROZEN child and T3 the frozen property.
    // Both are set without an undo manager, so the single undo at the end takes back the drop
    // alone.
    auto frozen = f.tracks[1];
    frozen.setProperty (IDs::parent, f.tracks[0][IDs::id], nullptr);
    juce::ValueTree kept (IDs::FROZEN);
    frozen.appendChild (kept, nullptr);
    auto frozenThird = f.tracks[2];
    frozenThird.setProperty (IDs::frozen, true, nullptr);

    f.canvas.filesDropped (f.wavs (3), 100, f.middleOf (frozen));

    // T2 frozen: som1 on a new track under it, in its folder; T3 frozen too:
    // som2 under that one; som3 on T4.
    EXPECT_EQ (f.layout().joinIntoString ("|"), "T1:|T2:|som1:som1|T3:|som2:som2|T4:som3");
    // Index 2 is the new track under T2. It must share T2's parent, or it would fall out of the
    // folder.
    EXPECT_EQ (f.trackNo (2)[IDs::parent].toString(), f.tracks[0][IDs::id].toString());
    // The FROZEN node is still the only child, so no item was added to the frozen track.
    EXPECT_EQ (frozen.getNumChildren(), 1);

    f.undo();
    EXPECT_EQ (f.layout().joinIntoString ("|"), "T1:|T2:|T3:|T4:");
}

TEST (TimelineDrops, TheDropTimeSnapsToTheGridEvenWithAltHeld)
{
    DropFixture f;
    f.edit.snapToGrid = true;
    f.edit.gridBeats = 1.0;   // 0.5 s at 120 bpm
    // The modifier state is global to the process, so it is saved here and restored right after
    // the drop; a held Alt would otherwise leak into later tests.
    const auto previous = juce::ModifierKeys::currentModifiers;
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::altModifier);

    // On a grid of 0.5 s, 1.2 s lies between 1.0 and 1.5 and goes to 1.0. Were Alt to release the
    // snap as it does in marker drags, the item would start at 1.2.
    f.canvas.filesDropped ({ f.wav ("a") }, 120, f.middleOf (f.tracks[0]));   // 1.2 s
    juce::ModifierKeys::currentModifiers = previous;

    ASSERT_EQ (f.starts().size(), 1u);
    EXPECT_DOUBLE_EQ (f.starts()[0], 1.0);

    // Before time 0 the drop starts at 0.
    f.edit.viewStart = 0.0;
    // Snapping is off so that the limit at 0 is tested by itself: x = -40 stands for -0.4 s.
    f.edit.snapToGrid = false;
    f.canvas.filesDropped ({ f.wav ("b") }, -40, f.middleOf (f.tracks[1]));
    EXPECT_DOUBLE_EQ ((double) f.tracks[1].getChildWithName (IDs::ITEM)[IDs::start], 0.0);
}

//==============================================================================
TEST (TimelineDrops, TheIndicatorShowsTheDropTimeAndRowWhileFilesHover)
{
    DropFixture f;
    const int x = 173, y = f.middleOf (f.tracks[1]), otherY = f.middleOf (f.tracks[2]);
    // A picture without any drag is the reference. The checks compare pixels with it, so they hold
    // whatever the rows look like.
    const auto idle = f.paint();

    // The drag enters at x = 300 and moves to 173, so the check at 300 can tell whether the first
    // time line is erased.
    f.canvas.fileDragEnter ({ "/a/loop.wav" }, 300, y);
    f.canvas.fileDragMove ({ "/a/loop.wav" }, x, y);
    const auto hovering = f.paint();
    EXPECT_EQ (hovering.getPixelAt (x, otherY), Palette::accent);   // the time line crosses every row
    EXPECT_NE (hovering.getPixelAt (600, y), idle.getPixelAt (600, y));   // the receiving row is tinted
    EXPECT_EQ (hovering.getPixelAt (600, otherY), idle.getPixelAt (600, otherY));
    EXPECT_EQ (hovering.getPixelAt (300, otherY), idle.getPixelAt (300, otherY));   // the old position is gone

    f.canvas.fileDragExit ({ "/a/loop.wav" });
    const auto after = f.paint();
    for (const auto& p : { juce::Point<int> (x, otherY), { 600, y } })
        EXPECT_EQ (after.getPixelAt (p.x, p.y), idle.getPixelAt (p.x, p.y));

    // Over a frozen track no row is tinted: a line marks the new track below it.
    f.tracks[1].setProperty (IDs::frozen, true, nullptr);
    // The lower edge of the frozen row, where the line for the new track is expected.
    const int frozenBottom = TimelineGeometry::trackTop (f.session, f.tracks[1], 0) + f.session.getLaneHeight (f.tracks[1]);
    // A second reference is needed because the track is now frozen and may be drawn differently
    // from the first picture.
    const auto frozenIdle = f.paint();
    // A move without a preceding enter is enough to bring the indicator back after the exit.
    f.canvas.fileDragMove ({ "/a/loop.wav" }, x, y);
    const auto overFrozen = f.paint();
    EXPECT_EQ (overFrozen.getPixelAt (600, y), frozenIdle.getPixelAt (600, y));
    EXPECT_EQ (overFrozen.getPixelAt (600, frozenBottom), Palette::accent);
    f.canvas.fileDragExit ({ "/a/loop.wav" });
}

TEST (TimelineDrops, ADropOnTheHeadersLandsAtTheEditCursorOnTheTrackBeside)
{
    DropFixture f;
    // The view has a canvas of its own but works on the fixture's session and edit state, so
    // layout() and starts() still see the result. Its project callback has to be set separately.
    ArrangeView view (f.session, f.edit);
    view.setSize (1200, 600);
    juce::Array<juce::File> opened;
    view.getCanvas().onOpenProjectFile = [&] (const juce::File& file) { opened.add (file); };
    f.edit.cursor = 3.25;

    EXPECT_TRUE (view.isInterestedInFileDrag ({ "/a/loop.wav" }));
    EXPECT_FALSE (view.isInterestedInFileDrag ({ "/a/notas.txt" }));

    // x = 40 is over the track headers, where a position means no time, so the edit cursor gives
    // the start. The y is in view coordinates, hence the offset of the canvas inside the view.
    view.filesDropped (f.wavs (2), 40, view.getCanvas().getY() + f.middleOf (f.tracks[2]));
    EXPECT_EQ (f.layout().joinIntoString ("|"), "T1:|T2:|T3:som1|T4:som2");
    for (const double start : f.starts())
        EXPECT_DOUBLE_EQ (start, 3.25);

    const auto project = f.folder.child ("outro.orvan");
    view.filesDropped ({ f.wav ("c"), project.getFullPathName() }, 40, 200);
    EXPECT_EQ (opened, juce::Array<juce::File> { project });
    // Still the two items from the first drop: "c" was not imported next to the project file.
    EXPECT_EQ (f.starts().size(), 2u);
}

//==============================================================================
namespace
{
// A file tree over the fixture's folder, as the media explorer shows one.
struct FileTree
{
    // The order of these members matters: the list refers to the filter and the thread, and the
    // tree refers to the list. C++ builds them from top to bottom and destroys them in reverse, so
    // none outlives what it uses.
    juce::TimeSliceThread thread { "Orvan test scan" };
    juce::WildcardFileFilter filter { "*", "*", "todos" };
    juce::DirectoryContentsList list { &filter, thread };
    juce::FileTreeComponent tree { list };

    explicit FileTree (const juce::File& folder)
    {
        thread.startThread();
        list.setDirectory (folder, true, true);
        tree.setSize (300, 400);
        // Without this, selecting a second row would drop the first and a drag could carry only
        // one file.
        tree.setMultiSelectEnabled (true);
    }

    // This body runs before the members are destroyed, so the scan is over while the list it fills
    // still exists. The thread gets up to two seconds to finish.
    ~FileTree() { thread.stopThread (2000); }

    // The folder is scanned on another thread and rows appear only as messages are handled, so the
    // selection is tried again until the wanted number of files is selected. Each try starts from
    // nothing, and rows are added without clearing the others. Callers assert the result, since a
    // false means the rows never came.
    bool select (const juce::Array<juce::File>& files)
    {
        return orvantest::runMessageLoopUntil ([&]
        {
            tree.clearSelectedItems();
            for (int i = 0; i < tree.getNumRowsInTree(); ++i)
                if (auto* row = tree.getItemOnRow (i))
                    for (const auto& file : files)
                        if (row->getUniqueName() == file.getFullPathName())
                            row->setSelected (true, false);
            return tree.getNumSelectedFiles() == files.size();
        });
    }
};
} // namespace

TEST (TimelineDrops, MediaDragsFromAFileTreeDropItsSelectedFiles)
{
    DropFixture f;
    // The files and the subfolder are created before the tree, so that its first scan finds them.
    const juce::File first (f.wav ("a")), second (f.wav ("b"));
    auto sub = f.folder.child ("pasta");
    ASSERT_TRUE (sub.createDirectory());
    FileTree files (f.folder.get());
    juce::Component other;

    using Details = juce::DragAndDropTarget::SourceDetails;
    // The canvas takes a drag only if the description is "orvan-media" and the source is a file
    // tree. The other rows break one of the two conditions each, including a source that is null.
    const struct { const char* description; juce::Component* source; bool wanted; } cases[] = {
        { "orvan-media", &files.tree, true }, { "orvan-media", &other, false }, { "outra", &files.tree, false },
        { "orvan-media", nullptr, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (f.canvas.isInterestedInDragSource (Details (c.description, c.source, {})), c.wanted)
            << c.description;

    // A folder alone changes nothing.
    ASSERT_TRUE (files.select ({ sub }));
    // The details carry no file names. The selection is read from the tree at the moment of the
    // drop, so the same object serves for both drops below.
    const Details drop ("orvan-media", &files.tree, { 150, f.middleOf (f.tracks[1]) });
    f.canvas.itemDropped (drop);
    EXPECT_EQ (f.starts().size(), 0u);
    EXPECT_FALSE (f.session.getUndoManager()->canUndo());

    // Files (and a folder among them, skipped) land as a file drop would.
    ASSERT_TRUE (files.select ({ first, sub, second }));
    f.canvas.itemDropped (drop);
    EXPECT_EQ (f.layout().joinIntoString ("|"), "T1:|T2:a|T3:b|T4:");
    EXPECT_EQ (f.starts(), (std::vector<double> { 1.5, 1.5 }));
}
