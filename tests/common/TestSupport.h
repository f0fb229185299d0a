#pragma once

#include "OrvanJuce.h"

#include <gtest/gtest.h>

namespace orvantest
{
// The per-process home folder that the test main points HOME and the XDG
// variables at, so no test ever touches the real user's folders.
juce::File testHome();

// A fresh, empty folder below the test home, removed when the object goes.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    const juce::File& get() const { return folder; }
    juce::File child (const juce::String& name) const { return folder.getChildFile (name); }

private:
    juce::File folder;
};

// Runs a program (found on PATH) with an argument list; true when it exits 0.
bool runTool (const juce::StringArray& args, juce::String* output = nullptr, int timeoutMs = 60000);

// True when the program is on PATH.
bool haveTool (const juce::String& name);

// Writes a stereo or mono sine tone WAV with JUCE's writer (no tools needed).
bool writeSineWav (const juce::File& file, double sampleRate, int numChannels, double seconds,
                   double frequency = 440.0, float amplitude = 0.5f, int bits = 24);

// Writes a standard MIDI file of one track holding one middle C a beat long
// (480 ticks per quarter note), replacing the file.
bool writeOneNoteMidi (const juce::File& file);

// Runs the JUCE message loop until the predicate holds or the time runs out.
bool runMessageLoopUntil (std::function<bool()> predicate, int timeoutMs = 5000);

// Runs the message loop until every message posted before the call has been
// delivered, however loaded the machine; false only after timeoutMs. For
// checks that something posted did nothing.
bool deliverPostedMessages (int timeoutMs = 20000);

// Closes every open popup menu and runs the message loop until none is left;
// true when one was open. A menu left open stays modal for the tests that
// follow in the same process.
bool closeOpenMenus();
} // namespace orvantest
