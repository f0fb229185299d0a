#pragma once

#include <juce_core/juce_core.h>

// The names of the project tree the engine reads itself: the tempo map and
// the position of an item's content. The model's Identifiers.h holds these
// and the rest of the format in the same namespace. Their texts are the
// project file format: never change one.
namespace IDs
{
inline const juce::Identifier TEMPOMAP { "TEMPOMAP" };
inline const juce::Identifier TEMPO { "TEMPO" };
inline const juce::Identifier bpm { "bpm" };
inline const juce::Identifier timeSigNum { "timeSigNum" };
inline const juce::Identifier timeSigDen { "timeSigDen" };
inline const juce::Identifier time { "time" };
inline const juce::Identifier start { "start" };
inline const juce::Identifier offset { "offset" };
} // namespace IDs
