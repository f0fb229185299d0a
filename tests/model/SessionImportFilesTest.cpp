/*
 * Runs a table of import gestures through Session::importFiles and checks what each leaves behind.
 * Every case builds a fresh session with its tracks, writes its files into a temporary folder by
 * name, imports them in one call, then compares the track layout, the returned items, the errors,
 * the decode count and the undo result with the row. Layouts and items are compared as short
 * strings, so a row reads as a picture of the project. The undo check comes last because it takes
 * back the import that the other checks look at.
 */
#include "ItemOpsTestSupport.h"
#include "NamedPipe.h"
#include "engine/MediaSource.h"
#include "platform/RegularFile.h"
#include "platform/Utf8.h"

#include <memory>
#include <vector>

using namespace itemtest;

namespace
{
// A project's tracks as "name[item item]" each, an item shown as the name of
// its file without extension or as "midi".
juce::String describeItem (const juce::ValueTree& item)
{
    return item[IDs::kind].toString() == "midi" ? juce::String ("midi")
                                                : juce::File (item[IDs::file].toString()).getFileNameWithoutExtension();
}

juce::String layoutOf (const juce::ValueTree& project)
{
    juce::StringArray tracks;

    for (const auto& track : getTracks (project))
    {
        // A track without items still appears, as "A[]", so a row also proves which tracks were
        // left empty.
        juce::StringArray items;
        for (const auto& item : orvantest::itemsOf (track))
            items.add (describeItem (item));
        tracks.add (track[IDs::name].toString() + "[" + items.joinIntoString (" ") + "]");
    }

    return tracks.joinIntoString (" ");
}

// Files by their names: "ruim" holds text, "sumiu" is not there, "cano" is a
// named pipe, any other ".wav" half a second of a tone and ".mid" one note.
struct FileFixture : ItemFixture
{
    orvantest::TempFolder folder;
    // Owned here so that each pipe outlives the import and can still be asked afterwards whether
    // it was opened.
    std::vector<std::unique_ptr<orvantest::NamedPipe>> pipes;

