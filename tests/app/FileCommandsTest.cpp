/*
 * Tests how projects are opened, saved, versioned, autosaved and how media is imported, all
 * through the ProjectFiles object of a ShellRig's main component. Questions and file choosers are
 * answered from rig.questions: a test fills in the answers first, calls the command, then settles,
 * and only then looks at the session's tabs, the files on disk and the recorded questions and
 * messages. Much of the checking concerns what must stay untouched when a command is refused,
 * cancelled or fails: the old file, the dirty flag, the active tab and the number of tabs.
 */
#include "FileSizeLimit.h"
#include "ShellTestSupport.h"
#include "TestBuilders.h"
#include "model/Identifiers.h"
#include "model/ProjectFile.h"
#include "model/ProjectTree.h"
#include "ui/commands/CommandIds.h"
#include "ui/TextFormats.h"

using shelltest::ShellRig;

namespace
{
// Spelled out here rather than taken from ProjectFiles, so a change of the autosave location makes
// the test fail.
juce::File autosaveFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("Orvan")
        .getChildFile ("Autosave");
}

// A saved project with one track, for opening.
juce::File writeProject (ShellRig& rig, const juce::String& name)
{
    // A session of its own does the writing, so the rig's tabs, dirty flag and recent files stay
    // as they were.
    Session other { nullptr, nullptr };
    other.addTrack ("Trilha");
    const auto file = rig.folder.child (name + ".orvan");
    // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_TRUE (other.saveProject (file));
    return file;
}

// Counts only items that are direct children of a track; other kinds of children add nothing.
int countItems (const juce::ValueTree& project)
{
    int items = 0;
    for (const auto& track : getTracks (project))
        for (const auto& child : track)
            items += child.hasType (IDs::ITEM) ? 1 : 0;
    return items;
}
} // namespace

TEST (FileCommands, NewVersionNames)
{
    // A trailing "-v" and number is raised by one until the name is free: with "musica-v3" taken,
    // "musica-v2" goes on to v4. Other names get "-v2" added; in "a-v1b" the letter after the
    // digit means that it is no version number.
    orvantest::TempFolder folder;
    struct Case { const char* name; const char* existing; const char* expected; };
    const Case cases[] = {
        { "musica.orvan", "", "musica-v2.orvan" },
        { "musica-v2.orvan", "", "musica-v3.orvan" },
        { "musica-v2.orvan", "musica-v3.orvan", "musica-v4.orvan" },
        { "a-v1b.orvan", "", "a-v1b-v2.orvan" },
        { "take-v.orvan", "", "take-v2.orvan" },     // nothing after "-v" counts as a number
        { "-v3.orvan", "", "-v3-v2.orvan" },         // "-v" at the very start is part of the name
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto project = folder.child (c.name);
        ASSERT_TRUE (project.replaceWithText ("x"));
        // An empty string stands for no second file in the folder.
        if (*c.existing != 0)
        {
            ASSERT_TRUE (folder.child (c.existing).replaceWithText ("x"));
        }
        EXPECT_EQ (ProjectFiles::nextVersionFile (project).getFileName(), juce::String (c.expected));
        // Both files go before the next case, since a leftover could occupy a name that a later
        // case expects to be free.
        project.deleteFile();
        if (*c.existing != 0)
            folder.child (c.existing).deleteFile();
    }
}

TEST (FileCommands, SaveNewVersionWritesTheNextFileAndKeepsTheOld)
{
    ShellRig rig;
    const auto file = rig.folder.child ("musica.orvan");
    // The project needs a file of its own first, as the next name is derived from it.
    ASSERT_TRUE (rig.session.saveProject (file));
    rig.makeActiveDirty();

    rig.main.getProjectFiles().saveNewVersion();
    // The session moves on to the new file, so a later plain save goes there and not to the old
    // version.
    EXPECT_EQ (rig.session.getFile(), rig.folder.child ("musica-v2.orvan"));
    EXPECT_TRUE (rig.folder.child ("musica-v2.orvan").existsAsFile());
    EXPECT_FALSE (rig.session.isDirty());
    EXPECT_EQ (rig.main.getProjectFiles().getRecentFiles().getFile (0), rig.folder.child ("musica-v2.orvan"));
}

