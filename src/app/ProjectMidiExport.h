#pragma once

#include "OrvanJuce.h"

// The notes of a project's MIDI items as a Standard MIDI File: format 1, 960
// ticks per quarter note, a tempo track from the project's tempo map, then
// one track per track that has notes inside its unmuted MIDI items.
namespace ProjectMidiExport
{
constexpr int ticksPerQuarter = 960;

// The file; notesExported receives the number of notes written.
juce::MidiFile build (const juce::ValueTree& project, int& notesExported);

// Writes the file to a temporary file beside the target and replaces the
// target only when complete, so a failed write keeps an existing file.
bool write (const juce::MidiFile& midi, const juce::File& target);
} // namespace ProjectMidiExport
