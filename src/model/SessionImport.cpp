#include "model/Session.h"

#include "model/ItemOps.h"
#include "model/ProjectTree.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace
{
// A Standard MIDI File longer than this, by its own tempo, is taken for a
// damaged one rather than imported as a track of days.
constexpr double longestMidiFileSeconds = 24.0 * 3600.0;

// How the file counts its time: ticks per quarter note (positions are beats)
// or, in SMPTE files, ticks per second.
struct FileClock
{
    double ticksPerQuarter = 0.0;
    double ticksPerSecond = 0.0;

    bool read (short timeFormat)
    {
        if (timeFormat > 0)
        {
            ticksPerQuarter = timeFormat;
            return true;
        }

        const auto framesPerSecond = -(timeFormat >> 8);
        const auto ticksPerFrame = timeFormat & 0xff;
        ticksPerSecond = (double) framesPerSecond * ticksPerFrame;
        return timeFormat < 0 && ticksPerSecond > 0.0;
    }
};

// Places file positions in a project whose tempo map already holds the file's
// tempo. In beat-based files every position is its beat after the import
// position, so notes land on the beats of the (rounded) tempo map, never
// drifting by the rounding; SMPTE files are placed by their seconds.
struct Placement
{
    FileClock clock;
    double x = 0.0;
    double beatAtX = 0.0;

    double timeOf (const TempoMap& map, double tick) const
    {
        if (clock.ticksPerQuarter > 0.0)
            return map.timeAtBeat (beatAtX + tick / clock.ticksPerQuarter);

        return x + tick / clock.ticksPerSecond;
    }

    // Beats from the content origin of an item placed at x with offset 0.
    double itemBeatOf (const TempoMap& map, double tick) const
    {
        if (clock.ticksPerQuarter > 0.0)
            return tick / clock.ticksPerQuarter;

        return map.beatAt (x + tick / clock.ticksPerSecond) - beatAtX;
    }
};

struct MeterEntry
{
    double tick = 0.0;
    double bpm = 120.0;
    int num = 4;
    int den = 4;
};

// JUCE's file reader puts a note-off before a note-on of the same tick, so a
// note whose off shares its on's tick would sound until its key's next event.
// Such an off belongs to that on unless the key is sounding already (then it
// ends the earlier note and the on starts a new one).
void placeSameTickNoteOffsAfterTheirNoteOns (juce::MidiMessageSequence& sequence)
{
    std::vector<juce::MidiMessage> events;
    events.reserve ((size_t) sequence.getNumEvents());

    for (const auto* event : sequence)
        events.push_back (event->message);

    // A crafted file can hold a note byte of 128 or more (JUCE does not mask
    // it); the key stays inside the table all the same.
    const auto keyOf = [] (const juce::MidiMessage& m)
    { return (size_t) (m.getChannel() * 128 + (m.getNoteNumber() & 127)); };
    std::vector<int> sounding (17 * 128, 0);
    bool moved = false;

    for (size_t start = 0; start < events.size();)
    {
        auto end = start;

        while (end < events.size() && events[end].getTimeStamp() == events[start].getTimeStamp())
            ++end;

        for (auto i = start; i < end;)
        {
            const auto& m = events[i];

            if (m.isNoteOn())
                ++sounding[keyOf (m)];
            else if (m.isNoteOff() && sounding[keyOf (m)] > 0)
                --sounding[keyOf (m)];
            else if (m.isNoteOff())
            {
                auto on = i + 1;

                while (on < end && ! (events[on].isNoteOn() && keyOf (events[on]) == keyOf (m)))
                    ++on;

                if (on < end)
                {
                    // The off moves just behind its on; the event now at i is looked at next.
                    std::rotate (events.begin() + (std::ptrdiff_t) i, events.begin() + (std::ptrdiff_t) i + 1,
                                 events.begin() + (std::ptrdiff_t) on + 1);
                    moved = true;
                    continue;
                }
            }

            ++i;
        }

        start = end;
    }

    if (! moved)
        return;

    sequence.clear();

    for (const auto& m : events)
        sequence.addEvent (m);
}

bool hasNotes (const juce::MidiMessageSequence& sequence)
{
    for (const auto* event : sequence)
        if (event->message.isNoteOn())
            return true;

    return false;
}

// The file's tempo and meter in tick order, one entry per tick, each with the
// whole state in force from there. Tempi are kept to a tenth of a bpm.
std::vector<MeterEntry> meterEntries (const juce::MidiFile& midi, const TempoMap::Segment& atStart)
{
    std::vector<const juce::MidiMessage*> events;

    for (int t = 0; t < midi.getNumTracks(); ++t)
        for (const auto* event : *midi.getTrack (t))
            if (event->message.isTempoMetaEvent() || event->message.isTimeSignatureMetaEvent())
                events.push_back (&event->message);

    std::stable_sort (events.begin(), events.end(), [] (const auto* a, const auto* b)
                      { return a->getTimeStamp() < b->getTimeStamp(); });

    std::vector<MeterEntry> entries;
    MeterEntry state { 0.0, atStart.bpm, atStart.num, atStart.den };

    for (const auto* message : events)
    {
        if (message->isTempoMetaEvent())
        {
            const auto secondsPerQuarter = message->getTempoSecondsPerQuarterNote();

            if (! (secondsPerQuarter > 0.0))
                continue;

            // Nearest tenth, halves to even (the default rounding mode).
            state.bpm = std::nearbyint (600.0 / secondsPerQuarter) / 10.0;
        }
        else
        {
            // JUCE shifts by the stored exponent unchecked; a crafted byte
            // gives no meter anyone writes, so such an event is skipped.
            const auto* data = message->getMetaEventData();

            if (message->getMetaEventLength() < 2 || data[0] == 0 || data[1] > 6)
                continue;

            state.num = data[0];
            state.den = 1 << data[1];
        }

        state.tick = message->getTimeStamp();

        if (! entries.empty() && entries.back().tick == state.tick)
            entries.back() = state;
        else
            entries.push_back (state);
    }

    return entries;
}

int clampedControllerValue (int controller, int value)
{
    return controller == 128 ? juce::jlimit (-8192, 8191, value) : juce::jlimit (0, 127, value);
}

// The controller events of one imported track, gathered in one pass with the
// rule of setControllerEvent (one value per controller and position, the
// later replacing the earlier in its place) and then appended in the order
// they first appeared. Writing them one by one with setControllerEvent scans
// the item for each, which made a dense file take minutes.
class ControllerEvents
{
public:
    void add (const juce::MidiMessage& message, double beat)
    {
        if (message.isController())
            add (message.getControllerNumber(), beat, message.getControllerValue());
        else if (message.isPitchWheel())
            add (128, beat, message.getPitchWheelValue() - 8192);
        else if (message.isChannelPressure())
            add (129, beat, message.getChannelPressureValue());
    }

    void appendTo (juce::ValueTree item) const
    {
        for (const auto& event : events)
        {
            juce::ValueTree cc (IDs::CC);
            cc.setProperty (IDs::beat, event.beat, nullptr);
            cc.setProperty (IDs::ctrl, event.controller, nullptr);
            cc.setProperty (IDs::value, event.value, nullptr);
            item.appendChild (cc, nullptr);
        }
    }

private:
    struct Event
    {
        int controller;
        double beat;
        int value;
    };

    void add (int controller, double beat, int value)
    {
        value = clampedControllerValue (controller, value);
        beat = std::max (beat, 0.0);

        auto& positions = byController[controller];
        const auto near = positions.lower_bound (beat - 1.0e-6);

        if (near != positions.end() && std::abs (near->first - beat) < 1.0e-6)
        {
            events[near->second].value = value;
            return;
        }

        positions.emplace (beat, events.size());
        events.push_back ({ controller, beat, value });
    }

    std::vector<Event> events;
    std::map<int, std::map<double, size_t>> byController;
};

juce::String trackNameOf (const juce::MidiMessageSequence& sequence)
{
    juce::String name;

    for (const auto* event : sequence)
        if (event->message.isTrackNameEvent())
            name = event->message.getTextFromTextMetaEvent();

    return name;
}
} // namespace

