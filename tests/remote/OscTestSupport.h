#pragma once

#include "TestSupport.h"
#include "ui/TransportControl.h"

#include <string>

namespace osctest
{
// A transport whose state the test sets.
struct FakeTransport : TransportControl
{
    bool playing = false, recordingNow = false;
    double position = 0.0;

    bool isPlaying() const override                  { return playing; }
    bool isRecording() const override                { return recordingNow; }
    double getPosition() const override              { return position; }
    void play() override                             { playing = true; }
    void stop() override                             { playing = false; }
    void setPosition (double seconds) override       { position = seconds; }
    void setLoop (bool, double, double) override     {}
    void setMetronome (bool, float) override         {}
    bool startRecording (const std::vector<RecordTarget>&, double, juce::String&, double, bool) override { return false; }
    std::vector<RecordedTake> stopRecording() override { return {}; }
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
