/*
 * Writes the keys in JUCE's mapping editor through the shared keyText.
 */
#include "ui/KeyMappingEditor.h"

#include "ui/KeyTexts.h"

juce::String KeyMappingEditor::getDescriptionForKeyPress (const juce::KeyPress& key)
{
    return keyText (key);
}
