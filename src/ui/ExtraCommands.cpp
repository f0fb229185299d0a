/*
 * Turns user commands into changes to the project tree, the EditState and the engine. Commands
 * that edit through the undo manager open a named transaction first, so that one command's changes
 * undo together, while cursor, zoom, track height and envelope visibility are written directly.
 * Selection and tempo are looked up afresh when a command runs, since no tree or TempoMap is kept
 * between calls. The static helpers hold the arithmetic and touch no state. Prompted commands
 * finish in a callback, possibly much later, so what each lambda captures decides which state it
 * sees.
 */
#include "ui/ExtraCommands.h"

#include "engine/TempoMap.h"
#include "model/Identifiers.h"
#include "model/ItemOps.h"
#include "model/ProjectTree.h"
#include "model/Session.h"
#include "ui/TimeSelectionCommands.h"
#include "ui/TransportCommands.h"

#include <cfenv>
#include <cmath>

namespace
{
// Track heights in pixels-like units as stored on the track; the default stands in for a track
// that has no height property yet.
constexpr int minHeight = 34, maxHeight = 400, defaultHeight = 82;

// The last segment whose start beat lies at or before the beat.
const TempoMap::Segment& segmentAtBeat (const TempoMap& map, double beat)
{
    // Needs at least one segment. Starting from the first one means a beat before every start
    // still gets a segment.
    const auto* found = &map.segments.front();

    // The last match wins, so the segments must be in ascending order. The 1e-9 lets a beat that
    // rounding left just short of a tempo change count as being on it.
    for (const auto& s : map.segments)
        if (s.startBeat <= beat + 1e-9)
            found = &s;

    return *found;
}
} // namespace

ExtraCommands::ExtraCommands (CommandContext c, TransportCommands& t, TimeSelectionCommands& ts, AskText ask)
    : context (std::move (c)), transport (t), timeSelection (ts), askText (std::move (ask))
{
}

juce::ValueTree ExtraCommands::selectedTrack() const
{
    // An invalid tree means no track is selected; callers test isValid() before they edit.
    return context.edit.selTrack.isEmpty() ? juce::ValueTree() : context.session.findTrackById (context.edit.selTrack);
}

int ExtraCommands::selectedTrackIndex() const
{
    // -1 when nothing is selected, which addTrack also takes as a position and selectTrackStep
    // reads as a fresh start.
    const auto track = selectedTrack();
    return track.isValid() ? getTracks (context.session.getProject()).indexOf (track) : -1;
}

juce::Random ExtraCommands::makeRandom() const
{
    // Each command gets a new generator, so with a fixed seed every run repeats the same colours
    // instead of continuing a sequence.
    return seeded ? juce::Random (seed_) : juce::Random();
}

//==============================================================================
double ExtraCommands::parseGoTo (const juce::String& text, const TempoMap& map)
{
    // A decimal comma becomes a dot before the form is chosen, so "9,5" reads as 9.5 seconds and
    // "9,1,00" as bars.
    const auto s = text.trim().replaceCharacter (',', '.');
    double t = 0.0;

    // Two dots mark the bars form; a single dot is left to the seconds and m:ss forms.
    if (s.containsChar ('.') && s.fromFirstOccurrenceOf (".", false, false).containsChar ('.'))
    {
        const auto tokens = juce::StringArray::fromTokens (s, ".", {});
        const auto bar = tokens[0].getDoubleValue(), beat = tokens[1].getDoubleValue(),
                   hundredths = tokens[2].getDoubleValue();
        const auto t0 = map.timeAtBar (bar - 1.0);
        const auto& s0 = map.segmentAt (t0);
        // Works in beats, because beats and hundredths are added to the bar's start. "9.3.50" in
        // 4/4 at a constant 120 bpm: bar 9 starts at 16 s, which is beat 32, plus 2 plus 0.5 gives
        // 34.5, and so 17.25 s.
        const auto position = (t0 - s0.startSeconds) / (60.0 / s0.bpm) + s0.startBeat + (beat - 1.0) + hundredths / 100.0;
        // Looked up again by beat, since the added beats may reach past a tempo change that lies
        // after the bar's start.
        const auto& s1 = segmentAtBeat (map, position);
        t = (position - s1.startBeat) * 60.0 / s1.bpm + s1.startSeconds;
    }
    else if (s.containsChar (':'))
    {
        // "1:30" gives 60 * 1 + 30 = 90 seconds.
        t = 60.0 * s.upToFirstOccurrenceOf (":", false, false).getDoubleValue()
            + s.fromFirstOccurrenceOf (":", false, false).getDoubleValue();
    }
    else
    {
        t = s.getDoubleValue();
    }

    // Infinity and NaN would otherwise reach the cursor and the engine; they become 0, as negative
    // times do.
    return std::isfinite (t) ? juce::jmax (0.0, t) : 0.0;
}

