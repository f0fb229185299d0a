/*
 * Carries out the program's file commands: opening, importing, saving, versions, autosave,
 * templates, rendering and exports. Work passes between the session, which holds the projects, the
 * edit state, which holds selection and view, and window, a set of callbacks into the main window.
 * Project saves under a chosen, known or numbered name meet in saveTo, and opens meet in loadFile,
 * except for templates, which are opened as untitled. Questions are answered through callbacks, so
 * follow-up steps first check that this object still exists. A continuation handed to a save runs
 * only after the project is written.
 */
#include "app/ProjectFiles.h"

#include "app/ProjectMidiExport.h"
#include "app/ProjectTabs.h"
#include "app/RenderThread.h"
#include "model/Identifiers.h"
#include "model/ProjectTree.h"
#include "model/RenderTasks.h"
#include "model/Session.h"
#include "platform/SystemProcessLauncher.h"
#include "platform/UserFolders.h"
#include "tools/AbletonImport.h"
#include "tools/RenderDialog.h"
#include "ui/EditState.h"
#include "ui/KeyTexts.h"
#include "ui/Palette.h"
#include "ui/Questions.h"
#include "ui/SettingsNumbers.h"
#include "ui/TemplateMenus.h"
#include "ui/TextFormats.h"

#include <sys/stat.h>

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
    // Returns the index of the cut, or -1. Song-v3 gives 4, Song-v also gives 4 because an empty
    // rest counts as digits only, and Song-vocal gives -1. An index of 0, as in -v2, is refused
    // because the base name would be empty.
    const int at = name.lastIndexOf ("-v");
    if (at < 1)
        return -1;
    return name.substring (at + 2).containsOnly ("0123456789") ? at : -1;
}
} // namespace

namespace
{
juce::String cannotSaveTemplate()
{
    return utf8 ("Não foi possível salvar o template.");
}
} // namespace

ProjectFiles::ProjectFiles (Session& s, EditState& e, juce::ApplicationProperties& appSettings,
                            juce::ApplicationCommandManager& commands, Window w)
    : session (s), editState (e), settings (appSettings), commandManager (commands), window (std::move (w))
{
}

ProjectFiles::~ProjectFiles()
{
    // The timer stops first so that no autosave starts during destruction. Then the exported pages
    // go, which had to stay on disk for the browser to read.
    stopTimer();
    for (const auto& page : actionListPages)
        page.deleteFile();
}

ProcessLauncher& ProjectFiles::getLauncher()
{
    if (launcher == nullptr)
        launcher = std::make_shared<SystemProcessLauncher>();
    return *launcher;
}

void ProjectFiles::openFolder (const juce::File& folder)
{
    // The path is one argument of the opener, never part of a shell line.
    getLauncher().launch (SystemProcessLauncher::openUrlArguments (folder.getFullPathName()));
}

//==============================================================================
RenderJob::Settings ProjectFiles::renderDefaults()
{
    // Mixes the loop of the edit state, the choices startRender stored in the user settings, a
    // folder and name taken from the project file, and fixed values for the rest.
    RenderJob::Settings s;
    auto* user = settings.getUserSettings();

    s.source = RenderJob::Source::masterMix;
    // 1 only for a loop that is on and not empty. With loopOn false, loopA 4 and loopB 8 the
    // result is 0, but rangeStart and rangeEnd still carry 4 and 8.
    s.useLoopRange = editState.loopOn && editState.loopA < editState.loopB ? 1 : 0;
    s.rangeStart = editState.loopA;
    s.rangeEnd = editState.loopB;
    s.sampleRate = window.sampleRate();
    s.bitDepth = SettingsNumbers::readInt (user, "renderBits");
    s.format = (RenderJob::Format) SettingsNumbers::readInt (user, "renderFormat");
    s.oggQuality = 6;
    s.start = s.end = 0.0;
    s.tailSeconds = SettingsNumbers::read (user, "renderTail");
    s.normalizePeak = user != nullptr && user->getBoolValue ("renderNormalize", false);
    s.peakTargetDb = -0.1f;
    s.normalizeLoudness = false;
    s.loudnessTarget = -14.0f;

    const auto file = session.getFile();
    const auto documents = orvanDocumentsFolder();
    // The app folder wins in mobile mode even for a saved project. Elsewhere a saved project
    // renders into Renders beside its file, and an unsaved one into Orvan in the music folder.
    if (mobileMode)
        s.folder = documents.getChildFile ("Renders");
    else if (file != juce::File())
        s.folder = file.getSiblingFile ("Renders");
    else
        s.folder = juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Orvan");
    s.name = file != juce::File() ? file.getFileNameWithoutExtension() : juce::String ("Mixagem");
    return s;
}

