// The file side of MainComponent: loading and opening projects and Ableton
// sets, dropped and command-line files, saving (save as, every tab, a new
// version), the recent-files list and the autosave.
#include "app/MainComponent.h"

#include "engine/EngineLink.h"
#include "model/Session.h"
#include "tools/AbletonImport.h"
#include "ui/Palette.h"
#include "ui/Questions.h"
#include "ui/SettingsNumbers.h"
#include "ui/TextFormats.h"

namespace
{
constexpr int maxRecentFiles = 10;
constexpr int backupsKept = 10;

juce::String cannotSave (const juce::File& file)
{
    return utf8 ("Não foi possível salvar ") + file.getFullPathName();
}

bool isProjectOrSet (const juce::File& file)
{
    return file.hasFileExtension ("orvan;als;cfg");
}

// True when the name ends in "-v" and digits only (or nothing) after a first
// character: what is cut off before numbering a new version.
int versionSuffixStart (const juce::String& name)
{
    // Gives the position of the "-v" to cut at, or -1: "song-v2" and "song-v" give 4, "song-v2b"
    // gives -1, and so does "-v2", which would leave an empty base.
    const int at = name.lastIndexOf ("-v");
    if (at < 1)
        return -1;
    return name.substring (at + 2).containsOnly ("0123456789") ? at : -1;
}
} // namespace

//==============================================================================
void MainComponent::resetViewAfterLoad()
{
    followShownProject();
    editState.selectedItemIds.clear();
    editState.selTrack.clear();
    editState.cursor = 0.0;
    editState.scrollY = 0;
    editState.sendChangeMessage();
    zoomToFit();
}

// Loads into the active tab without asking about what it holds, so a caller must settle unsaved
// changes first, as openInTab does with confirmDiscardChanges. Sets and folders go through the
// import, other files through the session. True can also mean that only the tab changed, to one
// that already had the file; false comes after a message.
bool MainComponent::loadFile (const juce::File& file)
{
    if (auto* engine = getEngine())
        engine->stop();

    juce::String error;

    if (file.hasFileExtension ("als;cfg") || file.isDirectory())
    {
        AbletonImport::Result result;
        if (! AbletonImport::importLiveSet (session, file, result, error))
        {
            showMessage (error);
            return false;
        }

        const auto set = result.liveSet != juce::File() ? result.liveSet : file;
        const auto folder = file.isDirectory() ? file : set.getParentDirectory();
        // The folder names the project when it looks like an Ableton project: take3.als in such a
        // folder "Song" becomes "Song", elsewhere "take3".
        const bool isProjectFolder = folder.getChildFile ("Ableton Project Info").isDirectory()
                                     || folder.getNumberOfChildFiles (juce::File::findFiles, "*.cfg") > 0;
        session.setProjectName (isProjectFolder ? folder.getFileName() : set.getFileNameWithoutExtension());
        resetViewAfterLoad();

        if (! result.missingFiles.isEmpty() || ! result.notes.isEmpty())
            Questions::current().showMessage ("Orvan", result.summary(),
                                              result.missingFiles.isEmpty() ? Questions::Icon::info
                                                                            : Questions::Icon::warning);
        return true;
    }

    // Loaded a second time, the file would be bound to two tabs.
    if (const int holder = session.findTabWithFile (file); holder >= 0 && holder != session.getActiveTab())
    {
        selectProjectTab (holder);
        return true;
    }

    // The active tab's own file also gets here and is opened again. On failure the recent list and
    // the view are not touched.
    if (! session.openProject (file, error))
    {
        showMessage (error);
        return false;
    }

    addRecentFile (file);
    resetViewAfterLoad();
    return true;
}

