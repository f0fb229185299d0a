#pragma once

#include "OrvanJuce.h"

// Where the user's scripts live and how they are written: "Orvan/Scripts" in
// the documents folder, ".js" files of UTF-8 text with CR LF line ends and
// no byte-order mark, and the example script "exemplo.js".
namespace ScriptFolder
{
juce::File folder();

// The example script's text, lines joined by CR LF.
juce::String exampleText();

// Creates the folder and, when missing, writes the example into it; the
// example's file either way (it may not exist when the disk refused).
juce::File ensureExample();

// The file a save writes: the chosen one with its extension set to ".js".
juce::File withScriptExtension (const juce::File& chosen);

// Writes the text with CR LF line ends and no byte-order mark; false when
// the file could not be written (nothing else is changed then).
bool write (const juce::File& file, const juce::String& text);
} // namespace ScriptFolder