bool ProjectFiles::renderLoopRangeAvailable() const
{
    // Does not ask for loopOn, unlike useLoopRange in renderDefaults: a range that is set but
    // switched off still counts as available.
    return editState.loopB > editState.loopA;
}

void ProjectFiles::doRender()
{
    if (getProjectLength (session.getProject()) <= 0.0)
    {
        window.showMessage (utf8 ("O projeto está vazio: não há nada para renderizar."));
        return;
    }

    int regions = 0;
    for (const auto& child : getMarkers (session.getProject()))
        regions += child.hasType (IDs::REGION) ? 1 : 0;

    // The unique_ptr owns the form until release hands it to the options below; the SafePointer
    // turns null once the form is deleted.
    auto dialog = std::make_unique<RenderDialog> (renderDefaults(), renderLoopRangeAvailable(), regions);

    // The form closes the window it sits in (none when no window was opened).
    juce::Component::SafePointer<RenderDialog> form (dialog.get());
    // The window is looked up when the form closes, not here, as the form gets its parent only
    // when the dialog is shown.
    const auto close = [form] (int result)
    {
        if (form != nullptr)
            if (auto* window = form->findParentComponentOfClass<juce::DialogWindow>())
                window->exitModalState (result);
    };
    dialog->onClose = [close] { close (0); };

    // The dialog can outlive this object. The weak pointer expires with alive, and the render is
    // then dropped though the window still closes.
    std::weak_ptr<bool> stillAlive = alive;
    dialog->onRender = [this, close, stillAlive] (RenderJob::Settings chosen)
    {
        close (1);
        if (! stillAlive.expired())
            startRender (chosen);
    };

    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (dialog.release());
    options.dialogTitle = "Renderizar";
    options.dialogBackgroundColour = Palette::panelBackground;
    options.componentToCentreAround = &window.owner;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    Questions::current().showDialog (options);
}

void ProjectFiles::startRender (const RenderJob::Settings& chosen)
{
    // Stored before the tasks are built, so the choices are remembered even when building fails.
    // The keys are those renderDefaults reads.
    if (auto* user = settings.getUserSettings())
    {
        user->setValue ("renderBits", chosen.bitDepth);
        user->setValue ("renderFormat", (int) chosen.format);
        user->setValue ("renderNormalize", chosen.normalizePeak);
        user->setValue ("renderTail", chosen.tailSeconds);
    }

    if (window.transportRunning && window.transportRunning())
        window.stopTransport();

    juce::String error;
    // An empty list is the sign of failure, and error then holds the text for the user.
    auto tasks = RenderJob::buildTasks (session, chosen, error);
    if (tasks.empty())
    {
        window.showMessage (error);
        return;
    }

    // Counted up before the thread starts, so a render that ends at once cannot bring the count
    // below its starting value. The thread's callback counts down through a weak pointer and does
    // nothing if the counter is already gone.
    ++*rendersRunning;
    std::weak_ptr<int> running = rendersRunning;
    auto* thread = new RenderThread (std::move (tasks), session, chosen.sampleRate, [running]
    {
        if (auto count = running.lock())
            --*count;
    });
    thread->launchThread();
}