TEST (FileCommands, TitleOfADirtyUntitledProject)
{
    ShellRig rig;
    juce::String title;
    rig.main.onTitleChanged = [&title] (const juce::String& t) { title = t; };
    rig.makeActiveDirty();
    // Asked for directly, so the check does not depend on when the component refreshes the title
    // by itself.
    rig.main.updateTitle();
    EXPECT_EQ (title, utf8 ("Sem título * - Orvan"));

    ASSERT_TRUE (rig.session.saveProject (rig.folder.child ("Banda.orvan")));
    rig.main.updateTitle();
    // Saving removes the asterisk, and the title shows the file name without its extension.
    EXPECT_EQ (title, "Banda - Orvan");
}

TEST (FileCommands, OpenInTabSwitchesReusesTheBlankTabOrAddsOne)
{
    ShellRig rig;
    const auto a = writeProject (rig, "A");
    const auto b = writeProject (rig, "B");

    // The fresh start's blank tab takes the first project.
    rig.main.getProjectFiles().openInTab (a);
    EXPECT_EQ (rig.session.getNumTabs(), 1);
    EXPECT_EQ (rig.session.getFile(), a);
    EXPECT_EQ (rig.main.getProjectFiles().getRecentFiles().getFile (0), a);

    // The only tab now holds a file and is no longer blank, so the second project needs a tab of
    // its own.
    rig.main.getProjectFiles().openInTab (b);
    EXPECT_EQ (rig.session.getNumTabs(), 2);
    EXPECT_EQ (rig.session.getActiveTab(), 1);

    // Opening the first again only switches back to it.
    rig.main.getProjectFiles().openInTab (a);
    // Settling first gives any question the chance to appear; only then does an empty list mean
    // that none was asked.
    rig.questions.settle();
    EXPECT_EQ (rig.session.getNumTabs(), 2);
    EXPECT_EQ (rig.session.getActiveTab(), 0);
    EXPECT_TRUE (rig.questions.asked.isEmpty());
}

TEST (FileCommands, AFailedOpenInANewTabClosesItAgain)
{
    ShellRig rig;
    // A modified tab is not reused, which forces the failing open to go through a new tab.
    rig.makeActiveDirty();
    const auto broken = rig.folder.child ("quebrado.orvan");
    ASSERT_TRUE (broken.replaceWithText ("not a project"));

    rig.main.getProjectFiles().openInTab (broken);
    rig.questions.settle();
    // The tab count, the active index and the dirty flag together show that the user is back where
    // they were, with the unsaved work intact and one message shown.
    EXPECT_EQ (rig.session.getNumTabs(), 1);
    EXPECT_EQ (rig.session.getActiveTab(), 0);
    EXPECT_TRUE (rig.session.isDirty());
    EXPECT_EQ (rig.questions.messages.size(), 1);
}

TEST (FileCommands, WithFourTabsOpenAsksToReplaceTheActiveOne)
{
    ShellRig rig;
    // The rig starts with one tab, so three more reach the four at which opening asks. "D" is
    // added last and is therefore the active tab named in the question.
    for (auto name : { "B", "C", "D" })
        ASSERT_TRUE (rig.main.addProjectTab ({}, name));
    rig.makeActiveDirty();
    const auto file = writeProject (rig, "Novo");

    rig.questions.answers = { 1 };   // "Cancelar"
    rig.main.getProjectFiles().openInTab (file);
    rig.questions.settle();
    ASSERT_EQ (rig.questions.asked.size(), 1);
    EXPECT_EQ (rig.questions.asked[0],
               utf8 ("Já há 4 projetos abertos.\n\nAbrir \"Novo\" no lugar de \"D\" (aba atual)?"));
    EXPECT_EQ (rig.session.getNumTabs(), 4);
    EXPECT_NE (rig.session.getFile(), file);

    // "Substituir", then "Não salvar" for the modified active project.
    rig.questions.answers = { 0, 1 };
    rig.main.getProjectFiles().openInTab (file);
    rig.questions.settle();
    EXPECT_EQ (rig.session.getNumTabs(), 4);
    // The project takes over the slot of the tab it replaced, index 3, instead of being added at
    // the end.
    EXPECT_EQ (rig.session.getActiveTab(), 3);
    EXPECT_EQ (rig.session.getFile(), file);
}

