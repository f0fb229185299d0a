/*
 * Edits items already in the project: cutting and clearing, takes, groups, copies, reversal,
 * crossfades and the search for transients. Start and length are project seconds, while an audio
 * item's offset is in source seconds, so moving an edge scales by the rate. MIDI content is kept
 * in beats instead, and MidiContentTimes carries it across edits by noting absolute times and
 * turning them back into beats. New nodes are filled in without undo and then appended with it, so
 * the append alone brings them in or takes them out. Clearing a range is built on splitItem and
 * shares its edge tolerance.
 */
#include "model/Session.h"

#include "engine/RenderJob.h"
#include "model/ItemOps.h"
#include "model/ProjectTree.h"
#include "model/Transients.h"
#include "platform/UserFolders.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
// Seconds within which two edges are one position. splitItem refuses cuts this close to an edge,
// and clearTrackRange has to use the same value to foresee that.
constexpr double sameTime = 1.0e-6;
constexpr double sameValue = 1.0e-9;
constexpr double minimumCrossfade = 0.001;

bool isMidiItem (const juce::ValueTree& item)
{
    return item.getProperty (IDs::kind).toString() == "midi";
}

double number (const juce::ValueTree& node, const juce::Identifier& property, double fallback = 0.0)
{
    return (double) node.getProperty (property, fallback);
}

// Sets a number only when it differs by more than the tolerance, so that a
// recomputation that lands on the stored value records no undo step.
void setIfChanged (juce::ValueTree node, const juce::Identifier& property, double value, juce::UndoManager* undo)
{
    if (! node.hasProperty (property) || std::abs (number (node, property) - value) > sameValue)
        node.setProperty (property, value, undo);
}

// Beats from time 0 for any time, before 0 counted with the first tempo, as
// the item conversions of the tempo map do.
double beatAtAnyTime (const TempoMap& map, double t)
{
    // With 0.5 s per beat, -1 s gives beat -2.
    return t >= 0.0 ? map.beatAt (t) : t / map.segments.front().secondsPerBeat();
}

juce::Array<juce::ValueTree> directItems (const juce::ValueTree& holder)
{
    juce::Array<juce::ValueTree> items;

    for (const auto& child : holder)
        if (child.hasType (IDs::ITEM))
            items.add (child);

    return items;
}

// Does not descend into an item, so its takes and notes are never visited.
void forEachItemBelow (const juce::ValueTree& node, const std::function<void (const juce::ValueTree&)>& visit)
{
    for (const auto& child : node)
    {
        if (child.hasType (IDs::ITEM))
            visit (child);
        else
            forEachItemBelow (child, visit);
    }
}
} // namespace

//==============================================================================
TempoMap tempoMapOf (const juce::ValueTree& node)
{
    // A node not attached to a project gets a plain 120 bpm map, so callers must pass one still in
    // the tree; splitItem passes the original item because its copy has no parent yet.
    const auto root = node.getRoot();
    return root.hasType (IDs::PROJECT) ? TempoMap::fromProject (root) : TempoMap (120.0, 4, 4);
}

// Notes down in seconds where the origin and each note and controller sound under map, so that
// they can be put back after the tempo map, start or offset has changed. A source that is not MIDI
// leaves nothing recorded.
MidiContentTimes::MidiContentTimes (const juce::ValueTree& source, const TempoMap& map)
{
    if (! isMidiItem (source))
        return;

    // A value tree is a handle to shared data, so restore later writes to this very item and not
    // to a snapshot of it.
    item = source;
    originTime = map.itemBeatToTime (source, 0.0);

    for (int i = 0; i < source.getNumChildren(); ++i)
    {
        const auto child = source.getChild (i);
        const auto beat = number (child, IDs::beat);

        if (child.hasType (IDs::NOTE))
            events.push_back ({ i, map.itemBeatToTime (source, beat),
                                map.itemBeatToTime (source, beat + number (child, IDs::dur)), true });
        else if (child.hasType (IDs::CC))
            events.push_back ({ i, map.itemBeatToTime (source, beat), 0.0, false });
    }
}