//==============================================================================
void ProjectFiles::exportProjectMidiFile()
{
    int notes = 0;
    // build counts the notes into its second argument; with none, no file dialog opens. The shared
    // pointer keeps the data for the callbacks that may write it after this method has returned.
    auto midi = std::make_shared<juce::MidiFile> (ProjectMidiExport::build (session.getProject(), notes));
    if (notes == 0)
    {
        window.showMessage (utf8 ("O projeto não tem notas MIDI para exportar."));
        return;
    }

    const auto file = session.getFile();
    const auto proposed = file.existsAsFile()
                              ? file.withFileExtension ("mid")
                              : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                                    .getChildFile ("Orvan.mid");

    std::weak_ptr<bool> stillAlive = alive;
    const auto write = [this, stillAlive, midi] (const juce::File& target)
    {
        if (! stillAlive.expired() && ! ProjectMidiExport::write (*midi, target))
            window.showMessage (utf8 ("Não foi possível gravar ") + target.getFullPathName());
    };

    Questions::current().chooseFileToSave ("Exportar MIDI", proposed, "*.mid", [write] (juce::File chosen)
    {
        if (chosen == juce::File())
            return;

        // The dialog asked about the name as typed, not about the ".mid" one.
        const auto target = chosen.withFileExtension ("mid");
        // Typing Song gives Song.mid, which is asked about if it exists. Typing Song.mid leaves
        // the name unchanged, and the dialog has dealt with that one already.
        if (target == chosen || ! target.exists())
        {
            write (target);
            return;
        }

        Questions::current().ask ("Orvan",
                                  utf8 ("O arquivo ") + target.getFileName() + utf8 (" já existe. Substituir?"),
                                  { "Substituir", "Cancelar" }, Questions::Icon::warning,
                                  [write, target] (int answer)
                                  {
                                      if (answer == 0)
                                          write (target);
                                  });
    });
}

juce::String ProjectFiles::actionListHtml (juce::ApplicationCommandManager& commands)
{
    // The page is one string with its style inside, so it needs no other file. The declared
    // charset must match the encoding that exportActionListHtml writes.
    juce::String html ("<html><head><meta charset='utf-8'><title>Orvan - lista de acoes</title><style>"
                       "body{font-family:sans-serif;background:#222;color:#ddd}td{padding:3px 10px}"
                       "tr:nth-child(odd){background:#2c2c2c}</style></head><body><h1>Orvan - lista de acoes</h1>"
                       "<table>");

    for (const auto& category : commands.getCommandCategories())
    {
        html << "<tr><th colspan=2 align=left><br>" << category << "</th></tr>";
        for (const auto id : commands.getCommandsInCategory (category))
        {
            const auto* info = commands.getCommandForID (id);
            if (info == nullptr)
                continue;
            html << "<tr><td>" << info->shortName << "</td><td>" << commandKeysText (commands, id) << "</td></tr>";
        }
    }

    return html + "</table></body></html>";
}

juce::File ProjectFiles::actionListFolder()
{
    // Per user: the shared temporary folder would let another local user
    // plant or swap the page between its writing and its opening.
    const auto cache = juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {});
    // An unset or relative XDG_CACHE_HOME fails the test for an absolute path and falls back to
    // .cache in the home folder.
    const auto base = juce::File::isAbsolutePath (cache)
                          ? juce::File (cache)
                          : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".cache");
    return base.getChildFile ("Orvan");
}

juce::File ProjectFiles::exportActionListHtml()
{
    const auto folder = actionListFolder();
    // The folder is closed to other users before the page is written into it; if that fails,
    // nothing is written and an empty File is returned.
    if (! folder.createDirectory() || ::chmod (folder.getFullPathName().toRawUTF8(), 0700) != 0)
        return {};

    const auto page = folder.getNonexistentChildFile ("Orvan-acoes-" + juce::Uuid().toString().substring (0, 12),
                                                      ".html", false);
    if (! page.replaceWithText (actionListHtml (commandManager), false, false, "\n"))
        return {};

    // Remembered for the destructor. The page cannot be deleted here, because the opener may read
    // it after launch returns.
    actionListPages.add (page);

    getLauncher().launch (SystemProcessLauncher::openUrlArguments (page.getFullPathName()));
    return page;
}

