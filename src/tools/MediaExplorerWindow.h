#pragma once

#include "tools/MediaExplorer.h"

// The "Navegador de mídia" window; closing it stops the preview and only
// hides it.
class MediaExplorerWindow : public juce::DocumentWindow
{
public:
    MediaExplorerWindow (Session& session, EditState& edit, juce::PropertiesFile* settings);

    MediaExplorer& getExplorer() { return *explorer; }

    void closeButtonPressed() override;

private:
    MediaExplorer* explorer = nullptr;  // owned as the content component
};
