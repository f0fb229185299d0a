#pragma once

#include "TestSupport.h"
#include "FakeTransport.h"

#include <string>

namespace osctest
{
// The shared stand-in transport, whose commands from a peer change its state.
struct FakeTransport : ::FakeTransport
{
    void play() override                       { playing = true; }
    void stop() override                       { playing = false; }
    void setPosition (double seconds) override { position = seconds; }
};

// A free UDP port on the loopback interface (free when asked).
inline int freePort()
{
    juce::DatagramSocket probe;
    probe.bindToPort (0, "127.0.0.1");
    return probe.getBoundPort();
}

// Datagram bytes built piece by piece, padded as OSC pads them.
struct Bytes
{
    std::string data;

    Bytes& text (const std::string& s)
    {
        data += s;
        data.push_back ('\0');
        while (data.size() % 4 != 0)
            data.push_back ('\0');
        return *this;
    }

    Bytes& int32 (juce::int32 v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            data.push_back ((char) ((juce::uint32) v >> shift));
        return *this;
    }

    Bytes& float32 (float v)
    {
        juce::int32 bits;
        std::memcpy (&bits, &v, 4);
        return int32 (bits);
    }

    Bytes& raw (const std::string& s)
    {
        data += s;
        return *this;
    }
};
} // namespace osctest
