/*
 * Turns the project tree into a new PlaybackGraph. The tracks are routed first; then, in routing
 * order, each one gets its clips and MIDI events, reused or converted again, followed by its
 * effects, sends, input settings and envelope lanes. Sends come before envelopes because a send
 * lane refers to its send by position in the accepted list. GraphSources supplies the clips,
 * effect instances and track and send states, while the tempo map is built here and shared with
 * the graph.
 */
#include "model/GraphBuilder.h"

#include "engine/FxInstance.h"
#include "engine/TempoMap.h"
#include "model/Identifiers.h"
#include "model/ProjectTree.h"
#include "model/Routing.h"

#include <algorithm>

namespace
{
const juce::String midiKind { "midi" };

// Keeps the chain's order but leaves out effects for which the sources return no instance, so a
// position here can differ from the one in the tree.
std::vector<std::shared_ptr<FxInstance>> collectChain (const juce::ValueTree& owner, GraphSources& sources)
{
    std::vector<std::shared_ptr<FxInstance>> chain;

    for (const auto& fx : owner.getChildWithName (IDs::FXCHAIN))
        if (auto instance = sources.getFx (fx.getProperty (IDs::id).toString()))
            chain.push_back (std::move (instance));

    return chain;
}

void addItems (const juce::ValueTree& track, const TempoMap& tempoMap, GraphSources& sources,
               PlaybackGraph::Track& out)
{
    out.clips.reserve ((size_t) track.getNumChildren());

    for (const auto& item : track)
    {
        // Items kept under FROZEN are not children of the track and never play.
        if (! item.hasType (IDs::ITEM) || (bool) item.getProperty (IDs::itemMute, false))
            continue;

        // MIDI items append straight to the notes and controllers. Every other kind goes to
        // makeClip, and an item it refuses is left out.
        if (item.getProperty (IDs::kind).toString() == midiKind)
        {
            convertMidiItem (item, tempoMap, out.notes, out.ccEvents);
            continue;
        }

        PlaybackGraph::Clip clip;
        clip.gain = 1.0f;
        clip.playbackRate = 1.0;

        if (sources.makeClip (item, clip))
            out.clips.push_back (std::move (clip));
    }

    std::sort (out.clips.begin(), out.clips.end(),
               [] (const auto& a, const auto& b) { return a.start < b.start; });
    std::sort (out.notes.begin(), out.notes.end(),
               [] (const auto& a, const auto& b) { return a.start < b.start; });
    // Stable, unlike the two sorts above, so controller events at the same time keep the order
    // they were added in and the last value set stays last.
    std::stable_sort (out.ccEvents.begin(), out.ccEvents.end(),
                      [] (const auto& a, const auto& b) { return a.time < b.time; });
}

// Monitoring needs both switches on, and each counts as off when absent. A MIDI input only raises
// its flag and leaves the audio channel fields alone.
void setInputMonitoring (const juce::ValueTree& track, PlaybackGraph::Track& out)
{
    if (! (bool) track.getProperty (IDs::armed, false) || ! (bool) track.getProperty (IDs::monitor, false))
        return;

    if (track.getProperty (IDs::inputType, "audio").toString() == midiKind)
    {
        out.monitorMidiInput = true;
        return;
    }

    out.inputChannel = (int) track.getProperty (IDs::input, 0);
    out.inputChannelCount = (bool) track.getProperty (IDs::inputStereo, false) ? 2 : 1;
}
} // namespace

