/*
 * Puts the piano roll content of one MIDI item into a resizable native window that hides on close.
 */
#include "editors/PianoRollWindow.h"
#include "model/Identifiers.h"
#include "ui/Palette.h"

PianoRollWindow::PianoRollWindow (Session& session, juce::ValueTree itemTree)
    : juce::DocumentWindow ("Piano roll", Palette::panelBackground, juce::DocumentWindow::allButtons, true),
      item (std::move (itemTree))
{
    setName (titleFor (item));
    setUsingNativeTitleBar (true);
    content = new PianoRollContent (session, item);
    // The true makes the window fit itself to the content, so the size centred below is the
    // content's own, not an empty window's.
    setContentOwned (content, true);
    setResizable (true, true);
    centreWithSize (getWidth(), getHeight());
}

juce::String PianoRollWindow::titleFor (const juce::ValueTree& item)
{
    return "Piano roll: " + item.getParent().getProperty (IDs::name).toString() + " / "
           + item.getProperty (IDs::name).toString();
}

void PianoRollWindow::closeButtonPressed()
{
    setVisible (false);
}
