#pragma once

#include "OrvanJuce.h"
#include "editors/PianoRollCanvas.h"

class Session;

// A toolbar (grid, lower lane, quantise menu, select all, delete, help line)
// above the piano-roll canvas of one MIDI item. Message thread only.
class PianoRollContent : public juce::Component
{
public:
    PianoRollContent (Session& session, juce::ValueTree item);

    // Grid beats of the grid box's ids 1 ... 6 ("1/4" ... "1/16T"); 0.25 for any other id.
    static double gridBeatsForId (int id);
    // The lane's controller for the lane box's ids (clamped to 1 ... 9): -1 for velocities.
    static int laneControllerForId (int id);

    PianoRollCanvas& getCanvas() noexcept            { return canvas; }
    juce::ComboBox& getGridBox() noexcept            { return gridBox; }
    juce::ComboBox& getLaneBox() noexcept            { return laneBox; }
    juce::TextButton& getQuantizeButton() noexcept   { return quantizeButton; }
    juce::TextButton& getSelectAllButton() noexcept  { return selectAllButton; }
    juce::TextButton& getDeleteButton() noexcept     { return deleteButton; }
    juce::Label& getHelpLabel() noexcept             { return helpLabel; }

    // The quantise menu of the toolbar button.
    juce::PopupMenu makeQuantizeMenu();

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    PianoRollCanvas canvas;
    juce::ComboBox gridBox, laneBox;
    juce::TextButton quantizeButton, selectAllButton, deleteButton;
    juce::Label helpLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoRollContent)
};
