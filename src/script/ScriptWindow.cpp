/*
 * Shows one script editor in a desktop window that is hidden, not destroyed, when closed.
 */
#include "script/ScriptWindow.h"

#include "script/ScriptEditor.h"
#include "ui/Palette.h"

ScriptWindow::ScriptWindow (ScriptHost& host)
    : juce::DocumentWindow ("Scripts", Palette::panelBackground, juce::DocumentWindow::allButtons)
{
    setUsingNativeTitleBar (true);
    setContentOwned (new ScriptEditor (host), true);
    setResizable (true, true);
    centreWithSize (getWidth(), getHeight());
}

ScriptEditor& ScriptWindow::getEditor()
{
    // The cast holds because the constructor installs a ScriptEditor as the content.
    return *static_cast<ScriptEditor*> (getContentComponent());
}

void ScriptWindow::closeButtonPressed()
{
    setVisible (false);
}