//==============================================================================
bool ProjectFiles::loadFile (const juce::File& file)
{
    // Runs ahead of all branches, so the engine is stopped even when loading then fails. The
    // result tells openInTab whether to take back the tab it added.
    window.stopEngine();

    juce::String error;

    // Sets, .cfg files and folders are imported into the session. This branch returns before
    // addRecentFile, so imports do not enter the recent files.
    if (file.hasFileExtension ("als;cfg") || file.isDirectory())
    {
        AbletonImport::Result result;
        if (! AbletonImport::importLiveSet (session, file, result, error))
        {
            window.showMessage (error);
            return false;
        }

        const auto set = result.liveSet != juce::File() ? result.liveSet : file;
        const auto folder = file.isDirectory() ? file : set.getParentDirectory();
        // A folder with Ableton Project Info or a .cfg file in it lends its name: Song
        // Project/Beat.als becomes Song Project. In any other folder the same set is called Beat.
        const bool isProjectFolder = folder.getChildFile ("Ableton Project Info").isDirectory()
                                     || folder.getNumberOfChildFiles (juce::File::findFiles, "*.cfg") > 0;
        session.setProjectName (isProjectFolder ? folder.getFileName() : set.getFileNameWithoutExtension());
        window.resetViewAfterLoad();

        // The summary appears only when there is something to report, as a warning when files are
        // missing and as information when there are notes alone.
        if (! result.missingFiles.isEmpty() || ! result.notes.isEmpty())
            Questions::current().showMessage ("Orvan", result.summary(),
                                              result.missingFiles.isEmpty() ? Questions::Icon::info
                                                                            : Questions::Icon::warning);
        return true;
    }

    // Loaded a second time, the file would be bound to two tabs.
    if (const int holder = session.findTabWithFile (file); holder >= 0 && holder != session.getActiveTab())
    {
        window.selectProjectTab (holder);
        return true;
    }

    if (! session.openProject (file, error))
    {
        window.showMessage (error);
        return false;
    }

    addRecentFile (file);
    window.resetViewAfterLoad();
    return true;
}

void ProjectFiles::openInTab (const juce::File& file)
{
    // The order matters: first the tab that already has the file, then a blank active tab, then a
    // new tab, and only with all tabs taken a replacement of the active project.
    if (const int existing = session.findTabWithFile (file); existing >= 0)
    {
        window.selectProjectTab (existing);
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
        if (! window.addProjectTab ({}, {}))
            return;

        if (! loadFile (file))
        {
            // Takes the added tab away again, then returns to the former tab, noted in active
            // before the new one came, with its view and title. loadFile has already shown the
            // reason.
            session.closeTab (session.getActiveTab());
            session.switchToTab (active);
            window.restoreViewState();
            window.updateTitle();
        }
        return;
    }

    // The question names the tab as it is, takes included.
    window.endRecording();

    const auto text = utf8 ("Já há ") + juce::String (ProjectTabs::maxTabs)
                      + " projetos abertos.\n\nAbrir \"" + file.getFileNameWithoutExtension() + "\" no lugar de \""
                      + session.getTabName (active) + "\" (aba atual)?";

    const auto safe = safeThis();
    Questions::current().ask ("Orvan", text, { "Substituir", "Cancelar" }, Questions::Icon::question,
                              [safe, file] (int answer)
                              {
                                  if (safe == nullptr || answer != 0)
                                      return;
                                  // Two consents are needed: to replace the project and, in
                                  // confirmDiscardChanges, to lose its changes. The file is loaded
                                  // only from the inner callback.
                                  safe->window.confirmDiscardChanges ([safe, file]
                                  {
                                      if (safe != nullptr)
                                          safe->loadFile (file);
                                  });
                              });
}

void ProjectFiles::openOrImportFiles (const juce::StringArray& paths)
{
    // Media is gathered and passed on after the loop in one call: for a.wav and b.orvan in this
    // order, b.orvan is handled first. The call is made even when the list is empty.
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

    window.importFiles (media);
}

//==============================================================================
void ProjectFiles::doSave (bool saveAs, std::function<void()> continuation)
{
    // Takes one of three ways: straight to the known file, the app folder in mobile mode, or the
    // file dialog. The continuation runs only after a successful save, so a cancelled dialog also
    // stops what was meant to follow, such as the next tab in saveAllProjects.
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

    const auto safe = safeThis();
    Questions::current().chooseFileToSave ("Salvar projeto", initial, "*.orvan;*.als;*.cfg",
                                           [safe, continuation] (juce::File chosen)
                                           {
                                               if (safe != nullptr && chosen != juce::File())
                                                   safe->saveChosenFile (chosen, continuation);
                                           });
}

