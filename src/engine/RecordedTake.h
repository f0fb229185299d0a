#pragma once

#include "OrvanJuce.h"

#include <vector>

// The records a recording passes between the session and the engine, apart
// from the engine itself, so that the session's recording code and the
// transport seam need none of its device or callback members.

// What the session hands over for one armed track when recording starts.
struct RecordTarget
{
    juce::String trackId;
    int inputChannel = 0;       // first device input channel (audio)
    int numChannels = 1;        // 1 or 2 (audio)
    juce::File file;            // WAV file to create (audio)
    bool isMidi = false;
    juce::String midiInDevice;  // identifier; empty = any device (MIDI)
    int midiInChannel = 0;      // 1..16 to keep; 0 = all (MIDI)
};

// One MIDI message captured while recording.
struct RecordedMidiEvent
{
    double time = 0.0;          // project seconds
    juce::MidiMessage message;
    int deviceIndex = -1;       // index in midiInputDevices; -1 in an empty slot
};

// One finished take, handed back to the session.
struct RecordedTake
{
    juce::String trackId;
    juce::File file;
    double start = 0.0;
    double offset = 0.0;
    double length = 0.0;
    bool isMidi = false;
    std::vector<RecordedMidiEvent> events;
    double punchLength = 0.0;
};