TEST (FileCommands, ADropOpensTheProjectAndImportsTheMediaInOneStep)
{
    ShellRig rig;
    rig.makeActiveDirty();   // the project then lands in a new tab
    const auto project = writeProject (rig, "Projeto");
    const auto wav = rig.folder.child ("som.wav");
    const auto mid = rig.folder.child ("notas.mid");
    ASSERT_TRUE (orvantest::writeSineWav (wav, 48000.0, 2, 0.5));
    ASSERT_TRUE (orvantest::writeOneNoteMidi (mid));

    // The project is listed after the media, yet both items must end up in it, so it has to be
    // opened before anything is imported. The missing file and the relative path add no item: five
    // paths give two items.
    rig.main.getProjectFiles().openOrImportFiles ({ wav.getFullPathName(), mid.getFullPathName(), project.getFullPathName(),
                                  rig.folder.child ("missing.wav").getFullPathName(), "relativo.wav" });

    EXPECT_EQ (rig.session.getNumTabs(), 2);
    EXPECT_EQ (rig.session.getFile(), project);
    EXPECT_EQ (countItems (rig.session.getProject()), 2);

    auto* undo = rig.session.getUndoManager();
    ASSERT_NE (undo, nullptr);
    EXPECT_EQ (undo->getUndoDescription(), utf8 ("Importar mídia"));
    // A single undo takes back both imports, and nothing is left to undo after it, so opening the
    // project is not itself a step.
    undo->undo();
    EXPECT_EQ (countItems (rig.session.getProject()), 0);
    EXPECT_FALSE (undo->canUndo());
}

// Unfreezing removes every item of a frozen track: with one selected, the
// file meant for it goes to a new track right below it and the next file to
// the track after, in one step.
TEST (FileCommands, FilesImportedOntoASelectedFrozenTrackGoToANewTrackBelowIt)
{
    ShellRig rig;
    auto frozen = orvantest::addTrack (rig.session, "Congelada", false);
    const auto next = orvantest::addTrack (rig.session, "Depois", false);
    orvantest::markFrozen (frozen);
    // Comparing the whole XML catches any change to the frozen track, not just an added item.
    const auto frozenXml = frozen.toXmlString();
    const auto before = rig.session.getProject().toXmlString();
    // The selected track is where the first file would normally go.
    rig.main.getEditState().selTrack = frozen[IDs::id].toString();
    juce::StringArray paths;
    for (const auto* name : { "um.wav", "dois.wav" })
    {
        ASSERT_TRUE (orvantest::writeSineWav (rig.folder.child (name), 48000.0, 1, 0.5));
        paths.add (rig.folder.child (name).getFullPathName());
    }

    rig.main.getProjectFiles().openOrImportFiles (paths);

    EXPECT_EQ (frozen.toXmlString(), frozenXml);
    const auto tracks = getTracks (rig.session.getProject());
    ASSERT_EQ (tracks.getNumChildren(), 3);
    // The order becomes frozen track, new track "um", then the old second track pushed to index 2.
    // The second file goes into that existing track, so two files create only one track.
    EXPECT_EQ (tracks.getChild (1)[IDs::name].toString(), "um");
    EXPECT_TRUE (tracks.getChild (1).getChildWithName (IDs::ITEM).isValid());
    // Value trees compare equal only when they refer to the same node, so this is the original
    // track and not a copy of it.
    EXPECT_EQ (tracks.getChild (2), next);
    EXPECT_TRUE (next.getChildWithName (IDs::ITEM).isValid());

    // One undo removes the new track and both items, back to the exact XML from before the import.
    rig.session.getUndoManager()->undo();
    EXPECT_EQ (rig.session.getProject().toXmlString(), before);
}

