/*
 * Turns the text confirmed in the bar's dialogs into changes: tempo and signature edits go to the
 * project, each in its own undo transaction, while a selection edit writes only the loop range in
 * EditState and notifies.
 */
#include "arrange/TransportEdits.h"

#include "arrange/TransportTexts.h"
#include "engine/TempoMap.h"
#include "model/Session.h"
#include "ui/EditState.h"

bool TransportEdits::applyTempo (Session& session, double cursor, const juce::String& text)
{
    const auto bpm = TransportTexts::parseTempo (text);
    if (! bpm)
        return false;

    // Opened only after parsing has succeeded, so rejected text starts no new transaction.
    if (auto* undo = session.getUndoManager())
        undo->beginNewTransaction ("Andamento");
    const auto map = TempoMap::fromProject (session.getProject());
    const auto seg = map.segmentAt (cursor);
    // Tempo and signature are stored together, so the segment's own num and den are passed back
    // unchanged.
    session.addTempoChange (seg.startSeconds, *bpm, seg.num, seg.den);
    return true;
}

bool TransportEdits::applySignature (Session& session, double cursor, const juce::String& text)
{
    const auto sig = TransportTexts::parseSignature (text);
    if (! sig)
        return false;

    if (auto* undo = session.getUndoManager())
        undo->beginNewTransaction ("Compasso");
    const auto map = TempoMap::fromProject (session.getProject());
    const auto seg = map.segmentAt (cursor);
    session.addTempoChange (seg.startSeconds, seg.bpm, sig->first, sig->second);
    return true;
}

void TransportEdits::applySelection (Session& session, EditState& editState, int which, double keptStart,
                                     double keptEnd, const juce::String& text)
{
    const auto t = TransportTexts::parseSelectionTime (TempoMap::fromProject (session.getProject()), text);
    double a = keptStart, b = keptEnd;
    if (which == 0)
        a = t;
    else if (which == 1)
        b = t;
    else
        b = keptStart + t;

    // An end moved past the other swaps roles: with 4 to 10 kept, a start of 12 gives loopA 10 and
    // loopB 12.
    editState.loopA = std::min (a, b);
    editState.loopB = std::max (a, b);
    editState.sendChangeMessage();
}
