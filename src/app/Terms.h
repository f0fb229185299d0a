#pragma once

#include "OrvanJuce.h"

// The content of "Termos de uso do Orvan": the terms, read-only, and a
// "Fechar" button that closes the dialog around it. 680 x 620 pixels.
class Terms : public juce::Component
{
public:
    explicit Terms (const juce::String& text);
    void resized() override;

    // The embedded terms as shown: UTF-8 without a byte-order mark, "\n"
    // line ends, a sentence pointing to the site when the text is empty.
    static juce::String text();
    static juce::String textFrom (const char* data, int size);

    juce::TextEditor& getEditor()    { return editor; }
    juce::TextButton& getCloseButton() { return close; }

private:
    juce::TextEditor editor;
    juce::TextButton close { "Fechar" };
};
