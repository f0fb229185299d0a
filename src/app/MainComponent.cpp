/*
 * Builds the main window's content and keeps it in step with the current project. The constructor
 * connects the arrange view, tabs, transport bar, mixer and tool windows through callbacks that
 * lead back into MainComponent, then registers the commands and lays everything out. From then on,
 * change messages from the Session refresh the title and move the windows to a newly current
 * project, while those from the EditState push the loop to the engine and repaint the timeline.
 * The engine is looked up at each use and may be null. The destructor detaches listeners and
 * callbacks before the members go.
 */
#include "app/MainComponent.h"

#include "engine/EngineLink.h"
#include "model/ProjectTree.h"
#include "model/Session.h"
#include "ui/commands/CommandIds.h"
#include "ui/Fonts.h"
#include "ui/OrvanLookAndFeel.h"
#include "ui/Palette.h"
#include "ui/Questions.h"
#include "ui/SettingsNumbers.h"
#include "ui/TextFormats.h"

namespace
{
juce::String tabsTooltip()
{
    return utf8 ("Projetos abertos (até ") + juce::String (ProjectTabs::maxTabs)
           + utf8 ("). Clique para trocar; só a aba ativa toca. Ctrl+Tab passa para a próxima.");
}
} // namespace

// Members are initialised in header order, not in the order of this list: the clipboard, router
// and transport commands come before the objects that take them, and windows comes last. The
// lambdas and contexts passed here only capture this; calling one this early could reach members
// that are not ready, such as timeline, which is still null.
MainComponent::MainComponent (Session& s, juce::ApplicationCommandManager& commands,
                              juce::ApplicationProperties& appSettings)
    : session (s), commandManager (commands), settings (appSettings), projectTabs (s),
      router (commands, [this] { return commandState(); }),
      transportCommands (makeCommandContext()),
      editCommands (makeCommandContext(), itemClipboard),
      timeSelectionCommands (makeCommandContext(), itemClipboard),
      navigationCommands (makeCommandContext(), transportCommands),
      trackCommands (makeCommandContext(), randomColours),
      itemCommands (makeCommandContext(), timeSelectionCommands, randomColours),
      automationRecorder (session, [this] { return getEngine(); }),
      projectFiles (session, editState, settings, commandManager, projectFilesWindow()),
      windows (session, editState, commandManager, settings, scriptHost, *this,
               [this] (const juce::String& text) { showMessage (text); })
{
    // Set before listening starts, so that the first Session message about the same project does
    // not count as a switch.
    shownProject = session.getProject();
    windows.followProject (shownProject);
    arrangeView = std::make_unique<ArrangeView> (session, editState, commandManager);
    timeline = &arrangeView->getCanvas();
    timeline->onShowMessage = [this] (const juce::String& text) { showMessage (text); };
    timeline->onItemCommand = [this] (const juce::String& command) { applyItemCommand (command); };
    timeline->onEditNotes = [this] (juce::ValueTree item) { windows.showPianoRoll (item); };
    timeline->onItemProperties = [this] (juce::ValueTree item) { windows.showItemProperties (item); };
    timeline->onSplitAtTransients = [this] (juce::ValueTree item) { showDynamicSplit ({ item }); };
    timeline->onOpenProjectFile = [this] (const juce::File& file) { projectFiles.openInTab (file); };
    editState.onShowFxChain = [this] (juce::ValueTree track) { windows.showFxChain (track); };
    editState.onOpenFolder = [this] (const juce::File& folder) { projectFiles.openFolder (folder); };
    addAndMakeVisible (*arrangeView);
    buildActions();
    automationRecorder.start();

    addAndMakeVisible (resizerBar);
    addAndMakeVisible (projectTabs);

    projectTabs.onSelect = [this] (int index) { selectProjectTab (index); };
    projectTabs.onClose = [this] (int index) { closeProjectTab (index); };
    projectTabs.onNewTab = [this] { addProjectTab ({}, {}); };
    projectTabs.onMenu = [this] (int index, juce::Point<int> where) { showProjectTabMenu (index, where); };
    projectTabs.setTooltip (tabsTooltip());

    // Each item gets a minimum, maximum and preferred size; negative values are fractions of the
    // total height. The arrange page prefers 62 percent, which is 496 of 800 pixels, and the mixer
    // 300 within 160 to 700. Item 2 must stay the resizer bar, which is constructed with that
    // index.
    layout.setItemLayout (0, 120, -1.0, -0.62);
    layout.setItemLayout (1, 46, 46, 46);
    layout.setItemLayout (2, 6, 6, 6);
    layout.setItemLayout (3, 160, 700, 300);

    if (mobileMode)
        editState.mixerVisible = false;

    // buildActions() must have run by now: registration calls getAllCommands() and
    // getCommandInfo(), and both ask the router.
    commandManager.registerAllCommandsForTarget (this);
    commandManager.setFirstCommandTarget (this);

    transportBar = std::make_unique<TransportBar> (session, editState, commandManager, getEngine());
    transportBar->onAutomationOverride = [this] (const juce::String& mode)
    {
        editState.automationOverride = mode;
        automationRecorder.setOverrideMode (mode);
        editState.sendChangeMessage();
    };
    transportBar->onShowMenu = [this] { showMobileMenu(); };
    addAndMakeVisible (*transportBar);

    mixerPanel = std::make_unique<MixerPanel> (session, editState);
    // Posted rather than run at once, so the panel's own handler has returned before the layout
    // hides the panel.
    mixerPanel->onHide = [this] { commandManager.invokeDirectly (cmdToggleMixer, true); };
    mixerPanel->getLoudnessText = [this]
    {
        auto* engine = getEngine();
        return engine != nullptr ? MixerPanel::loudnessText (engine->getLoudnessShortTerm(), engine->getLoudnessIntegrated())
                                 : juce::String();
    };
    addChildComponent (*mixerPanel);

    auto* user = settings.getUserSettings();
    if (user != nullptr)
    {
        // Needs the commands registered above: the stored XML holds only the differences from the
        // default keys, and those defaults come from the registered commands.
        if (auto xml = user->getXmlValue ("keyMappings"))
            commandManager.getKeyMappings()->restoreFromXml (*xml);

        projectFiles.restoreRecentFiles();
        projectFiles.setAutosaveMinutes (SettingsNumbers::readInt (user, "autosaveMinutes"));
        editState.countInBars = SettingsNumbers::readInt (user, "countInBars");
        editState.autoPunch = user->getBoolValue ("autoPunch", false);
        editState.recordReplace = user->getBoolValue ("recordReplace", false);
    }

    session.changes.addChangeListener (this);
    editState.addChangeListener (this);

    setUpRemoteControl();

    setWantsKeyboardFocus (true);
    // Calls resized() synchronously, which dereferences arrangeView, transportBar and mixerPanel,
    // so it has to follow their creation.
    setSize (1400, 860);
    updateTitle();
}

