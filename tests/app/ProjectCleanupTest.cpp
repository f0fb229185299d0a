/*
 * Builds project folders on disk, runs the clean-up command on them and checks the question, the
 * messages and what ends up in the trash. The data home is pointed at a temporary folder, so the
 * trash can be inspected there. Answers to the question must be queued before the command runs,
 * and the results are read only after the questions have settled. One case covers what counts as
 * in use, one the messages when there is nothing to clean, and one a long list, a refusal and a
 * trash that fails.
 */
#include "ScopedDataHome.h"
#include "ShellTestSupport.h"
#include "app/ProjectCleanup.h"
#include "effects/Convolution.h"
#include "model/Identifiers.h"
#include "model/ProjectTree.h"
#include "platform/FreedesktopTrash.h"
#include "ui/TextFormats.h"

using shelltest::ShellRig;

namespace
{
using TrashIn = orvantest::ScopedDataHome;

// Creates the parent folders first, since many targets lie in subfolders that do not exist yet.
// Returning the file lets a call stand inside the expression that uses its path.
juce::File wav (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (orvantest::writeSineWav (file, 44100.0, 1, 0.05));
    return file;
}

// The item is added through the undo manager, so both the insertion and a later removal can be
// undone. The history case below depends on that.
juce::ValueTree addItemFor (Session& session, juce::ValueTree track, const juce::File& media)
{
    auto item = createItem (media.getFullPathName(), 0.0, 0.05);
    track.appendChild (item, session.getUndoManager());
    return item;
}

// Directory listings come in no fixed order, so the names are sorted before they are compared. The
// sort is by character: "unused.wav" comes before "unused2.wav" because '.' sorts before '2'.
juce::StringArray trashedNames (const juce::File& dataHome)
{
    juce::StringArray names;
    for (const auto& f : dataHome.getChildFile ("Trash/files").findChildFiles (juce::File::findFiles, false))
        names.add (f.getFileName());
    names.sort (false);
    return names;
}
} // namespace

