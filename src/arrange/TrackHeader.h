#pragma once

#include "OrvanJuce.h"
#include "ui/IconButton.h"
#include "ui/Meter.h"
#include "ui/TcpButton.h"

class EditState;
class Session;

// The control panel of one track in the column left of the timeline: number,
// colour, name, folder level, arm, mute, solo, effects, bypass-all,
// automation and output-side buttons, volume and pan, a meter and the
// recording-input line. Every edit goes into the track's tree as a named undo
// step (the view-only height and collapsed state without undo); the controls
// are never changed directly but re-read from the tree by refresh(). The
// arrange view deletes a header with its track or project, so nothing else
// may hold one.
// Message thread only.
class TrackHeader : public juce::Component,
                    private juce::ValueTree::Listener,
                    private juce::ChangeListener
{
public:
    // The session and edit state must outlive the header.
    TrackHeader (Session& session, EditState& editState, juce::ValueTree track);
    ~TrackHeader() override;

    const juce::ValueTree& getTrack() const noexcept { return track; }

    // Re-reads the track and sets every control from it, without notification.
    void refresh();
    // After the track list changed around a kept header: its number may have
    // moved, and its folder level or folder state may have changed without
    // any change to its own track. Re-lays it out only when they did.
    void refreshFolderLevel();

    // The context menu; it closes when the header goes.
    void showMenu (const juce::PopupMenu::Options& where);
    juce::PopupMenu buildMenu();
    // The lanes to show, show/hide all and the automation modes.
    juce::PopupMenu buildAutomationMenu();

    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void lookAndFeelChanged() override;

    // Reached by tests and by the menus.
    juce::Label nameLabel;
    Icons::IconButton armButton;
    TcpButton muteButton, soloButton, fxButton, bypassAllButton, automationButton, outputSideButton;
    juce::TextButton folderButton;
    juce::Label inputLabel;
    juce::Slider volumeSlider, panSlider;
    Meter meter;

    // The layout rectangles resized() stores for painting.
    juce::Rectangle<int> getNameFieldArea() const noexcept { return nameFieldArea; }
    juce::Rectangle<int> getPanelArea() const noexcept { return panelArea; }
    juce::Rectangle<int> getMeterStripArea() const noexcept { return meterStripArea; }

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void toggle (const juce::Identifier& property, const juce::String& transaction);
    // Listens to the tracks this one sends to, whose names its send lanes show.
    void watchSendTargets();
    void applySelectionColours();
    void setSelectionColours();   // the label colours only, no repaint
    bool isSelected() const;
    int itemLaneHeight() const;

    Session& session;
    EditState& editState;
    juce::ValueTree track;
    juce::Array<juce::ValueTree> sendTargets;

    juce::Rectangle<int> nameFieldArea, numberArea, folderIconArea, meterStripArea, panelArea;
    int depth = 0;
    bool selectionShown = false;   // as the label colours were last set
    bool heightDragging = false;
    int dragStartHeight = 0;

    JUCE_DECLARE_NON_COPYABLE (TrackHeader)
};
