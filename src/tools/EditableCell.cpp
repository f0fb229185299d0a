/*
 * Passes a label's mouse presses and finished edits on to callbacks set from outside, and skips a
 * callback that is unset.
 */
#include "tools/EditableCell.h"

#include "ui/Palette.h"

EditableCell::EditableCell()
{
    setEditable (false, true, false);
    setColour (juce::Label::textColourId, Palette::text);
    setColour (juce::Label::textWhenEditingColourId, Palette::text);
    setColour (juce::Label::backgroundWhenEditingColourId, Palette::windowBackground);
}

void EditableCell::mouseDown (const juce::MouseEvent& e)
{
    if (onMouseDown)
        onMouseDown();
    // Without the base call the label would miss the press.
    juce::Label::mouseDown (e);
}

void EditableCell::textWasEdited()
{
    if (onTextEdited)
        onTextEdited (getText());
}