int ExtraCommands::trackCount (const juce::String& text)
{
    // Text without a leading number reads as 0 and so becomes 1, and "500" becomes 128.
    // insertTracks relies on getting at least one.
    return juce::jlimit (1, 128, text.trim().getIntValue());
}

int ExtraCommands::scaledHeight (int height, double factor)
{
    // nearbyint follows the thread's rounding mode, so the mode is set for this one call and then
    // restored for other code. Height 82 times 1.25 is 102.5 and rounds to the even 102.
    const auto previous = std::fegetround();
    std::fesetround (FE_TONEAREST);
    const auto scaled = std::nearbyint (height * factor);
    std::fesetround (previous);
    // Limited while still a double, so a huge product can't overflow the conversion to int.
    return (int) juce::jlimit ((double) minHeight, (double) maxHeight, scaled);
}

int ExtraCommands::barTarget (double bars, bool next)
{
    // The tolerance treats a cursor a hair before a bar line as on it: 3.9999999 counts as bar 4,
    // so next gives 5 and previous gives 3. From 4.5, next gives 5 and previous returns to 4. From
    // bar 0, previous gives -1, which stepBar limits to time 0.
    const auto f = std::floor (bars + 1e-6);

    if (next)
        return (int) f + 1;

    return (int) (bars - f > 1e-6 ? f : f - 1.0);
}

juce::Colour ExtraCommands::randomColour (juce::Random& random)
{
    // Drawn in separate statements because the evaluation order of function arguments is
    // unspecified; reordering them would change the colours a given seed produces.
    const auto r1 = random.nextFloat();
    const auto r2 = random.nextFloat();
    const auto r3 = random.nextFloat();
    return juce::Colour::fromHSV (r3, 0.45f + 0.3f * r2, 0.7f + 0.2f * r1, 1.0f);
}

//==============================================================================
void ExtraCommands::setCursorAndReveal (double t)
{
    auto& edit = context.edit;
    edit.cursor = t;

    if (auto* engine = context.engine())
        engine->setPosition (t);

    // Without a width callback the visible span is 0, so a t other than viewStart scrolls the view
    // to t itself.
    const auto width = context.timelineWidth ? context.timelineWidth() : 0;
    const auto w = width / edit.pps;

    // Scrolls only when t is outside the view, and then places it a tenth of the span from the
    // left: with 1000 pixels at 100 per second, t = 30 gives a view start of 29.
    if (t < edit.viewStart || t > edit.viewStart + w)
        edit.viewStart = juce::jmax (0.0, t - 0.1 * w);

    edit.sendChangeMessage();
}

void ExtraCommands::zoomToRange (double a, double b)
{
    if (a >= b)
        return;

    auto& edit = context.edit;
    const auto width = context.timelineWidth ? context.timelineWidth() : 0;
    // The factor 1.04 is the range plus 2 % on both sides. For 10 to 20 s on 1040 pixels this
    // gives 100 pixels per second and a view from 9.8 to 20.2. When the zoom limits apply, the
    // range no longer fits the width exactly.
    edit.pps = juce::jlimit (EditState::minPps, EditState::maxPps, juce::jmax (200, width) / ((b - a) * 1.04));
    edit.viewStart = juce::jmax (0.0, a - 0.02 * (b - a));
    edit.sendChangeMessage();
}

void ExtraCommands::pause()
{
    auto* engine = context.engine();

    if (engine == nullptr)
        return;

    auto& edit = context.edit;

    // Recording is tested first, so that pausing a recording ends it through the transport and
    // never sets the paused state.
    if (engine->isRecording())
    {
        transport.stopTransport();
    }
    else if (engine->isPlaying())
    {
        // Read before stop(), so the cursor and the engine both end up where playback was,
        // whatever stopping does to the position.
        const auto p = engine->getPosition();
        engine->stop();
        edit.cursor = p;
        engine->setPosition (p);
        edit.paused = true;
        edit.sendChangeMessage();
    }
    else
    {
        // Resumes or starts: the metronome setting is applied before playback begins.
        edit.paused = false;
        transport.applyMetronome();
        transport.togglePlayback();
        edit.sendChangeMessage();
    }
}

