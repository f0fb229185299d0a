#pragma once

#include "OrvanJuce.h"
#include "mixer/FxChainComponent.h"

class Session;

// The desktop window of one effect chain. Its title names the track as it was
// when it opened. It grows when a larger editor asks for room and never
// shrinks on its own; closing only hides it, the owner deletes it.
class FxChainWindow : public juce::DocumentWindow
{
public:
    FxChainWindow (Session& session, juce::ValueTree track, std::function<void()> onManagePlugins);

    const juce::ValueTree& getTrack() const noexcept  { return track; }
    FxChainComponent& getChain() noexcept             { return *content; }

    // "FX: Master" for the master, else "FX: " + the track's name.
    static juce::String titleFor (const juce::ValueTree& track);

    void closeButtonPressed() override;

private:
    juce::ValueTree track;
    FxChainComponent* content = nullptr;   // owned by the window

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxChainWindow)
};
