#pragma once

#include "OrvanJuce.h"
#include "engine/RenderJob.h"
#include "platform/ProcessLauncher.h"

#include <functional>
#include <memory>

class EditState;
class Session;

// The project files of the main window: loading, opening in tabs, saving
// (save as, every tab, a new version), the recent files and the autosave,
// the project and track templates, the program's own projects folder, the
// render command and its render threads, the MIDI export, the page of every
// command, and the folders and pages opened in the user's programs. Every
// question goes through Questions; failures are shown through the window in
// a warning box titled "Orvan". Message thread only.
class ProjectFiles : private juce::Timer
{
public:
    // What it needs of the window it belongs to.
    struct Window
    {
        // The window's content: dialogs centre around it.
        juce::Component& owner;
        // An asynchronous warning box titled "Orvan".
        std::function<void (const juce::String&)> showMessage;
        // Whether the engine plays or records, whether it records, and
        // stopping it as the stop command does.
        std::function<bool()> transportRunning;
        std::function<bool()> recording;
        std::function<void()> stopTransport;
        // The engine's sample rate, 48000 without an engine.
        std::function<double()> sampleRate;
        // Stops the engine's playback where it is, before a load.
        std::function<void()> stopEngine;
        // A running recording ends as the stop command ends it, its takes in
        // the project, so that what replaces the project next asks about them.
        std::function<void()> endRecording;
        // After a load: the windows follow the project, the selection goes,
        // the cursor goes to the start and the view shows the whole project.
        std::function<void()> resetViewAfterLoad;
        // The project tabs: switch to one, open a new one (false, with a
        // message, when none can be), ask about unsaved changes before the
        // continuation, hand each modified tab in turn to visit and then run
        // done, and show the active tab's view again.
        std::function<void (int index)> selectProjectTab;
        std::function<bool (juce::ValueTree tree, const juce::String& name)> addProjectTab;
        std::function<void (std::function<void()> continuation)> confirmDiscardChanges;
        std::function<void (std::function<void (int index, std::function<void()> next)> visit,
                            std::function<void()> done)>
            visitDirtyTabs;
        std::function<void()> restoreViewState;
        // The window title and the menu bar read the project and the recent files again.
        std::function<void()> updateTitle;
        std::function<void()> menuItemsChanged;
        // Imports media files into the active project under one undo step.
        std::function<void (const juce::Array<juce::File>& files)> importFiles;
    };

    // The settings' user settings are the settings file; the command page
    // lists the command manager's commands and keys.
    ProjectFiles (Session& session, EditState& editState, juce::ApplicationProperties& settings,
                  juce::ApplicationCommandManager& commandManager, Window window);
    // Removes the command pages written.
    ~ProjectFiles() override;

    // Loads a project, or an Ableton set (".als", ".cfg" or a folder), into
    // the active tab; true when it did.
    bool loadFile (const juce::File& file);
    // Opens a project in a tab: switches to the tab that holds it already,
    // uses a blank active tab, opens a new tab, or with four tabs asks
    // whether to replace the active one.
    void openInTab (const juce::File& file);
    // Project files go to tabs; every other existing file is imported as
    // media into the then active project under one undo step.
    void openOrImportFiles (const juce::StringArray& paths);
    // Saves the active project (asking for a file when it has none or
    // saveAs is set); the continuation runs only after a successful save.
    void doSave (bool saveAs, std::function<void()> continuation);
    // Saves every modified tab in turn; an untitled one asks for a file.
    void saveAllProjects();
    // Saves as "name-v2.orvan", "-v3", ... beside the project file: the
    // first free number.
    void saveNewVersion();
    // The file that saveNewVersion writes for a project file.
    static juce::File nextVersionFile (const juce::File& projectFile);

    // The recent-files list, newest first, at most 10; stored in the
    // setting "recentFiles".
    void addRecentFile (const juce::File& file);
    const juce::RecentlyOpenedFilesList& getRecentFiles() const { return recentFiles; }
    // The recent files that still exist as menu items with their full
    // paths, ids from firstItemId on.
    void addRecentFileItems (juce::PopupMenu& menu, int firstItemId);
    // Reads the list back from the setting.
    void restoreRecentFiles();

    // Autosave every `minutes` minutes (0: off), stored in "autosaveMinutes".
    void setAutosaveMinutes (int minutes);
    bool isAutosaveRunning() const          { return isTimerRunning(); }
    // One autosave tick: a backup of the active project when it is modified
    // and nothing records or renders; the project stays modified. The
    // backup written, or juce::File() when none was.
    juce::File autosaveNow();
    // The clock the backups are stamped with (tests set their own).
    void setClock (std::function<juce::Time()> newClock) { clock = std::move (newClock); }