    // Returns whether the file is as the case needs it, so "sumiu" succeeds without writing
    // anything. The name prefixes are tested before the extension: "cano.mid" has to become a
    // pipe, not a MIDI file.
    bool make (const juce::File& file)
    {
        const auto name = file.getFileName();

        if (name.startsWith ("ruim"))
            return file.replaceWithText ("isto nao e audio");
        if (name.startsWith ("cano"))
            return pipes.emplace_back (std::make_unique<orvantest::NamedPipe> (file))->wasMade();
        if (name.startsWith ("sumiu"))
            return true;
        if (name.endsWith (".mid"))
            return orvantest::writeOneNoteMidi (file);
        return orvantest::writeSineWav (file, 48000.0, 2, 0.5);
    }
};

// One import gesture over files of every kind: which track takes each file,
// what comes back, in one undo step.
TEST (ImportFiles, EachFileLandsWhereTheGestureSendsItAndFailuresReportWithoutStoppingTheRest)
{
    struct Case
    {
        const char* what;
        std::vector<const char*> tracks;  // "*" at the end: frozen
        // Indexes the tracks above, before the import adds any.
        int first;                        // index of the first target, -1: none
        std::vector<const char*> files;
        double start;
        const char* layout;
        const char* items;                // what comes back, in file order
        const char* selected;             // the last audio item
        // In file order; "unsupported:" before a name stands for the whole unsupported-format
        // message for that file.
        std::vector<const char*> errors;  // "$" stands for the folder
    };

    // In the frozen row, "um" cannot go into F and gets a new track directly below it, while
    // "dois" still steps down to B: "F[] um[um] B[dois]".
    const Case cases[] = {
        { "audio steps down a track per file", { "A", "B", "C" }, 0, { "um.wav", "dois.wav" }, 2.0,
          "A[um] B[dois] C[]", "um dois", "dois", {} },
        { "audio never starts before 0", { "A" }, 0, { "um.wav" }, -3.0, "A[um]", "um", "um", {} },
        { "MIDI adds its own tracks", { "A" }, 0, { "notas.mid" }, 2.0, "A[] notas 1[midi]", "midi", "", {} },
        { "MIDI leaves the target where it was", { "A", "B" }, 0, { "um.wav", "notas.mid", "dois.wav" }, 2.0,
          "A[um] B[dois] notas 1[midi]", "um midi dois", "dois", {} },
        { "a bad file takes no track", { "A", "B", "C" }, 0, { "um.wav", "ruim.wav", "dois.wav" }, 2.0,
          "A[um] B[dois] C[]", "um dois", "dois", { "unsupported:ruim.wav" } },
        { "a missing file", { "A" }, 0, { "sumiu.wav", "um.wav" }, 2.0, "A[um]", "um", "um",
          { "Arquivo não encontrado: $/sumiu.wav" } },
        { "named pipes are refused unopened", { "A" }, 0, { "cano.wav", "cano.mid", "um.wav" }, 2.0, "A[um]", "um",
          "um", { "Não foi possível ler o arquivo de áudio: cano.wav", "Não foi possível ler o arquivo MIDI: cano.mid" } },
        { "a frozen first track hands its file to a new track below it", { "F*", "B" }, 0, { "um.wav", "dois.wav" },
          2.0, "F[] um[um] B[dois]", "um dois", "dois", {} },
        { "after the last track every file gets a new one", { "A" }, 0, { "um.wav", "dois.wav", "tres.wav" }, 2.0,
          "A[um] dois[dois] tres[tres]", "um dois tres", "tres", {} },
        { "without a first track every file gets a new one", { "A" }, -1, { "um.wav", "dois.wav" }, 2.0,
          "A[] um[um] dois[dois]", "um dois", "dois", {} },
        { "nothing read, nothing changed", { "A" }, 0, { "ruim.wav", "sumiu.wav" }, 2.0, "A[]", "", "",
          { "unsupported:ruim.wav", "Arquivo não encontrado: $/sumiu.wav" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // New for each case, so the decode count and the undo history hold nothing from the row
        // before.
        FileFixture f;
        juce::Array<juce::ValueTree> tracks;

        for (juce::String name : c.tracks)
        {
            auto track = f.track (name.trimCharactersAtEnd ("*"));
            if (name.endsWithChar ('*'))
                orvantest::markFrozen (track);
            tracks.add (track);
        }

        juce::Array<juce::File> files;
        for (const auto* name : c.files)
        {
            files.add (f.folder.child (name));
            ASSERT_TRUE (f.make (files.getLast())) << name;
        }

        // Created once the tracks stand and before the import, so that the set-up is not part of
        // what the undo has to restore.
        UndoProbe probe (f.session);
        // An index of -1 becomes an invalid tree, which is how a gesture without a target track is
        // passed.
        const auto imported = f.session.importFiles (files, c.start, c.first >= 0 ? tracks[c.first] : juce::ValueTree());

        EXPECT_EQ (layoutOf (f.project()), juce::String (c.layout));

        juce::StringArray items;
        for (const auto& item : imported.items)
        {
            items.add (describeItem (item));
            // Items share one start because each has its own track; a start of -3.0 is expected as
            // 0.0.
            EXPECT_EQ (num (item, IDs::start), std::max (c.start, 0.0));
            EXPECT_TRUE (item.getParent().getParent() == getTracks (f.project())) << "the item is in the project";
        }
        EXPECT_EQ (items.joinIntoString (" "), juce::String (c.items));

        // With no audio imported the item is invalid and reads as "", as in the MIDI-only row.
        EXPECT_EQ (imported.lastAudioItem.isValid() ? describeItem (imported.lastAudioItem) : juce::String(),
                   juce::String (c.selected));

        juce::StringArray expected;
        for (const auto* text : c.errors)
        {
            // Converted explicitly because the messages hold accented letters, unlike the plain
            // ASCII layouts.
            const auto error = utf8 (text);
            expected.add (error.startsWith ("unsupported:")
                              ? unsupportedFormatMessage (f.folder.child (error.fromFirstOccurrenceOf (":", false, false)))
                              : error.replace ("$", f.folder.get().getFullPathName()));
        }
        EXPECT_EQ (imported.errors, expected);

        for (const auto& pipe : f.pipes)
            EXPECT_FALSE (pipe->wasOpened());

        // Decoded side by side first, and still each regular audio file only once.
        int decodable = 0;
        // "ruim.wav" counts, since finding out that it is not audio takes a decode attempt; pipes,
        // missing files and MIDI do not. The row with "um", "ruim" and "dois" therefore expects 3.
        for (const auto& file : files)
            decodable += file.hasFileExtension ("wav") && isRegularFile (file) ? 1 : 0;
        EXPECT_EQ (f.session.getMediaCache().getDecodeCount(), decodable);

        EXPECT_TRUE (probe.undoRestores());
    }
}
} // namespace
