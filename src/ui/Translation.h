#pragma once

#include "OrvanJuce.h"

#include <memory>

// The Portuguese texts of JUCE's own widgets (message boxes, file choosers,
// the audio device selector, the key-mapping editor, the plug-in list), as
// stored in the program, with case-sensitive keys.
std::unique_ptr<juce::LocalisedStrings> makePortugueseTranslation();