//==============================================================================
juce::ValueTree addNote (juce::ValueTree item, int pitch, double beat, double duration, int velocity,
                         juce::UndoManager* undo)
{
    juce::ValueTree note (IDs::NOTE);
    note.setProperty (IDs::pitch, juce::jlimit (0, 127, pitch), nullptr);
    note.setProperty (IDs::beat, std::max (beat, 0.0), nullptr);
    note.setProperty (IDs::dur, std::max (duration, 0.001), nullptr);
    note.setProperty (IDs::vel, juce::jlimit (1, 127, velocity), nullptr);
    item.appendChild (note, undo);
    return note;
}

juce::ValueTree setControllerEvent (juce::ValueTree item, int controller, double beat, int value,
                                    juce::UndoManager* undo)
{
    value = clampedControllerValue (controller, value);
    beat = std::max (beat, 0.0);

    for (auto cc : item)
    {
        if (cc.hasType (IDs::CC) && (int) cc.getProperty (IDs::ctrl, 0) == controller
            && std::abs ((double) cc.getProperty (IDs::beat, 0.0) - beat) < 1.0e-6)
        {
            cc.setProperty (IDs::value, value, undo);
            return cc;
        }
    }

    juce::ValueTree cc (IDs::CC);
    cc.setProperty (IDs::beat, beat, nullptr);
    cc.setProperty (IDs::ctrl, controller, nullptr);
    cc.setProperty (IDs::value, value, nullptr);
    item.appendChild (cc, undo);
    return cc;
}