// Saves the key mappings, then detaches from the broadcasters and the command manager, which would
// otherwise keep pointers to a destroyed component. The mixer, windows and OSC control shut down
// here while the edit state and router still exist. The two callbacks are cleared because
// editState outlives the windows and project files they call.
MainComponent::~MainComponent()
{
    if (auto* user = settings.getUserSettings())
        if (auto xml = commandManager.getKeyMappings()->createXml (true))
            user->setValue ("keyMappings", xml.get());

    session.changes.removeChangeListener (this);
    editState.removeChangeListener (this);
    commandManager.setFirstCommandTarget (nullptr);
    mixerPanel.reset();
    windows.closeAll();
    oscControl.stop();
    editState.onShowFxChain = nullptr;
    editState.onOpenFolder = nullptr;
}

// Runs from the constructor's initialiser list to build an argument for projectFiles, so it may
// only store callbacks, not call them. Without an engine the transport counts as neither running
// nor recording, and the sample rate falls back to 48000.
ProjectFiles::Window MainComponent::projectFilesWindow()
{
    ProjectFiles::Window window { *this };
    window.showMessage = [this] (const juce::String& text) { showMessage (text); };
    window.transportRunning = [this]
    {
        auto* engine = getEngine();
        return engine != nullptr && (engine->isPlaying() || engine->isRecording());
    };
    window.stopTransport = [this] { stopTransport(); };
    window.sampleRate = [this] { return getEngine() != nullptr ? getEngine()->sampleRate.load() : 48000.0; };
    window.recording = [this] { return getEngine() != nullptr && getEngine()->isRecording(); };
    window.stopEngine = [this]
    {
        if (auto* engine = getEngine())
            engine->stop();
    };
    window.endRecording = [this] { endRecording(); };
    window.resetViewAfterLoad = [this] { resetViewAfterLoad(); };
    window.selectProjectTab = [this] (int index) { selectProjectTab (index); };
    window.addProjectTab = [this] (juce::ValueTree tree, const juce::String& name) { return addProjectTab (tree, name); };
    window.confirmDiscardChanges = [this] (std::function<void()> continuation)
    {
        confirmDiscardChanges (std::move (continuation));
    };
    window.visitDirtyTabs = [this] (std::function<void (int, std::function<void()>)> visit, std::function<void()> done)
    {
        visitDirtyTabs (std::move (visit), std::move (done));
    };
    window.restoreViewState = [this] { restoreViewState(); };
    window.updateTitle = [this] { updateTitle(); };
    window.menuItemsChanged = [this] { menuItemsChanged(); };
    window.importFiles = [this] (const juce::Array<juce::File>& files) { editCommands.importFiles (files); };
    return window;
}

EngineLink* MainComponent::getEngine() const
{
    return session.getEngine();
}

//==============================================================================
void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (Palette::windowBackground);
    if (! mobileMode)
        drawLogo (g);
}