TEST (FileCommands, SaveAsForcesTheProjectExtensionAndAsksBeforeReplacingThatFile)
{
    ShellRig rig;
    rig.makeActiveDirty();
    const auto existing = rig.folder.child ("x.orvan");
    ASSERT_TRUE (existing.replaceWithText ("older work"));

    bool continued = false;
    // The chosen name does not exist, but the "x.orvan" it turns into does, so the command itself
    // has to ask about the real target.
    rig.questions.fileToSave = rig.folder.child ("x.txt");
    rig.questions.answers = { 1 };   // do not replace
    rig.main.getProjectFiles().doSave (true, [&continued] { continued = true; });
    rig.questions.settle();
    ASSERT_EQ (rig.questions.asked.size(), 1);
    EXPECT_TRUE (rig.questions.asked[0].contains ("x.orvan"));
    EXPECT_EQ (existing.loadFileAsString(), "older work");
    // The callback is what the caller wants to do after saving, such as closing a tab. It must not
    // run when the save was declined, or the work could be lost.
    EXPECT_FALSE (continued);
    EXPECT_TRUE (rig.session.isDirty());

    // The chosen file is still "x.txt"; only the answer changes, to accept the replacement.
    rig.questions.answers = { 0 };
    rig.main.getProjectFiles().doSave (true, [&continued] { continued = true; });
    rig.questions.settle();
    EXPECT_TRUE (continued);
    EXPECT_EQ (rig.session.getFile(), existing);
    EXPECT_FALSE (rig.folder.child ("x.txt").exists());
    EXPECT_EQ (rig.main.getProjectFiles().getRecentFiles().getFile (0), existing);

    // A new name is written without a question.
    rig.questions.asked.clear();
    rig.questions.fileToSave = rig.folder.child ("novo.txt");
    rig.main.getProjectFiles().doSave (true, {});
    rig.questions.settle();
    EXPECT_TRUE (rig.questions.asked.isEmpty());
    EXPECT_TRUE (rig.folder.child ("novo.orvan").existsAsFile());
}

TEST (FileCommands, AFailedSaveShowsThePathAndStopsTheChain)
{
    ShellRig rig;
    rig.makeActiveDirty();
    // The folder is not created, so the file cannot be written there.
    const auto target = rig.folder.child ("sem-pasta").getChildFile ("p.orvan");
    rig.questions.fileToSave = target;

    bool continued = false;
    rig.main.getProjectFiles().doSave (true, [&continued] { continued = true; });
    rig.questions.settle();
    EXPECT_FALSE (continued);
    EXPECT_TRUE (rig.session.isDirty());
    ASSERT_EQ (rig.questions.messages.size(), 1);
    EXPECT_EQ (rig.questions.messages[0], utf8 ("Não foi possível salvar ") + target.getFullPathName());
}

// The disk has room for the new, smaller version but not for the older,
// larger one as the safety copy: the save still holds, and the user hears
// that the safety copy is not what it should be.
TEST (FileCommands, ASafetyCopyThatCannotBeWrittenIsReported)
{
    ShellRig rig;
    const auto file = rig.folder.child ("banda.orvan");
    // Two hundred long names make the first version large; deleting all tracks but one then
    // shrinks the next version to less than half of it.
    for (int i = 0; i < 200; ++i)
        rig.session.addTrack ("Trilha com um nome bem comprido " + juce::String (i));
    ASSERT_TRUE (rig.session.saveProject (file));
    const auto larger = file.getSize();

    auto tracks = getTracks (rig.session.getProject());
    // Child 0 is fetched again on each pass because every deletion moves the remaining tracks up.
    while (tracks.getNumChildren() > 1)
        rig.session.deleteTrack (tracks.getChild (0));
    ASSERT_TRUE (rig.session.isDirty());

    {
        // The limit applies to the size of each file written: half the old size leaves room for
        // the new version but not for a copy of the old one. It ends with this block, so the later
        // save runs without it.
        orvantest::FileSizeLimit disk ((rlim_t) larger / 2);
        bool continued = false;
        rig.main.getProjectFiles().doSave (false, [&continued] { continued = true; });
        rig.questions.settle();
        // The project itself was saved, so the chain goes on even though the copy failed.
        EXPECT_TRUE (continued);
    }

    EXPECT_FALSE (rig.session.isDirty());
    EXPECT_LT (file.getSize(), larger / 2);
    // No partial copy may remain, as it could be mistaken for a complete older version.
    EXPECT_FALSE (safetyCopyOf (file).existsAsFile());
    ASSERT_EQ (rig.questions.messages.size(), 1);
    EXPECT_EQ (rig.questions.messages[0], utf8 ("O projeto foi salvo, mas a cópia de segurança ")
                                              + safetyCopyOf (file).getFullPathName()
                                              + utf8 (" não pôde ser atualizada. Verifique o espaço livre no disco."));

    // With room again the next save keeps the previous version as the copy, silently.
    rig.makeActiveDirty();
    rig.main.getProjectFiles().doSave (false, {});
    rig.questions.settle();
    EXPECT_TRUE (safetyCopyOf (file).existsAsFile());
    // The count is still the one from the failed copy, so this save added no message.
    EXPECT_EQ (rig.questions.messages.size(), 1);
}

