#pragma once

#include "OrvanJuce.h"
#include "editors/PianoRollContent.h"

class Session;

// The desktop window of the piano roll of one MIDI item. Its title names the
// track and item as they were when it opened. Closing only hides it, so that
// showing it again keeps its zoom, scroll, grid and lane; the owner deletes it.
class PianoRollWindow : public juce::DocumentWindow
{
public:
    PianoRollWindow (Session& session, juce::ValueTree item);

    const juce::ValueTree& getItem() const noexcept  { return item; }
    PianoRollContent& getContent() noexcept          { return *content; }

    // "Piano roll: " + the track's name + " / " + the item's name.
    static juce::String titleFor (const juce::ValueTree& item);

    void closeButtonPressed() override;

private:
    juce::ValueTree item;
    PianoRollContent* content = nullptr;   // owned by the window

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoRollWindow)
};
