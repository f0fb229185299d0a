/*
 * Wraps an FxChainComponent in a desktop window and enlarges the window when the chain asks for
 * more room.
 */
#include "mixer/FxChainWindow.h"
#include "model/Identifiers.h"
#include "ui/Palette.h"

FxChainWindow::FxChainWindow (Session& session, juce::ValueTree trackTree, std::function<void()> onManagePlugins)
    : juce::DocumentWindow ("FX", Palette::panelBackground, juce::DocumentWindow::closeButton, true),
      track (std::move (trackTree))
{
    setName (titleFor (track));
    setUsingNativeTitleBar (true);

    // Made before the size hook is set, so the first editor does not widen
    // the window past the chain's own size.
    content = new FxChainComponent (session, track, std::move (onManagePlugins));
    setContentOwned (content, true);

    content->onPreferredSize = [this] (int width, int height)
    {
        // The request is in content pixels, so the height the window adds around its content is
        // measured and added: 360 asked with 26 around it needs 386.
        const auto titleBar = getHeight() - getContentComponent()->getHeight();
        setSize (std::max (getWidth(), width), std::max (getHeight(), titleBar + height));
    };

    setResizable (true, false);
    centreWithSize (getWidth(), getHeight());
}

juce::String FxChainWindow::titleFor (const juce::ValueTree& track)
{
    return "FX: " + (track.hasType (IDs::MASTER) ? juce::String ("Master") : track.getProperty (IDs::name).toString());
}

void FxChainWindow::closeButtonPressed()
{
    // The chain and its open editor stay alive while the window is hidden.
    setVisible (false);
}
