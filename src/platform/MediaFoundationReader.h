#pragma once

#include "OrvanJuce.h"

// The system's source reader of compressed media (Media Foundation on Windows).
// Every call is self-contained: it starts the platform's media services on the
// calling thread, reads, and shuts them down again before it returns, so callers
// on different threads share nothing and never start or stop anything themselves.
class MediaFoundationSourceReader
{
public:
    // Reads the first audio stream of the file as interleaved 32-bit floats.
    // True when the stream was read to its end or to an error reported by the
    // stream itself (what was gathered until then counts as the whole file); the
    // channel count and rate are then above 0. False when the services, the file
    // or the stream could not be opened or a read call failed.
    // Where the system has no such reader (this build outside Windows) it is
    // always false, so decoding goes on to the next fallback.
    static bool readFirstAudioStream (const juce::File& file, std::vector<float>& interleaved,
                                      int& numChannels, int& samplesPerSecond);
};
