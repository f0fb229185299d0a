#include "editors/ItemPropertiesWindow.h"
#include "editors/ItemProperties.h"
#include "ui/Palette.h"

ItemPropertiesWindow::ItemPropertiesWindow (Session& session, juce::ValueTree itemTree)
    : juce::DialogWindow ("Propriedades do item", Palette::panelBackground, true, true),
      item (std::move (itemTree))
{
    setUsingNativeTitleBar (true);
    panel = new ItemProperties (session, item);
    setContentOwned (panel, true);
    setResizable (false, false);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

ItemPropertiesWindow::~ItemPropertiesWindow()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void ItemPropertiesWindow::closeButtonPressed()
{
    if (closing)
        return;

    closing = true;
    setVisible (false);

    // Deleted later: the close may come from a key or click of the window's
    // own controls, still on the stack.
    juce::Component::SafePointer<ItemPropertiesWindow> self (this);
    juce::MessageManager::callAsync ([self] { delete self.getComponent(); });
}

bool ItemPropertiesWindow::escapeKeyPressed()
{
    closeButtonPressed();
    return true;
}

void ItemPropertiesWindow::globalFocusChanged (juce::Component* focused)
{
    // A text field takes Escape for itself; listening on whatever has the
    // focus here hears the key before the field does. Listeners go with the
    // controls, which all belong to this window.
    if (focused != nullptr && isParentOf (focused))
        focused->addKeyListener (this);
}

bool ItemPropertiesWindow::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (key != juce::KeyPress::escapeKey)
        return false;

    closeButtonPressed();
    return true;
}
