#include "app/MainComponent.h"
#include "model/Identifiers.h"
#include "model/Session.h"

void MainComponent::showFxChain (juce::ValueTree track)
{
    if (! track.hasType (IDs::TRACK) && ! track.hasType (IDs::MASTER))
        return;

    const auto key = track.hasType (IDs::MASTER) ? juce::String ("master") : track[IDs::id].toString();
    auto& window = fxChainWindows[key];

    // An undo may have put back another tree under the same id: a window on
    // the old tree would edit a chain nobody plays.
    if (window == nullptr || window->getTrack() != track)
        window = std::make_unique<FxChainWindow> (session, track, [this] { showPluginManager(); });

    window->setVisible (true);
    window->toFront (true);
}

FxChainWindow* MainComponent::getFxChainWindow (const juce::String& key) const
{
    const auto found = fxChainWindows.find (key);
    return found != fxChainWindows.end() ? found->second.get() : nullptr;
}

void MainComponent::showPluginManager()
{
    auto* host = session.getPluginHost();
    if (host == nullptr)
        return;

    if (pluginManager == nullptr)
        pluginManager = std::make_unique<PluginManagerWindow> (*host, settings.getUserSettings());

    pluginManager->setVisible (true);
    pluginManager->toFront (true);
}

void MainComponent::showItemProperties (juce::ValueTree item)
{
    if (! item.hasType (IDs::ITEM))
        return;

    std::erase_if (itemPropertiesWindows, [] (const auto& window) { return window == nullptr; });

    // Not modal: the project goes on playing and being edited while it is
    // open, and it follows every change of the item.
    auto* window = new ItemPropertiesWindow (session, item);
    window->centreAroundComponent (this, window->getWidth(), window->getHeight());
    window->setVisible (true);
    window->toFront (true);
    itemPropertiesWindows.emplace_back (window);
}

juce::Array<ItemPropertiesWindow*> MainComponent::getItemPropertiesWindows() const
{
    juce::Array<ItemPropertiesWindow*> open;
    for (const auto& window : itemPropertiesWindows)
        if (window != nullptr)
            open.add (window.getComponent());
    return open;
}
