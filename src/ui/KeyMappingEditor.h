#pragma once

#include "OrvanJuce.h"

// JUCE's key-mapping editor with the keys written as the rest of the program
// writes them (see keyText).
class KeyMappingEditor : public juce::KeyMappingEditorComponent
{
public:
    using juce::KeyMappingEditorComponent::KeyMappingEditorComponent;

    juce::String getDescriptionForKeyPress (const juce::KeyPress& key) override;
};
