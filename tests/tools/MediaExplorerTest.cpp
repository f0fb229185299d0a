/*
 * Checks the media explorer against a real session and audio engine: what it lists, how it
 * describes a chosen file, when it previews, and what an insert does to the project. The fixture
 * owns a temporary folder, the engine, the session, the edit state and a settings file, and builds
 * explorers on top of them. Settings are filled in before an explorer is made, because its
 * starting volume, folder and auto-preview come from there. Outcomes are read back from the
 * engine, the edit state, the project tree, the settings or the errors gathered through onError.
 */
#include "tools/MediaExplorerWindow.h"

#include "HeldQuestions.h"
#include "NamedPipe.h"
#include "TestSupport.h"
#include "engine/AudioEngine.h"
#include "engine/MediaSource.h"
#include "model/Identifiers.h"
#include "model/ProjectTree.h"
#include "model/Session.h"
#include "model/SessionTestSupport.h"
#include "ui/EditState.h"
#include "ui/TextFormats.h"

namespace
{
// Writes a two-track MIDI file, one track with only the tempo and one with a single note. At 960
// ticks per quarter and 500000 microseconds per quarter a second holds 1920 ticks, so a note-off
// at 2.0 s lands on tick 3840.
void writeMidi (const juce::File& file, double lastNoteOffSeconds)
{
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (960);
    juce::MidiMessageSequence conductor, notes;
    conductor.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);   // 120 bpm
    notes.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0.0);
    notes.addEvent (juce::MidiMessage::noteOff (1, 60), lastNoteOffSeconds * 1920.0);
    midi.addTrack (conductor);
    midi.addTrack (notes);
    // FileOutputStream appends to a file that already exists, so an older one has to go first or
    // the new data would follow it.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (midi.writeTo (out));
}

// A session on the real engine, which runs without a device here, and a
// settings file of its own.
struct ExplorerFixture : ::testing::Test
{
    // Members are destroyed in reverse order, so the folder outlives the settings file kept in it
    // and the engine outlives the session that points to it.
    orvantest::TempFolder folder;
    AudioEngine engine;
    Session session { &engine, nullptr };
    EditState edit;
    std::unique_ptr<juce::PropertiesFile> settings;
    juce::StringArray errors;

    void SetUp() override
    {
        juce::PropertiesFile::Options options;
        settings = std::make_unique<juce::PropertiesFile> (folder.child ("settings.xml"), options);
    }

    std::unique_ptr<MediaExplorer> makeExplorer()
    {
        // The explorer gets the session, the edit state and the settings by reference or raw
        // pointer, so a test must let go of it before the fixture ends. A test that needs a stored
        // value sets it before this call.
        auto explorer = std::make_unique<MediaExplorer> (session, edit, settings.get());
        explorer->onError = [this] (const juce::String& e) { errors.add (e); };
        return explorer;
    }

    juce::File wav (const juce::String& name, int channels = 2, double seconds = 1.5)
    {
        // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function
        // returning a File can't do.
        auto file = folder.child (name);
        EXPECT_TRUE (orvantest::writeSineWav (file, 48000.0, channels, seconds));
        return file;
    }
};
} // namespace

TEST (MediaExplorerFilter, ListsMediaWhoseNameHoldsTheSearchAndEveryFolder)
{
    MediaExplorer::SearchFilter filter;
    // Real files: the filter looks at what a name is, not only at the name.
    orvantest::TempFolder folder;
    const auto& dir = folder.get();
    struct Case
    {
        const char* search;
        const char* name;
        bool listed;
    };
    const Case cases[] = {
        { "drum", "Drum Loop.wav", true }, { "drum", "DRUMS.flac", true }, { "drum", "kick.wav", false },
        { "drum", "drum.txt", false },     { "", "drum.txt", false },      { "", "kick.WAV", true },
        { "", "song.MIDI", true },         { "", "clip.opus", true },       { "", "noextension", false },
    };
    // All the files exist before the first check, since the filter looks at the disk too. Names
    // that occur twice in the table do no harm, as create() accepts a file that is already there.
    for (auto& c : cases)
        dir.getChildFile (c.name).create();
    for (auto& c : cases)
    {
        filter.setSearchText (c.search);
        EXPECT_EQ (filter.isFileSuitable (dir.getChildFile (c.name)), c.listed) << c.search << " / " << c.name;
    }
    // "Samples" doesn't hold "drum", yet it passes: the search narrows files only, so that matches
    // deeper down can still be reached.
    filter.setSearchText ("drum");
    EXPECT_TRUE (filter.isDirectorySuitable (dir.getChildFile ("Samples")));
}