void MainComponent::drawLogo (juce::Graphics& g) const
{
    const juce::Rectangle<float> box (12.0f, 12.0f, 30.0f, 30.0f);
    g.setGradientFill (juce::ColourGradient (Palette::accent, 12.0f, 12.0f, Palette::accentGradientEnd, 42.0f, 42.0f,
                                             false));
    g.fillRoundedRectangle (box, 8.0f);

    g.setColour (juce::Colours::white.withAlpha (0.95f));
    const juce::PathStrokeType stroke (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    for (int i = 0; i < 3; ++i)
    {
        // Spaces the three waves evenly about the box's centre line at 27: y is 22.1, 27 and 31.9
        // for i = 0, 1 and 2.
        const float y = (0.15f + 0.35f * (float) i) * 14.0f + 20.0f;
        juce::Path wave;
        wave.startNewSubPath (20.0f, y);
        wave.cubicTo (24.62f, y - 3.0f, 29.24f, y + 3.0f, 34.0f, y);
        g.strokePath (wave, stroke);
    }

    g.setColour (Palette::text);
    g.setFont (orvanFont (19.0f, juce::Font::bold));
    g.drawText ("Orvan", juce::Rectangle<int> (51, 0, 81, 54), juce::Justification::centredLeft, false);
}

// Also runs when the resizer bar is dragged, because the bar calls its parent's resized(), and
// when a command shows or hides the mixer or the transport bar.
void MainComponent::resized()
{
    const auto areas = MainLayout::compute (getLocalBounds(), mobileMode, editState.transportVisible);
    projectTabs.setBounds (areas.tabs);
    transportArea = areas.transport;
    transportBar->setBounds (transportArea);
    transportBar->setVisible (! transportArea.isEmpty());

    const auto content = areas.content;
    // Records what is laid out, so getMixerArea() matches the screen even if the flag changes
    // before the next layout.
    mixerVisibleNow = editState.mixerVisible;
    if (mixerVisibleNow)
    {
        // Item 1 has no component, but its 46 pixels would still leave a gap, so it is collapsed.
        // Items 0 and 3 are left alone here, which keeps the split the user dragged.
        layout.setItemLayout (1, 0, 0, 0);
        juce::Component* parts[] = { &arrangeSlot, nullptr, &resizerBar, &mixerSlot };
        layout.layOutComponents (parts, 4, content.getX(), content.getY(), content.getWidth(), content.getHeight(),
                                 true, true);
        resizerBar.setVisible (true);
    }
    else
    {
        arrangeSlot.setBounds (content);
        mixerSlot.setBounds ({});
        resizerBar.setVisible (false);
    }

    arrangeView->setBounds (arrangeSlot.getBounds());
    mixerPanel->setBounds (mixerSlot.getBounds());
    mixerPanel->setVisible (mixerVisibleNow);
}

//==============================================================================
void MainComponent::applyTheme (const juce::String& themeName, juce::Colour accent)
{
    OrvanLookAndFeel::applyTheme (themeName);
    OrvanLookAndFeel::setAccentColour (accent);
    if (auto* lf = dynamic_cast<OrvanLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
        lf->applyPalette();

    if (auto* user = settings.getUserSettings())
    {
        user->setValue ("theme", themeName);
        user->setValue ("accent", accent.toString());
    }

    // Walks the top-level windows, tool windows included; sendLookAndFeelChange() reaches their
    // children too. A DocumentWindow stores its own background colour, so that is set separately.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* c = desktop.getComponent (i);
        if (auto* window = dynamic_cast<juce::DocumentWindow*> (c))
            window->setBackgroundColour (Palette::windowBackground);
        c->sendLookAndFeelChange();
        c->repaint();
    }
    menuItemsChanged();
}

void MainComponent::updateTitle()
{
    const int active = session.getActiveTab();
    const auto title = session.getTabName (active) + (session.isDirty() ? " *" : "") + " - Orvan";
    projectTabs.setTooltip (tabsTooltip());
    projectTabs.repaint();
    if (onTitleChanged)
        onTitleChanged (title);
    // Makes JUCE query getCommandInfo() again, which refreshes state such as undo and redo in
    // menus and buttons.
    commandManager.commandStatusChanged();
}

void MainComponent::zoomToFit()
{
    editState.zoomToFit (getProjectLength (session.getProject()), timeline->getWidth());
}

void MainComponent::showMessage (const juce::String& text)
{
    Questions::current().showMessage ("Orvan", text, Questions::Icon::warning);
}

void MainComponent::stopTransport()
{
    transportCommands.stopTransport();
}

//==============================================================================
void MainComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Change messages arrive asynchronously and may be merged, so the handlers compare with the
    // current state instead of assuming one message per change.
    if (source == &session.changes)
    {
        followShownProject();
        updateTitle();
    }
    else if (source == &editState)
    {
        if (auto* engine = getEngine())
            engine->setLoop (editState.loopOn, editState.loopA, editState.loopB);
        timeline->repaint();
    }
}

void MainComponent::followShownProject()
{
    // ValueTree equality compares identity, not contents, so ordinary edits return here and only a
    // different tree counts as a switch. newProject() also calls this directly; the change message
    // that arrives later then finds nothing to do.
    if (session.getProject() == shownProject)
        return;

    // A menu opened on the project that was shown holds its trees and
    // its undo history, which a closed tab has freed: none may answer.
    juce::PopupMenu::dismissAllActiveMenus();
    windows.followProject (session.getProject());
    shownProject = session.getProject();
}

//==============================================================================