// Appends to both vectors without clearing or sorting them, so several items can share them;
// addItems sorts once all are in.
void convertMidiItem (const juce::ValueTree& item, const TempoMap& tempoMap,
                      std::vector<PlaybackGraph::Note>& notes,
                      std::vector<PlaybackGraph::CcEvent>& ccEvents)
{
    const auto itemStart = (double) item.getProperty (IDs::start);
    const auto itemEnd = itemStart + (double) item.getProperty (IDs::length);

    for (const auto& event : item)
    {
        if (event.hasType (IDs::NOTE))
        {
            const auto beat = (double) event.getProperty (IDs::beat);
            const auto startTime = tempoMap.itemBeatToTime (item, beat);
            // Both ends are converted, since a length in beats has no fixed length in time when
            // the tempo changes.
            const auto endTime = tempoMap.itemBeatToTime (item, beat + (double) event.getProperty (IDs::dur));

            // For an item from 2 to 4, a note from 1.5 to 2.5 is kept as 2 to 2.5, while one
            // ending exactly at 2 is skipped.
            if (endTime <= itemStart || startTime >= itemEnd)
                continue;

            PlaybackGraph::Note note;
            note.start = std::max (itemStart, startTime);
            note.end = std::min (itemEnd, endTime);
            note.pitch = (int) event.getProperty (IDs::pitch);
            // The floor is 1 because MIDI reads a note-on with velocity 0 as a note-off.
            note.velocity = juce::jlimit (1, 127, (int) event.getProperty (IDs::vel, 100));
            note.channel = 1;
            notes.push_back (note);
        }
        else if (event.hasType (IDs::CC))
        {
            const auto time = tempoMap.itemBeatToTime (item, (double) event.getProperty (IDs::beat));

            // The tolerance keeps an event on the item's first beat when rounding puts it just
            // before the start. The end is exclusive, so an event exactly there is dropped.
            if (time < itemStart - 1e-9 || time >= itemEnd)
                continue;

            PlaybackGraph::CcEvent cc;
            cc.time = time;
            cc.controller = (int) event.getProperty (IDs::ctrl);
            cc.value = (int) event.getProperty (IDs::value);
            cc.channel = 1;
            ccEvents.push_back (cc);
        }
    }
}

// Succeeds only for an active envelope with at least one point and a target that can be found.
// After false the lane may be partly filled, so the caller must discard it.
bool makeEnvelopeLane (const juce::ValueTree& envelope, const std::vector<juce::ValueTree>& acceptedSends,
                       GraphSources& sources, PlaybackGraph::Envelope& lane)
{
    if (! (bool) envelope.getProperty (IDs::active, true))
        return false;

    lane = {};

    for (const auto& point : envelope)
    {
        if (! point.hasType (IDs::POINT))
            continue;

        // Times, values and shapes grow together: the same index in all three describes one point.
        lane.times.push_back ((double) point.getProperty (IDs::time));
        lane.values.push_back ((float) (double) point.getProperty (IDs::value));
        // Limited before the cast, so a stored number outside 0 to 4 still becomes one of those
        // five shapes.
        const auto shape = juce::jlimit (0, 4, (int) point.getProperty (IDs::shape, 0));
        lane.shapes.push_back (static_cast<EnvelopeShape> (shape));
    }

    if (lane.times.empty())
        return false;

    // Targets are exact, case-sensitive texts.
    const auto param = envelope.getProperty (IDs::param).toString();

    if (param == "volume")
    {
        lane.kind = PlaybackGraph::Envelope::trackVolume;
        return true;
    }

    if (param == "pan")
    {
        lane.kind = PlaybackGraph::Envelope::trackPan;
        return true;
    }

    if (param.startsWith ("send:"))
    {
        const auto sendId = param.fromFirstOccurrenceOf (":", false, false);

        for (size_t i = 0; i < acceptedSends.size(); ++i)
            if (acceptedSends[i].getProperty (IDs::id).toString() == sendId)
            {
                lane.kind = PlaybackGraph::Envelope::sendVolume;
                // The place in acceptedSends, which the caller fills in step with the track's
                // sends in the graph; it is not a place in the tree.
                lane.sendIndex = (int) i;
                return true;
            }

        return false;
    }

    if (param.startsWith ("fx:"))
    {
        // "fx:abc:3" means parameter 3 of the effect with id "abc". A missing third part reads as
        // an empty text and so as parameter 0.
        const auto tokens = juce::StringArray::fromTokens (param, ":", {});
        auto fx = sources.getFx (tokens[1]);

        if (fx == nullptr)
            return false;

        lane.kind = PlaybackGraph::Envelope::fxParameter;
        lane.fx = std::move (fx);
        lane.paramIndex = tokens[2].getIntValue();
        return true;
    }

    return false;
}