void MidiContentTimes::applyTo (juce::ValueTree target, const TempoMap& map, double delta,
                                juce::UndoManager* undo) const
{
    if (isEmpty() || ! target.isValid())
        return;

    // The content origin goes where the old one sounded, moved by delta; the
    // offset is what puts it there from the new start.
    const auto start = number (target, IDs::start);
    const auto originBeat = beatAtAnyTime (map, originTime + delta);
    // With 0.5 s per beat, an item at 10 s with offset 0 has its origin at beat 20. Its right part
    // starting at 12 s, beat 24, gets (24 - 20) * 0.5 = 2 s of offset.
    setIfChanged (target, IDs::offset, (map.beatAt (start) - originBeat) * map.segmentAt (start).secondsPerBeat(),
                  undo);

    for (const auto& event : events)
    {
        // Events are matched by child index, so target must be the source itself or a copy whose
        // children are in the same order. A child of another type at that index is skipped.
        auto child = target.getChild (event.childIndex);

        if (! child.hasType (event.isNote ? IDs::NOTE : IDs::CC))
            continue;

        // Both beats are counted from time 0, so their difference is the beat from the content
        // origin. A result equal to the stored one is not written, which keeps needless steps out
        // of the undo history.
        const auto beat = beatAtAnyTime (map, event.time + delta) - originBeat;

        if (std::abs (beat - number (child, IDs::beat)) > sameValue)
            child.setProperty (IDs::beat, std::max (0.0, beat), undo);

        if (event.isNote)
        {
            // Taken from the two ends rather than scaled, so a note that spans a tempo change
            // still stops at the same moment. A note of 1 s is 2 beats at 0.5 s per beat and 1
            // beat at 1 s per beat.
            const auto duration = beatAtAnyTime (map, event.endTime + delta) - originBeat - beat;

            if (std::abs (duration - number (child, IDs::dur)) > sameValue)
                child.setProperty (IDs::dur, std::max (0.001, duration), undo);
        }
    }
}

void MidiContentTimes::restore (const TempoMap& map, double delta, juce::UndoManager* undo) const
{
    applyTo (item, map, delta, undo);
}

//==============================================================================
juce::ValueTree splitItem (juce::ValueTree item, double t, juce::UndoManager* undo)
{
    // The item itself becomes the left part and the new right part is returned. A refused cut
    // returns an invalid tree and changes nothing.
    auto parent = item.getParent();

    if (! item.isValid() || ! parent.isValid())
        return {};

    const auto s = number (item, IDs::start);
    const auto length = number (item, IDs::length);

    // Written as a negation so that a time that is not a number is refused too.
    if (! (t > s + sameTime && t < s + length - sameTime))
        return {};

    const auto cut = t - s;
    // The rate is source seconds per project second: at rate 2, a cut 3 s into the item moves the
    // right part's offset on by 6 s.
    const auto advance = number (item, IDs::rate, 1.0) * cut;

    auto right = item.createCopy();
    right.setProperty (IDs::id, newId(), nullptr);
    right.setProperty (IDs::start, t, nullptr);
    right.setProperty (IDs::length, s + length - t, nullptr);
    shiftItemContent (right, advance, nullptr);
    right.setProperty (IDs::fadeIn, 0.0, nullptr);

    // A MIDI item's content is counted in beats from an origin that follows
    // the item's offset; through a tempo change, seconds of offset are not the
    // beats the cut spans, so the right part's offset comes from the tempo map.
    if (isMidiItem (item))
    {
        const auto map = tempoMapOf (item);
        // Needs the right part's new start, set above, and replaces the offset that
        // shiftItemContent gave it.
        MidiContentTimes (item, map).applyTo (right, map, 0.0, nullptr);
    }

    item.setProperty (IDs::length, cut, undo);
    // The right part was copied before this, so it keeps the original fade-out while the left
    // keeps the fade-in; the cut itself gets no fade on either side.
    item.setProperty (IDs::fadeOut, 0.0, undo);
    // Appended last, not next to the left part, so the order of a track's children says nothing
    // about their order in time.
    parent.appendChild (right, undo);
    return right;
}

void selectTake (juce::ValueTree item, int n, juce::UndoManager* undo)
{
    // n counts the TAKE children only. A negative number, or one past the last take, leaves the
    // item as it is.
    if (n < 0)
        return;

    int index = 0;

    for (const auto& child : item)
    {
        if (! child.hasType (IDs::TAKE))
            continue;

        if (index++ == n)
        {
            // A take plays as it was recorded: a reversal was made of the take
            // in play before, so it ends here with its mirrored fades.
            if (item.hasProperty (IDs::reversedFrom))
            {
                const auto fadeIn = item.getProperty (IDs::fadeIn);
                item.setProperty (IDs::fadeIn, item.getProperty (IDs::fadeOut), undo);
                item.setProperty (IDs::fadeOut, fadeIn, undo);
                item.removeProperty (IDs::reversedFrom, undo);
            }

            item.setProperty (IDs::file, child.getProperty (IDs::file).toString(), undo);
            // The take's own offset replaces the one in play, which after a reversal was mirrored
            // for the reversed copy.
            item.setProperty (IDs::offset, number (child, IDs::offset), undo);
            item.setProperty (IDs::name, child.getProperty (IDs::name).toString(), undo);
            item.setProperty (IDs::take, n, undo);
            return;
        }
    }
}