TEST (MediaExplorerVolume, DecibelsMapToLinearGain)
{
    // The gain is 10^(dB/20): -40 dB gives 10^-2 = 0.01 and 6 dB gives about 1.995.
    EXPECT_NEAR (MediaExplorer::gainForDb (-40.0), 0.01, 1e-6);
    EXPECT_NEAR (MediaExplorer::gainForDb (6.0), 1.995, 1e-3);
    EXPECT_NEAR (MediaExplorer::gainForDb (0.0), 1.0, 1e-6);
    // Compared exactly, because -100 dB has to be true silence. The plain formula would give
    // 0.00001 here.
    EXPECT_EQ (MediaExplorer::gainForDb (-100.0), 0.0f);
}

TEST_F (ExplorerFixture, InformationLineDescribesAudioMidiAndUnreadableFiles)
{
    // Off, so that showing a file changes only the information line and the selected source, not
    // the engine.
    settings->setValue ("mediaAutoPlay", false);
    auto explorer = makeExplorer();
    const auto dot = utf8 ("  ·  ");

    const auto stereo = wav ("a.wav");
    explorer->showFile (stereo);
    // The sample count over the rate gives the length: 1.5 s reads as 0:01.500. The size comes
    // from the file itself, so the test doesn't depend on how large the header is.
    EXPECT_EQ (explorer->getInfoText(), "0:01.500" + dot + "48.0 kHz" + dot + utf8 ("estéreo") + dot
                                            + juce::File::descriptionOfSizeInBytes (stereo.getSize()));
    EXPECT_NE (explorer->getSelectedSource(), nullptr);
    EXPECT_FALSE (engine.isPreviewing());   // auto-preview is off

    explorer->showFile (wav ("m.wav", 1, 0.25));
    // Only the start is compared, as the file size follows the last dot.
    EXPECT_TRUE (explorer->getInfoText().startsWith ("0:00.250" + dot + "48.0 kHz" + dot + "mono" + dot));

    const auto midi = folder.child ("song.mid");
    writeMidi (midi, 2.0);
    explorer->showFile (midi);
    // The tempo track counts as one of the two. The length comes from the note-off at tick 3840,
    // which is 2.0 s at 120 bpm.
    EXPECT_EQ (explorer->getInfoText(), "Arquivo MIDI" + dot + "2 trilhas" + dot + "0:02.000");
    // Showing a MIDI file also drops the source of the audio file shown before it.
    EXPECT_EQ (explorer->getSelectedSource(), nullptr);

    folder.child ("broken.mid").replaceWithText ("not midi");
    explorer->showFile (folder.child ("broken.mid"));
    // The extension alone earns the label; the track count and the length are left out when the
    // content can't be parsed.
    EXPECT_EQ (explorer->getInfoText(), "Arquivo MIDI");

    folder.child ("broken.wav").replaceWithText ("not audio");
    explorer->showFile (folder.child ("broken.wav"));
    EXPECT_EQ (explorer->getInfoText(), utf8 ("Não foi possível ler o arquivo"));
    EXPECT_EQ (explorer->getSelectedSource(), nullptr);

    folder.child ("notes.txt").replaceWithText ("x");
    explorer->showFile (folder.child ("notes.txt"));
    // A file of an unsupported type clears the line, so the message of the broken file before it
    // doesn't linger.
    EXPECT_EQ (explorer->getInfoText(), "");
}

TEST_F (ExplorerFixture, AutoPreviewStartsAudioAndAMidiFileLeavesItPlaying)
{
    auto explorer = makeExplorer();   // auto-preview defaults to on
    explorer->showFile (wav ("a.wav"));
    ASSERT_TRUE (engine.isPreviewing());
    EXPECT_EQ (engine.getPreviewSource(), explorer->getSelectedSource());
    EXPECT_DOUBLE_EQ (engine.getPreviewPositionSeconds(), 0.0);

    // Kept for the comparison below: after the MIDI file is shown the engine must still play this
    // very source, not a new one made from the same file.
    const auto audio = engine.getPreviewSource();
    const auto midi = folder.child ("song.mid");
    writeMidi (midi, 1.0);
    explorer->showFile (midi);
    EXPECT_TRUE (engine.isPreviewing());
    EXPECT_EQ (engine.getPreviewSource(), audio);
}