std::shared_ptr<PlaybackGraph> buildPlaybackGraph (const juce::ValueTree& project,
                                                   std::shared_ptr<TrackState> master,
                                                   GraphSources& sources, TrackBufferPool* pool)
{
    auto graph = std::make_shared<PlaybackGraph>();

    if (master != nullptr)
        graph->master = std::move (master);

    // Notes and controllers are converted with the very map the graph carries.
    const auto tempoMap = std::make_shared<const TempoMap> (TempoMap::fromProject (project));
    graph->tempoMap = tempoMap;

    const auto tracks = getTracks (project);
    const auto routing = routeTracks (tracks);
    const auto feeders = routing.findFeeders();
    const auto n = routing.size();

    graph->tracks.reserve ((size_t) n);
    graph->trackIds.reserve ((size_t) n);

    for (int position = 0; position < n; ++position)
    {
        // Two numberings meet here: index is the track's place in the tree, position its place in
        // the graph. routing.order leads from position to index, routing.position back.
        const auto index = routing.order[(size_t) position];
        const auto track = tracks.getChild (index);
        const auto id = track.getProperty (IDs::id).toString();

        PlaybackGraph::Track out;
        out.state = sources.getTrackState (id);

        // A true result means the clips, notes and controllers need no conversion. Otherwise they
        // are converted and offered for keeping before effects and sends are added to the track.
        if (! sources.reuseTrackClips (track, out))
        {
            addItems (track, *tempoMap, sources, out);
            sources.keepTrackClips (track, out);
        }
        out.fx = collectChain (track, sources);

        std::vector<juce::ValueTree> sendNodes;

        for (const auto& accepted : routing.sends[(size_t) index])
        {
            PlaybackGraph::Send send;
            // Stored as a graph position: with the order 0, 2, 1, a send to tree track 2 gets
            // target 1.
            send.targetIndex = routing.position[(size_t) accepted.target];
            send.state = sources.getSendState (accepted.send.getProperty (IDs::id).toString());
            send.pre = (bool) accepted.send.getProperty (IDs::pre, false);
            send.sidechain = (bool) accepted.send.getProperty (IDs::sidechain, false);
            send.delayLineIndex = -1;
            out.sends.push_back (std::move (send));
            sendNodes.push_back (accepted.send);
        }

        const auto parent = routing.parent[(size_t) index];
        // Only a real parent is looked up; a negative index cast to size_t would point far outside
        // the vector.
        out.parentIndex = parent >= 0 ? routing.position[(size_t) parent] : -1;
        out.masterSend = (bool) track.getProperty (IDs::masterSend, true);
        out.hwOut = (int) track.getProperty (IDs::hwOut, -1);
        out.midiInDevice = track.getProperty (IDs::midiInDevice, juce::String()).toString();
        out.midiInChannel = (int) track.getProperty (IDs::midiInChannel, 0);
        out.midiOutDevice = track.getProperty (IDs::midiOutDevice, juce::String()).toString();
        out.midiOutChannel = (int) track.getProperty (IDs::midiOutChannel, 0);

        out.feeders = feeders[(size_t) index];
        out.ancestors = routing.findAncestors (index);

        setInputMonitoring (track, out);

        // Reads the events, the monitoring flag and the output device, so it must follow the steps
        // that set them. The instrument query runs only when none of those already decides.
        out.usesMidi = ! out.notes.empty() || ! out.ccEvents.empty() || out.monitorMidiInput
                       || out.midiOutDevice.isNotEmpty() || sources.trackHasInstrument (track);

        for (const auto& envelope : track.getChildWithName (IDs::ENVELOPES))
        {
            PlaybackGraph::Envelope lane;

            if (makeEnvelopeLane (envelope, sendNodes, sources, lane))
                out.envelopes.push_back (std::move (lane));
        }

        graph->tracks.push_back (std::move (out));
        // Kept parallel to graph->tracks, so one position gives both a track and its id.
        graph->trackIds.push_back (id);
    }

    graph->masterFx = collectChain (getMaster (project), sources);
    // Runs last, when the graph already holds all its tracks and the master's effects.
    graph->allocateBuffers (pool);
    return graph;
}