void ExtraCommands::goToEditCursor()
{
    if (auto* engine = context.engine())
        engine->setPosition (context.edit.cursor);

    context.edit.paused = false;
    context.edit.sendChangeMessage();
}

void ExtraCommands::insertNamedMarker()
{
    auto& edit = context.edit;
    context.beginTransaction (juce::String::fromUTF8 ("Inserir marcador"));
    const auto t = context.playOrEditPosition();
    auto position = t;

    if (edit.snapToGrid)
    {
        const auto map = TempoMap::fromProject (context.session.getProject());
        // g is the nearest grid position and b the snap for grid 0. b wins when t is within an
        // eighth of a bar or 12 pixels of it, whichever is longer. In 4/4 at 120 bpm a bar lasts 2
        // s, so the tolerance is 0.25 s, or 0.5 s when zoomed out to 24 pixels per second.
        const auto g = map.snap (t, edit.gridBeats);
        const auto b = map.snap (t, 0.0);
        const auto& s = map.segmentAt (t);
        const auto barSeconds = s.num * 4.0 / s.den * 60.0 / s.bpm;
        const auto tolerance = juce::jmax (barSeconds / 8.0, 12.0 / edit.pps);
        position = std::abs (b - t) <= tolerance ? b : g;
    }

    // Added before the prompt opens, so cancelling keeps the marker under the name it was given
    // here.
    auto marker = context.session.addMarker (juce::jmax (0.0, position), {});

    if (! marker.isValid() || ! askText)
        return;

    // The answer may come after the marker's tab was parked or closed (OSC
    // commands still run while the box is open), and with it the history the
    // marker was added to: the name joins the history of the tab shown then,
    // and only when the marker belongs to it.
    auto& session = context.session;
    // The captured ValueTree is a shared handle to the same marker node, not a copy of it. The
    // session is held by reference and must outlive the prompt.
    askText (juce::String::fromUTF8 ("Nome do marcador"), marker[IDs::name].toString(), {},
             [marker, &session] (juce::String name) mutable
             {
                 const auto shown = marker.isAChildOf (session.getProject());
                 marker.setProperty (IDs::name, name, shown ? session.getUndoManager() : nullptr);
             });
}

void ExtraCommands::insertTracks()
{
    if (! askText)
        return;

    // The context copy and the index are taken now, so the tracks go below the track that was
    // selected when the prompt opened. The transaction waits for the answer, and a cancelled
    // prompt leaves no undo step.
    auto ctx = context;
    const auto index = selectedTrackIndex();
    askText (juce::String::fromUTF8 ("Inserir várias trilhas"), "4", juce::String::fromUTF8 ("Quantas trilhas?"),
             [ctx, index] (juce::String text)
             {
                 const auto n = trackCount (text);
                 ctx.beginTransaction ("Inserir trilhas");
                 auto at = index >= 0 ? index + 1 : -1;
                 juce::ValueTree last;

                 for (int i = 0; i < n; ++i)
                 {
                     last = ctx.session.addTrack ({}, at);

                     // Advancing keeps the new tracks in order: with track 2 selected, three
                     // tracks go to 3, 4 and 5. Without a selection, -1 is passed each time.
                     if (at >= 0)
                         ++at;
                 }

                 ctx.edit.selTrack = last[IDs::id].toString();
                 ctx.edit.sendChangeMessage();
             });
}

void ExtraCommands::insertTrackAt (bool first)
{
    context.beginTransaction ("Nova trilha");
    const auto track = context.session.addTrack ({}, first ? 0 : -1);
    context.edit.selTrack = track[IDs::id].toString();
    context.edit.sendChangeMessage();
}

void ExtraCommands::removeTrack()
{
    auto track = selectedTrack();

    if (! track.isValid())
        return;

    context.beginTransaction ("Remover trilha");
    context.session.deleteTrack (track);
    context.edit.selTrack.clear();
    context.edit.sendChangeMessage();
}

void ExtraCommands::newFolderTrack()
{
    context.beginTransaction ("Nova pasta");
    auto selected = selectedTrack();
    // Inserted at the selected track's own index, which pushes that track directly below the
    // folder before it is indented. The selection must not change until both steps are done.
    const auto folder = context.session.addTrack ("Pasta", selectedTrackIndex());

    if (selected.isValid())
        context.session.indentTrack (selected, true);

    context.edit.selTrack = folder[IDs::id].toString();
    context.edit.sendChangeMessage();
}