// Every way a media file can still be in use keeps it off the list; only the
// two files nothing names are offered, and they go to a restorable trash.
TEST (ProjectCleanup, OffersOnlyMediaNothingUsesAndTrashesIt)
{
    ShellRig rig;
    orvantest::TempFolder outside, data;
    // Declared after the folder it points to, so it is undone before that folder is deleted.
    TrashIn trash (data.get());
    const auto proj = rig.folder.child ("proj");
    auto& session = rig.session;

    auto track = session.addTrack ("Trilha");
    addItemFor (session, track, wav (proj.getChildFile ("used.wav")));
    addItemFor (session, track, wav (proj.getChildFile ("Gravacoes/rec.wav")));
    auto reversed = addItemFor (session, track, wav (proj.getChildFile ("used-rev.wav")));
    // No item plays source.wav; this property is the only thing that names it.
    reversed.setProperty (IDs::reversedFrom, wav (proj.getChildFile ("source.wav")).getFullPathName(), nullptr);

    // An impulse response that only the live reverb's state names.
    const auto fx = session.addBuiltinEffect (track, "convolution", -1);
    auto instance = session.getFx (fx.getProperty (IDs::id).toString());
    ASSERT_NE (instance, nullptr);
    // Set on the running processor and not in the project tree, so a search of the tree alone
    // could miss this file.
    dynamic_cast<ConvolutionProcessor&> (*instance->processor).setIrFile (wav (proj.getChildFile ("ir.wav")));

    // A take that only the undo history still names.
    session.getUndoManager()->beginNewTransaction ("x");
    // Added in one transaction and removed in the next. The removal goes through the undo manager,
    // which keeps the removed item so that undo can restore it, and with it the path of
    // history.wav.
    auto gone = addItemFor (session, track, wav (proj.getChildFile ("history.wav")));
    session.getUndoManager()->beginNewTransaction ("y");
    track.removeChild (gone, session.getUndoManager());

    // No item names this file or the render below. They are expected to stay all the same, unlike
    // the two unused files after them.
    wav (proj.getChildFile ("Backups/old.wav"));
    wav (proj.getChildFile ("Renders/mix.wav"));
    wav (proj.getChildFile ("unused.wav"));
    wav (proj.getChildFile ("sub/unused2.wav"));
    // Nothing uses this one either, but it is not media.
    ASSERT_TRUE (proj.getChildFile ("notes.txt").replaceWithText ("x"));

    // Another project in the folder, its media stored relative to it.
    {
        Session other { nullptr, nullptr };
        auto t = other.addTrack ("Outra");
        t.appendChild (createItem (wav (proj.getChildFile ("Gravacoes/other.wav")).getFullPathName(), 0.0, 0.05), nullptr);
        ASSERT_TRUE (other.saveProject (proj.getChildFile ("other.orvan")));
        // Makes sure the case tests what it should: the saved text says "Gravacoes/other.wav",
        // which leads to the file only when resolved against the project's folder.
        ASSERT_TRUE (proj.getChildFile ("other.orvan").loadFileAsString().contains ("\"Gravacoes/other.wav\""));
    }

    // Links into a folder outside: neither followed nor listed.
    const auto outsideMedia = wav (outside.child ("outside.wav"));
    ASSERT_TRUE (outside.get().createSymbolicLink (proj.getChildFile ("outlink"), true));
    ASSERT_TRUE (outsideMedia.createSymbolicLink (proj.getChildFile ("outfile.wav"), true));

    // The command refuses a project that has no file, and the project's folder is the one it
    // searches.
    ASSERT_TRUE (session.saveProject (proj.getChildFile ("song.orvan")));

    // A parked tab's media count too.
    auto parked = createEmptyProject();
    auto parkedTrack = createTrack ("P", juce::Colours::red);
    parkedTrack.appendChild (createItem (wav (proj.getChildFile ("parked.wav")).getFullPathName(), 0.0, 0.05), nullptr);
    parked.getChildWithName (IDs::TRACKS).appendChild (parkedTrack, nullptr);
    ASSERT_TRUE (rig.main.addProjectTab (parked, "Outra aba"));
    // Back to the saved project, so that the new tab is the parked one while cleaning.
    rig.main.selectProjectTab (0);
    ASSERT_EQ (session.getFile(), proj.getChildFile ("song.orvan"));

    // Answer 0 agrees to the move; the long-list case uses 1 to decline.
    rig.questions.answers = { 0 };
    rig.main.cleanProjectDirectory();
    rig.questions.settle();

    ASSERT_EQ (rig.questions.asked.size(), 1);
    // The whole text is compared, so this fixes the count, the paths relative to the project
    // folder and their order.
    EXPECT_EQ (rig.questions.asked[0], utf8 ("2 arquivo(s) de mídia não são usados pelo projeto:\n\n"
                                             "sub/unused2.wav\nunused.wav\n\nMover para a lixeira?"));
    EXPECT_TRUE (rig.questions.messages.isEmpty()) << rig.questions.messages.joinIntoString ("|");

    EXPECT_EQ (trashedNames (data.get()), juce::StringArray ({ "unused.wav", "unused2.wav" }));
    // The trash holds unused2.wav without its subfolder, so the original path has to be in the
    // info file for it to be restored.
    EXPECT_TRUE (data.child ("Trash/info/unused2.wav.trashinfo").loadFileAsString()
                     .contains ("Path=" + proj.getChildFile ("sub/unused2.wav").getFullPathName()));
    EXPECT_FALSE (proj.getChildFile ("unused.wav").exists());
    for (const auto* kept : { "used.wav", "Gravacoes/rec.wav", "used-rev.wav", "source.wav", "ir.wav", "history.wav",
                              "Backups/old.wav", "Renders/mix.wav", "Gravacoes/other.wav", "parked.wav", "notes.txt" })
        EXPECT_TRUE (proj.getChildFile (kept).existsAsFile()) << kept;
    EXPECT_TRUE (outsideMedia.existsAsFile());
    // The link itself must stay, not only the file it points to.
    EXPECT_TRUE (proj.getChildFile ("outfile.wav").isSymbolicLink());
}

