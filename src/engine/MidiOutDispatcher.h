#pragma once

#include "OrvanJuce.h"

#include <functional>
#include <vector>

// Carries the tracks' MIDI blocks from the audio callback to the outputs'
// own scheduling. JUCE's MidiOutput::sendBlockOfMessages allocates and locks
// for every event, so the callback only copies each block into a lock-free
// queue, and this thread hands it on at once with the times the callback
// computed; the output's background thread then sends each event on time.
class MidiOutDispatcher : public juce::Thread
{
public:
    // Where a block goes; the output's sendBlockOfMessages unless a test
    // replaces it before the thread starts.
    using Sink = std::function<void (juce::MidiOutput*, const juce::MidiBuffer&, double startMs, double rate)>;

    explicit MidiOutDispatcher (int capacityBytes = 1 << 16);
    ~MidiOutDispatcher() override;

    // Audio thread, one caller at a time: queues one block, whole or not at
    // all (a full queue drops it, as an overloaded device would). False when
    // dropped. Never allocates, locks or waits.
    bool push (juce::MidiOutput* output, double startMs, double rate, const juce::MidiBuffer& block) noexcept;

    Sink sink;

private:
    struct Header
    {
        juce::MidiOutput* output;
        double startMs;
        double rate;
        int numBytes;
    };

    const int capacity;
    juce::AbstractFifo fifo;
    std::vector<juce::uint8> storage;
    juce::MidiBuffer pending;

    void copyIn (const void* source, int position, int numBytes) noexcept;
    void copyOut (void* dest, int position, int numBytes) const noexcept;
    void dispatchQueued();
    void run() override;

    JUCE_DECLARE_NON_COPYABLE (MidiOutDispatcher)
};
