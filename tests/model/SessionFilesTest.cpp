/*
 * Checks what saving, copying, backing up and reopening a project do to the files on disk and to
 * the session's own file, modified flag and notices. Most tests save into a temporary folder,
 * cause a failure or a second write, and compare names or whole file contents before and after.
 * The rule behind them is that a failed write leaves the files and the session as they were, and
 * that a successful save over an existing project keeps the former version as safety copy. Full
 * disks, killed processes and read-only mounts are produced for real instead of being simulated by
 * a fake writer.
 */
#include "FileSizeLimit.h"
#include "SmallFilesystem.h"
#include "SessionTestSupport.h"

#include "model/ProjectFile.h"

#include <chrono>
#include <map>
#include <regex>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

using namespace sessiontest;

namespace
{
// This is the user's real Documents folder, not a temporary one, so a test that makes a backup
// here deletes it again itself.
juce::File autosaveFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("Orvan")
        .getChildFile ("Autosave");
}

// Looks at files directly in the folder, without subfolders. Directory order is not defined, so
// the names are sorted to let tests compare whole lists and use positions.
juce::StringArray fileNames (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        names.add (entry.getFile().getFileName());

    names.sort (false);
    return names;
}

// A saved project "banda.orvan" with an existing, empty "Backups" folder.
struct SavedProject
{
    // Uses EXPECT because GoogleTest's ASSERT macros return from the function, which a constructor
    // does not allow.
    SavedProject()
    {
        EXPECT_TRUE (session.saveProject (file));
        EXPECT_TRUE (backups.createDirectory());
    }

    // Empty files named as this project's backups with the given stamps.
    void addBackups (const juce::String& stampStart, int count)
    {
        // Two padded digits complete the stamp: "20200101-0000" with i = 7 gives
        // "banda-20200101-000007.orvan". The count may not pass 100, or the stamp would grow a
        // digit and no longer have the form of a backup.
        for (int i = 0; i < count; ++i)
            EXPECT_TRUE (backups.getChildFile ("banda-" + stampStart + juce::String (i).paddedLeft ('0', 2) + ".orvan").create());
    }

    // The names in "Backups" that have the form of this project's backups.
    juce::StringArray ownBackups() const
    {
        juce::StringArray own;

        // regex_match must cover the whole name, so "banda-extra-20190101-000000.orvan" does not
        // count although it starts with the project's name.
        for (const auto& name : fileNames (backups))
            if (std::regex_match (name.toStdString(), std::regex ("banda-\\d{8}-\\d{6}\\.orvan")))
                own.add (name);

        return own;
    }

    // The order of these members matters: the paths below are built from the folder, and members
    // are destroyed in reverse, so the session is gone before the folder.
    orvantest::TempFolder folder;
    Session session { nullptr, nullptr };
    juce::File file = folder.child ("banda.orvan");
    juce::File backups = folder.child ("Backups");
};

// A file that cannot be read gives an empty block, so a missing file and an empty one compare
// equal here.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

size_t getProjectXmlSize (Session& session)
{
    return session.getProject().createXml()->toString().getNumBytesAsUTF8();
}
} // namespace

TEST (SessionFiles, SecondSaveKeepsTheFirstAsSafetyCopy)
{
    orvantest::TempFolder folder;
    Session session (nullptr, nullptr);
    const auto file = folder.child ("musica.orvan");
    const auto bak = folder.child ("musica.orvan-bak");

    addTrack (session, "A");
    ASSERT_TRUE (session.saveProject (file));
    // The first save replaces nothing, so there is no former version to keep yet.
    EXPECT_FALSE (bak.exists());
    const auto first = bytesOf (file);

    addTrack (session, "B");
    ASSERT_TRUE (session.saveProject (file));
    EXPECT_EQ (bytesOf (bak), first);
    EXPECT_NE (bytesOf (file), first);
}