int getNumTakes (const juce::ValueTree& item)
{
    int n = 0;

    for (const auto& child : item)
        if (child.hasType (IDs::TAKE))
            ++n;

    return n;
}

void shiftItemContent (juce::ValueTree item, double amount, juce::UndoManager* undo)
{
    // The amount is in source seconds. The takes move along with the item, so that selectTake
    // after a split still brings in the part of the take that belongs at this position.
    item.setProperty (IDs::offset, number (item, IDs::offset) + amount, undo);

    for (auto child : item)
        if (child.hasType (IDs::TAKE))
            child.setProperty (IDs::offset, number (child, IDs::offset) + amount, undo);
}

//==============================================================================
void Session::groupItems (const juce::StringArray& ids)
{
    // A group needs at least two members.
    if (ids.size() < 2)
        return;

    const auto tracks = getTracks (project);
    // The new number is one above the highest in use on any track, so it cannot join an existing
    // group. Items without a group count as 0, which makes the first group 1.
    int highest = 0;

    forEachItemBelow (tracks, [&highest] (const juce::ValueTree& item)
                      { highest = std::max (highest, (int) item.getProperty (IDs::group, 0)); });

    for (const auto& id : ids)
        if (auto item = findById (tracks, id); item.isValid())
            item.setProperty (IDs::group, highest + 1, undoManager.get());
}

void Session::ungroupItems (juce::StringArray ids)
{
    const auto tracks = getTracks (project);

    for (const auto& id : expandToGroups (ids))
        if (auto item = findById (tracks, id); item.isValid())
            item.removeProperty (IDs::group, undoManager.get());
}

juce::File Session::getRecordingsFolder() const
{
    // The folder moves beside the project once that has a file on disk, and reversedCopyFor moves
    // with it.
    if (projectFile.existsAsFile())
        return projectFile.getParentDirectory().getChildFile ("Gravacoes");

    return orvanDocumentsFolder().getChildFile ("Gravacoes");
}

juce::File Session::reversedCopyFor (const juce::File& source) const
{
    // Named after the source's full path as well as its name: two sources of
    // one name in different folders must never share a reversed copy.
    const auto pathKey = juce::String::toHexString (source.getFullPathName().hashCode64()).paddedLeft ('0', 16);

    // The file name depends on the source's path alone and not on the folder it is put in, which
    // is what lets reverseItems recognise a copy by name.
    return getRecordingsFolder()
        .getChildFile ("Invertidos")
        .getChildFile (source.getFileNameWithoutExtension() + "-" + pathKey + "-invertido.wav");
}

