#include "model/Session.h"

// The graph of the active project: routing, clips, MIDI, effects, monitoring,
// automation, buffers and latency compensation (SessionMedia.cpp).
std::shared_ptr<PlaybackGraph> Session::buildGraph()
{
    return buildCompleteGraph();
}
