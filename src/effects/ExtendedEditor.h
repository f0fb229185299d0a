#pragma once

#include "OrvanJuce.h"

// The editor of a built-in that needs more than its parameter sliders: the
// generic parameter editor below, and a strip of `extraHeight` pixels above it
// that the subclass fills in `layoutExtra`.
class ExtendedEditor : public juce::AudioProcessorEditor
{
public:
    ExtendedEditor (juce::AudioProcessor& processor, int extraHeight);
    ~ExtendedEditor() override;

    void resized() override;

    // The strip above the generic editor, already inset by 8 pixels left and
    // right and 6 top and bottom.
    virtual void layoutExtra (juce::Rectangle<int> strip);

protected:
    // Sizes the editor around the generic editor; subclasses call it once
    // their own children exist, so that the first layout places them too.
    void applyDefaultSize();

    juce::GenericAudioProcessorEditor generic;
    const int extraHeight;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExtendedEditor)
};