bool setControllerFromMessage (juce::ValueTree item, const juce::MidiMessage& message, double beat,
                               juce::UndoManager* undo)
{
    if (message.isController())
        setControllerEvent (item, message.getControllerNumber(), beat, message.getControllerValue(), undo);
    else if (message.isPitchWheel())
        setControllerEvent (item, 128, beat, message.getPitchWheelValue() - 8192, undo);
    else if (message.isChannelPressure())
        setControllerEvent (item, 129, beat, message.getChannelPressureValue(), undo);
    else
        return false;

    return true;
}

juce::String controllerName (int controller)
{
    switch (controller)
    {
        case 1:   return juce::String::fromUTF8 ("CC1 Modulação");
        case 7:   return "CC7 Volume";
        case 10:  return "CC10 Pan";
        case 11:  return juce::String::fromUTF8 ("CC11 Expressão");
        case 64:  return "CC64 Sustain";
        case 74:  return "CC74 Brilho";
        case 128: return "Pitch bend";
        case 129: return "Aftertouch";
        default:  return "CC" + juce::String (controller);
    }
}

//==============================================================================
juce::ValueTree Session::importAudioFile (const juce::File& file, juce::ValueTree& track, double start,
                                          juce::String& error)
{
    juce::String message;
    const auto source = mediaCache.get (file, &message);

    if (source == nullptr || source->sampleRate <= 0.0)
    {
        error = message.isNotEmpty() ? message
                                     : juce::String::fromUTF8 ("Não foi possível ler o arquivo de áudio: ")
                                           + file.getFileName();
        return {};
    }

    const auto name = file.getFileNameWithoutExtension();
    track = track.isValid() ? trackForNewItem (track, name) : addTrack (name);

    auto item = createItem (file.getFullPathName(), std::max (start, 0.0),
                            source->audio.getNumSamples() / source->sampleRate);
    track.appendChild (item, undoManager.get());
    return item;
}

juce::ValueTree Session::createMidiItem (juce::ValueTree track, double start, double length)
{
    auto item = createItem ({}, start, length);
    item.removeProperty (IDs::file, nullptr);
    item.setProperty (IDs::kind, "midi", nullptr);
    item.setProperty (IDs::name, "MIDI", nullptr);
    track.appendChild (item, undoManager.get());
    return item;
}

