#include "model/RecordingTakes.h"

#include "engine/TempoMap.h"
#include "model/ItemOps.h"
#include "model/ProjectTree.h"
#include "model/Session.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace
{
// Takes with less than this inside the punch range are dropped.
constexpr double shortestPunchedTake = 0.01;

// The shortest MIDI item a take becomes.
constexpr double shortestMidiItem = 0.1;

// Notes closed at once (or never) still last this many beats.
constexpr double shortestNoteBeats = 0.01;

// A file of the folder that neither exists nor was handed out already: the
// name, then JUCE's numbering without brackets ("name2", or "name_2" after a
// digit), as juce::File::getNonexistentChildFile does on its own.
juce::File freeChildFile (const juce::File& folder, const juce::String& prefix, const juce::String& suffix,
                          const juce::Array<juce::File>& taken)
{
    const auto isFree = [&taken] (const juce::File& f) { return ! f.exists() && ! taken.contains (f); };

    auto file = folder.getChildFile (prefix + suffix);

    for (int number = 2; ! isFree (file); ++number)
    {
        auto name = prefix;

        if (juce::CharacterFunctions::isDigit (prefix.getLastCharacter()))
            name << '_';

        file = folder.getChildFile (name + juce::String (number) + suffix);
    }

    return file;
}

bool isNoteOff (const juce::MidiMessage& m)
{
    return m.isNoteOff (true);
}

// The MIDI of one take written into a new item: controllers (pitch bend as
// 128, channel pressure as 129) and notes at the beats of their times, notes
// paired per channel and note number.
void writeMidiTake (juce::ValueTree item, const RecordedTake& take, const TempoMap& tempoMap)
{
    struct PendingNote
    {
        double beat = 0.0;
        int velocity = 0;
    };

    std::map<int, PendingNote> pending;   // channel * 128 + note number

    for (const auto& event : take.events)
    {
        const auto& m = event.message;
        const auto beat = tempoMap.timeToItemBeat (item, event.time);

        if (setControllerFromMessage (item, m, beat, nullptr))
            continue;

        if (m.isNoteOn (false))
        {
            pending[m.getChannel() * 128 + m.getNoteNumber()] = { beat, m.getVelocity() };
        }
        else if (isNoteOff (m))
        {
            const auto key = m.getChannel() * 128 + m.getNoteNumber();
            const auto found = pending.find (key);

            if (found == pending.end())
                continue;

            addNote (item, m.getNoteNumber(), found->second.beat,
                     std::max (beat - found->second.beat, shortestNoteBeats), found->second.velocity, nullptr);
            pending.erase (found);
        }
    }

    // Notes still held when recording stopped end with the take.
    const auto endBeat = tempoMap.timeToItemBeat (item, take.start + take.length);

    for (const auto& [key, note] : pending)
        addNote (item, key % 128, note.beat, std::max (endBeat - note.beat, shortestNoteBeats), note.velocity,
                 nullptr);
}

// The item of an audio take: one pass, or, recorded over a loop, one take per
// pass with the last one in play.
juce::ValueTree makeAudioTakeItem (const RecordedTake& take)
{
    const auto path = take.file.getFullPathName();
    const auto pass = take.punchLength;
    const auto length = take.length;

    if (! (pass > 0.0 && length > 1.05 * pass))
    {
        auto item = createItem (path, take.start, length);
        item.setProperty (IDs::offset, take.offset, nullptr);
        return item;
    }

    auto passes = (int) std::floor (length / pass);

    if (length - passes * pass > 0.5 * pass)
        ++passes;

    auto item = createItem (path, take.start, pass);

    for (int i = 0; i < passes; ++i)
    {
        juce::ValueTree recorded (IDs::TAKE);
        recorded.setProperty (IDs::file, path, nullptr);
        recorded.setProperty (IDs::offset, i * pass + take.offset, nullptr);
        recorded.setProperty (IDs::name, "Tomada " + juce::String (i + 1), nullptr);
        item.appendChild (recorded, nullptr);
    }

    const auto last = item.getChild (passes - 1);
    item.setProperty (IDs::offset, last.getProperty (IDs::offset), nullptr);
    item.setProperty (IDs::name, last.getProperty (IDs::name), nullptr);
    item.setProperty (IDs::take, passes - 1, nullptr);
    return item;
}
} // namespace

