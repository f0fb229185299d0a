#pragma once

#include "OrvanJuce.h"

class ItemProperties;
class Session;

// The dialog "Propriedades do item" around the panel of one item. It does not
// block the rest of the program. Escape closes it wherever the keyboard focus
// is inside it, a text field's included; closing deletes it once the event
// that closed it is over. Message thread only.
class ItemPropertiesWindow : public juce::DialogWindow,
                             private juce::FocusChangeListener,
                             private juce::KeyListener
{
public:
    ItemPropertiesWindow (Session& session, juce::ValueTree item);
    ~ItemPropertiesWindow() override;

    const juce::ValueTree& getItem() const noexcept  { return item; }
    ItemProperties& getProperties() noexcept         { return *panel; }

    void closeButtonPressed() override;
    bool escapeKeyPressed() override;

private:
    void globalFocusChanged (juce::Component* focused) override;
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    using juce::DialogWindow::keyPressed;

    juce::ValueTree item;
    ItemProperties* panel = nullptr;   // owned by the window
    bool closing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ItemPropertiesWindow)
};