bool Session::reverseItems (juce::ValueTree item, juce::String& error)
{
    // Works as a toggle: one call switches the item to a reversed copy of its file, the next
    // switches it back to the original. The item is not touched until the checks and any writing
    // of the copy have succeeded.
    if (isMidiItem (item))
    {
        error = juce::String::fromUTF8 ("Itens MIDI não podem ser invertidos.");
        return false;
    }

    const juce::File file (item.getProperty (IDs::file).toString());
    const auto source = mediaCache.get (file);

    if (source == nullptr || source->sampleRate <= 0.0)
    {
        error = juce::String::fromUTF8 ("Mídia ausente: ") + file.getFileName();
        return false;
    }

    auto* undo = undoManager.get();
    const auto duration = source->audio.getNumSamples() / source->sampleRate;
    const auto rate = number (item, IDs::rate, 1.0);
    const auto length = number (item, IDs::length);
    const auto offset = number (item, IDs::offset);

    // Only a file that is the reversed copy of reversedFrom undoes a reversal;
    // a project saved before a take switch cleared the reversal can name an
    // origin that is not what the item plays. Compared by name, so a project
    // moved to another folder keeps its reversals.
    const auto isReversed = item.hasProperty (IDs::reversedFrom)
                            && file.getFileName()
                                   == reversedCopyFor (juce::File (item.getProperty (IDs::reversedFrom).toString()))
                                          .getFileName();

    if (isReversed)
    {
        item.setProperty (IDs::file, item.getProperty (IDs::reversedFrom).toString(), undo);
        item.removeProperty (IDs::reversedFrom, undo);
    }
    else
    {
        const auto reversed = reversedCopyFor (file);

        // A copy already on disk is used again, so several items of one source share a single
        // file.
        if (! reversed.existsAsFile())
        {
            reversed.getParentDirectory().createDirectory();

            // The writer writes two channels; a mono source fills both, so the
            // copy sounds as the source does.
            const auto& audio = source->audio;
            const auto samples = audio.getNumSamples();
            juce::AudioBuffer<float> buffer (2, samples);

            for (int ch = 0; ch < 2; ++ch)
            {
                // A mono source gives channel 0 to both sides; of a source with more than two
                // channels only the first two are taken.
                buffer.copyFrom (ch, 0, audio, std::min (ch, audio.getNumChannels() - 1), 0, samples);
                buffer.reverse (ch, 0, samples);
            }

            RenderJob::Options options;
            options.sampleRate = source->sampleRate;
            options.bitDepth = 32;
            options.format = RenderJob::Format::wav;

            if (! RenderJob::writeFile (buffer, options, reversed, error))
                return false;
        }

        // Loaded before the item changes, so a copy that cannot be read leaves the item playing
        // its old file.
        if (mediaCache.get (reversed, &error) == nullptr)
            return false;

        item.setProperty (IDs::reversedFrom, file.getFullPathName(), undo);
        item.setProperty (IDs::file, reversed.getFullPathName(), undo);
    }

    const auto fadeIn = number (item, IDs::fadeIn);
    const auto fadeOut = number (item, IDs::fadeOut);
    // The stretch played is mirrored within the source. In 10 s of audio, offset 2 and length 3 at
    // rate 1 become offset 10 - 5 = 5, and a second reversal gives 10 - 8 = 2 again. An item that
    // runs past the end of the source would come out negative and is held at 0.
    item.setProperty (IDs::offset, std::max (0.0, duration - (offset + length * rate)), undo);
    item.setProperty (IDs::fadeIn, fadeOut, undo);
    item.setProperty (IDs::fadeOut, fadeIn, undo);
    return true;
}

juce::Array<juce::ValueTree> Session::explodeTakes (juce::ValueTree item)
{
    juce::Array<juce::ValueTree> result;
    const auto track = item.getParent();
    const auto tracks = getTracks (project);

    // Only an item lying directly on one of the project's tracks can be exploded; for others the
    // result is empty.
    if (! track.hasType (IDs::TRACK) || track.getParent() != tracks)
        return result;

    // Counted up with each take, so the new tracks follow directly below the item's track in take
    // order.
    auto index = tracks.indexOf (track) + 1;
    const auto inPlay = (int) item.getProperty (IDs::take, 0);
    const auto trackName = track.getProperty (IDs::name).toString();
    int k = 0;

    for (const auto& take : item)
    {
        if (! take.hasType (IDs::TAKE))
            continue;

        const auto takeName = take.getProperty (IDs::name).toString();
        auto newTrack = addTrack (trackName + " - " + takeName, index++);

        auto copy = item.createCopy();
        // The children go, takes included, so each copy is a plain item that plays one take.
        copy.removeAllChildren (nullptr);
        copy.setProperty (IDs::id, newId(), nullptr);
        copy.setProperty (IDs::file, take.getProperty (IDs::file).toString(), nullptr);
        copy.setProperty (IDs::offset, number (take, IDs::offset), nullptr);
        copy.setProperty (IDs::name, takeName, nullptr);
        copy.removeProperty (IDs::take, nullptr);
        // k counts takes the way selectTake does, so only the copy of the take in play stays
        // unmuted.
        copy.setProperty (IDs::itemMute, k != inPlay, nullptr);

        newTrack.appendChild (copy, undoManager.get());
        result.add (copy);
        ++k;
    }

    return result;
}

juce::Array<juce::ValueTree> Session::duplicateItems (const juce::Array<juce::ValueTree>& items, double shift)
{
    juce::Array<juce::ValueTree> copies;
    // Remembers which track receives the copies from each source track. trackForNewItem is asked
    // once per source track, so copies of items that shared a track stay together.
    std::vector<std::pair<juce::ValueTree, juce::ValueTree>> receivers;

    for (const auto& item : items)
    {
        const auto track = item.getParent();

        if (! track.hasType (IDs::TRACK))
            continue;

        auto found = std::find_if (receivers.begin(), receivers.end(),
                                   [&track] (const auto& pair) { return pair.first == track; });

        if (found == receivers.end())
            found = receivers.insert (receivers.end(), { track, trackForNewItem (track, track.getProperty (IDs::name).toString()) });

        auto copy = item.createCopy();
        copy.setProperty (IDs::id, newId(), nullptr);
        // All copies move by the same amount and so keep their distances from each other.
        copy.setProperty (IDs::start, number (item, IDs::start) + shift, nullptr);
        found->second.appendChild (copy, undoManager.get());
        copies.add (copy);
    }

    return copies;
}