TEST_F (ExplorerFixture, PressOnTheStripPreviewsFromThatPoint)
{
    settings->setValue ("mediaAutoPlay", false);
    auto explorer = makeExplorer();
    // The points pressed below are worked out from this size, so a changed default size should
    // fail here and not as a puzzling position.
    ASSERT_EQ (explorer->getWidth(), 520);
    ASSERT_EQ (explorer->getHeight(), 620);
    explorer->showFile (wav ("a.wav", 2, 2.0));

    // The strip leaves 8 pixels free on each side: 520 - 16 = 504 wide, so its middle is x = 8 +
    // 252 = 260. Half of a 2 s file is 1.0 s.
    explorer->seekAt ({ 8 + (520 - 16) / 2, 620 - 100 });
    ASSERT_TRUE (engine.isPreviewing());
    EXPECT_NEAR (engine.getPreviewPositionSeconds(), 1.0, 1e-9);

    engine.stopPreview();
    // The same x as the press above, so only the height makes the difference.
    explorer->seekAt ({ 260, 620 - 40 });   // below the strip
    EXPECT_FALSE (engine.isPreviewing());
}

TEST_F (ExplorerFixture, VolumeIsStoredInTheSettings)
{
    settings->setValue ("mediaVolume", -12.5);
    auto explorer = makeExplorer();
    EXPECT_DOUBLE_EQ (explorer->getVolumeSlider().getValue(), -12.5);
    explorer->getVolumeSlider().setValue (3.0);
    // Without this the stored value would still be -12.5, since setValue notifies its listeners
    // through the message queue.
    sessiontest::drainMessages();   // the slider reports asynchronously
    EXPECT_DOUBLE_EQ (settings->getDoubleValue ("mediaVolume"), 3.0);
}

TEST_F (ExplorerFixture, InsertWithoutSelectedTrackMakesAndSelectsOne)
{
    auto explorer = makeExplorer();
    edit.cursor = 3.0;
    const auto file = wav ("Baixo.wav");
    explorer->insertFile (file);
    // Auto-preview is on by default here, so this shows that inserting a file doesn't also start
    // playing it.
    EXPECT_FALSE (engine.isPreviewing());
    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("\n");

    auto tracks = getTracks (session.getProject());
    ASSERT_EQ (tracks.getNumChildren(), 1);
    auto track = tracks.getChild (0);
    // The track made by the insert becomes the selected one, which is what lets the second insert
    // below find it.
    EXPECT_EQ (edit.selTrack, track[IDs::id].toString());
    ASSERT_EQ (edit.selectedItemIds.size(), 1);
    auto item = track.getChildWithName (IDs::ITEM);
    EXPECT_EQ (edit.selectedItemIds[0], item[IDs::id].toString());
    EXPECT_DOUBLE_EQ ((double) item[IDs::start], 3.0);
    EXPECT_EQ (session.getUndoManager()->getUndoDescription(), utf8 ("Inserir mídia"));

    // With that track selected the next insert goes onto it.
    explorer->insertFile (file);
    // Still one track: a new one is made only when no usable track is selected.
    EXPECT_EQ (getTracks (session.getProject()).getNumChildren(), 1);
}

// Unfreezing removes every item of a frozen track: a file inserted with one
// selected goes to a new track right below it, which is then selected.
TEST_F (ExplorerFixture, InsertOnAFrozenTrackGoesToANewTrackBelowIt)
{
    auto explorer = makeExplorer();
    auto frozen = orvantest::addTrack (session, "Congelada", false);
    const auto next = orvantest::addTrack (session, "Depois", false);
    orvantest::markFrozen (frozen);
    // Both snapshots are taken after the track is marked frozen, so the later comparisons see only
    // what the insert changed.
    const auto frozenXml = frozen.toXmlString();
    const auto before = session.getProject().toXmlString();
    edit.selTrack = frozen[IDs::id].toString();

    explorer->insertFile (wav ("Baixo.wav"));

    EXPECT_EQ (frozen.toXmlString(), frozenXml);
    const auto tracks = getTracks (session.getProject());
    ASSERT_EQ (tracks.getNumChildren(), 3);
    // The new track goes in at index 1, straight after the frozen one, and pushes "Depois" from 1
    // to 2.
    const auto below = tracks.getChild (1);
    EXPECT_EQ (tracks.getChild (2), next);
    EXPECT_EQ (edit.selTrack, below[IDs::id].toString());
    ASSERT_EQ (edit.selectedItemIds.size(), 1);
    EXPECT_EQ (below.getChildWithName (IDs::ITEM)[IDs::id].toString(), edit.selectedItemIds[0]);

    session.getUndoManager()->undo();
    // One undo brings back the whole project, so the new track and its item have to be made in the
    // same undo step.
    EXPECT_EQ (session.getProject().toXmlString(), before);
}

