/*
 * Decodes the embedded translation bytes as UTF-8 and parses them into a new LocalisedStrings that
 * the caller owns.
 */
#include "ui/Translation.h"

#include "OrvanBinaryData.h"

std::unique_ptr<juce::LocalisedStrings> makePortugueseTranslation()
{
    const auto text = juce::String::fromUTF8 (OrvanBinaryData::translation_ptbr_txt,
                                              OrvanBinaryData::translation_ptbr_txtSize);
    return std::make_unique<juce::LocalisedStrings> (text, false);
}