// Tries the places in order: the tab that has the file, the active tab if blank, a new tab, and
// only when the tabs are used up the active tab's project, after a question.
void MainComponent::openInTab (const juce::File& file)
{
    if (const int existing = session.findTabWithFile (file); existing >= 0)
    {
        selectProjectTab (existing);
        return;
    }

    const int active = session.getActiveTab();

    if (session.isTabBlank (active))
    {
        loadFile (file);
        return;
    }

    if (session.getNumTabs() < ProjectTabs::maxTabs)
    {
        if (! addProjectTab ({}, {}))
            return;

        if (! loadFile (file))
        {
            // A failed load must not leave an empty tab behind: the new tab is closed and the
            // earlier one comes back with its view and title.
            session.closeTab (session.getActiveTab());
            session.switchToTab (active);
            restoreViewState();
            updateTitle();
        }
        return;
    }

    // The question names the tab as it is, takes included.
    endRecording();

    const auto text = utf8 ("Já há ") + juce::String (ProjectTabs::maxTabs)
                      + " projetos abertos.\n\nAbrir \"" + file.getFileNameWithoutExtension() + "\" no lugar de \""
                      + session.getTabName (active) + "\" (aba atual)?";

    juce::Component::SafePointer<MainComponent> safe (this);
    Questions::current().ask ("Orvan", text, { "Substituir", "Cancelar" }, Questions::Icon::question,
                              [safe, file] (int answer)
                              {
                                  if (safe == nullptr || answer != 0)
                                      return;
                                  // Agreeing to replace the project is not agreeing to lose its
                                  // changes, so those are settled separately; the pointer is
                                  // tested again because the component can go away in between.
                                  safe->confirmDiscardChanges ([safe, file]
                                  {
                                      if (safe != nullptr)
                                          safe->loadFile (file);
                                  });
                              });
}

void MainComponent::openOrImportFiles (const juce::StringArray& paths)
{
    juce::Array<juce::File> media;

    for (const auto& path : paths)
    {
        if (! juce::File::isAbsolutePath (path))
            continue;

        const juce::File file (path);
        if (file.isDirectory())
        {
            if (AbletonImport::canImport (file))
                openInTab (file);
        }
        else if (file.existsAsFile())
        {
            if (isProjectOrSet (file))
                openInTab (file);
            else
                media.add (file);
        }
    }

    // Media waits until the loop ends, so for voz.wav followed by a.orvan the project is dealt
    // with first and the audio is imported afterwards, in one call with the other media.
    editCommands.importFiles (media);
}

//==============================================================================
void MainComponent::doSave (bool saveAs, std::function<void()> continuation)
{
    // Decides where the project goes: its own file, the app folder in mobile mode (even for save
    // as), or a file chosen in a dialog. Cancelling the dialog drops the continuation, so what was
    // waiting for the save does not run.
    const auto file = session.getFile();
    if (! saveAs && file != juce::File())
    {
        saveTo (file, continuation);
        return;
    }

    if (mobileMode)
    {
        saveToAppFolder (continuation);
        return;
    }

    const auto initial = file != juce::File()
                             ? file
                             : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                                   .getChildFile (utf8 ("Sem título.orvan"));

    juce::Component::SafePointer<MainComponent> safe (this);
    Questions::current().chooseFileToSave ("Salvar projeto", initial, "*.orvan;*.als;*.cfg",
                                           [safe, continuation] (juce::File chosen)
                                           {
                                               if (safe != nullptr && chosen != juce::File())
                                                   safe->saveChosenFile (chosen, continuation);
                                           });
}

// Turns the chosen name into the ".orvan" one, so set.als is saved as set.orvan, and asks again
// when that is a different file that exists. A file held by another tab is refused before the
// question, since saveTo would refuse it even after a yes.
void MainComponent::saveChosenFile (const juce::File& chosen, std::function<void()> continuation)
{
    // The dialog asked about the name as typed; the project is written under
    // ".orvan", which may be another file that exists and was never asked about.
    const auto target = chosen.withFileExtension ("orvan");
    if (refuseFileOfAnotherTab (target))
        return;

    // Captures this bare, so it may run only at once or behind the pointer test below.
    const auto save = [this, target, continuation]
    {
        saveTo (target, [this, target, continuation]
        {
            addRecentFile (target);
            if (continuation)
                continuation();
        });
    };

    if (target == chosen || ! target.exists())
    {
        save();
        return;
    }

    juce::Component::SafePointer<MainComponent> safe (this);
    Questions::current().ask ("Orvan",
                              utf8 ("O arquivo ") + target.getFileName() + utf8 (" já existe. Substituir?"),
                              { "Substituir", "Cancelar" }, Questions::Icon::warning,
                              [safe, save] (int answer)
                              {
                                  if (safe != nullptr && answer == 0)
                                      save();
                              });
}