void ProjectFiles::saveChosenFile (const juce::File& chosen, std::function<void()> continuation)
{
    // The dialog asked about the name as typed; the project is written under
    // ".orvan", which may be another file that exists and was never asked about.
    const auto target = chosen.withFileExtension ("orvan");
    // Checked before the question about replacing, so the user is not asked about a file that
    // saveTo would refuse anyway.
    if (refuseFileOfAnotherTab (target))
        return;

    // Captures this without a check of its own: it is called at once below, or from the answer
    // after safe has been tested.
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

    const auto safe = safeThis();
    Questions::current().ask ("Orvan",
                              utf8 ("O arquivo ") + target.getFileName() + utf8 (" já existe. Substituir?"),
                              { "Substituir", "Cancelar" }, Questions::Icon::warning,
                              [safe, save] (int answer)
                              {
                                  if (safe != nullptr && answer == 0)
                                      save();
                              });
}

void ProjectFiles::saveTo (const juce::File& file, std::function<void()> continuation)
{
    // Repeated here for callers that did not make this check themselves, such as saveNewVersion
    // and saveToAppFolder.
    if (refuseFileOfAnotherTab (file))
        return;

    juce::String error, warning;
    if (! session.saveProject (file, error, &warning))
    {
        window.showMessage (cannotSave (file));
        return;
    }
    // A warning comes with a project that was written, so the title is updated and the
    // continuation still runs; after a failure neither happens.
    if (warning.isNotEmpty())
        window.showMessage (warning);
    window.updateTitle();
    if (continuation)
        continuation();
}

bool ProjectFiles::refuseFileOfAnotherTab (const juce::File& file)
{
    const int holder = session.findTabWithFile (file);
    // The active tab may write over its own file. A file bound to another tab is refused, since
    // both tabs would then write to the same place.
    if (holder < 0 || holder == session.getActiveTab())
        return false;

    window.showMessage (utf8 ("O arquivo ") + file.getFileName() + utf8 (" já está aberto na aba \"")
                 + session.getTabName (holder) + utf8 ("\". Salve com outro nome ou feche aquela aba antes."));
    return true;
}

void ProjectFiles::saveAllProjects()
{
    // Saving visits the dirty tabs, so the tab in front is noted and brought back at the end if it
    // has changed. next is passed as the continuation, so it is called only when a save succeeded.
    const int remembered = session.getActiveTab();
    const auto safe = safeThis();
    window.visitDirtyTabs ([this] (int, std::function<void()> next) { doSave (false, std::move (next)); },
                    [safe, remembered]
                    {
                        if (safe != nullptr && safe->session.getActiveTab() != remembered)
                            safe->window.selectProjectTab (remembered);
                    });
}