void Session::applyCrossfades (juce::ValueTree track)
{
    auto items = directItems (track);
    std::vector<juce::ValueTree> sorted (items.begin(), items.end());
    std::sort (sorted.begin(), sorted.end(), [] (const juce::ValueTree& a, const juce::ValueTree& b)
               { return number (a, IDs::start) < number (b, IDs::start); });

    auto* undo = undoManager.get();

    // Fades are only ever lengthened: a longer one already set stays, and a second run over the
    // same items changes nothing.
    const auto raise = [undo] (juce::ValueTree item, const juce::Identifier& fade, double length)
    {
        if (length > number (item, fade))
            item.setProperty (fade, length, undo);
    };

    for (size_t i = 0; i < sorted.size(); ++i)
    {
        const auto endA = number (sorted[i], IDs::start) + number (sorted[i], IDs::length);

        for (auto j = i + 1; j < sorted.size(); ++j)
        {
            const auto startB = number (sorted[j], IDs::start);

            // The items are sorted by start, so once one begins at or after this end, all later
            // ones do too.
            if (endA <= startB)
                break;

            // An item that ends within this one is no handover from one to the other and gets no
            // crossfade.
            if (endA >= startB + number (sorted[j], IDs::length))
                continue;

            // Items at 0 to 5 s and 4 to 9 s overlap by 1 s, giving the first a fade-out and the
            // second a fade-in of at least 1 s.
            if (const auto overlap = endA - startB; overlap >= minimumCrossfade)
            {
                raise (sorted[i], IDs::fadeOut, overlap);
                raise (sorted[j], IDs::fadeIn, overlap);
            }
        }
    }
}

void Session::clearTrackRange (juce::ValueTree track, double from, double to, juce::StringArray keep)
{
    if (! (from < to))
        return;

    auto* undo = undoManager.get();

    // Loops over a list gathered beforehand, because the splits and removals below change the
    // track's children.
    for (auto item : directItems (track))
    {
        if (keep.contains (item.getProperty (IDs::id).toString()))
            continue;

        const auto s = number (item, IDs::start);
        const auto e = s + number (item, IDs::length);

        // Edges within the split tolerance count as the same position: a range
        // that only grazes an item leaves it whole rather than deleting it
        // because the cut next to the edge was refused.
        if (from >= e - sameTime || to <= s + sameTime)
            continue;

        const auto keepsHead = from > s + sameTime;
        const auto keepsTail = to < e - sameTime;

        // After the cut at from, the cut at to would lie within the split tolerance and be
        // refused, and the whole tail would then be removed with the piece.
        if (keepsHead && keepsTail && to - from <= sameTime)
            continue;

        // For an item from 0 to 10 s and a range of 4 to 6 s, the first split leaves 0 to 4 and
        // returns 4 to 10. The second shortens that piece to 4 to 6 and adds 6 to 10 as a new
        // item, so removing the piece leaves just the gap.
        auto piece = keepsHead ? splitItem (item, from, undo) : item;

        if (! piece.isValid())
            continue;

        if (keepsTail)
            splitItem (piece, to, undo);

        piece.getParent().removeChild (piece, undo);
    }
}

void Session::deleteNode (juce::ValueTree node)
{
    // A node without a parent has nothing to be removed from and is left alone.
    if (auto parent = node.getParent(); parent.isValid())
        parent.removeChild (node, undoManager.get());
}

std::vector<double> Session::detectTransients (const juce::ValueTree& item, float sensitivity, double minGap)
{
    // MIDI items and items whose media cannot be loaded give an empty list, not an error.
    if (isMidiItem (item))
        return {};

    const auto source = mediaCache.get (juce::File (item.getProperty (IDs::file).toString()));

    if (source == nullptr)
        return {};

    TransientSearch search;
    search.rate = number (item, IDs::rate, 1.0);
    search.offset = number (item, IDs::offset);
    search.start = number (item, IDs::start);
    search.length = number (item, IDs::length);
    search.sensitivity = sensitivity;
    search.minGap = minGap;
    return findTransients (source->audio, source->sampleRate, search);
}