TEST (SessionFiles, FailedSaveChangesNothing)
{
    orvantest::TempFolder folder;

    // Running as root, permissions stop nothing: make the target impossible.
    const auto folderInPlace = folder.child ("pasta.orvan");
    ASSERT_TRUE (folderInPlace.getChildFile ("dentro.txt").create());
    // The second impossible target: a plain save does not create missing folders.
    const auto missingParent = folder.child ("nao-existe").getChildFile ("a.orvan");

    for (const auto& target : { folderInPlace, missingParent })
    {
        SCOPED_TRACE (target.getFullPathName().toStdString());
        Session session (nullptr, nullptr);
        const auto saved = folder.child ("atual.orvan");
        addTrack (session, "A");
        ASSERT_TRUE (session.saveProject (saved));
        const auto savedBytes = bytesOf (saved);
        // Makes the session modified again after the good save, so the test can see that the
        // failed save neither clears the flag nor writes this track into the old file.
        addTrack (session, "B");
        // Empties the queue of notices from the edits above, so the counter sees nothing but what
        // the failed save might send.
        drainMessages();
        ChangeCounter counter (session.changes);

        juce::String error;
        EXPECT_FALSE (session.saveProject (target, error));
        EXPECT_EQ (error, juce::String::fromUTF8 ("Não foi possível salvar ") + target.getFullPathName());
        EXPECT_EQ (session.getFile(), saved);
        EXPECT_TRUE (session.isDirty());
        EXPECT_EQ (bytesOf (saved), savedBytes);

        EXPECT_FALSE (target.existsAsFile());

        drainMessages();
        EXPECT_EQ (counter.count, 0);
    }

    EXPECT_TRUE (folderInPlace.getChildFile ("dentro.txt").existsAsFile());
    // Has to be checked before the copy at the end of the test, which does create this folder.
    EXPECT_FALSE (missingParent.getParentDirectory().exists());

    // A copy makes its folder, but never replaces a folder with a file.
    Session session (nullptr, nullptr);
    juce::String error;
    EXPECT_FALSE (session.saveProjectCopy (folderInPlace, true, error));
    EXPECT_EQ (error, juce::String::fromUTF8 ("Não foi possível salvar ") + folderInPlace.getFullPathName());
    EXPECT_TRUE (folderInPlace.getChildFile ("dentro.txt").existsAsFile());
    EXPECT_TRUE (session.saveProjectCopy (missingParent, true, error));
}

TEST (SessionFiles, SavingAnnouncesANewFileEvenWhenUnmodified)
{
    orvantest::TempFolder folder;
    Session session (nullptr, nullptr);
    ASSERT_TRUE (session.saveProject (folder.child ("a.orvan")));
    drainMessages();
    ChangeCounter counter (session.changes);

    // Same file, nothing modified: nothing to tell.
    ASSERT_TRUE (session.saveProject (folder.child ("a.orvan")));
    drainMessages();
    EXPECT_EQ (counter.count, 0);

    // "Save as" of an unmodified project renames the title and the tab.
    ASSERT_TRUE (session.saveProject (folder.child ("b.orvan")));
    drainMessages();
    EXPECT_EQ (counter.count, 1);
    EXPECT_EQ (session.getTabName (0), "b");
}

TEST (SessionFiles, UntitledBackupsGoToAutosave)
{
    Session session (nullptr, nullptr);
    addTrack (session, "A");

    const auto backup = session.saveBackup (10);

    ASSERT_TRUE (backup.existsAsFile());
    EXPECT_EQ (backup.getParentDirectory(), autosaveFolder());
    EXPECT_TRUE (std::regex_match (backup.getFileName().toStdString(), std::regex ("sem-titulo-\\d{8}-\\d{6}\\.orvan")));
    // A backup is not a save: the project stays modified and still has no file of its own.
    EXPECT_TRUE (session.isDirty());
    EXPECT_EQ (session.getFile(), juce::File());

    juce::String error;
    auto tree = loadProjectFile (backup, error);
    EXPECT_EQ (getTracks (tree).getNumChildren(), 1);
    backup.deleteFile();
}

TEST (SessionFiles, ProjectWhoseFileVanishedIsBackedUpAsUntitled)
{
    orvantest::TempFolder folder;
    Session session (nullptr, nullptr);
    const auto file = folder.child ("sumiu.orvan");
    ASSERT_TRUE (session.saveProject (file));
    // The session still remembers this path. With the file gone, the backup goes to the Autosave
    // folder under the untitled name instead of a "Backups" folder beside the old location.
    file.deleteFile();

    const auto backup = session.saveBackup (10);
    EXPECT_EQ (backup.getParentDirectory(), autosaveFolder());
    EXPECT_TRUE (backup.getFileName().startsWith ("sem-titulo-"));
    backup.deleteFile();
}

