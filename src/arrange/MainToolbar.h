#pragma once

#include "OrvanJuce.h"
#include "arrange/GridSelector.h"
#include "ui/IconButton.h"

class EditState;

// The two rows of flat icon buttons over the track headers: file, undo,
// metronome and loop in the first row, the editing switches and the grid
// selector in the second. Each button invokes one application command
// asynchronously, so clicks share the path of keys, menus and remote control;
// the switches show the EditState and undo/redo grey out (polled at 4 Hz)
// when their command is disabled. Message thread only.
class MainToolbar : public juce::Component,
                    private juce::ChangeListener,
                    private juce::Timer
{
public:
    // Both must outlive the toolbar.
    MainToolbar (EditState& editState, juce::ApplicationCommandManager& commands);
    ~MainToolbar() override;

    // Every button in creation order (first row, then second), with its
    // command id at the same index.
    const juce::Array<Icons::IconButton*>& getButtons() const noexcept { return allButtons; }
    const juce::Array<int>& getCommandIds() const noexcept { return commandIds; }
    // The button that invokes the command, or nullptr.
    Icons::IconButton* getButtonFor (int commandId) const;
    GridSelector& getGridSelector() noexcept { return gridSelector; }

    // Sets every switch from the EditState (without notification).
    void refreshToggles();
    // Enables undo and redo exactly when their command is enabled in its
    // current target; an unregistered command leaves its button alone.
    void refreshUndoButtons();

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void add (juce::OwnedArray<Icons::IconButton>& row, Icons::Id icon, const juce::String& tooltip, int commandId,
              bool isSwitch);
    void changeListenerCallback (juce::ChangeBroadcaster*) override { refreshToggles(); }
    void timerCallback() override { refreshUndoButtons(); }

    EditState& editState;
    juce::ApplicationCommandManager& commands;
    juce::OwnedArray<Icons::IconButton> firstRow, secondRow;
    juce::Array<Icons::IconButton*> allButtons;
    juce::Array<int> commandIds;
    GridSelector gridSelector;
    double shownGridBeats = -1.0;
    bool shownSnap = false;

    JUCE_DECLARE_NON_COPYABLE (MainToolbar)
};
