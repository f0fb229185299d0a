/*
 * Moves MIDI blocks between threads through a ring of bytes. push writes a fixed-size header
 * followed by the block's raw event bytes; run polls about once a millisecond, and dispatchQueued
 * rebuilds each block in pending and passes it to sink. The fifo tracks only positions, while
 * copyIn and copyOut handle the wrap in storage.
 */
#include "engine/MidiOutDispatcher.h"

#include <cstring>

MidiOutDispatcher::MidiOutDispatcher (int capacityBytes)
    : juce::Thread ("Orvan MIDI"),
      capacity (std::max (capacityBytes, (int) sizeof (Header) + 64)),
      fifo (capacity),
      storage ((size_t) capacity)
{
    // A queued block is always smaller than the capacity, so the resize in dispatchQueued stays
    // within this reservation.
    pending.data.ensureStorageAllocated (capacity);

    sink = [] (juce::MidiOutput* output, const juce::MidiBuffer& block, double startMs, double rate)
    {
        output->sendBlockOfMessages (block, startMs, rate);
    };
}

MidiOutDispatcher::~MidiOutDispatcher() { stopThread (2000); }

bool MidiOutDispatcher::push (juce::MidiOutput* output, double startMs, double rate,
                              const juce::MidiBuffer& block) noexcept
{
    // The header holds a bare pointer and owns nothing, so the output must outlive its queued
    // records.
    const Header header { output, startMs, rate, block.data.size() };
    const int total = (int) sizeof (Header) + header.numBytes;

    if (fifo.getFreeSpace() < total)
        return false;

    int start1, size1, start2, size2;
    fifo.prepareToWrite (total, start1, size1, start2, size2);

    if (size1 + size2 < total)
        return false;

    copyIn (&header, start1, (int) sizeof (Header));
    copyIn (block.data.begin(), start1 + (int) sizeof (Header), header.numBytes);
    fifo.finishedWrite (total);
    return true;
}

// The fifo's second region always starts at 0, so a record is contiguous
// modulo the capacity.
void MidiOutDispatcher::copyIn (const void* source, int position, int numBytes) noexcept
{
    const auto* bytes = static_cast<const juce::uint8*> (source);
    // With a capacity of 100, 30 bytes at position 90 split into 10 there and 20 at index 0. The
    // position can itself lie past the end, since callers add the header size to start1, hence the
    // modulo.
    const int first = std::min (numBytes, capacity - position % capacity);
    std::memcpy (storage.data() + position % capacity, bytes, (size_t) first);
    std::memcpy (storage.data(), bytes + first, (size_t) (numBytes - first));
}

void MidiOutDispatcher::copyOut (void* dest, int position, int numBytes) const noexcept
{
    auto* bytes = static_cast<juce::uint8*> (dest);
    const int first = std::min (numBytes, capacity - position % capacity);
    std::memcpy (bytes, storage.data() + position % capacity, (size_t) first);
    std::memcpy (bytes + first, storage.data(), (size_t) (numBytes - first));
}

void MidiOutDispatcher::dispatchQueued()
{
    // Records are published whole, so a ready header means a ready block.
    while (fifo.getNumReady() >= (int) sizeof (Header))
    {
        int start1, size1, start2, size2;
        fifo.prepareToRead (fifo.getNumReady(), start1, size1, start2, size2);

        Header header;
        copyOut (&header, start1, (int) sizeof (Header));

        pending.data.resize (header.numBytes);
        copyOut (pending.data.begin(), start1 + (int) sizeof (Header), header.numBytes);
        // This gives the space back to push, so it must follow both copies. A slow sink then holds
        // up no queue space.
        fifo.finishedRead ((int) sizeof (Header) + header.numBytes);

        if (header.output != nullptr && sink)
            sink (header.output, pending, header.startMs, header.rate);
    }
}

void MidiOutDispatcher::run()
{
    while (! threadShouldExit())
    {
        dispatchQueued();
        wait (1);
    }
}