TEST (SessionFiles, BackupsKeepTheTenNewestOfThisProjectOnly)
{
    SavedProject p;

    // Eleven older backups, and neighbours that are not this project's.
    p.addBackups ("20200101-0000", 11);

    // Each name misses the backup form in one respect: extra text before the stamp, a stamp that
    // is too short, another project's name, another extension. Retention has to leave them alone,
    // even though the dates are older than the backups it deletes.
    const juce::StringArray others { "banda-extra-20190101-000000.orvan", "banda-2019.orvan", "outra-20190101-000000.orvan",
                                     "banda-20190101-000000.txt" };

    for (const auto& name : others)
        ASSERT_TRUE (p.backups.getChildFile (name).create());

    const auto backup = p.session.saveBackup (10);
    ASSERT_TRUE (backup.existsAsFile());
    EXPECT_EQ (backup.getParentDirectory(), p.backups);

    const auto names = fileNames (p.backups);

    for (const auto& name : others)
        EXPECT_TRUE (names.contains (name)) << name;

    const auto own = p.ownBackups();
    ASSERT_EQ (own.size(), 10);
    // Eleven old backups and the new one make twelve, so the two oldest, ending in 000000 and
    // 000001, are deleted and 000002 becomes the first. The new stamp sorts last.
    EXPECT_EQ (own[0], "banda-20200101-000002.orvan");
    EXPECT_EQ (own[9], backup.getFileName());
    EXPECT_EQ (p.session.getFile(), p.file);
}

// After the clock was set back, the new stamp sorts before the older backups;
// retention must not delete the backup it has just written.
TEST (SessionFiles, BackupWrittenAfterTheClockWentBackStays)
{
    SavedProject p;
    p.addBackups ("29991231-0000", 10);

    const auto backup = p.session.saveBackup (10);
    ASSERT_TRUE (backup.existsAsFile());
    // Ten stamps from 2999 and the new one make eleven. By name the new backup is the oldest, but
    // it is exempt, so the first of the others goes instead.
    EXPECT_EQ (p.ownBackups().size(), 10);
    EXPECT_FALSE (p.backups.getChildFile ("banda-29991231-000000.orvan").exists());
}

TEST (SessionFiles, CopiesAndTemplatesLeaveTheProjectAlone)
{
    orvantest::TempFolder folder;
    Session session (nullptr, nullptr);
    auto track = addTrack (session, "A");
    track.setProperty (IDs::armed, true, nullptr);
    track.appendChild (createItem ("/nada.wav", 0.0, 1.0), nullptr);
    // Neither of these folders exists yet, so the copy must create both levels.
    const auto templateFile = folder.child ("Templates").getChildFile ("Projetos").getChildFile ("Base.orvan");

    // With false the copy leaves out the tracks' content. That applies to what is written, not to
    // the open project, so the live track must still have its item afterwards.
    ASSERT_TRUE (session.saveProjectCopy (templateFile, false));
    EXPECT_TRUE (session.isDirty());
    EXPECT_EQ (session.getFile(), juce::File());
    EXPECT_EQ (track.getNumChildren(), 1);

    // Opened as untitled: the same tracks without content, all ids new.
    juce::String error;
    ASSERT_TRUE (session.openAsUntitled (templateFile, error));
    auto opened = getTracks (session.getProject()).getChild (0);
    EXPECT_EQ (opened[IDs::name].toString(), "A");
    // The handle to the old track remains valid after the session has switched projects, because
    // ValueTree data is reference counted. That is what allows the ids to be compared.
    EXPECT_NE (opened[IDs::id], track[IDs::id]);
    EXPECT_FALSE (opened.getChildWithName (IDs::ITEM).isValid());
    EXPECT_FALSE ((bool) opened.getProperty (IDs::armed, false));
    EXPECT_FALSE (session.isDirty());
    EXPECT_FALSE (session.getUndoManager()->canUndo());
    EXPECT_EQ (session.getFile(), juce::File());

    ASSERT_TRUE (session.saveProjectCopy (folder.child ("completo.orvan"), true));
    EXPECT_EQ (session.getFile(), juce::File());
}

