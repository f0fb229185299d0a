/*
 * Moves the edit cursor, the play position and the visible range, and turns typed positions and
 * bar steps into seconds through the tempo map. A typed position and a bar step both end in
 * setCursorAndReveal, both zoom commands in zoomToRange. The cursor and view live in the edit
 * state shared through the context, so a changed value is followed by its change message. The
 * engine may be null and the timelineWidth callback unset: cursor and view still change then.
 * Pausing works with TransportCommands, which starts playback from the cursor stored here.
 */
#include "ui/commands/NavigationCommands.h"

#include "engine/TempoMap.h"
#include "model/Identifiers.h"
#include "model/Session.h"
#include "ui/commands/TransportCommands.h"

#include <cmath>

namespace
{
// The last segment whose start beat lies at or before the beat.
const TempoMap::Segment& segmentAtBeat (const TempoMap& map, double beat)
{
    // Needs at least one segment. The first also answers for beats before its own start; the loop
    // runs to the end, so the segments must be in ascending order of start beat.
    const auto* found = &map.segments.front();

    for (const auto& s : map.segments)
        if (s.startBeat <= beat + 1e-9)
            found = &s;

    return *found;
}
} // namespace

NavigationCommands::NavigationCommands (CommandContext c, TransportCommands& t)
    : context (std::move (c)), transport (t)
{
}

double NavigationCommands::parseGoTo (const juce::String& text, const TempoMap& map)
{
    // Commas become dots before the form is chosen, so "9,3,50" reads as bars just like "9.3.50".
    const auto s = text.trim().replaceCharacter (',', '.');
    double t = 0.0;

    if (s.containsChar ('.') && s.fromFirstOccurrenceOf (".", false, false).containsChar ('.'))
    {
        const auto tokens = juce::StringArray::fromTokens (s, ".", {});
        const auto bar = tokens[0].getDoubleValue(), beat = tokens[1].getDoubleValue(),
                   hundredths = tokens[2].getDoubleValue();
        // Typed bars count from 1, the map's from 0. In 4/4 at 120 bpm, "9.3.50" starts from bar 8
        // at 16 s; its position is 32 + 2 + 0.5 = 34.5 beats, which gives 17.25 s.
        const auto t0 = map.timeAtBar (bar - 1.0);
        const auto& s0 = map.segmentAt (t0);
        const auto position = (t0 - s0.startSeconds) / (60.0 / s0.bpm) + s0.startBeat + (beat - 1.0) + hundredths / 100.0;
        // The typed beats can run past a tempo change, so the segment is looked up again by beat
        // before going back to seconds.
        const auto& s1 = segmentAtBeat (map, position);
        t = (position - s1.startBeat) * 60.0 / s1.bpm + s1.startSeconds;
    }
    else if (s.containsChar (':'))
    {
        t = 60.0 * s.upToFirstOccurrenceOf (":", false, false).getDoubleValue()
            + s.fromFirstOccurrenceOf (":", false, false).getDoubleValue();
    }
    else
    {
        t = s.getDoubleValue();
    }

    // Infinite or undefined results become 0, as negative ones do, so the cursor gets a usable
    // time.
    return std::isfinite (t) ? juce::jmax (0.0, t) : 0.0;
}

int NavigationCommands::barTarget (double bars, bool next)
{
    // The tolerance counts a position a rounding error short of a bar line as on it: 3.9999999
    // belongs to bar 4.
    const auto f = std::floor (bars + 1e-6);

    if (next)
        return (int) f + 1;

    // From inside a bar, previous goes to that bar's start; from the line itself, one bar back:
    // 4.5 gives 4 and 4.0 gives 3. At 0 the result is -1, which stepBar holds at time 0.
    return (int) (bars - f > 1e-6 ? f : f - 1.0);
}

//==============================================================================
void NavigationCommands::setCursorAndReveal (double t)
{
    auto& edit = context.edit;
    edit.cursor = t;

    if (auto* engine = context.engine())
        engine->setPosition (t);

    const auto width = context.timelineWidth ? context.timelineWidth() : 0;
    const auto w = width / edit.pps;

    // Leaves a tenth of the view before t. With 1000 pixels at 100 per second the view spans 10 s,
    // so a jump to 25 s puts its start at 24 s.
    if (t < edit.viewStart || t > edit.viewStart + w)
        edit.viewStart = juce::jmax (0.0, t - 0.1 * w);

    edit.sendChangeMessage();
}

