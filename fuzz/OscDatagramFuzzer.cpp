/*
 * Keeps one project and one remote control for the whole run, so values set by one datagram are
 * the starting point of the next. After each input the ranges are checked even when decoding gave
 * no message. The seeds are datagrams built by hand from padded strings and big-endian integers.
 */
#include "FuzzTarget.h"

#include "model/ProjectTree.h"
#include "model/Session.h"
#include "remote/OscControl.h"
#include "remote/OscDatagram.h"

#include <cmath>
#include <string>

// Decodes the input as an OSC datagram from the peer and hands the message to
// the remote control of a project with two tracks. Whatever arrives, the
// tempo and every gain must stay finite and in the model's ranges.
namespace
{
Session& session()
{
    static auto* instance = new Session (nullptr, nullptr);
    return *instance;
}

OscControl& control()
{
    static auto* instance = new OscControl (session());
    return *instance;
}

bool inRange (const juce::var& value, double low, double high)
{
    const double v = value;
    return std::isfinite (v) && v >= low && v <= high;
}

std::string padded (const std::string& text)
{
    // An OSC string ends in at least one zero and fills a multiple of four bytes: "/tempo" takes
    // 8, and "Nada", already four long, also takes 8.
    std::string result = text;
    result.push_back ('\0');
    while (result.size() % 4 != 0)
        result.push_back ('\0');
    return result;
}

std::string int32 (juce::uint32 v)
{
    return { (char) (v >> 24), (char) (v >> 16), (char) (v >> 8), (char) v };
}
} // namespace

void orvanFuzzOne (const std::uint8_t* data, size_t size)
{
    auto& s = session();
    // Rebuilt only when the track count is no longer two, as on the first input, which saves a new
    // project per datagram.
    if (getTracks (s.getProject()).getNumChildren() != 2)
    {
        s.newProject();
        s.addTrack ("A");
        s.addTrack ("B");
    }

    if (auto message = OscDatagram::decode (data, size))
        control().oscMessageReceived (*message);

    const auto project = s.getProject();
    if (! inRange (project.getProperty (IDs::bpm, 120.0), 20.0, 400.0)
        || ! inRange (getMaster (project).getProperty (IDs::volume, 1.0), 0.0, 4.0))
        orvanfuzz::fuzzFailure ("tempo or master volume out of range");

    for (const auto& track : getTracks (project))
        if (! inRange (track.getProperty (IDs::volume, 1.0), 0.0, 4.0) || ! inRange (track.getProperty (IDs::pan, 0.0), -1.0, 1.0))
            orvanfuzz::fuzzFailure ("a track's volume or pan out of range");

    // The session outlives the input, so undo steps would otherwise add up over the run.
    s.getUndoManager()->clearUndoHistory();
    orvanfuzz::drainMessages();
}

void orvanFuzzSeeds (const juce::File& folder)
{
    // Floats are given as their IEEE 754 bits: 0x43050000 is 133, 0x3f000000 is 0.5 and 0x7f800000
    // is infinity, which must not reach the master volume. The volume seed sends an integer, -6,
    // instead of a float. The blob is its length 3, then "abc" padded to four bytes, then the
    // integer argument.
    const std::pair<const char*, std::string> seeds[] = {
        { "tempo", padded ("/tempo") + padded (",f") + int32 (0x43050000) },
        { "volume", padded ("/track/2/volume") + padded (",i") + int32 ((juce::uint32) -6) },
        { "pan", padded ("//track//1//pan") + padded (",f") + int32 (0x3f000000) },
        { "master", padded ("/master/volume") + padded (",f") + int32 (0x7f800000) },
        { "action", padded ("/action") + padded (",s") + padded ("Nada") },
        { "blob", padded ("/track/1/mute") + padded (",bi") + int32 (3) + padded ("abc") + int32 (1) },
    };

    for (const auto& [name, bytes] : seeds)
        orvanfuzz::writeSeed (folder, juce::String (name) + ".osc", bytes.data(), bytes.size());
}
