// The remote side of MainComponent: the OSC control and the script host run
// commands by name, the scripts move the edit cursor, and the OSC control
// follows the user's settings.
#include "app/MainComponent.h"

#include "model/Session.h"
#include "ui/TextFormats.h"

void MainComponent::setUpRemoteControl()
{
    oscControl.setTransport (getEngine());
    oscControl.onAction = [this] (const juce::String& name) { return router.invokeByName (name); };

    scriptHost.invokeAction = [this] (const juce::String& name) { return router.invokeByName (name); };
    scriptHost.getCursorTime = [this] { return editState.cursor; };
    scriptHost.setCursorTime = [this] (double seconds)
    {
        editState.cursor = seconds;
        if (auto* engine = getEngine())
            engine->setPosition (seconds);
        editState.sendChangeMessage();
    };

    juce::Component::SafePointer<MainComponent> safe (this);
    juce::MessageManager::callAsync ([safe]
    {
        if (safe != nullptr)
            safe->applyOscSettings();
    });
}