void NavigationCommands::zoomToRange (double a, double b)
{
    if (a >= b)
        return;

    auto& edit = context.edit;
    const auto width = context.timelineWidth ? context.timelineWidth() : 0;
    // The 1.04 makes room for both margins: 10 to 20 s on 1040 pixels gives 100 pixels per second
    // and a view from 9.8 s. The floor of 200 keeps an unset or tiny width from giving a useless
    // zoom.
    edit.pps = juce::jlimit (EditState::minPps, EditState::maxPps, juce::jmax (200, width) / ((b - a) * 1.04));
    edit.viewStart = juce::jmax (0.0, a - 0.02 * (b - a));
    edit.sendChangeMessage();
}

void NavigationCommands::pause()
{
    auto* engine = context.engine();

    if (engine == nullptr)
        return;

    auto& edit = context.edit;

    if (engine->isRecording())
    {
        // A recording is ended rather than paused, so that its takes are added.
        transport.stopTransport();
    }
    else if (engine->isPlaying())
    {
        // Read while still playing, then stored in both cursor and engine, so that resuming starts
        // from the paused spot.
        const auto p = engine->getPositionSeconds();
        engine->stop();
        edit.cursor = p;
        engine->setPosition (p);
        edit.paused = true;
        edit.sendChangeMessage();
    }
    else
    {
        edit.paused = false;
        transport.applyMetronome();
        transport.togglePlayback();
        edit.sendChangeMessage();
    }
}

void NavigationCommands::goToEditCursor()
{
    if (auto* engine = context.engine())
        engine->setPosition (context.edit.cursor);

    context.edit.paused = false;
    context.edit.sendChangeMessage();
}

void NavigationCommands::insertNamedMarker()
{
    auto& edit = context.edit;
    context.beginTransaction (juce::String::fromUTF8 ("Inserir marcador"));
    const auto t = context.playOrEditPosition();
    auto position = t;

    if (edit.snapToGrid)
    {
        const auto map = TempoMap::fromProject (context.session.getProject());
        const auto g = map.snap (t, edit.gridBeats);
        const auto b = map.snap (t, 0.0);
        const auto& s = map.segmentAt (t);
        const auto barSeconds = s.num * 4.0 / s.den * 60.0 / s.bpm;
        // The snap with step 0 is preferred to the grid's when it is within an eighth of a bar or
        // 12 pixels, whichever is longer. In 4/4 at 120 bpm that is 0.25 s, and more once the zoom
        // is below 48 pixels per second.
        const auto tolerance = juce::jmax (barSeconds / 8.0, 12.0 / edit.pps);
        position = std::abs (b - t) <= tolerance ? b : g;
    }

    // Added before the prompt, so the marker stays where the command was given and remains even
    // when no name is entered.
    auto marker = context.session.addMarker (juce::jmax (0.0, position), {});

    if (! marker.isValid() || ! context.askText)
        return;

    // The answer may come after the marker's tab was parked or closed (OSC
    // commands still run while the box is open), and with it the history the
    // marker was added to: the name joins the history of the tab shown then,
    // and only when the marker belongs to it.
    auto& session = context.session;
    context.askText (juce::String::fromUTF8 ("Nome do marcador"), marker[IDs::name].toString(), {},
             [marker, &session] (juce::String name) mutable
             {
                 const auto shown = marker.isAChildOf (session.getProject());
                 marker.setProperty (IDs::name, name, shown ? session.getUndoManager() : nullptr);
             });
}

void NavigationCommands::goTo()
{
    if (! context.askText)
        return;

    const auto map = TempoMap::fromProject (context.session.getProject());
    context.askText ("Ir para", map.formatBarsBeats (context.edit.cursor),
             juce::String::fromUTF8 ("Compasso.tempo.centésimos (ex.: 9.1.00), m:ss (ex.: 1:30) ou segundos"),
             [this] (juce::String text)
             {
                 // The map is built afresh here, because the tempo may have changed while the
                 // prompt was open.
                 setCursorAndReveal (parseGoTo (text, TempoMap::fromProject (context.session.getProject())));
             });
}

void NavigationCommands::stepBar (bool next)
{
    const auto map = TempoMap::fromProject (context.session.getProject());
    const auto target = barTarget (map.secondsToBars (context.edit.cursor), next);
    setCursorAndReveal (juce::jmax (0.0, map.timeAtBar (target)));
}

void NavigationCommands::zoomToSelectedItems()
{
    const auto items = context.selectedItems();

    if (items.isEmpty())
        return;

    double lo = 1e12, hi = 0.0;

    for (const auto& item : items)
    {
        lo = juce::jmin (lo, (double) item[IDs::start]);
        hi = juce::jmax (hi, (double) item[IDs::start] + (double) item[IDs::length]);
    }

    zoomToRange (lo, hi);
}

void NavigationCommands::zoomToTimeSelection()
{
    if (context.edit.loopA < context.edit.loopB)
        zoomToRange (context.edit.loopA, context.edit.loopB);
}