TEST (SessionFiles, OpenAsUntitledKeepsTheTabNameAndReportsFailures)
{
    orvantest::TempFolder folder;
    Session session (nullptr, nullptr);
    const auto file = folder.child ("modelo.orvan");
    ASSERT_TRUE (session.saveProject (file));

    session.addTab ({}, "Nome");
    juce::String error;
    ASSERT_TRUE (session.openAsUntitled (file, error));
    EXPECT_EQ (session.getTabName (1), "Nome");

    // Comparing ValueTrees with == tests whether they are the same node, not whether their
    // contents match. The last check therefore proves that the failed open kept the very same
    // project in place.
    const auto project = session.getProject();
    const auto notProject = folder.child ("outro.orvan");
    // Well-formed XML with a different root element, so the refusal comes from the project check
    // and not from the XML parser.
    ASSERT_TRUE (notProject.replaceWithText ("<?xml version=\"1.0\"?>\n<OUTRO/>\n"));
    EXPECT_FALSE (session.openAsUntitled (notProject, error));
    EXPECT_EQ (error, juce::String::fromUTF8 ("O arquivo não é um projeto do Orvan."));
    EXPECT_EQ (session.getProject(), project);
}

TEST (SessionFiles, EditedProjectSavesReopensAndComparesEqual)
{
    orvantest::TempFolder folder;
    const auto file = folder.child ("ida-e-volta.orvan");
    juce::ValueTree saved;
    juce::String fxId;

    {
        FakeEngine engine;
        Session session (&engine, nullptr);
        auto* undo = session.getUndoManager();

        undo->beginNewTransaction ("Trilhas");
        auto a = addTrack (session, "Guitarra");
        auto b = addTrack (session, "Baixo");
        a.setProperty (IDs::volume, 0.5, undo);
        b.setProperty (IDs::pan, -0.3, undo);
        a.appendChild (createItem (folder.child ("Gravacoes/take.wav").getFullPathName(), 1.5, 2.25), undo);
        getMarkers (session.getProject()).appendChild (createMarker (4.0, juce::String::fromUTF8 ("Refrão")), undo);
        auto fx = session.addBuiltinEffect (a, "utility", -1);
        fxId = fx[IDs::id].toString();
        setFxParameter (session, fx, 0, 0.61f);
        session.getProject().setProperty (IDs::bpm, 97.5, undo);

        ASSERT_TRUE (session.saveProject (file));
        // Copied after the save, so it reflects the tree as the save left it, and copied deeply,
        // so it does not depend on the session that ends with this block.
        saved = session.getProject().createCopy();
    }

    Session reopened (nullptr, nullptr);
    juce::String error;
    ASSERT_TRUE (reopened.openProject (file, error)) << error;

    // isEquivalentTo compares types, properties and children through the whole tree, so a value
    // that changes its meaning on the way through the file fails here.
    EXPECT_TRUE (reopened.getProject().isEquivalentTo (saved));
    EXPECT_NEAR (getFxParameter (reopened, findById (reopened.getProject(), fxId), 0), 0.61f, 1.0e-4f);

    // Saving the reopened project again writes the same bytes.
    const auto again = folder.child ("de-novo.orvan");
    ASSERT_TRUE (reopened.saveProject (again));
    // The second file has another name, so equal bytes also mean that nothing in the text depends
    // on the file name or on the time of saving.
    EXPECT_EQ (bytesOf (again), bytesOf (file));
}

namespace
{
// Adds tracks until the project's file text passes the given size.
void growBeyond (Session& session, size_t bytes)
{
    // Measuring means turning the whole project into text, so tracks are added twenty at a time
    // between measurements. The result may overshoot the size by part of a batch.
    while (getProjectXmlSize (session) <= bytes)
        for (int i = 0; i < 20; ++i)
            addTrack (session, "Trilha com um nome comprido " + juce::String (i));
}

// Maps relative paths to contents, subfolders included, so one comparison notices a file that was
// added, removed, renamed or altered. Empty folders do not show up.
std::map<juce::String, juce::MemoryBlock> contentsOf (const juce::File& folder)
{
    std::map<juce::String, juce::MemoryBlock> contents;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
        contents[entry.getFile().getRelativePathFrom (folder)] = bytesOf (entry.getFile());

    return contents;
}
} // namespace

