/*
 * Builds the MIDI data in memory and puts it on disk in two separate steps. One tempo map supplies
 * both the tempo events and the beat positions of the items and notes, so the two agree. The note
 * count lets a caller stop before write when there is nothing to export.
 */
#include "app/ProjectMidiExport.h"

#include "engine/TempoMap.h"
#include "model/Identifiers.h"
#include "model/ProjectTree.h"

#include <cmath>

namespace ProjectMidiExport
{
namespace
{
// A minute's 60000000 microseconds divided by the tempo: 120 bpm gives 500000, while 3 bpm would
// give 20000000 and is held at 16777215.
int microsecondsPerQuarter (double bpm)
{
    // Halves go to the even neighbour. A file holds 24 bits here (about 3.6
    // bpm at the slowest); JUCE would keep only the low bits of more.
    return (int) std::min (std::nearbyint (60000000.0 / bpm), (double) 0xffffff);
}
} // namespace

juce::MidiFile build (const juce::ValueTree& project, int& notesExported)
{
    notesExported = 0;
    const auto map = TempoMap::fromProject (project);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (ticksPerQuarter);

    // Every tempo comes from the map's segments, whose tempi are the clamped
    // ones that place the notes below.
    juce::MidiMessageSequence tempo;
    for (const auto& segment : map.segments)
    {
        const double tick = segment.startBeat * ticksPerQuarter;
        tempo.addEvent (juce::MidiMessage::tempoMetaEvent (microsecondsPerQuarter (segment.bpm)), tick);
        tempo.addEvent (juce::MidiMessage::timeSignatureMetaEvent (segment.num, segment.den), tick);
    }
    midi.addTrack (tempo);

    for (const auto& track : getTracks (project))
    {
        if (! track.hasType (IDs::TRACK))
            continue;

        juce::MidiMessageSequence sequence;
        auto name = juce::MidiMessage::textMetaEvent (3, track.getProperty (IDs::name).toString());
        sequence.addEvent (name, 0.0);

        for (const auto& item : track)
        {
            if (! item.hasType (IDs::ITEM) || item.getProperty (IDs::kind).toString() != "midi"
                || (bool) item.getProperty (IDs::itemMute, false))
                continue;

            const double start = item.getProperty (IDs::start, 0.0);
            const double length = item.getProperty (IDs::length, 0.0);
            const double origin = map.itemOriginBeat (item);
            const double b0 = map.beatAt (start);
            const double b1 = map.beatAt (start + length);

            for (const auto& note : item)
            {
                if (! note.hasType (IDs::NOTE))
                    continue;

                const double k = (double) note.getProperty (IDs::beat, 0.0) + origin;
                // The tolerance keeps a note that rounding puts just before the item: with b0 = 4
                // and b1 = 8, a note at 3.9999995 stays and one at 8 is dropped. The negated test
                // also skips a position that is not a number.
                if (! (k >= b0 - 1e-6 && k < b1))
                    continue;

                // JUCE masks a note number to 7 bits (200 would sound as 72).
                const int pitch = juce::jlimit (0, 127, (int) note.getProperty (IDs::pitch, 60));
                // The lower limit is 1 because a note-on with velocity 0 counts as a note-off.
                const int velocity = juce::jlimit (1, 127, (int) note.getProperty (IDs::vel, 100));
                // A note that outlasts the item is cut at its end: k = 7.5, duration 1 and b1 = 8
                // give ticks 7200 and 7680.
                const double end = std::min (b1, k + (double) note.getProperty (IDs::dur, 0.0));
                sequence.addEvent (juce::MidiMessage::noteOn (1, pitch, (juce::uint8) velocity), k * ticksPerQuarter);
                sequence.addEvent (juce::MidiMessage::noteOff (1, pitch), end * ticksPerQuarter);
                ++notesExported;
            }
        }

        sequence.updateMatchedPairs();
        // The name event is already in the sequence, so only a second event shows that the track
        // has notes.
        if (sequence.getNumEvents() > 1)
            midi.addTrack (sequence);
    }

    return midi;
}

bool write (const juce::MidiFile& midi, const juce::File& target)
{
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        // The inner block closes the stream before the temporary file takes the target's place.
        juce::FileOutputStream out (temporary.getFile(), 16384);
        if (! out.openedOk() || ! midi.writeTo (out, 1))
            return false;
        // Buffered bytes may fail only when flushed, so the status is read afterwards.
        out.flush();
        if (! out.getStatus().wasOk())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace ProjectMidiExport