TEST (FileCommands, RecentFilesAreStoredNewestFirstWithoutRepeats)
{
    ShellRig rig;
    // Twelve files overflow the ten places and leave p11 down to p2. Adding p5 again moves it to
    // the front instead of listing it twice, so the count stays at ten and p11 comes second.
    for (int i = 0; i < 12; ++i)
        rig.main.getProjectFiles().addRecentFile (rig.folder.child ("p" + juce::String (i) + ".orvan"));
    rig.main.getProjectFiles().addRecentFile (rig.folder.child ("p5.orvan"));

    const auto& recent = rig.main.getProjectFiles().getRecentFiles();
    EXPECT_EQ (recent.getNumFiles(), 10);
    EXPECT_EQ (recent.getFile (0), rig.folder.child ("p5.orvan"));
    EXPECT_EQ (recent.getFile (1), rig.folder.child ("p11.orvan"));

    // A new window reads the list back from the settings.
    juce::ApplicationCommandManager commands;
    // It shares the session and settings with the rig but has its own command manager, so the list
    // it shows can only have come through the shared settings.
    MainComponent second { rig.session, commands, rig.settings };
    EXPECT_EQ (second.getProjectFiles().getRecentFiles().getFile (0), rig.folder.child ("p5.orvan"));
    EXPECT_EQ (second.getProjectFiles().getRecentFiles().getNumFiles(), 10);
}

TEST (FileCommands, AutosaveBacksUpTheUntitledProjectWithTheClocksStamp)
{
    ShellRig rig;
    autosaveFolder().deleteRecursively();
    auto now = juce::Time (2026, 4, 7, 9, 5, 3);   // 7 May 2026, months count from 0
    // The clock captures the variable by reference, so advancing it below changes the time the
    // next autosave sees.
    rig.main.getProjectFiles().setClock ([&now] { return now; });

    // A project without changes gets no backup, and the empty file returned says so.
    EXPECT_EQ (rig.main.getProjectFiles().autosaveNow(), juce::File());   // nothing changed yet

    rig.makeActiveDirty();
    const auto first = rig.main.getProjectFiles().autosaveNow();
    EXPECT_EQ (first, autosaveFolder().getChildFile ("sem-titulo-20260507-090503.orvan"));
    EXPECT_TRUE (first.existsAsFile());
    // A backup is not a save: the project stays modified and untitled, so the user is still asked
    // about it later.
    EXPECT_TRUE (rig.session.isDirty());
    EXPECT_EQ (rig.session.getFile(), juce::File());

    for (int i = 1; i <= 10; ++i)
    {
        // The name is built from the time down to the second, so without this step each backup
        // would get the same name and the count would not grow.
        now = now + juce::RelativeTime::minutes (5);
        ASSERT_TRUE (rig.main.getProjectFiles().autosaveNow().existsAsFile());
    }
    EXPECT_FALSE (first.exists());   // the eleventh removed the oldest
    EXPECT_EQ (autosaveFolder().getNumberOfChildFiles (juce::File::findFiles, "sem-titulo-*.orvan"), 10);
}