std::vector<RecordTarget> Session::makeRecordTargets()
{
    const auto folder = getRecordingsFolder();
    const auto stamp = juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S");

    std::vector<RecordTarget> targets;
    juce::Array<juce::File> taken;

    for (const auto& track : getTracks (project))
    {
        if (! track.hasType (IDs::TRACK) || ! (bool) track.getProperty (IDs::armed, false))
            continue;

        RecordTarget target;
        target.trackId = track.getProperty (IDs::id).toString();
        target.inputChannel = (int) track.getProperty (IDs::input, 0);
        target.numChannels = (bool) track.getProperty (IDs::inputStereo, false) ? 2 : 1;
        target.file = freeChildFile (folder,
                                     juce::File::createLegalFileName (track.getProperty (IDs::name).toString())
                                         + "-" + stamp,
                                     ".wav", taken);
        target.isMidi = track.getProperty (IDs::inputType, "audio").toString() == "midi";
        target.midiInDevice = track.getProperty (IDs::midiInDevice, juce::String()).toString();
        target.midiInChannel = (int) track.getProperty (IDs::midiInChannel, 0);

        taken.add (target.file);
        targets.push_back (std::move (target));
    }

    return targets;
}

void punchRecordedTakes (std::vector<RecordedTake>& takes, double punchStart, double punchEnd)
{
    for (auto it = takes.begin(); it != takes.end();)
    {
        auto& take = *it;
        const auto from = std::max (punchStart, take.start);
        const auto to = std::min (punchEnd, take.start + take.length);

        if (to - from < shortestPunchedTake)
        {
            it = takes.erase (it);
            continue;
        }

        if (take.isMidi)
        {
            std::vector<RecordedMidiEvent> kept;

            for (auto& event : take.events)
                if ((event.time >= from && event.time < to) || (event.time >= from && isNoteOff (event.message)))
                    kept.push_back (std::move (event));

            take.events = std::move (kept);
        }
        else
        {
            take.offset += from - take.start;
        }

        take.start = from;
        take.length = to - from;
        take.punchLength = 0.0;
        ++it;
    }
}

juce::Array<juce::ValueTree> Session::addRecordedTakes (const std::vector<RecordedTake>& takes,
                                                        juce::String* warning)
{
    juce::Array<juce::ValueTree> added;

    if (warning != nullptr)
        warning->clear();

    // A recorded file the session does not take stays on disk: the user is
    // told where, so that the take is not lost unnoticed.
    const auto skip = [warning] (const RecordedTake& take, const char* reason)
    {
        if (warning == nullptr)
            return;

        if (warning->isNotEmpty())
            *warning << " ";

        *warning << utf8 ("A tomada gravada em \"") << take.file.getFullPathName() << utf8 ("\" não foi adicionada ")
                 << utf8 (reason) << (take.file.existsAsFile() ? utf8 ("; o arquivo continua no disco.") : ".");
    };

    if (takes.empty())
        return added;

    auto* undo = undoManager.get();
    undo->beginNewTransaction (utf8 ("Gravação"));

    const auto tempoMap = getTempoMap();
    // The new track below each frozen target, shared by all of its takes.
    std::map<juce::String, juce::ValueTree> belowFrozen;

    for (const auto& take : takes)
    {
        auto track = findTrackById (take.trackId);

        if (isFrozenTrack (track))
        {
            auto& below = belowFrozen[take.trackId];

            if (! below.isValid())
            {
                below = trackForNewItem (track, track.getProperty (IDs::name).toString());

                // The frozen track's instrument is kept under FROZEN: a MIDI
                // take gets one of its own so that it sounds.
                if (take.isMidi)
                {
                    below.setProperty (IDs::inputType, "midi", undo);
                    addBuiltinEffect (below, "synth", -1);
                }
            }

            track = below;
        }

        if (! track.isValid())
        {
            if (! take.isMidi)
                skip (take, "porque a trilha foi apagada durante a gravação");

            continue;
        }

        if (take.isMidi)
        {
            auto item = createMidiItem (track, take.start,
                                        take.length <= shortestMidiItem ? shortestMidiItem : take.length);

            // Written into the inserted item without undo: undoing the
            // insertion takes the content with it.
            writeMidiTake (item, take, tempoMap);
            added.add (item);
            continue;
        }

        if (mediaCache.get (take.file) == nullptr)
        {
            skip (take, "porque o arquivo não pôde ser carregado");
            continue;
        }

        auto item = makeAudioTakeItem (take);
        track.appendChild (item, undo);
        added.add (item);
    }

    return added;
}
