#pragma once

#include "OrvanJuce.h"
#include "app/MainLayout.h"
#include "app/ProjectTabs.h"
#include "ui/EditState.h"

class AudioEngine;
class Session;

// The content of the main window and the hub of the user interface: it owns
// the project tab strip and the EditState every view shares, lays out the
// window, is the program's one command target and the main window's menu
// bar model, and keeps the window title and the engine's loop in step with
// the Session and the EditState. Message thread only.
class MainComponent : public juce::Component,
                      public juce::ApplicationCommandTarget,
                      public juce::MenuBarModel,
                      private juce::ChangeListener
{
public:
    // The settings are the application's; their user settings are the
    // settings file. The component takes 1400 x 860 pixels.
    MainComponent (Session& session, juce::ApplicationCommandManager& commandManager,
                   juce::ApplicationProperties& settings);
    ~MainComponent() override;

    // Set by the main window: receives every new window title.
    std::function<void (const juce::String&)> onTitleChanged;
    // Set by the application for the "check for updates" menu item; unset: nothing.
    std::function<void()> onCheckForUpdates;

    Session& getSession()                   { return session; }
    EditState& getEditState()               { return editState; }
    ProjectTabs& getProjectTabs()           { return projectTabs; }
    // The engine the Session plays through, or null (tests, no engine).
    AudioEngine* getEngine() const;

    // Where the transport bar, the arrange page and the mixer go; empty while
    // hidden.
    juce::Rectangle<int> getTransportArea() const     { return transportArea; }
    juce::Rectangle<int> getArrangeArea() const       { return arrangeSlot.getBounds(); }
    juce::Rectangle<int> getMixerArea() const         { return mixerVisibleNow ? mixerSlot.getBounds() : juce::Rectangle<int>(); }
    juce::Rectangle<int> getResizerBarArea() const    { return resizerBar.isVisible() ? resizerBar.getBounds() : juce::Rectangle<int>(); }

    void paint (juce::Graphics&) override;
    void resized() override;

    //==============================================================================
    // Theme and accent for the whole program: palette, JUCE's colours, the
    // settings "theme" and "accent", every top-level window repainted.
    void applyTheme (const juce::String& themeName, juce::Colour accent);

    // The window title: the active tab's name, " *" while modified, " - Orvan".
    void updateTitle();

    // Shows the whole active project in the timeline's width.
    void zoomToFit();

    // An asynchronous warning box titled "Orvan".
    void showMessage (const juce::String& text);

    // Stops playback before anything replaces or moves the playing project.
    void stopTransport();

    //==============================================================================
    // Project tabs. Every change of the active tab stops the transport,
    // parks the view of the tab left and restores the view of the new one.
    void selectProjectTab (int index);
    // False, with a message, when four tabs are open already.
    bool addProjectTab (juce::ValueTree tree, const juce::String& name);
    void closeProjectTab (int index);
    void closeAllProjectTabs();
    void closeOtherProjectTabs (int keptIndex);
    void duplicateProjectInNewTab();
    void showProjectTabMenu (int index, juce::Point<int> screenPosition);

    // Asks whether to save the active project when it is modified; the
    // continuation runs after "Salvar" that saved or "Não salvar", never
    // after "Cancelar". Asynchronous.
    void confirmDiscardChanges (std::function<void()> continuation);
    // The same question for every modified tab from the first on, each made
    // active while it is asked about; the continuation runs when none is
    // left, and never once "Cancelar" is answered. Nothing is closed here.
    void confirmCloseAllTabs (std::function<void()> continuation);

    void storeViewState();
    void restoreViewState();

    // Saves the active project (asking for a file when it has none or
    // saveAs is set); the continuation runs only after a successful save.
    void doSave (bool saveAs, std::function<void()> continuation);

    // Windows that edit a part of the shown project (effect chains, piano
    // rolls); they all go when another project tree becomes current.
    void addTreeBoundWindow (std::unique_ptr<juce::Component> window);
    int getNumTreeBoundWindows() const      { return treeBoundWindows.size(); }

    //==============================================================================
    // ApplicationCommandTarget: commands the component does not know go on
    // to the application (JUCE's standard quit).
    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    // The extra command set; each answers false for ids it does not know.
    void getExtraCommands (juce::Array<juce::CommandID>& commands);
    bool getExtraCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result);
    bool performExtra (const InvocationInfo& info);

    // MenuBarModel
    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void saveTo (const juce::File& file, std::function<void()> continuation);
    void drawLogo (juce::Graphics&) const;

    Session& session;
    juce::ApplicationCommandManager& commandManager;
    juce::ApplicationProperties& settings;

    EditState editState;
    ProjectTabs projectTabs;
    juce::StretchableLayoutManager layout;
    juce::StretchableLayoutResizerBar resizerBar { &layout, 2, false };

    // Stand-ins that the layout manager sizes where the arrange page and the
    // mixer go; never shown.
    juce::Component arrangeSlot, mixerSlot;
    juce::Rectangle<int> transportArea;
    bool mixerVisibleNow = false;

    juce::ValueTree shownProject;
    juce::OwnedArray<juce::Component> treeBoundWindows;

    JUCE_DECLARE_NON_COPYABLE (MainComponent)
};