TEST_F (ExplorerFixture, InsertFailuresReachOnError)
{
    auto explorer = makeExplorer();
    folder.child ("broken.wav").replaceWithText ("not audio");
    explorer->insertFile (folder.child ("broken.wav"));
    // Exactly one report for one failed insert; the count is checked again below to show that the
    // next two files add none.
    ASSERT_EQ (errors.size(), 1);
    EXPECT_TRUE (errors[0].isNotEmpty());

    explorer->insertFile (folder.child ("absent.wav"));
    folder.child ("notes.txt").replaceWithText ("x");
    explorer->insertFile (folder.child ("notes.txt"));
    EXPECT_EQ (errors.size(), 1);   // neither is an insert attempt
}

TEST_F (ExplorerFixture, AStaleSavedFolderFallsBack)
{
    const auto stale = folder.child ("gone").getFullPathName();
    const auto project = folder.child ("proj").getChildFile ("a.orvan");
    // With the saved folder gone, the folder of the project file comes next, and the music folder
    // only when there is no project either.
    EXPECT_EQ (MediaExplorer::startingFolder (stale, project), folder.child ("proj"));
    EXPECT_EQ (MediaExplorer::startingFolder (stale, {}),
               juce::File::getSpecialLocation (juce::File::userMusicDirectory));
    // A saved folder that still exists wins over the project's.
    EXPECT_EQ (MediaExplorer::startingFolder (folder.get().getFullPathName(), project), folder.get());
    EXPECT_EQ (MediaExplorer::startingFolder ("", {}), juce::File::getSpecialLocation (juce::File::userMusicDirectory));

    // The same choice seen through the constructor, which reads the folder from the settings.
    settings->setValue ("mediaFolder", folder.get().getFullPathName());
    EXPECT_EQ (makeExplorer()->getCurrentFolder(), folder.get());
}

TEST_F (ExplorerFixture, APlaceChoiceOpensTheFolderItShowedAfterTheProjectIsSaved)
{
    auto explorer = makeExplorer();
    // The list as it stood when the explorer was made. Saving the project changes its first entry,
    // so a choice looked up in a fresh list would open another folder than the one the user saw.
    const auto shown = MediaExplorer::listPlaces (session);
    ASSERT_EQ (shown[0].name, utf8 ("Gravações"));
    ASSERT_TRUE (shown[0].folder.createDirectory());

    const auto projectFolder = folder.child ("Projeto");
    ASSERT_TRUE (projectFolder.createDirectory());
    ASSERT_TRUE (session.saveProject (projectFolder.getChildFile ("a.orvan")));
    ASSERT_EQ (MediaExplorer::listPlaces (session)[0].name, "Pasta do projeto");

    // Places are numbered from 1 here, so 1 means shown[0].
    explorer->choosePlace (1);
    EXPECT_EQ (explorer->getCurrentFolder(), shown[0].folder);
    EXPECT_EQ (explorer->getPlacesBox().getItemText (0), utf8 ("Gravações"));

    explorer->choosePlace (99);   // outside the list: nothing
    EXPECT_EQ (explorer->getCurrentFolder(), shown[0].folder);
}

TEST_F (ExplorerFixture, ClosingTheWindowStopsThePreviewAndHidesIt)
{
    MediaExplorerWindow window (session, edit, settings.get());
    window.setVisible (true);
    window.getExplorer().showFile (wav ("a.wav"));
    ASSERT_TRUE (engine.isPreviewing());
    // Called directly, as the title bar's button would do it. The window is hidden and not
    // deleted, for its owner here is the test.
    window.closeButtonPressed();
    EXPECT_FALSE (engine.isPreviewing());
    EXPECT_FALSE (window.isVisible());
}