namespace
{
juce::Array<juce::ValueTree> takesOf (const juce::ValueTree& item)
{
    // A separate list, so callers can remove children from the item without shifting the take
    // numbers they still need.
    juce::Array<juce::ValueTree> takes;

    for (const auto& child : item)
        if (child.hasType (IDs::TAKE))
            takes.add (child);

    return takes;
}
} // namespace

void ExtraCommands::cropToActiveTake()
{
    context.beginTransaction ("Cortar para a tomada ativa");
    auto* undo = context.session.getUndoManager();

    for (auto item : context.selectedItems())
    {
        if (getNumTakes (item) < 2)
            continue;

        const int active = item.getProperty (IDs::take, 0);
        const auto takes = takesOf (item);

        for (int i = 0; i < takes.size(); ++i)
            if (i != active)
                item.removeChild (takes[i], undo);

        // The surviving take is now the first one, so the old index would no longer match.
        item.setProperty (IDs::take, 0, undo);
    }

    context.edit.sendChangeMessage();
}

void ExtraCommands::deleteActiveTake()
{
    context.beginTransaction ("Excluir tomada");
    auto* undo = context.session.getUndoManager();

    for (auto item : context.selectedItems())
    {
        const auto n = getNumTakes (item);
        const int active = item.getProperty (IDs::take, 0);

        if (n < 2 || active < 0 || active >= n)
            continue;

        item.removeChild (takesOf (item)[active], undo);
        // The following take moves into the deleted one's index; deleting the last of three
        // (active 2) selects 1 instead.
        selectTake (item, juce::jmin (active, n - 2), undo);
    }

    context.edit.sendChangeMessage();
}

void ExtraCommands::previousTake()
{
    context.beginTransaction ("Trocar tomada");
    auto* undo = context.session.getUndoManager();

    for (auto item : context.selectedItems())
        if (const auto n = getNumTakes (item); n >= 2)
            selectTake (item, ((int) item.getProperty (IDs::take, 0) + n - 1) % n, undo);
}

void ExtraCommands::explodeTakes()
{
    context.beginTransaction ("Explodir tomadas");

    for (auto item : context.selectedItems())
        if (getNumTakes (item) >= 2)
            context.session.explodeTakes (item);

    context.edit.sendChangeMessage();
}

double ExtraCommands::gridStepBeats (const TempoMap& map) const
{
    // Grid 0 stands for whole bars, measured by the time signature at the edit cursor.
    if (context.edit.gridBeats > 0.0)
        return context.edit.gridBeats;

    return map.segmentAt (context.edit.cursor).beatsPerBar();
}

void ExtraCommands::quantizeItems()
{
    context.beginTransaction ("Quantizar itens");
    const auto map = TempoMap::fromProject (context.session.getProject());
    const auto grid = gridStepBeats (map);
    auto* undo = context.session.getUndoManager();

    // Only the start moves; the length stays. The one grid step found at the cursor serves all the
    // items, even those under another time signature.
    for (auto item : context.selectedItems())
        item.setProperty (IDs::start, juce::jmax (0.0, map.snap ((double) item[IDs::start], grid)), undo);

    context.edit.sendChangeMessage();
}

void ExtraCommands::colourItems (bool random)
{
    context.beginTransaction ("Cor dos itens");
    auto* undo = context.session.getUndoManager();
    // Created once, outside the loop: with a fixed seed, a generator per item would give every
    // item the same colour.
    auto rng = makeRandom();

    for (auto item : context.selectedItems())
    {
        if (random)
            item.setProperty (IDs::colour, randomColour (rng).toString(), undo);
        else
            item.removeProperty (IDs::colour, undo);
    }
}

void ExtraCommands::colourTrack (bool random)
{
    auto track = selectedTrack();

    if (! track.isValid())
        return;

    context.beginTransaction ("Cor da trilha");
    auto rng = makeRandom();
    // The default is written out as a colour here, whereas colourItems removes the property.
    const auto colour = random ? randomColour (rng) : colourForTrack (selectedTrackIndex());
    track.setProperty (IDs::colour, colour.toString(), context.session.getUndoManager());
}

