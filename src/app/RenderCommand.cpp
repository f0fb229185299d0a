// The render command of MainComponent: the dialog's defaults from the
// settings and the edit state, the dialog window, and the render thread.
#include "app/MainComponent.h"

#include "app/RenderThread.h"
#include "engine/AudioEngine.h"
#include "model/Identifiers.h"
#include "model/ProjectTree.h"
#include "model/RenderTasks.h"
#include "model/Session.h"
#include "platform/UserFolders.h"
#include "tools/RenderDialog.h"
#include "ui/Palette.h"
#include "ui/Questions.h"
#include "ui/SettingsNumbers.h"
#include "ui/TextFormats.h"

// Fills the dialog's starting values. Bit depth, format, tail and peak normalisation come from the
// settings keys that startRender writes; the source, Ogg quality and loudness values are fixed
// here, so a choice made for them in the dialog is not remembered.
RenderJob::Settings MainComponent::renderDefaults()
{
    RenderJob::Settings s;
    auto* user = settings.getUserSettings();

    s.source = RenderJob::Source::masterMix;
    // The loop is preselected only when it is switched on and not empty. Its bounds are copied
    // regardless, so the dialog knows them even when the range starts unselected.
    s.useLoopRange = editState.loopOn && editState.loopA < editState.loopB ? 1 : 0;
    s.rangeStart = editState.loopA;
    s.rangeEnd = editState.loopB;
    // Without an engine there is no device rate to follow, so 48000 stands in.
    s.sampleRate = getEngine() != nullptr ? getEngine()->sampleRate.load() : 48000.0;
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
    // Mobile mode comes first and ignores where the project is stored. Otherwise a project saved
    // as /a/Song.orvan renders to /a/Renders under the name "Song", and an unsaved one to the
    // folder "Orvan" in the user's music folder.
    if (mobileMode)
        s.folder = documents.getChildFile ("Renders");
    else if (file != juce::File())
        s.folder = file.getSiblingFile ("Renders");
    else
        s.folder = juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Orvan");
    s.name = file != juce::File() ? file.getFileNameWithoutExtension() : juce::String ("Mixagem");
    return s;
}

// Unlike the default in renderDefaults, this ignores loopOn: a loop from 4 to 8 that is switched
// off still counts as available, it just isn't preselected.
bool MainComponent::renderLoopRangeAvailable() const
{
    return editState.loopB > editState.loopA;
}

// Refuses an empty project before any window opens, then wires the dialog's callbacks and hands
// the dialog to its window. The render itself starts from onRender, after this method has
// returned.
void MainComponent::doRender()
{
    if (getProjectLength (session.getProject()) <= 0.0)
    {
        showMessage (utf8 ("O projeto está vazio: não há nada para renderizar."));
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

    // The callback runs long after this method, when the main component may already be gone.
    juce::Component::SafePointer<MainComponent> safe (this);
    // The settings arrive by value, so they stay valid while the form that produced them is being
    // closed.
    dialog->onRender = [close, safe] (RenderJob::Settings chosen)
    {
        close (1);
        if (safe != nullptr)
            safe->startRender (chosen);
    };

    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (dialog.release());
    options.dialogTitle = "Renderizar";
    options.dialogBackgroundColour = Palette::panelBackground;
    options.componentToCentreAround = this;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    Questions::current().showDialog (options);
}

// Remembers the choices, stops the transport, builds the tasks and only then creates the thread
// object, whose constructor already suspends the engine.
void MainComponent::startRender (const RenderJob::Settings& chosen)
{
    if (auto* user = settings.getUserSettings())
    {
        user->setValue ("renderBits", chosen.bitDepth);
        user->setValue ("renderFormat", (int) chosen.format);
        user->setValue ("renderNormalize", chosen.normalizePeak);
        user->setValue ("renderTail", chosen.tailSeconds);
    }

    if (engineTransport != nullptr && (engineTransport->isPlaying() || engineTransport->isRecording()))
        stopTransport();

    juce::String error;
    auto tasks = RenderJob::buildTasks (session, chosen, error);
    if (tasks.empty())
    {
        showMessage (error);
        return;
    }

    // Counted only once there are tasks, so that each increment is matched by the one decrement in
    // the finished callback.
    ++rendersRunning;
    juce::Component::SafePointer<MainComponent> safe (this);
    // No pointer is kept: the thread object deletes itself in threadComplete, after it has called
    // this callback.
    auto* thread = new RenderThread (std::move (tasks), session, chosen.sampleRate, [safe]
    {
        if (safe != nullptr)
            --safe->rendersRunning;
    });
    thread->launchThread();
}
