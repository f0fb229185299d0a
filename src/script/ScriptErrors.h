#pragma once

#include "OrvanJuce.h"

// The error texts of the script engine as the user reads them: in Portuguese.
// The engine words its messages in English; those are looked up here, and a
// script's own messages (throw new Error ("...")) pass unchanged.
namespace ScriptErrors
{
// The line the user reads for a failed script: "Linha 3: Erro de tipo: ..."
// from the error's type name ("TypeError"), its message and its line (0 when
// unknown). An engine message gets its Portuguese text and a final period.
juce::String describe (const juce::String& typeName, const juce::String& message, int line);

// The Portuguese text of one of the engine's messages, without the line
// that compile errors carry at their end; empty for any other text.
juce::String portugueseOf (const juce::String& message);
} // namespace ScriptErrors