    // Templates. saveProjectTemplate asks for a name and whether the media
    // items go along, then writes name + ".orvan" into the project templates
    // folder, replacing a template of that name. newFromTemplate asks about
    // unsaved changes, then opens the template as a new untitled project in
    // the active tab with a fresh view.
    void saveProjectTemplate();
    void newFromTemplate (const juce::File& templateFile);
    // Asks for a name and saves the selected track with the tracks nested
    // under it as a track template; nothing without a selected track.
    void saveSelectedTrackTemplate();
    // "Salvar projeto como template...", the folder entry and the project
    // templates, each starting a new project from itself.
    juce::PopupMenu projectTemplateMenu();
    // The track templates; a chosen one is inserted below the selected track
    // (at the end without one) and its first track selected.
    juce::PopupMenu trackTemplateMenu();

    // "Projetos" in the "Orvan" documents folder.
    static juce::File appProjectsFolder();
    // Asks for a name and saves the project there; the continuation runs
    // only after a successful save.
    void saveToAppFolder (std::function<void()> continuation);
    // A menu of the projects saved there, newest first; one loads it into
    // the active tab.
    void openFromAppFolder();
    juce::PopupMenu appFolderMenu();

    // The render command: the empty-project message, or the render dialog
    // with renderDefaults(); its "Renderizar" stores the choices as the next
    // defaults and starts startRender.
    void doRender();
    // The dialog's initial settings, from the settings file and the edit state.
    RenderJob::Settings renderDefaults();
    // Whether the dialog offers the loop range: loopB > loopA, loop on or not.
    bool renderLoopRangeAvailable() const;
    // Stores the choices, stops the transport, builds the tasks and renders
    // them on a RenderThread; a message when there is nothing to render.
    void startRender (const RenderJob::Settings& chosen);
    // True while a render started from here runs.
    bool isRendering() const                { return *rendersRunning > 0; }

    // The notes of the project's MIDI items into a MIDI file the user
    // chooses; a message when there is none.
    void exportProjectMidiFile();

    // Every command with its category and keys as an HTML page, written under
    // a new name into actionListFolder() and opened in the user's browser.
    // The page written, or juce::File() when it could not be. The pages are
    // removed when this goes.
    juce::File exportActionListHtml();
    static juce::String actionListHtml (juce::ApplicationCommandManager& commands);
    // "Orvan" in the user's cache folder ($XDG_CACHE_HOME, else ~/.cache),
    // readable by the user alone.
    static juce::File actionListFolder();

    // Shows a folder in the system's file browser through the launcher.
    void openFolder (const juce::File& folder);
    // What opens pages and folders externally (tests give their own).
    void setLauncher (std::shared_ptr<ProcessLauncher> newLauncher) { launcher = std::move (newLauncher); }

private:
    // A pointer to this for answers that come later: it reads as null once
    // this is gone.
    struct Safe
    {
        ProjectFiles* self;
        std::weak_ptr<bool> alive;
        ProjectFiles* operator->() const { return self; }
        ProjectFiles& operator*() const  { return *self; }
        bool operator== (std::nullptr_t) const { return alive.expired(); }
    };
    Safe safeThis() { return { this, alive }; }

    void timerCallback() override;
    ProcessLauncher& getLauncher();
    void saveTo (const juce::File& file, std::function<void()> continuation);
    void saveChosenFile (const juce::File& chosen, std::function<void()> continuation);
    // True, with a message, when a tab other than the active one holds the
    // file: two tabs on one file would each replace the other's work.
    bool refuseFileOfAnotherTab (const juce::File& file);

    Session& session;
    EditState& editState;
    juce::ApplicationProperties& settings;
    juce::ApplicationCommandManager& commandManager;
    Window window;

    // Shared with the render threads, which count down when they end.
    std::shared_ptr<int> rendersRunning = std::make_shared<int> (0);
    std::shared_ptr<ProcessLauncher> launcher;
    juce::Array<juce::File> actionListPages;
    juce::RecentlyOpenedFilesList recentFiles;
    std::function<juce::Time()> clock { [] { return juce::Time::getCurrentTime(); } };
    // Answers that arrive after this is gone do nothing.
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (ProjectFiles)
};
