#include "app/ProjectFiles.h"

#include "app/ProjectMidiExport.h"
#include "app/RenderThread.h"
#include "model/Identifiers.h"
#include "model/ProjectTree.h"
#include "model/RenderTasks.h"
#include "model/Session.h"
#include "platform/SystemProcessLauncher.h"
#include "platform/UserFolders.h"
#include "tools/RenderDialog.h"
#include "ui/EditState.h"
#include "ui/KeyTexts.h"
#include "ui/Palette.h"
#include "ui/Questions.h"
#include "ui/SettingsNumbers.h"
#include "ui/TextFormats.h"

#include <sys/stat.h>

ProjectFiles::ProjectFiles (Session& s, EditState& e, juce::ApplicationProperties& appSettings,
                            juce::ApplicationCommandManager& commands, Window w)
    : session (s), editState (e), settings (appSettings), commandManager (commands), window (std::move (w))
{
}

ProjectFiles::~ProjectFiles()
{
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
    RenderJob::Settings s;
    auto* user = settings.getUserSettings();

    s.source = RenderJob::Source::masterMix;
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

    auto dialog = std::make_unique<RenderDialog> (renderDefaults(), renderLoopRangeAvailable(), regions);

    // The form closes the window it sits in (none when no window was opened).
    juce::Component::SafePointer<RenderDialog> form (dialog.get());
    const auto close = [form] (int result)
    {
        if (form != nullptr)
            if (auto* window = form->findParentComponentOfClass<juce::DialogWindow>())
                window->exitModalState (result);
    };
    dialog->onClose = [close] { close (0); };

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
    auto tasks = RenderJob::buildTasks (session, chosen, error);
    if (tasks.empty())
    {
        window.showMessage (error);
        return;
    }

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
    const auto base = juce::File::isAbsolutePath (cache)
                          ? juce::File (cache)
                          : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".cache");
    return base.getChildFile ("Orvan");
}

juce::File ProjectFiles::exportActionListHtml()
{
    const auto folder = actionListFolder();
    if (! folder.createDirectory() || ::chmod (folder.getFullPathName().toRawUTF8(), 0700) != 0)
        return {};

    const auto page = folder.getNonexistentChildFile ("Orvan-acoes-" + juce::Uuid().toString().substring (0, 12),
                                                      ".html", false);
    if (! page.replaceWithText (actionListHtml (commandManager), false, false, "\n"))
        return {};

    actionListPages.add (page);

    getLauncher().launch (SystemProcessLauncher::openUrlArguments (page.getFullPathName()));
    return page;
}
