/*
 * Changes the track list and the selected track, which is known only by the id in the edit state
 * and looked up anew for each command. Without a valid selection, commands that need a track
 * return before opening a transaction, while those that insert one pass index -1. Inserting
 * commands then store the new track's id as the selection and send the change message. Structure
 * and colour changes belong to undo transactions; heights and envelope visibility are written
 * without the undo manager.
 */
#include "ui/commands/TrackCommands.h"

#include "model/Identifiers.h"
#include "model/ProjectTree.h"
#include "model/Session.h"
#include "ui/commands/RandomColours.h"

#include <cfenv>
#include <cmath>

namespace
{
constexpr int minHeight = 34, maxHeight = 400, defaultHeight = 82;
} // namespace

TrackCommands::TrackCommands (CommandContext c, RandomColours& r) : context (std::move (c)), colours (r)
{
}

juce::ValueTree TrackCommands::selectedTrack() const
{
    return context.edit.selTrack.isEmpty() ? juce::ValueTree() : context.session.findTrackById (context.edit.selTrack);
}

int TrackCommands::selectedTrackIndex() const
{
    const auto track = selectedTrack();
    return track.isValid() ? getTracks (context.session.getProject()).indexOf (track) : -1;
}

//==============================================================================
int TrackCommands::trackCount (const juce::String& text)
{
    // Text that is not a number reads as 0 and so becomes 1; 500 becomes 128.
    return juce::jlimit (1, 128, text.trim().getIntValue());
}

int TrackCommands::scaledHeight (int height, double factor)
{
    // nearbyint follows the thread's rounding mode, so the mode is set for this one call and then
    // restored for other code. Halves go to the even number: 42.5 gives 42 and 43.5 gives 44.
    const auto previous = std::fegetround();
    std::fesetround (FE_TONEAREST);
    const auto scaled = std::nearbyint (height * factor);
    std::fesetround (previous);
    return (int) juce::jlimit ((double) minHeight, (double) maxHeight, scaled);
}

//==============================================================================
void TrackCommands::insertTracks()
{
    if (! context.askText)
        return;

    // The callback runs later, so it keeps its own copy of the context and the index selected when
    // the prompt opened.
    auto ctx = context;
    const auto index = selectedTrackIndex();
    context.askText (juce::String::fromUTF8 ("Inserir várias trilhas"), "4", juce::String::fromUTF8 ("Quantas trilhas?"),
             [ctx, index] (juce::String text)
             {
                 const auto n = trackCount (text);
                 ctx.beginTransaction ("Inserir trilhas");
                 // Moving the index along keeps the new tracks in order below the selected one:
                 // from index 2, three tracks go to 3, 4 and 5. Without a selection, -1 is passed
                 // each time and must not be advanced.
                 auto at = index >= 0 ? index + 1 : -1;
                 juce::ValueTree last;

                 for (int i = 0; i < n; ++i)
                 {
                     last = ctx.session.addTrack ({}, at);

                     if (at >= 0)
                         ++at;
                 }

                 ctx.edit.selTrack = last[IDs::id].toString();
                 ctx.edit.sendChangeMessage();
             });
}

void TrackCommands::insertTrackAt (bool first)
{
    context.beginTransaction ("Nova trilha");
    const auto track = context.session.addTrack ({}, first ? 0 : -1);
    context.edit.selTrack = track[IDs::id].toString();
    context.edit.sendChangeMessage();
}

void TrackCommands::removeTrack()
{
    auto track = selectedTrack();

    if (! track.isValid())
        return;

    context.beginTransaction ("Remover trilha");
    context.session.deleteTrack (track);
    context.edit.selTrack.clear();
    context.edit.sendChangeMessage();
}

void TrackCommands::newFolderTrack()
{
    context.beginTransaction ("Nova pasta");
    auto selected = selectedTrack();
    // The folder takes the selected track's index and pushes that track to just below it, where it
    // can be indented into the folder. The handle fetched beforehand still refers to the same
    // track after its index has moved.
    const auto folder = context.session.addTrack ("Pasta", selectedTrackIndex());

    if (selected.isValid())
        context.session.indentTrack (selected, true);

    context.edit.selTrack = folder[IDs::id].toString();
    context.edit.sendChangeMessage();
}

void TrackCommands::colourTrack (bool random)
{
    auto track = selectedTrack();

    if (! track.isValid())
        return;

    context.beginTransaction ("Cor da trilha");
    auto rng = colours.makeRandom();
    // The default colour depends on the track's present index, so it can differ after the track
    // has been moved.
    const auto colour = random ? RandomColours::next (rng) : colourForTrack (selectedTrackIndex());
    track.setProperty (IDs::colour, colour.toString(), context.session.getUndoManager());
}

void TrackCommands::scaleTrackHeights (double factor)
{
    for (auto track : getTracks (context.session.getProject()))
    {
        if (! track.hasType (IDs::TRACK))
            continue;

        const int height = track.getProperty (IDs::height, defaultHeight);
        // A track without a stored height starts from the default: 82 * 1.25 = 102.5 becomes 102.
        // Zero or negative factors skip the scaling and set the minimum.
        track.setProperty (IDs::height, factor <= 0.0 ? minHeight : scaledHeight (height, factor), nullptr);
    }
}

void TrackCommands::selectTrackStep (int step)
{
    const auto tracks = getTracks (context.session.getProject());

    if (tracks.getNumChildren() == 0)
        return;

    const auto i = selectedTrackIndex();
    // Without a selection either direction picks the first track; at the ends the selection stays
    // put instead of wrapping.
    const auto j = i < 0 ? 0 : juce::jlimit (0, tracks.getNumChildren() - 1, i + step);
    context.edit.selTrack = tracks.getChild (j)[IDs::id].toString();
    context.edit.sendChangeMessage();
}

void TrackCommands::toggleEnvelope (const juce::String& param)
{
    auto track = selectedTrack();

    if (! track.isValid())
        return;

    auto envelope = context.session.getEnvelope (track, param, false);
    context.beginTransaction (juce::String::fromUTF8 ("Mostrar automação"));

    if (envelope.isValid())
    {
        // A missing property counts as visible, so the first toggle of such an envelope hides it.
        envelope.setProperty (IDs::visible, ! (bool) envelope.getProperty (IDs::visible, true), nullptr);
    }
    else
    {
        envelope = context.session.getEnvelope (track, param, true);
        envelope.setProperty (IDs::visible, true, nullptr);
    }
}

void TrackCommands::clearEnvelopes()
{
    // With no selected track the lookup on the invalid node gives another invalid node, so one
    // check covers both cases.
    auto envelopes = selectedTrack().getChildWithName (IDs::ENVELOPES);

    if (! envelopes.isValid())
        return;

    context.beginTransaction ("Limpar envelopes");
    envelopes.removeAllChildren (context.session.getUndoManager());
}
