#include "app/MainComponent.h"
#include "editors/PianoRollWindow.h"
#include "model/Identifiers.h"
#include "model/Session.h"

void MainComponent::showPianoRoll (juce::ValueTree item)
{
    if (! item.isValid() || item[IDs::kind].toString() != "midi")
        return;

    const auto key = item[IDs::id].toString();
    auto& window = pianoRollWindows[key];

    // An undo may have put back another tree under the same id: a window on
    // the old tree would edit notes nobody plays.
    if (window == nullptr || window->getItem() != item)
        window = std::make_unique<PianoRollWindow> (session, item);

    window->setVisible (true);
    window->toFront (true);
}

PianoRollWindow* MainComponent::getPianoRollWindow (const juce::String& itemId) const
{
    const auto found = pianoRollWindows.find (itemId);
    return found != pianoRollWindows.end() ? found->second.get() : nullptr;
}