TEST (FileCommands, AutosaveTimerFollowsTheSetting)
{
    ShellRig rig;
    EXPECT_TRUE (rig.main.getProjectFiles().isAutosaveRunning());   // 5 minutes by default

    rig.main.getProjectFiles().setAutosaveMinutes (0);
    EXPECT_FALSE (rig.main.getProjectFiles().isAutosaveRunning());
    // The fallback of -1 tells a stored 0, meaning autosave is off, from a setting that was not
    // written at all.
    EXPECT_EQ (rig.settings.getUserSettings()->getIntValue ("autosaveMinutes", -1), 0);

    rig.main.getProjectFiles().setAutosaveMinutes (2);
    EXPECT_TRUE (rig.main.getProjectFiles().isAutosaveRunning());
    EXPECT_EQ (rig.settings.getUserSettings()->getIntValue ("autosaveMinutes"), 2);
}

// Tab 0 is modified and has a file, tab 1 is clean, tab 2 is modified and untitled. Starting from
// the clean tab in the middle shows both that it needs no save and that the walk returns to where
// it began.
TEST (FileCommands, SaveAllWalksTheModifiedTabsAndReturns)
{
    ShellRig rig;
    const auto first = rig.folder.child ("um.orvan");
    ASSERT_TRUE (rig.session.saveProject (first));
    rig.makeActiveDirty();
    ASSERT_TRUE (rig.main.addProjectTab ({}, "Limpo"));
    ASSERT_TRUE (rig.main.addProjectTab ({}, "Dois"));
    rig.makeActiveDirty();
    rig.main.selectProjectTab (1);

    // Only the untitled tab needs a chosen name; tab 0 is written to the file it already has.
    rig.questions.fileToSave = rig.folder.child ("dois.orvan");
    rig.main.getProjectFiles().saveAllProjects();
    rig.questions.settle();
    EXPECT_FALSE (rig.session.isTabDirty (0));
    EXPECT_FALSE (rig.session.isTabDirty (2));
    EXPECT_TRUE (rig.folder.child ("dois.orvan").existsAsFile());
    EXPECT_EQ (rig.session.getActiveTab(), 1);

    // A cancelled dialog ends the walk at the untitled tab.
    rig.makeActiveDirty();
    // An empty file stands for a cancelled dialog.
    rig.questions.fileToSave = juce::File();
    // The walk starts away from the modified tab, so ending on tab 1 shows that it stopped there
    // and did not return to tab 0.
    rig.main.selectProjectTab (0);
    rig.main.getProjectFiles().saveAllProjects();
    rig.questions.settle();
    EXPECT_EQ (rig.session.getActiveTab(), 1);
    EXPECT_TRUE (rig.session.isTabDirty (1));
}

// The import command asks for media files in the project's folder; the
// chosen ones arrive as one undo step, and a cancel changes nothing.
TEST (FileCommands, ImportAsksForMediaFilesAndImportsTheChosenOnesInOneStep)
{
    ShellRig rig;
    // Gives the project a folder, which is where the chooser is expected to start.
    ASSERT_TRUE (rig.session.saveProject (rig.folder.child ("Banda.orvan")));
    juce::Array<juce::File> wavs;
    for (const auto* name : { "um.wav", "dois.wav" })
    {
        wavs.add (rig.folder.child (name));
        ASSERT_TRUE (orvantest::writeSineWav (wavs.getLast(), 48000.0, 1, 0.5));
    }
    const auto before = rig.session.getProject().toXmlString();

    // No files are set to be chosen yet, so this first run acts as a cancelled chooser. The false
    // makes the command run at once instead of being posted.
    ASSERT_TRUE (rig.commands.invokeDirectly (cmdImport, false));
    rig.questions.settle();
    ASSERT_EQ (rig.questions.chooserTitles, juce::StringArray (utf8 ("Importar áudio ou MIDI")));
    EXPECT_EQ (rig.questions.chooserStarts[0], rig.folder.get());
    // The chooser takes its patterns as one string with semicolons; splitting it avoids a false
    // match, as "*.mid" is also contained in "*.midi".
    const auto patterns = juce::StringArray::fromTokens (rig.questions.chooserPatterns[0], ";", {});
    for (const auto* pattern : { "*.wav", "*.flac", "*.mid", "*.midi" })
        EXPECT_TRUE (patterns.contains (pattern)) << pattern;
    // The unchanged XML shows that a cancel leaves no trace in the project.
    EXPECT_EQ (rig.session.getProject().toXmlString(), before);

    rig.questions.filesToOpen = wavs;
    ASSERT_TRUE (rig.commands.invokeDirectly (cmdImport, false));
    rig.questions.settle();
    EXPECT_EQ (countItems (rig.session.getProject()), 2);
    EXPECT_EQ (rig.session.getUndoManager()->getUndoDescription(), utf8 ("Importar mídia"));
    rig.session.getUndoManager()->undo();
    EXPECT_EQ (countItems (rig.session.getProject()), 0);
}

