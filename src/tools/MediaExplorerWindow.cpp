/*
 * Hosts the explorer as owned content and takes its initial size, 520 by 620, unless mobile mode
 * fills the screen.
 */
#include "tools/MediaExplorerWindow.h"

#include "model/Session.h"
#include "ui/Palette.h"
#include "ui/TextFormats.h"

MediaExplorerWindow::MediaExplorerWindow (Session& session, EditState& edit, juce::PropertiesFile* settings)
    : juce::DocumentWindow (utf8 ("Navegador de mídia"), Palette::panelBackground, juce::DocumentWindow::closeButton)
{
    setUsingNativeTitleBar (true);
    explorer = new MediaExplorer (session, edit, settings);
    setContentOwned (explorer, true);
    setResizable (true, true);
    setResizeLimits (360, 380, 4000, 4000);
    if (mobileMode)
        setFullScreen (true);
    else
        centreWithSize (getWidth(), getHeight());
}

void MediaExplorerWindow::closeButtonPressed()
{
    // Hiding doesn't destroy the explorer, so the stop in its destructor wouldn't run and the
    // engine would keep playing.
    explorer->stopPreview();
    setVisible (false);
}