juce::File ProjectFiles::nextVersionFile (const juce::File& projectFile)
{
    // Numbering starts from the bare name: Song.orvan and Song-v3.orvan both try Song-v2, Song-v3
    // and so on, and take the first name nothing on disk has.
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

void ProjectFiles::saveNewVersion()
{
    const auto file = session.getFile();
    if (! file.existsAsFile())
    {
        doSave (true, {});
        return;
    }

    const auto target = nextVersionFile (file);
    saveTo (target, [this, target] { addRecentFile (target); });
}

//==============================================================================
void ProjectFiles::addRecentFile (const juce::File& file)
{
    recentFiles.setMaxNumberOfItems (maxRecentFiles);
    recentFiles.addFile (file);
    // Without user settings the list lives in memory only. The menu is told last, when the list
    // already holds the new file.
    if (auto* user = settings.getUserSettings())
        user->setValue ("recentFiles", recentFiles.toString());
    window.menuItemsChanged();
}

void ProjectFiles::addRecentFileItems (juce::PopupMenu& menu, int firstItemId)
{
    // The flags show full paths and leave out files that no longer exist. Ids follow the place in
    // the list, so with firstItemId 100 and the second file missing, the third still has 102.
    recentFiles.createPopupMenuItems (menu, firstItemId, true, true);
}

void ProjectFiles::restoreRecentFiles()
{
    recentFiles.setMaxNumberOfItems (maxRecentFiles);
    if (auto* user = settings.getUserSettings())
        recentFiles.restoreFromString (user->getValue ("recentFiles"));
}

void ProjectFiles::timerCallback()
{
    autosaveNow();
}

void ProjectFiles::setAutosaveMinutes (int minutes)
{
    // The limited value is what is stored and used. A result of 5 starts a timer of 300000 ms; 0
    // leaves it stopped, which turns autosave off.
    minutes = juce::roundToInt (SettingsNumbers::limit ("autosaveMinutes", minutes));
    if (auto* user = settings.getUserSettings())
        user->setValue ("autosaveMinutes", minutes);

    stopTimer();
    if (minutes > 0)
        startTimer (minutes * 60000);
}

juce::File ProjectFiles::autosaveNow()
{
    // Nothing is written for an unchanged project, during a recording or during a render; the
    // caller gets an empty File and the next timer tick tries again.
    const bool recording = window.recording && window.recording();
    if (! session.isDirty() || recording || isRendering())
        return {};

    // A backup is a copy: the project keeps its file and stays modified.
    return session.saveBackup (backupsKept, clock());
}

//==============================================================================
void ProjectFiles::saveProjectTemplate()
{
    const auto file = session.getFile();
    const auto defaultName = file == juce::File() ? juce::String ("Meu template") : file.getFileNameWithoutExtension();
    const auto safe = safeThis();
    TemplateMenus::askName (&window.owner, "Salvar projeto como template", defaultName,
                            [safe] (const juce::String& name, bool withItems)
    {
        if (safe == nullptr)
            return;
        // The extension is appended, so a dot in the name survives: Mix 1.2 becomes Mix 1.2.orvan.
        const auto target = TemplateMenus::projectTemplatesFolder().getChildFile (name + ".orvan");
        if (! safe->session.saveProjectCopy (target, withItems))
            safe->window.showMessage (cannotSaveTemplate());
    });
}

void ProjectFiles::newFromTemplate (const juce::File& templateFile)
{
    const auto safe = safeThis();
    window.confirmDiscardChanges ([safe, templateFile]
    {
        if (safe == nullptr)
            return;
        auto& self = *safe;
        // Playback stops only once the user has agreed to let the project go. If the template
        // cannot be opened, the view state below is left as it was.
        self.window.stopTransport();
        juce::String error;
        if (! self.session.openAsUntitled (templateFile, error))
        {
            self.window.showMessage (error);
            return;
        }
        auto& edit = self.editState;
        // The selected ids, cursor, scroll position and loop belong to the former project; they
        // are reset before one message tells the listeners.
        edit.selectedItemIds.clear();
        edit.selTrack.clear();
        edit.cursor = 0.0;
        edit.viewStart = 0.0;
        edit.scrollY = 0;
        edit.loopOn = false;
        edit.sendChangeMessage();
    });
}

void ProjectFiles::saveSelectedTrackTemplate()
{
    const auto track = editState.selTrack.isEmpty() ? juce::ValueTree() : session.findTrackById (editState.selTrack);
    if (! track.isValid())
        return;

    // track is a handle to shared data, so the template is taken from this track even if the
    // selection changes while the name is typed.
    const auto safe = safeThis();
    TemplateMenus::askName (&window.owner, "Salvar template de trilha", track[IDs::name].toString(),
                            [safe, track] (const juce::String& name, bool withItems)
    {
        if (safe != nullptr && ! TemplateMenus::saveTrackTemplate (safe->session, track, name, withItems))
            safe->window.showMessage (cannotSaveTemplate());
    });
}

juce::PopupMenu ProjectFiles::projectTemplateMenu()
{
    const auto safe = safeThis();
    const auto folder = TemplateMenus::projectTemplatesFolder();
    const auto openIn = [safe] (const juce::File& f) { if (safe != nullptr) safe->openFolder (f); };

    juce::PopupMenu menu;
    menu.addItem ("Salvar projeto como template...", [safe] { if (safe != nullptr) safe->saveProjectTemplate(); });
    menu.addItem ("Mostrar pasta de templates de projeto", [folder, openIn]
    {
        folder.createDirectory();
        openIn (folder);
    });
    menu.addSeparator();

    // The items are copied over one by one, so the templates stand in this menu itself and not in
    // a submenu.
    const auto list = TemplateMenus::listMenu (folder, "*.orvan",
                                               [safe] (const juce::File& f) { if (safe != nullptr) safe->newFromTemplate (f); },
                                               openIn);
    for (juce::PopupMenu::MenuItemIterator it (list); it.next();)
        menu.addItem (it.getItem());
    return menu;
}

juce::PopupMenu ProjectFiles::trackTemplateMenu()
{
    const auto safe = safeThis();
    return TemplateMenus::listMenu (TemplateMenus::trackTemplatesFolder(), "*.orvantrack", [safe] (const juce::File& file)
    {
        if (safe == nullptr)
            return;
        auto& self = *safe;
        const auto selected = self.editState.selTrack.isEmpty() ? juce::ValueTree()
                                                                : self.session.findTrackById (self.editState.selTrack);
        // The index is the place right after the selected track: with the second track selected,
        // at index 1, the value is 2. Without a selection -1 is passed.
        const int index = selected.isValid() ? getTracks (self.session.getProject()).indexOf (selected) + 1 : -1;
        juce::String error;
        const auto added = TemplateMenus::insertTrackTemplate (self.session, file, index, error);
        // The first added track becomes the selection. A call that adds nothing shows a message
        // only when there is an error text.
        if (! added.isEmpty())
        {
            self.editState.selTrack = added.getFirst()[IDs::id].toString();
            self.editState.sendChangeMessage();
        }
        else if (error.isNotEmpty())
            self.window.showMessage (error);
    },
    [safe] (const juce::File& folder) { if (safe != nullptr) safe->openFolder (folder); });
}

//==============================================================================
juce::File ProjectFiles::appProjectsFolder()
{
    return orvanDocumentsFolder().getChildFile ("Projetos");
}

void ProjectFiles::saveToAppFolder (std::function<void()> continuation)
{
    const auto file = session.getFile();

    Questions::Form form;
    form.title = "Salvar projeto";
    form.message = "Nome do projeto:";
    form.fields.push_back ({ "name", {}, file != juce::File() ? file.getFileNameWithoutExtension() : "Projeto", {}, 0 });
    form.buttons = { "Salvar", "Cancelar" };
    form.owner = &window.owner;

    const auto safe = safeThis();
    Questions::current().askForm (form, [safe, continuation] (int answer, const Questions::Form& filled)
    {
        if (safe == nullptr || answer != 0)
            return;

        // Characters not allowed in file names are removed, so a/b becomes ab, and a name of
        // slashes alone falls back to Projeto.
        auto name = juce::File::createLegalFileName (filled.find ("name")->text.trim());
        if (name.isEmpty())
            name = "Projeto";

        const auto target = appProjectsFolder().getChildFile (name + ".orvan");
        const auto save = [safe, target, continuation]
        {
            if (safe == nullptr)
                return;
            // The folder is made just before writing, so a cancelled form leaves nothing behind.
            if (! appProjectsFolder().createDirectory())
            {
                safe->window.showMessage (utf8 ("Não foi possível salvar ") + target.getFullPathName());
                return;
            }
            safe->saveTo (target, [safe, target, continuation]
            {
                if (safe != nullptr)
                    safe->addRecentFile (target);
                if (continuation)
                    continuation();
            });
        };

        // Another project saved under that name is replaced only when asked.
        if (! target.exists() || target == safe->session.getFile())
        {
            save();
            return;
        }

        Questions::current().ask ("Orvan", utf8 ("O arquivo ") + target.getFileName() + utf8 (" já existe. Substituir?"),
                                  { "Substituir", "Cancelar" }, Questions::Icon::warning,
                                  [save] (int again) { if (again == 0) save(); });
    });
}

juce::PopupMenu ProjectFiles::appFolderMenu()
{
    const auto folder = appProjectsFolder();
    folder.createDirectory();

    auto files = folder.findChildFiles (juce::File::findFiles, false, "*.orvan");
    // Newest first by modification time, so the project saved last heads the menu.
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
    {
        return a.getLastModificationTime() > b.getLastModificationTime();
    });

    juce::PopupMenu menu;
    if (files.isEmpty())
        menu.addItem ("(nenhum projeto salvo)", false, false, nullptr);

    const auto safe = safeThis();
    for (const auto& file : files)
        menu.addItem (file.getFileNameWithoutExtension(), [safe, file]
        {
            if (safe != nullptr)
                safe->loadFile (file);
        });
    return menu;
}

void ProjectFiles::openFromAppFolder()
{
    Questions::current().showMenu (appFolderMenu(),
                                   juce::PopupMenu::Options().withTargetComponent (&window.owner).withStandardItemHeight (40));
}