// A disk that fills up during a save: JUCE's writer reported a short file as
// written and renamed it over the good project, and the safety copy had
// already been replaced by the version being saved. Every writer of project
// text must fail instead and leave every file as it was.
TEST (SessionFiles, WritesThatDoNotFitChangeNoFile)
{
    SavedProject p;
    addTrack (p.session, "Segunda");
    ASSERT_TRUE (p.session.saveProject (p.file));    // the safety copy now holds the first version
    // Ten backups are already the limit, so a successful backup would delete one. A failed backup
    // must not have made room by deleting first.
    p.addBackups ("20200101-0000", 10);

    // The limit is just above the size of the current file, and the project then grows at least
    // 20000 bytes past it. The margin is for the track template, which is handed the tracks alone
    // and not the whole project.
    const auto limit = (rlim_t) bytesOf (p.file).getSize() + 64;
    growBeyond (p.session, (size_t) limit + 20000);
    const auto template_ = p.folder.child ("Trilhas").getChildFile ("t.orvantrack");
    juce::String saveError;
    // Created in advance, so that the template fails for lack of room and not because its folder
    // is missing.
    ASSERT_TRUE (template_.getParentDirectory().createDirectory());

    struct Case
    {
        const char* what;
        std::function<bool()> succeeds;
    };
    const Case cases[] {
        { "save", [&] { return p.session.saveProject (p.file, saveError); } },
        { "save as", [&] { return p.session.saveProject (p.folder.child ("outro.orvan")); } },
        { "copy", [&] { return p.session.saveProjectCopy (p.folder.child ("copia.orvan"), true); } },
        { "backup", [&] { return p.session.saveBackup (10) != juce::File(); } },
        { "track template", [&] {
              juce::Array<juce::ValueTree> tracks;
              for (const auto& t : getTracks (p.session.getProject()))
                  tracks.add (t);
              return p.session.saveTrackTemplate (tracks, template_, true); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto before = contentsOf (p.folder.get());
        // Starts as true, so the test fails if the writer's result is never stored.
        bool succeeded = true;
        {
            // The limit lasts for this block alone. It must be lifted before the folder is read
            // again and before the test framework writes anything.
            orvantest::FileSizeLimit disk (limit);
            succeeded = c.succeeds();
        }
        EXPECT_FALSE (succeeded);
        EXPECT_EQ (contentsOf (p.folder.get()), before);
    }

    EXPECT_TRUE (p.session.isDirty());
    EXPECT_EQ (p.session.getFile(), p.file);

    EXPECT_EQ (saveError, juce::String::fromUTF8 ("Não foi possível salvar ") + p.file.getFullPathName());

    // With room again, the save succeeds and the old version becomes the copy.
    const auto previous = bytesOf (p.file);
    ASSERT_TRUE (p.session.saveProject (p.file));
    EXPECT_EQ (bytesOf (safetyCopyOf (p.file)), previous);
    EXPECT_FALSE (p.session.isDirty());
}

// Temporaries left by a save that was killed: ours and those of JUCE's writer
// of earlier versions. Only this project's go, at its next save.
TEST (SessionFiles, StaleTemporariesOfTheProjectGoAtItsNextSave)
{
    SavedProject p;
    // Two patterns belong to the project: a dot, the name of the project file or its safety copy,
    // eight hexadecimal digits and ".orvan-tmp"; and "banda_temp" with hexadecimal digits and
    // ".orvan".
    const juce::StringArray stale { ".banda.orvan.0a1b2c3d.orvan-tmp", "banda_temp7f3a90.orvan",
                                    ".banda.orvan-bak.12345678.orvan-tmp" };
    // Near misses that could be a user's files: another project's temporary, "_temp" followed by
    // letters that are not hexadecimal, another extension, a middle part that is not hexadecimal,
    // and none at all.
    const juce::StringArray kept { ".outra.orvan.0a1b2c3d.orvan-tmp", "banda_templates.orvan", "banda_temp12.wav",
                                   ".banda.orvan.nao-hex.orvan-tmp", "banda.orvan-tmp" };

    for (const auto& name : stale)
        ASSERT_TRUE (p.folder.child (name).replaceWithText ("<PROJ"));
    for (const auto& name : kept)
        ASSERT_TRUE (p.folder.child (name).replaceWithText ("dados"));

    ASSERT_TRUE (p.session.saveProject (p.file));

    for (const auto& name : stale)
        EXPECT_FALSE (p.folder.child (name).exists()) << name;
    for (const auto& name : kept)
        EXPECT_TRUE (p.folder.child (name).existsAsFile()) << name;

    // A successful save leaves no temporary of its own.
    const auto names = fileNames (p.folder.get());
    // The two extra files are the project and its safety copy, which exists because the fixture
    // had already saved once. With five kept files that makes seven.
    EXPECT_EQ (names.size(), (int) kept.size() + 2) << names.joinIntoString (", ").toStdString();
}

// A save killed at any moment: the project file is always a whole project,
// the safety copy is whole whenever it exists, and the next save clears
// whatever temporary the kill left.
TEST (SessionFiles, KilledSavesLeaveWholeFiles)
{
    orvantest::TempFolder folder;
    const auto file = folder.child ("morto.orvan");
    auto project = createEmptyProject();
    // Four hundred tracks make the text large enough for a save to take noticeable time, so that
    // kills have a chance to land inside one.
    for (int i = 0; i < 400; ++i)
        getTracks (project).appendChild (createTrack ("Trilha " + juce::String (i), colourForTrack (i)), nullptr);
    // A complete file has to exist before the first kill, since every trial expects to find a
    // whole project.
    ASSERT_TRUE (replaceProjectFile (project, file));

    // The fixed seed repeats the same series of delays on each run, although where a kill lands
    // still depends on the machine.
    juce::Random random (16);
    const auto isWholeProject = [] (const juce::File& f)
    {
        juce::String error;
        return loadProjectFile (f, error).isValid();
    };

    for (int trial = 0; trial < 60; ++trial)
    {
        const auto child = fork();
        ASSERT_GE (child, 0);

        if (child == 0)
        {
            // Saves without end, changing the project each time.
            for (int n = 0;; ++n)
            {
                // The child works on its own copy of memory after fork(), so these changes do not
                // reach the parent's project.
                project.setProperty ("n", n, nullptr);
                replaceProjectFile (project, file);
            }
        }

        std::this_thread::sleep_for (std::chrono::microseconds (random.nextInt (30000)));
        // SIGKILL cannot be caught, so the child gets no chance to tidy up and its files stay
        // exactly as the interrupted step left them.
        kill (child, SIGKILL);
        // Waits until the child is really gone. Reading earlier could catch a save still in
        // progress, and unreaped children would pile up over the sixty trials.
        waitpid (child, nullptr, 0);

        ASSERT_TRUE (isWholeProject (file)) << "trial " << trial;
        if (safetyCopyOf (file).exists())
        {
            ASSERT_TRUE (isWholeProject (safetyCopyOf (file))) << "trial " << trial;
        }
    }

    ASSERT_TRUE (replaceProjectFile (project, file));
    // Comparing the full list shows that temporaries from the killed saves are gone and that the
    // project and its safety copy are both there.
    EXPECT_EQ (fileNames (folder.get()), juce::StringArray ({ "morto.orvan", "morto.orvan-bak" }));
}

// A project on a filesystem mounted read-only (permissions stop nothing when
// the tests run as root): the save is refused with its message and every file
// stays byte for byte, the safety copy included.
TEST (SessionFiles, ReadOnlyMountChangesNoFile)
{
    orvantest::SmallFilesystem disk ("4m");

    if (! disk.isMounted())
        GTEST_SKIP() << "no filesystem can be mounted here";

    const auto& mountPoint = disk.get();

    Session session (nullptr, nullptr);
    const auto file = mountPoint.getChildFile ("banda.orvan");
    addTrack (session, "A");
    EXPECT_TRUE (session.saveProject (file));
    addTrack (session, "B");
    // The second save creates the safety copy, so there is one to protect. The third track, added
    // next, keeps the session modified for the check further down.
    EXPECT_TRUE (session.saveProject (file));
    addTrack (session, "C");
    // A leftover temporary that a successful save would clear. It is part of the snapshot, so it
    // has to survive the refused save along with the rest.
    ASSERT_TRUE (mountPoint.getChildFile (".banda.orvan.0a1b2c3d.orvan-tmp").replaceWithText ("<PRO"));
    const auto before = contentsOf (mountPoint);

    if (disk.makeReadOnly())
    {
        juce::String error;
        EXPECT_FALSE (session.saveProject (file, error));
        EXPECT_EQ (error, juce::String::fromUTF8 ("Não foi possível salvar ") + file.getFullPathName());
        EXPECT_FALSE (session.saveProjectCopy (mountPoint.getChildFile ("copia.orvan"), true));
        // A backup that cannot be written is reported by an empty File, as there is no error text
        // in this call.
        EXPECT_EQ (session.saveBackup (10), juce::File());
        EXPECT_TRUE (session.isDirty());
        EXPECT_EQ (contentsOf (mountPoint), before);
    }
    else
    {
        // Being unable to mount at all skips the test, but a mounted filesystem that refuses to
        // become read-only counts as a failure, so the checks above cannot be passed over
        // unnoticed.
        ADD_FAILURE() << "the test filesystem could not be made read-only";
    }
}
