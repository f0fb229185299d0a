#pragma once

#include "OrvanJuce.h"
#include "engine/RenderJob.h"
#include "platform/ProcessLauncher.h"

#include <functional>
#include <memory>

class EditState;
class Session;

// What the project's files are made from outside the project itself: the
// render command and its render threads, the MIDI export, the page of every
// command, and the folders and pages opened in the user's programs. Every
// question goes through Questions; failures are shown through the window.
// Message thread only.
class ProjectFiles
{
public:
    // What it needs of the window it belongs to.
    struct Window
    {
        // The window's content: dialogs centre around it.
        juce::Component& owner;
        // An asynchronous warning box titled "Orvan".
        std::function<void (const juce::String&)> showMessage;
        // Whether the engine plays or records, and stopping it as the stop
        // command does.
        std::function<bool()> transportRunning;
        std::function<void()> stopTransport;
        // The engine's sample rate, 48000 without an engine.
        std::function<double()> sampleRate;
    };

    // The settings' user settings are the settings file; the command page
    // lists the command manager's commands and keys.
    ProjectFiles (Session& session, EditState& editState, juce::ApplicationProperties& settings,
                  juce::ApplicationCommandManager& commandManager, Window window);
    // Removes the command pages written.
    ~ProjectFiles();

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
    ProcessLauncher& getLauncher();

    Session& session;
    EditState& editState;
    juce::ApplicationProperties& settings;
    juce::ApplicationCommandManager& commandManager;
    Window window;

    // Shared with the render threads, which count down when they end.
    std::shared_ptr<int> rendersRunning = std::make_shared<int> (0);
    std::shared_ptr<ProcessLauncher> launcher;
    juce::Array<juce::File> actionListPages;
    // Answers that arrive after this is gone do nothing.
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (ProjectFiles)
};