// A file held by one tab never becomes a second tab's: saving there would
// replace the other tab's work at each save. Saving onto it is refused with a
// message and leaves the file as it was; opening or loading it shows the tab
// that holds it.
TEST (FileCommands, AFileHeldByOneTabIsNeverBoundToAnother)
{
    struct Case
    {
        const char* path;
        // The action under test. It runs with an untitled, modified tab active while another tab
        // holds the file.
        std::function<void (ShellRig&, const juce::File& held)> bind;
        bool refused;    // with a message; else the holder is shown
    };
    const std::vector<Case> cases {
        { "Salvar como", [] (ShellRig& rig, const juce::File& held)
          {
              rig.questions.fileToSave = held;
              rig.main.getProjectFiles().doSave (true, {});
          }, true },
        { "Salvar como under another extension", [] (ShellRig& rig, const juce::File& held)
          {
              // The extension is forced after the choice, so this name also ends up at the held
              // file; the check has to look at the final name and not at the typed one.
              rig.questions.fileToSave = held.withFileExtension ("txt");
              rig.questions.answers = { 0 };   // "Substituir", were it asked
              rig.main.getProjectFiles().doSave (true, {});
          }, true },
        { "opening it in a tab", [] (ShellRig& rig, const juce::File& held) { rig.main.getProjectFiles().openInTab (held); }, false },
        { "loading it into the active tab", [] (ShellRig& rig, const juce::File& held) { rig.main.getProjectFiles().loadFile (held); },
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        ShellRig rig;
        const auto held = writeProject (rig, "Mixagem");
        // The rig's blank tab takes the project, so the holder is tab 0 and the tab added next is
        // tab 1.
        rig.main.getProjectFiles().openInTab (held);
        // Kept to prove afterwards that not one character of the held file was rewritten.
        const auto heldText = held.loadFileAsString();
        ASSERT_TRUE (rig.main.addProjectTab ({}, "Outra"));
        rig.makeActiveDirty();

        c.bind (rig, held);
        rig.questions.settle();

        // Counts the tabs bound to the file: 0 would mean that the holder lost it, 2 that it was
        // bound twice.
        int holders = 0;
        for (int i = 0; i < rig.session.getNumTabs(); ++i)
            holders += rig.session.tabAt (i).file == held ? 1 : 0;
        EXPECT_EQ (holders, 1);
        EXPECT_EQ (rig.session.getNumTabs(), 2);
        EXPECT_EQ (held.loadFileAsString(), heldText);

        if (c.refused)
        {
            EXPECT_EQ (rig.session.getActiveTab(), 1);
            EXPECT_TRUE (rig.session.isDirty());
            EXPECT_EQ (rig.questions.messages.size(), 1);
            EXPECT_EQ (rig.questions.messages[0],
                       utf8 ("O arquivo Mixagem.orvan já está aberto na aba \"Mixagem\". "
                             "Salve com outro nome ou feche aquela aba antes."));
            // The refusal comes before any question about replacing, so the answer prepared in the
            // second case stays unused.
            EXPECT_TRUE (rig.questions.asked.isEmpty());
        }
        else
        {
            EXPECT_EQ (rig.session.getActiveTab(), 0);
            // Showing the holder must not discard the unsaved work in the tab the user came from.
            EXPECT_TRUE (rig.session.isTabDirty (1));
        }
    }
}