bool Session::importMidiFile (const juce::File& file, double start, juce::String& error,
                              juce::Array<juce::ValueTree>* items)
{
    const auto unreadable = juce::String::fromUTF8 ("Não foi possível ler o arquivo MIDI: ") + file.getFileName();

    juce::MidiFile midi;
    Placement place;

    // Opening a named pipe would wait for a writer that may never come.
    if (! isRegularFile (file))
    {
        error = unreadable;
        return false;
    }

    {
        juce::FileInputStream in (file);

        // Note-offs are matched per track below, once same-tick notes are in
        // order: matched here, they would already be attached to the wrong notes.
        if (! in.openedOk() || ! midi.readFrom (in, false) || midi.getNumTracks() == 0
            || ! place.clock.read (midi.getTimeFormat()))
        {
            error = unreadable;
            return false;
        }
    }

    // Timestamps far beyond any piece of music (or not numbers at all) come
    // from a damaged file; nothing of it is imported.
    {
        auto timed = midi;
        timed.convertTimestampTicksToSeconds();

        if (! (timed.getLastTimestamp() <= longestMidiFileSeconds))
        {
            error = unreadable;
            return false;
        }
    }

    // A file that would import no track leaves the project as it was, its
    // tempo included.
    bool anyNotes = false;

    for (int t = 0; t < midi.getNumTracks(); ++t)
        anyNotes = anyNotes || hasNotes (*midi.getTrack (t));

    if (! anyNotes)
    {
        error = juce::String::fromUTF8 ("O arquivo MIDI não tem notas.");
        return false;
    }

    auto* undo = undoManager.get();
    place.x = std::max (start, 0.0);

    {
        const auto map = getTempoMap();
        place.beatAtX = map.beatAt (place.x);

        for (const auto& entry : meterEntries (midi, map.segmentAt (place.x)))
            addTempoChange (place.timeOf (getTempoMap(), entry.tick), entry.bpm, entry.num, entry.den);
    }

    const auto map = getTempoMap();
    const auto oneBeat = map.segmentAt (place.x + 1.0e-9).secondsPerBeat();

    for (int t = 0; t < midi.getNumTracks(); ++t)
    {
        auto sequence = *midi.getTrack (t);
        placeSameTickNoteOffsAfterTheirNoteOns (sequence);
        sequence.updateMatchedPairs();

        if (! hasNotes (sequence))
            continue;

        auto name = trackNameOf (sequence);

        if (name.isEmpty())
            name = file.getFileNameWithoutExtension() + " " + juce::String (t + 1);

        auto track = addTrack (name);
        track.setProperty (IDs::inputType, "midi", undo);
        addBuiltinEffect (track, "synth", -1);

        const auto end = place.timeOf (map, sequence.getEndTime()) - place.x;
        auto item = createMidiItem (track, place.x, std::max (end, oneBeat));
        item.setProperty (IDs::name, name, nullptr);

        ControllerEvents controllers;

        for (const auto* event : sequence)
            controllers.add (event->message, place.itemBeatOf (map, event->message.getTimeStamp()));

        controllers.appendTo (item);

        for (const auto* event : sequence)
        {
            const auto& m = event->message;

            if (! m.isNoteOn())
                continue;

            const auto beat = place.itemBeatOf (map, m.getTimeStamp());
            const auto endBeat = event->noteOffObject != nullptr
                                     ? place.itemBeatOf (map, event->noteOffObject->message.getTimeStamp())
                                     : map.beatAt (place.timeOf (map, m.getTimeStamp()) + oneBeat) - place.beatAtX;

            addNote (item, m.getNoteNumber(), beat, std::max (0.01, endBeat - beat), m.getVelocity(), nullptr);
        }

        if (items != nullptr)
            items->add (item);
    }

    return true;
}
