#pragma once

#include "OrvanJuce.h"

class EditState;

// The pill at the end of the toolbar's second row: shows the grid division
// ("Grade 1/8 ▾"), tinted in the accent while snapping is on, and opens the
// grid menu when clicked. It never takes the keyboard focus. Message thread.
class GridSelector : public juce::Button   // juce::Button is a SettableTooltipClient already
{
public:
    // The edit state must outlive the selector.
    explicit GridSelector (EditState& editState);

    // "Grade " + the division's name (or the beats with three decimals when
    // no division matches) + " ▾".
    juce::String getPillText() const;

    // The grid menu: section "Grade", the divisions as items 1..8 (the one in
    // force ticked), a separator and item 100 "Ajustar à grade (ímã)".
    juce::PopupMenu buildMenu() const;
    // What a menu result does: 1..8 choose that division and switch snapping
    // on, 100 flips snapping, anything else nothing. Sends the EditState
    // change message for a handled result.
    void applyMenuResult (int result);
    // Shows the menu attached to the selector; the result arrives later and
    // is dropped when the selector has gone meanwhile.
    void showMenu();

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    static constexpr int snapItem = 100;

private:
    void clicked() override { showMenu(); }

    EditState& editState;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GridSelector)
};