TEST (ProjectCleanup, MessagesWhenThereIsNothingToDo)
{
    ShellRig rig;
    rig.main.cleanProjectDirectory();
    rig.questions.settle();
    ASSERT_EQ (rig.questions.messages.size(), 1);
    // The session has never been saved, so there is no folder to search.
    EXPECT_EQ (rig.questions.messages[0], "Salve o projeto primeiro.");

    const auto proj = rig.folder.child ("proj");
    auto track = rig.session.addTrack ("Trilha");
    addItemFor (rig.session, track, wav (proj.getChildFile ("used.wav")));
    ASSERT_TRUE (rig.session.saveProject (proj.getChildFile ("song.orvan")));

    rig.main.cleanProjectDirectory();
    rig.questions.settle();
    EXPECT_TRUE (rig.questions.asked.isEmpty());
    // Messages pile up across both runs, so the second one is at index 1.
    ASSERT_EQ (rig.questions.messages.size(), 2);
    EXPECT_EQ (rig.questions.messages[1], utf8 ("Nenhum arquivo de mídia sem uso na pasta do projeto."));
}

// The question lists at most 1500 characters, the trash gets every file; a
// cancelled question or a trash that cannot take them leaves them all.
TEST (ProjectCleanup, ALongListIsCutButEveryFileIsMoved)
{
    ShellRig rig;
    orvantest::TempFolder data;
    const auto proj = rig.folder.child ("proj");
    ASSERT_TRUE (proj.createDirectory());
    ASSERT_TRUE (rig.session.saveProject (proj.getChildFile ("song.orvan")));

    // Each name has 30 characters, so 120 of them on separate lines take 120 * 30 + 119 = 3719,
    // well over the limit of 1500.
    constexpr int count = 120;
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE (proj.getChildFile ("gravacao-antiga-numero-" + juce::String (i).paddedLeft ('0', 3) + ".wav")
                         .replaceWithText ("x"));
    // Counts the folder again at each call, so it can be used after each attempt.
    const auto left = [&] { return proj.getNumberOfChildFiles (juce::File::findFiles, "*.wav"); };

    rig.questions.answers = { 1 };
    rig.main.cleanProjectDirectory();
    rig.questions.settle();
    ASSERT_EQ (rig.questions.asked.size(), 1);
    const auto question = rig.questions.asked[0];
    const auto head = utf8 ("120 arquivo(s) de mídia não são usados pelo projeto:\n\n");
    ASSERT_TRUE (question.startsWith (head));
    ASSERT_TRUE (question.endsWith ("\n\nMover para a lixeira?"));
    // Taking away the fixed head and tail leaves the list alone, which must fill the limit
    // exactly.
    EXPECT_EQ (question.length() - head.length() - juce::String ("\n\nMover para a lixeira?").length(), 1500);
    EXPECT_EQ (left(), count);

    {
        // A plain file stands where the data home should be, so no trash folder can be made
        // beneath it. The override ends with this block, before the run that succeeds.
        ASSERT_TRUE (data.child ("blocked").replaceWithText ("x"));
        TrashIn blocked (data.child ("blocked"));
        rig.questions.answers = { 0 };
        rig.main.cleanProjectDirectory();
        rig.questions.settle();
        EXPECT_EQ (left(), count);
        // The declined question left no message, so this is the first.
        ASSERT_EQ (rig.questions.messages.size(), 1);
        EXPECT_TRUE (rig.questions.messages[0].startsWith (utf8 ("Não foi possível mover para a lixeira:\n")));
        // One heading line and one line for each of the 120 files make 121; unlike the question,
        // this text is not cut.
        EXPECT_EQ (juce::StringArray::fromLines (rig.questions.messages[0]).size(), count + 1);
    }

    TrashIn trash (data.child ("share"));
    rig.questions.answers = { 0 };
    rig.main.cleanProjectDirectory();
    rig.questions.settle();
    EXPECT_EQ (left(), 0);
    // Every file must arrive with its own info file, including those whose names were cut from the
    // question.
    EXPECT_EQ (trashedNames (data.child ("share")).size(), count);
    EXPECT_EQ (data.child ("share/Trash/info").getNumberOfChildFiles (juce::File::findFiles, "*.trashinfo"), count);
}
