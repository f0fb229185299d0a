#pragma once

#include "OrvanJuce.h"

#include <functional>
#include <memory>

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

    // How the editor asks for an existing file: a title, the file or folder
    // it starts at, a wildcard pattern such as "*.wav" and where the answer
    // goes (juce::File() when the user cancelled), later on the message
    // thread. The host that shows the editor sets it so that the question
    // goes where the program's other questions go; unset, JUCE's own chooser
    // opens.
    using FileRequest = std::function<void (const juce::String& title, const juce::File& start,
                                            const juce::String& pattern, std::function<void (juce::File)> onChosen)>;
    FileRequest fileRequest;

protected:
    // Asks for a file through fileRequest or, unset, JUCE's chooser. The
    // answer may come after this editor is gone: onChosen must check.
    void chooseFileToOpen (const juce::String& title, const juce::File& start, const juce::String& pattern,
                           std::function<void (juce::File)> onChosen);

    // Sizes the editor around the generic editor; subclasses call it once
    // their own children exist, so that the first layout places them too.
    void applyDefaultSize();

    juce::GenericAudioProcessorEditor generic;
    const int extraHeight;

private:
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExtendedEditor)
};