TEST_F (ExplorerFixture, TheTreeOffersItsFilesToTheTimelineAsOrvanMedia)
{
    auto explorer = makeExplorer();
    juce::FileTreeComponent* tree = nullptr;
    for (auto* child : explorer->getChildren())
        if (auto* t = dynamic_cast<juce::FileTreeComponent*> (child))
            tree = t;
    ASSERT_NE (tree, nullptr);
    EXPECT_EQ (tree->getDragAndDropDescription(), "orvan-media");
    // JUCE takes the nearest parent that is a drag container, so a drag begun in the tree is run
    // by the explorer itself.
    EXPECT_EQ (juce::DragAndDropContainer::findParentDragContainerFor (tree),
               static_cast<juce::DragAndDropContainer*> (explorer.get()));
}

// The folder button asks for a folder starting at the one shown; only an
// existing folder is taken, and an answer after the explorer is gone is
// dropped.
TEST_F (ExplorerFixture, TheFolderButtonAsksForAFolderAndTakesOnlyAFolder)
{
    // Declared before the explorer, so it is still there to answer after the explorer has been
    // destroyed.
    HeldQuestions questions;
    const auto chosen = folder.child ("Amostras");
    ASSERT_TRUE (chosen.createDirectory());
    auto explorer = makeExplorer();
    explorer->setFolder (folder.get());

    const auto ask = [&]
    {
        // triggerClick only posts a message, so the question appears once the loop has run.
        explorer->getFolderButton().triggerClick();
        return orvantest::runMessageLoopUntil ([&] { return questions.chooser.has_value(); });
    };
    ASSERT_TRUE (ask());
    EXPECT_EQ (questions.chooser->kind, HeldQuestions::Kind::folder);
    EXPECT_EQ (questions.chooser->title, "Escolha uma pasta");
    EXPECT_EQ (questions.chooser->start, folder.get());

    // An empty file (a cancelled question), a path that doesn't exist and an ordinary file: none
    // may change the folder.
    for (const auto& notAFolder : { juce::File(), folder.child ("sumiu"), wav ("a.wav") })
    {
        questions.choose ({ notAFolder });
        EXPECT_EQ (explorer->getCurrentFolder(), folder.get()) << notAFolder.getFullPathName();
        // Asks again for the next round; the last one leaves a question open for the valid answer
        // after the loop.
        ASSERT_TRUE (ask());
    }
    questions.choose ({ chosen });
    EXPECT_EQ (explorer->getCurrentFolder(), chosen);
    EXPECT_EQ (settings->getValue ("mediaFolder"), chosen.getFullPathName());

    ASSERT_TRUE (ask());
    // Destroyed while its question is still open. The late answer names another folder, so a
    // changed setting would show that it got through.
    explorer.reset();
    questions.choose ({ folder.get() });
    EXPECT_EQ (settings->getValue ("mediaFolder"), chosen.getFullPathName());
}

// A named pipe named like media is no media file, nor a link to one: the
// folder shows only the real files (and never opens the pipe to find out).
TEST_F (ExplorerFixture, AFolderListsNoNamedPipeAsMedia)
{
    wav ("tambor.wav");
    orvantest::NamedPipe pipe (folder.child ("x.wav"));
    ASSERT_TRUE (pipe.wasMade());
    // The link is made from its target: atalho.mid points to the pipe, which covers the case where
    // the name itself isn't the pipe's.
    ASSERT_TRUE (pipe.get().createSymbolicLink (folder.child ("atalho.mid"), false));

    auto explorer = makeExplorer();
    explorer->setFolder (folder.get());
    juce::FileTreeComponent* tree = nullptr;
    for (auto* child : explorer->getChildren())
        if (auto* t = dynamic_cast<juce::FileTreeComponent*> (child))
            tree = t;
    ASSERT_NE (tree, nullptr);

    const auto listed = [tree]
    {
        juce::StringArray names;
        for (int i = 0; i < tree->getNumRowsInTree(); ++i)
            if (auto* row = tree->getItemOnRow (i))
                names.add (juce::File (row->getUniqueName()).getFileName());
        return names;
    };
    // The folder is scanned in the background, so the list is empty at first. Waiting for the real
    // file proves that the scan has got somewhere before absence is checked.
    ASSERT_TRUE (orvantest::runMessageLoopUntil ([&] { return listed().contains ("tambor.wav"); }));
    // The rest of the folder comes in the same scan.
    ASSERT_TRUE (orvantest::deliverPostedMessages());
    // The whole list is compared, so one extra row for the pipe or the link fails the test.
    EXPECT_EQ (listed().joinIntoString ("|"), "tambor.wav");
    EXPECT_FALSE (pipe.wasOpened());
}