// Does the writing for doSave, saveChosenFile and saveNewVersion. A refusal or a failed write
// shows a message and ends without the continuation; a warning is shown, but the save still counts
// as done.
void MainComponent::saveTo (const juce::File& file, std::function<void()> continuation)
{
    if (refuseFileOfAnotherTab (file))
        return;

    juce::String error, warning;
    if (! session.saveProject (file, error, &warning))
    {
        showMessage (cannotSave (file));
        return;
    }
    if (warning.isNotEmpty())
        showMessage (warning);
    updateTitle();
    if (continuation)
        continuation();
}

// Returns true, after a message, when a tab other than the active one holds the file, which would
// otherwise end up shared by two tabs. The active tab may write its own file.
bool MainComponent::refuseFileOfAnotherTab (const juce::File& file)
{
    const int holder = session.findTabWithFile (file);
    if (holder < 0 || holder == session.getActiveTab())
        return false;

    showMessage (utf8 ("O arquivo ") + file.getFileName() + utf8 (" já está aberto na aba \"")
                 + session.getTabName (holder) + utf8 ("\". Salve com outro nome ou feche aquela aba antes."));
    return true;
}

void MainComponent::saveAllProjects()
{
    const int remembered = session.getActiveTab();
    juce::Component::SafePointer<MainComponent> safe (this);
    // Each save gets next as its continuation, so the walk goes on only after a save that worked;
    // a cancelled dialog or a failed write ends it there.
    visitDirtyTabs ([this] (int, std::function<void()> next) { doSave (false, std::move (next)); },
                    [safe, remembered]
                    {
                        if (safe != nullptr && safe->session.getActiveTab() != remembered)
                            safe->selectProjectTab (remembered);
                    });
}

// Cuts a version suffix off and takes the first free number from 2 up, not the one after the
// current: song.orvan gives song-v2.orvan, and song-v5.orvan gives song-v2.orvan too if that name
// is free.
juce::File MainComponent::nextVersionFile (const juce::File& projectFile)
{
    auto base = projectFile.getFileNameWithoutExtension();
    if (const int cut = versionSuffixStart (base); cut >= 0)
        base = base.substring (0, cut);

    for (int n = 2;; ++n)
    {
        const auto candidate = projectFile.getSiblingFile (base + "-v" + juce::String (n) + ".orvan");
        if (! candidate.exists())
            return candidate;
    }
}

void MainComponent::saveNewVersion()
{
    const auto file = session.getFile();
    // A project never saved, or whose file has been removed, has no file to number from, so it
    // goes through save as.
    if (! file.existsAsFile())
    {
        doSave (true, {});
        return;
    }

    const auto target = nextVersionFile (file);
    saveTo (target, [this, target] { addRecentFile (target); });
}

//==============================================================================
void MainComponent::addRecentFile (const juce::File& file)
{
    recentFiles.setMaxNumberOfItems (maxRecentFiles);
    recentFiles.addFile (file);
    if (auto* user = settings.getUserSettings())
        user->setValue ("recentFiles", recentFiles.toString());
    menuItemsChanged();
}

void MainComponent::setAutosaveMinutes (int minutes)
{
    // The limited value is the one stored and used. The timer is stopped before any restart, so a
    // value of 0 leaves the autosave off, and 5 gives a period of 300000 ms.
    minutes = juce::roundToInt (SettingsNumbers::limit ("autosaveMinutes", minutes));
    if (auto* user = settings.getUserSettings())
        user->setValue ("autosaveMinutes", minutes);

    autosaveTimer.stopTimer();
    autosaveTimer.action = [this] { autosaveNow(); };
    if (minutes > 0)
        autosaveTimer.startTimer (minutes * 60000);
}

// Returns an empty file when nothing has changed or a recording or render is running; no retry is
// arranged, the next tick simply tries again.
juce::File MainComponent::autosaveNow()
{
    const bool recording = getEngine() != nullptr && getEngine()->isRecording();
    if (! session.isDirty() || recording || projectFiles.isRendering())
        return {};

    // A backup is a copy: the project keeps its file and stays modified.
    return session.saveBackup (backupsKept, clock());
}