void ExtraCommands::goTo()
{
    if (! askText)
        return;

    const auto map = TempoMap::fromProject (context.session.getProject());
    askText ("Ir para", map.formatBarsBeats (context.edit.cursor),
             juce::String::fromUTF8 ("Compasso.tempo.centésimos (ex.: 9.1.00), m:ss (ex.: 1:30) ou segundos"),
             [this] (juce::String text)
             {
                 // The tempo map is rebuilt because the project may have changed while the prompt
                 // was open. The callback uses this object, which must therefore outlive the
                 // prompt.
                 setCursorAndReveal (parseGoTo (text, TempoMap::fromProject (context.session.getProject())));
             });
}

void ExtraCommands::stepBar (bool next)
{
    const auto map = TempoMap::fromProject (context.session.getProject());
    const auto target = barTarget (map.secondsToBars (context.edit.cursor), next);
    setCursorAndReveal (juce::jmax (0.0, map.timeAtBar (target)));
}

void ExtraCommands::zoomToSelectedItems()
{
    const auto items = context.selectedItems();

    if (items.isEmpty())
        return;

    // Starts beyond any real item so that the first one replaces both ends; items at 2 to 5 and 4
    // to 9 give 2 to 9.
    double lo = 1e12, hi = 0.0;

    for (const auto& item : items)
    {
        lo = juce::jmin (lo, (double) item[IDs::start]);
        hi = juce::jmax (hi, (double) item[IDs::start] + (double) item[IDs::length]);
    }

    zoomToRange (lo, hi);
}

void ExtraCommands::zoomToTimeSelection()
{
    if (context.edit.loopA < context.edit.loopB)
        zoomToRange (context.edit.loopA, context.edit.loopB);
}

void ExtraCommands::scaleTrackHeights (double factor)
{
    for (auto track : getTracks (context.session.getProject()))
    {
        if (! track.hasType (IDs::TRACK))
            continue;

        const int height = track.getProperty (IDs::height, defaultHeight);
        // The null undo manager keeps height changes out of the undo history.
        track.setProperty (IDs::height, factor <= 0.0 ? minHeight : scaledHeight (height, factor), nullptr);
    }
}

void ExtraCommands::selectTrackStep (int step)
{
    const auto tracks = getTracks (context.session.getProject());

    if (tracks.getNumChildren() == 0)
        return;

    const auto i = selectedTrackIndex();
    // Stops at the first and last track without wrapping; with no selection, either direction
    // picks the first.
    const auto j = i < 0 ? 0 : juce::jlimit (0, tracks.getNumChildren() - 1, i + step);
    context.edit.selTrack = tracks.getChild (j)[IDs::id].toString();
    context.edit.sendChangeMessage();
}

void ExtraCommands::toggleEnvelope (const juce::String& param)
{
    auto track = selectedTrack();

    if (! track.isValid())
        return;

    // Looked up without creating, to tell a hidden envelope from a missing one. A missing one is
    // created and shown, not toggled.
    auto envelope = context.session.getEnvelope (track, param, false);
    context.beginTransaction (juce::String::fromUTF8 ("Mostrar automação"));

    if (envelope.isValid())
    {
        // No visible property counts as visible, so the first toggle hides the envelope.
        envelope.setProperty (IDs::visible, ! (bool) envelope.getProperty (IDs::visible, true), nullptr);
    }
    else
    {
        envelope = context.session.getEnvelope (track, param, true);
        envelope.setProperty (IDs::visible, true, nullptr);
    }
}

void ExtraCommands::clearEnvelopes()
{
    // With no track selected, the child of the invalid tree is invalid too, so the one check below
    // covers both cases.
    auto envelopes = selectedTrack().getChildWithName (IDs::ENVELOPES);

    if (! envelopes.isValid())
        return;

    context.beginTransaction ("Limpar envelopes");
    envelopes.removeAllChildren (context.session.getUndoManager());
}

void ExtraCommands::moveItemsByPrompt()
{
    if (! askText)
        return;

    askText ("Mover itens", "0.100", juce::String::fromUTF8 ("Deslocamento em segundos (negativo = para a esquerda)"),
             [this] (juce::String text) { timeSelection.nudgeItems (text.replaceCharacter (',', '.').getDoubleValue()); });
}

void ExtraCommands::nudgeItemsByGrid (bool right)
{
    const auto map = TempoMap::fromProject (context.session.getProject());
    const auto& s = map.segmentAt (context.edit.cursor);
    // Converts beats to seconds at the cursor's tempo: half a beat at 120 bpm is 0.25 s, and
    // moving left negates it.
    const auto step = gridStepBeats (map) * 60.0 / s.bpm;
    timeSelection.nudgeItems (right ? step : -step);
}
