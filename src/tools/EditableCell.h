#pragma once

#include "OrvanJuce.h"

#include <functional>

// A table cell label that edits on double-click; losing the focus keeps what
// was typed.
class EditableCell : public juce::Label
{
public:
    EditableCell();

    std::function<void (const juce::String&)> onTextEdited;  // the new text when an edit ends
    std::function<void()> onMouseDown;                        // every mouse press

    void mouseDown (const juce::MouseEvent& e) override;

private:
    void textWasEdited() override;
};
