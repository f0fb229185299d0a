#pragma once

#include "OrvanJuce.h"
#include "engine/PlaybackGraph.h"

#include <memory>
#include <vector>

class TempoMap;
class TrackBufferPool;

// What a graph build asks of the one who owns the live objects (the Session,
// or a test): the shared records of tracks and sends, the effect instances,
// and the clip of an audio item. Records are created on first use of an id.
class GraphSources
{
public:
    virtual ~GraphSources() = default;

    virtual std::shared_ptr<TrackState> getTrackState (const juce::String& trackId) = 0;
    virtual std::shared_ptr<SendState> getSendState (const juce::String& sendId) = 0;

    // The live instance of an FX id, or null (for instance a plug-in that
    // could not be loaded).
    virtual std::shared_ptr<FxInstance> getFx (const juce::String& fxId) = 0;

    // Fills the clip of an audio item, given with gain 1 and rate 1; false
    // when the item's media cannot be loaded.
    virtual bool makeClip (const juce::ValueTree& item, PlaybackGraph::Clip& clip) = 0;

    // True when the track's chain holds an instance whose processor accepts
    // MIDI.
    virtual bool trackHasInstrument (const juce::ValueTree& track) = 0;

    // The clips an earlier build made of the track's items, when nothing under
    // the track changed since: true, and its items are not read again.
    virtual bool reuseTrackClips (const juce::ValueTree& /*track*/, PlaybackGraph::Track& /*out*/) { return false; }
    // What this build made of the track's items (its clips, notes and
    // controllers), after its items were read.
    virtual void keepTrackClips (const juce::ValueTree& /*track*/, const PlaybackGraph::Track& /*out*/) {}
};

// The whole playback graph of a project: every track in processing order with
// its clips, notes, controllers, effects, sends, routing, input monitoring and
// automation, the master chain with the given master record, the project's
// tempo map, and the work buffers and latencies. Never fails: what cannot be
// resolved (missing media, effects without instance, routes that would loop,
// lanes without target) is left out. With a pool, the work buffers and delay
// lines are the memory it keeps for the tracks (only for graphs the engine
// plays, one at a time). Message thread.
std::shared_ptr<PlaybackGraph> buildPlaybackGraph (const juce::ValueTree& project,
                                                   std::shared_ptr<TrackState> master,
                                                   GraphSources& sources,
                                                   TrackBufferPool* pool = nullptr);

// Appends the notes and controller events of a MIDI item, converted from beats
// of the item's content to timeline seconds with the map: notes that overlap
// the item clipped to it with their velocity kept within 1..127, controllers
// from 1e-9 s before its start up to (not including) its end.
void convertMidiItem (const juce::ValueTree& item, const TempoMap& tempoMap,
                      std::vector<PlaybackGraph::Note>& notes,
                      std::vector<PlaybackGraph::CcEvent>& ccEvents);

// The lane of an ENVELOPE of a track whose accepted sends (their SEND nodes,
// in the order of the graph track's `sends`) are given; false when the lane
// is inactive, has no points or its target ("volume", "pan", "send:" + id,
// "fx:" + id + ":" + index) does not resolve.
bool makeEnvelopeLane (const juce::ValueTree& envelope, const std::vector<juce::ValueTree>& acceptedSends,
                       GraphSources& sources, PlaybackGraph::Envelope& lane);
