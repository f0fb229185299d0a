// The marker lane (markers and regions) and the tempo lane of the timeline:
// hit tests, drags, menus, dialogs and painting.

#include "arrange/TimelineCanvas.h"

#include "arrange/ItemPainting.h"
#include "arrange/MarkerLanes.h"
#include "arrange/TimelineGrid.h"
#include "arrange/TransportTexts.h"
#include "engine/TempoMap.h"
#include "model/Identifiers.h"
#include "model/ProjectTree.h"
#include "model/Session.h"
#include "ui/EditState.h"
#include "ui/Fonts.h"
#include "ui/MarkerSnap.h"
#include "ui/Palette.h"
#include "ui/Questions.h"
#include "ui/TextFormats.h"
#include "ui/WorkerRenderer.h"

#include <algorithm>
#include <cmath>

using namespace TimelineGeometry;

namespace
{
const juce::Colour defaultMarkerColour (0xffe0844a);
const juce::Colour defaultRegionColour (0xff8e7ae0);
// Times are in seconds. editTempoChange titles its dialog as the initial tempo when a new entry
// lies at or below this time.
constexpr double startTolerance = 1.0e-6;
// Least length, in seconds, that dragging one edge of a region may leave. Moving the whole region
// keeps its length and does not use this limit.
constexpr double shortestRegion = 0.01;

double number (const juce::ValueTree& node, const juce::Identifier& id, double fallback = 0.0)
{
    return (double) node.getProperty (id, fallback);
}

// Colours are stored as the text of Colour::toString, which the colour menu writes. A node without
// the property yields an empty text and so gets the fallback.
juce::Colour colourOf (const juce::ValueTree& node, juce::Colour fallback)
{
    const auto text = node.getProperty (IDs::colour).toString();
    return text.isEmpty() ? fallback : juce::Colour::fromString (text);
}

// Covers the drags that shift a marker or a region. The tempo drag is left out on purpose of its
// callers: dragHeaderNode tests it separately, and paintMarkers shows no snap ticks for it.
bool isMarkerDrag (TimelineCanvas::DragMode mode)
{
    using M = TimelineCanvas::DragMode;
    return mode == M::moveMarker || mode == M::regionStart || mode == M::regionEnd || mode == M::moveRegion;
}

bool isLightTheme()
{
    return ItemPainting::perceivedBrightness (Palette::windowBackground) > 0.5f;
}
} // namespace

//==============================================================================
TimelineCanvas::MarkerHit TimelineCanvas::getMarkerAt (juce::Point<float> p) const
{
    if (p.y < 0.0f || p.y >= (float) markerLaneHeight)
        return {};

    const auto markers = getMarkers (session.getProject());
    const auto v = view();

    // Markers get a first pass of their own, so one lying over a region wins the click. Walking
    // backwards finds the last child first, which is the one paintMarkers draws on top.
    for (int i = markers.getNumChildren(); --i >= 0;)
    {
        const auto node = markers.getChild (i);
        if (! node.hasType (IDs::MARKER))
            continue;

        const float x = v.timeToX (number (node, IDs::time));
        // The width of this zone is fixed and does not follow the label: a marker at x 100 answers
        // from 98 to 130, however long its name is.
        if (p.x >= x - 2.0f && p.x <= x + 30.0f)
            return { node, DragMode::moveMarker };
    }

    for (int i = markers.getNumChildren(); --i >= 0;)
    {
        const auto node = markers.getChild (i);
        if (! node.hasType (IDs::REGION))
            continue;

        const float s = v.timeToX (number (node, IDs::start)), e = v.timeToX (number (node, IDs::end));
        if (p.x < s - 3.0f || p.x > e + 3.0f)
            continue;

        // With edges at 100 and 200, 97 to 105 grabs the start, 195 to 203 the end, and the
        // stretch between moves the whole region. In a region so narrow that both zones overlap,
        // the start wins because it is tested first.
        if (std::abs (p.x - s) <= 5.0f)
            return { node, DragMode::regionStart };
        if (std::abs (p.x - e) <= 5.0f)
            return { node, DragMode::regionEnd };
        return { node, DragMode::moveRegion };
    }

    return {};
}

juce::ValueTree TimelineCanvas::getTempoAt (juce::Point<float> p) const
{
    if (p.y < (float) rulerBottom || p.y >= (float) headerHeight)
        return {};

    // Searches only the nodes of the tempo map. The initial tempo is kept in properties of the
    // project itself, so its label at time 0 is not found here. A project without a map gives an
    // invalid tree with no children, and the loop does not run.
    const auto tempi = session.getProject().getChildWithName (IDs::TEMPOMAP);
    const auto v = view();

    for (int i = tempi.getNumChildren(); --i >= 0;)
    {
        const auto node = tempi.getChild (i);
        const float x = v.timeToX (number (node, IDs::time));
        if (p.x >= x - 3.0f && p.x <= x + 28.0f)
            return node;
    }

    return {};
}

double TimelineCanvas::snapMarkerTime (double t, bool alt) const
{
    // Alt suspends snapping for the gesture; the free time is then only kept from going below 0.
    if (! editState.snapToGrid || alt)
        return std::max (t, 0.0);

    return markerSnapTime (TempoMap::fromProject (session.getProject()), t, editState.gridBeats, editState.pps);
}

//==============================================================================
bool TimelineCanvas::headerLanePress (const juce::MouseEvent& e)
{
    // Returns true when the press was used up here. From the top down come the marker lane, a
    // ruler band that is left alone, and the tempo lane. A right press below rulerBottom is taken
    // as the tempo lane without a test against headerHeight, so the caller has to limit presses to
    // the header.
    const bool right = e.mods.isPopupMenu();

    if (e.y < markerLaneHeight)
    {
        const auto hit = getMarkerAt (e.position);
        if (! hit.node.isValid())
            return false;

        if (right)
        {
            showMarkerMenu (hit.node);
            return true;
        }

        // Opened at the press, because dragHeaderNode only adds property changes and begins
        // nothing itself; the whole drag then undoes in one step.
        session.getUndoManager()->beginNewTransaction ("Mover marcador");
        dragMode = hit.kind;
        dragNode = hit.node;
        const bool region = hit.node.hasType (IDs::REGION);
        // The positions at the press are the base for the drag, which adds the total pointer
        // offset to them. Adding it to the current property instead would count earlier moves
        // again. A marker has no end, and its drag does not read dragNodeEnd.
        dragNodeStart = number (hit.node, region ? IDs::start : IDs::time);
        dragNodeEnd = region ? number (hit.node, IDs::end) : 0.0;
        // The edit cursor goes to the grabbed edge. Grabbing a region by its middle sends it to
        // the start.
        editState.cursor = hit.kind == DragMode::regionEnd ? dragNodeEnd : dragNodeStart;
        seekIfPlaying();
        editState.sendChangeMessage();
        return true;
    }

    if (e.y < rulerBottom)
        return false;

    if (const auto tempo = getTempoAt (e.position); tempo.isValid())
    {
        if (right)
        {
            editTempoChange (number (tempo, IDs::time), tempo);
        }
        else
        {
            session.getUndoManager()->beginNewTransaction (utf8 ("Mover mudança de andamento"));
            // No start position is stored here, since the tempo drag follows the pointer time
            // itself and not an offset from the press.
            dragMode = DragMode::moveTempo;
            dragNode = tempo;
        }
        return true;
    }

    // A left press on an empty part of the tempo lane is not consumed; only the right button has a
    // menu there.
    if (! right)
        return false;

    buildTempoLaneMenu (snappedTime (e.x, e.mods.isAltDown()))
        .showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition());
    return true;
}

// Continues a drag begun by headerLanePress and returns false for other drags. A tempo change uses
// pointerTime; markers and regions use delta, which must be the offset in seconds since the press,
// not since the last move.
bool TimelineCanvas::dragHeaderNode (const juce::MouseEvent& e, double pointerTime, double delta)
{
    if (! dragNode.isValid() || ! (dragMode == DragMode::moveTempo || isMarkerDrag (dragMode)))
        return false;

    auto* undo = session.getUndoManager();
    const bool alt = e.mods.isAltDown();
    const bool snapping = editState.snapToGrid && ! alt;

    if (dragMode == DragMode::moveTempo)
    {
        double t = pointerTime;
        // The map is rebuilt on each move, because the previous move has already changed the
        // project it is read from.
        if (snapping)
            t = TempoMap::fromProject (session.getProject()).snap (t, editState.gridBeats);

        // Runs after the snap, so its result is what gets stored, on the grid or not.
        t = MarkerLanes::tempoDragTime (dragNode, t);
        dragNode.setProperty (IDs::time, t, undo);
        // Built anew after the change, so the text counts bars with the node at its new time.
        setTooltip (TempoMap::fromProject (session.getProject()).formatBarsBeats (t));
        repaint();
        return true;
    }

    double o = 0.0;
    switch (dragMode)
    {
        case DragMode::moveMarker:
            o = snapMarkerTime (dragNodeStart + delta, alt);
            dragNode.setProperty (IDs::time, o, undo);
            break;

        case DragMode::regionStart:
            // The end stays fixed and the limit is applied after snapping. With the end at 4.0, a
            // start dragged to 5.0 is stored as 3.99.
            o = std::min (dragNodeEnd - shortestRegion, snapMarkerTime (dragNodeStart + delta, alt));
            dragNode.setProperty (IDs::start, o, undo);
            break;

        case DragMode::regionEnd:
            // The mirror case: with the start at 2.0, an end dragged to 1.5 is stored as 2.01.
            o = std::max (dragNodeStart + shortestRegion, snapMarkerTime (dragNodeEnd + delta, alt));
            dragNode.setProperty (IDs::end, o, undo);
            break;

        case DragMode::moveRegion:
            // Only the start is snapped, and the end follows at the length held at the press. A
            // region from 1.0 to 3.5 whose start lands on 2.0 ends at 4.5.
            o = snapMarkerTime (dragNodeStart + delta, alt);
            dragNode.setProperty (IDs::start, o, undo);
            dragNode.setProperty (IDs::end, o + (dragNodeEnd - dragNodeStart), undo);
            break;

        // Not reached: the test at the top lets through the tempo drag, which has returned by now,
        // and the marker and region kinds handled above.
        default:
            break;
    }

    if (o >= 0.0)
        setTooltip (MarkerLanes::markerDragTooltip (TempoMap::fromProject (session.getProject()), o, snapping,
                                                    editState.gridBeats));
    repaint();
    return true;
}

void TimelineCanvas::headerLaneDoubleClick (const juce::MouseEvent& e)
{
    // A double click in this band ends here even when it misses, so it cannot fall through to the
    // tempo cases below.
    if (e.y < markerLaneHeight)
    {
        if (const auto hit = getMarkerAt (e.position); hit.node.isValid())
            renameMarker (hit.node);
        return;
    }

    // A hit opens that change at its own stored time, not at the pointer. A miss up to 40 pixels
    // right of time 0, where the initial tempo's label starts, edits the initial tempo; farther
    // right it offers a new change at the snapped time.
    if (const auto tempo = getTempoAt (e.position); tempo.isValid())
        editTempoChange (number (tempo, IDs::time), tempo);
    else if ((float) e.x < view().timeToX (0.0) + 40.0f)
        editTempoChange (0.0, {});
    else
        editTempoChange (snappedTime (e.x, e.mods.isAltDown()), {});
}

//==============================================================================
juce::PopupMenu TimelineCanvas::buildMarkerMenu (juce::ValueTree node)
{
    // Renaming calls back into the canvas, which may be deleted while the menu is open, hence the
    // SafePointer. The other actions hold plain pointers to the session and the edit state, and
    // both must outlive the menu.
    auto* s = &session;
    auto* edit = &editState;
    juce::Component::SafePointer<TimelineCanvas> safe (this);
    juce::PopupMenu menu;

    menu.addItem ("Renomear...", [safe, node]
    {
        if (safe != nullptr)
            safe->renameMarker (node);
    });

    juce::PopupMenu colours;
    for (int i = 1; i <= 8; ++i)
    {
        // The entries are numbered from 1 but the palette index starts at 0, so "Cor 1" is index
        // 0.
        const auto colour = colourForTrack (i - 1);
        juce::PopupMenu::Item entry ("Cor " + juce::String (i));
        // The lambda is mutable because setProperty is not const; the captured handle still refers
        // to the node in the project.
        entry.setColour (colour).setAction ([s, node, colour]() mutable
        {
            s->getUndoManager()->beginNewTransaction ("Cor");
            node.setProperty (IDs::colour, colour.toString(), s->getUndoManager());
        });
        colours.addItem (std::move (entry));
    }
    menu.addSubMenu ("Cor", colours);

    if (node.hasType (IDs::REGION))
        menu.addItem (utf8 ("Usar como região de loop"), [edit, node]
        {
            // The bounds are read on click and copied once, so moving the region later does not
            // move the loop from here. The loop lives in the edit state, which is why no undo
            // transaction is opened.
            edit->loopA = number (node, IDs::start);
            edit->loopB = number (node, IDs::end);
            edit->loopOn = true;
            edit->sendChangeMessage();
        });

    menu.addSeparator();
    menu.addItem ("Excluir", [s, node]() mutable
    {
        // The node may have lost its parent while the menu was open; leaving first avoids an empty
        // undo step.
        auto parent = node.getParent();
        if (! parent.isValid())
            return;
        s->getUndoManager()->beginNewTransaction ("Excluir marcador");
        parent.removeChild (node, s->getUndoManager());
    });

    return menu;
}

void TimelineCanvas::showMarkerMenu (juce::ValueTree node)
{
    buildMarkerMenu (node).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition());
}

juce::PopupMenu TimelineCanvas::buildTempoLaneMenu (double time)
{
    juce::Component::SafePointer<TimelineCanvas> safe (this);
    juce::PopupMenu menu;
    // The time is fixed when the menu is built, so moving the pointer to the entry does not change
    // where the tempo change goes.
    menu.addItem (utf8 ("Inserir mudança de andamento aqui..."), [safe, time]
    {
        if (safe != nullptr)
            safe->editTempoChange (time, {});
    });
    // Time 0 without a node is how editTempoChange recognises the initial tempo.
    menu.addItem ("Editar andamento inicial...", [safe]
    {
        if (safe != nullptr)
            safe->editTempoChange (0.0, {});
    });
    return menu;
}

void TimelineCanvas::renameMarker (juce::ValueTree node)
{
    if (! node.isValid())
        return;

    const auto title = utf8 (node.hasType (IDs::REGION) ? "Renomear região" : "Renomear marcador");
    juce::Component::SafePointer<TimelineCanvas> safe (this);

    // The answer comes in a callback, where the canvas may be gone, so it is reached through the
    // SafePointer. Answer 0 is "OK", the first button.
    Questions::current().askTexts (this, title, {}, { { "name", {}, node.getProperty (IDs::name).toString() } },
                                   { "OK", "Cancelar" },
                                   [safe, node] (int answer, const juce::StringArray& texts) mutable
    {
        // A marker removed while the box was open (undo, the manager) stays removed.
        if (answer != 0 || safe == nullptr || ! node.isAChildOf (safe->session.getProject()))
            return;

        auto* undo = safe->session.getUndoManager();
        undo->beginNewTransaction ("Renomear");
        node.setProperty (IDs::name, texts[0], undo);
    });
}

// One dialog serves three cases: a valid node is edited in place, no node at time 0 means the
// initial tempo, and no node at a later time adds a change there.
void TimelineCanvas::editTempoChange (double time, juce::ValueTree tempo)
{
    const auto map = TempoMap::fromProject (session.getProject());
    // The reference points into the local map, so it is used only before the callback, which gets
    // copies. Filling the fields from the segment in force at this time makes a new change start
    // from the tempo already heard there.
    const auto& segment = map.segmentAt (time);
    const bool existing = tempo.isValid();

    const char* title = existing ? "Editar mudança de andamento"
                                 : (time <= startTolerance ? "Andamento inicial" : "Nova mudança de andamento");
    const std::vector<Questions::TextField> fields {
        { "bpm", "BPM", TransportTexts::bpmText (segment.bpm) },
        { "sig", utf8 ("Fórmula de compasso"), juce::String (segment.num) + "/" + juce::String (segment.den) },
    };
    const auto buttons = existing ? juce::StringArray { "OK", "Remover", "Cancelar" }
                                  : juce::StringArray { "OK", "Cancelar" };

    juce::Component::SafePointer<TimelineCanvas> safe (this);
    Questions::current().askTexts (this, utf8 (title), utf8 ("Posição: ") + map.formatBarsBeats (time),
                                   fields, buttons,
                                   [safe, time, tempo, buttons] (int answer, const juce::StringArray& texts) mutable
    {
        if (safe == nullptr)
            return;

        auto& session = safe->session;
        auto* undo = session.getUndoManager();
        // Compared by text because an index has no fixed meaning: 1 is "Remover" with three
        // buttons but "Cancelar" with two. An index out of range gives an empty string, which
        // matches neither test below and ends without a change.
        const auto pressed = buttons[answer];
        // A change removed while the box was open is not brought back.
        if (tempo.isValid() && ! tempo.isAChildOf (session.getProject()))
            return;

        if (pressed == "Remover")
        {
            undo->beginNewTransaction (utf8 ("Remover mudança de andamento"));
            session.removeTempoChange (tempo);
            return;
        }

        if (pressed != "OK")
            return;

        // Parsed before the transaction begins, so input that cannot be read leaves no undo step.
        const auto entry = MarkerLanes::parseTempoEntry (texts[0], texts[1]);
        if (! entry)
            return;

        undo->beginNewTransaction ("Andamento");
        if (tempo.isValid())
        {
            // Stored as the tempo map reads it, so the label shows what playback uses.
            tempo.setProperty (IDs::bpm, juce::jlimit (1.0, 960.0, entry->bpm), undo);
            tempo.setProperty (IDs::timeSigNum, entry->num, undo);
            tempo.setProperty (IDs::timeSigDen, entry->den, undo);
        }
        else
        {
            // Also the path for the initial tempo, with time 0.
            session.addTempoChange (time, entry->bpm, entry->num, entry->den);
        }
    });
}

//==============================================================================
void TimelineCanvas::paintMarkerSnapTicks (juce::Graphics& g)
{
    const auto map = TempoMap::fromProject (session.getProject());
    const auto& segment = map.segmentAt (editState.viewStart);
    // The step is in beats; a grid of 0 falls back to whole bars. It doubles until ticks are at
    // least 6 pixels apart: at 0.5 seconds per beat and 20 pixels per second, 0.25 beats give 2.5
    // pixels, so the step grows to 0.5 (5 pixels) and then 1 (10 pixels). Only the segment at the
    // left edge of the view is measured.
    double step = editState.gridBeats > 0.0 ? editState.gridBeats : segment.beatsPerBar();
    while (step * segment.secondsPerBeat() * editState.pps < 6.0)
        step *= 2.0;

    const auto v = view();
    TimelineGrid::forEachGridLine (map, editState.viewStart, editState.viewStart + getWidth() / editState.pps, step,
                                   [&] (double t, bool isBar, juce::int64)
    {
        const auto x = (float) juce::roundToInt (v.timeToX (t));
        if (isBar)
        {
            g.setColour (Palette::accent.withAlpha (0.6f));
            g.fillRect (x, 0.0f, 1.5f, 22.0f);
        }
        else
        {
            g.setColour (Palette::gridBar.withAlpha (0.5f));
            // 13.2 + 8.8 = 22, so the short ticks end on the same bottom edge as the bar ticks.
            g.fillRect (x, 13.2f, 1.0f, 8.8f);
        }
    });
}

void TimelineCanvas::paintMarkers (juce::Graphics& g)
{
    // Drawn first, so that regions and labels cover the ticks.
    if (dragNode.isValid() && isMarkerDrag (dragMode) && editState.snapToGrid)
        paintMarkerSnapTicks (g);

    const auto markers = getMarkers (session.getProject());
    const auto v = view();
    const float width = (float) getWidth(), height = (float) getHeight();
    const auto font = orvanFont (11.0f, juce::Font::bold);
    g.setFont (font);

    // Collected up front because the search for a right-hand neighbour below scans all markers and
    // so does not depend on their order in the tree.
    std::vector<float> markerXs;
    for (const auto& node : markers)
        if (node.hasType (IDs::MARKER))
            markerXs.push_back (v.timeToX (number (node, IDs::time)));

    // The marker labels first, so that region names can keep clear of them.
    struct MarkerLabel { juce::ValueTree node; float x, labelWidth, boxWidth; };
    std::vector<MarkerLabel> labels;
    std::vector<juce::Range<float>> labelSpans;
    for (const auto& node : markers)
    {
        if (! node.hasType (IDs::MARKER))
            continue;
        const float x = v.timeToX (number (node, IDs::time));
        const float labelWidth = std::max (font.getStringWidthFloat (node.getProperty (IDs::name).toString()) + 8.0f, 14.0f);
        float boxWidth = labelWidth;
        if (themedLook)
        {
            // Starts beyond the right edge, for a marker with no neighbour there. Markers within
            // half a pixel count as the same place and do not squeeze each other.
            float next = width + 200.0f;
            for (const float other : markerXs)
                if (other > x + 0.5f && other < next)
                    next = other;
            // The box stops 2 pixels short of the next marker. At x 100 with a label width of 50,
            // a neighbour at 140 gives min (38, 56) = 38, a distant one 56. At least 4 pixels
            // remain when markers crowd.
            boxWidth = std::max (std::min (next - x - 2.0f, labelWidth + 6.0f), 4.0f);
        }
        labels.push_back ({ node, x, labelWidth, boxWidth });
        labelSpans.push_back ({ x, x + boxWidth });
    }

    for (const auto& node : markers)
    {
        if (! node.hasType (IDs::REGION))
            continue;

        const float x1 = v.timeToX (number (node, IDs::start)), x2 = v.timeToX (number (node, IDs::end));
        if (x2 < 0.0f || x1 > width)
            continue;

        const auto colour = colourOf (node, defaultRegionColour);
        const auto name = node.getProperty (IDs::name).toString();
        g.setColour (colour.withAlpha (0.06f));
        g.fillRect (x1, (float) headerHeight, x2 - x1, height - (float) headerHeight);

        if (themedLook)
        {
            const juce::Rectangle<float> box (x1 + 1.0f, 3.0f, std::max (x2 - x1 - 2.0f, 2.0f), 16.0f);
            g.setColour (colour.withAlpha (0.28f));
            g.fillRoundedRectangle (box, 4.0f);
            g.setColour (colour.brighter (0.6f));
            // Every marker's box is in labelSpans by now, which is why the labels are measured
            // before this loop and painted after it.
            const auto span = MarkerLanes::regionNameSpan (box.getX() + 6.0f, box.getRight(), labelSpans);
            g.drawText (name, juce::Rectangle<float> (span.getStart(), 3.0f, span.getLength(), 16.0f),
                        juce::Justification::centredLeft, true);
        }
        else
        {
            g.setColour (colour.withAlpha (0.75f));
            g.fillRect (x1, 1.0f, x2 - x1, 20.0f);
            g.setColour (juce::Colours::black);
            // The max keeps the right bound from falling left of the left one in narrow regions:
            // from 100 to 103, the bounds 104 and 101 become 104 and 104.
            const auto span = MarkerLanes::regionNameSpan (x1 + 4.0f, std::max (x2 - 2.0f, x1 + 4.0f), labelSpans);
            g.drawText (name, juce::Rectangle<float> (span.getStart(), 1.0f, span.getLength(), 20.0f),
                        juce::Justification::centredLeft, true);
        }
    }

    // Painted after the regions, so markers lie on top, in line with the order in which
    // getMarkerAt tests them.
    for (const auto& label : labels)
    {
        const float x = label.x;
        if (x < -100.0f || x > width)
            continue;

        const auto colour = colourOf (label.node, defaultMarkerColour);
        const auto name = label.node.getProperty (IDs::name).toString();

        if (themedLook)
        {
            const float boxWidth = label.boxWidth;
            g.setColour (colour.withAlpha (0.2f));
            g.fillRoundedRectangle (x, 3.0f, boxWidth, 16.0f, 4.0f);
            g.setColour (colour);
            g.fillRoundedRectangle (x, 3.0f, 3.0f, 16.0f, 1.5f);
            g.setColour (colour.brighter (0.5f));
            g.drawText (name, juce::Rectangle<float> (x + 7.0f, 3.0f, std::max (boxWidth - 7.0f, 0.0f), 16.0f),
                        juce::Justification::centredLeft, true);

            const float dashes[] = { 3.0f, 4.0f };
            g.setColour (colour.withAlpha (0.3f));
            g.drawDashedLine ({ x + 0.5f, 22.0f, x + 0.5f, height }, dashes, 2, 1.0f);
        }
        else
        {
            const float labelWidth = label.labelWidth;
            g.setColour (colour);
            g.fillRoundedRectangle (x, 1.0f, labelWidth, 20.0f, 2.0f);
            g.setColour (juce::Colours::black);
            g.drawText (name, juce::Rectangle<float> (x + 3.0f, 1.0f, labelWidth - 4.0f, 20.0f),
                        juce::Justification::centredLeft, false);
            g.setColour (colour.withAlpha (0.55f));
            g.fillRect ((float) juce::roundToInt (x), 22.0f, 1.0f, height - 22.0f);
        }
    }
}

void TimelineCanvas::paintTempoLane (juce::Graphics& g)
{
    g.setFont (orvanFont (10.0f, juce::Font::bold));

    const auto project = session.getProject();
    double bpm = number (project, IDs::bpm, 120.0);
    int num = (int) project.getProperty (IDs::timeSigNum, 4), den = (int) project.getProperty (IDs::timeSigDen, 4);
    // The initial tempo shows its signature regardless, which gives the labels after it something
    // to be compared with.
    paintTempoLabel (g, 0.0, bpm, num, den, true);

    for (const auto& tempo : project.getChildWithName (IDs::TEMPOMAP))
    {
        const int n = (int) tempo.getProperty (IDs::timeSigNum, 4), d = (int) tempo.getProperty (IDs::timeSigDen, 4);
        bpm = number (tempo, IDs::bpm, 120.0);
        // The signature is shown only where it differs from the node before. After an initial 4/4,
        // changes of 4/4 and 3/4 show it on the second alone. The comparison follows tree order,
        // so it matches the picture when the nodes are sorted by time.
        paintTempoLabel (g, number (tempo, IDs::time), bpm, n, d, n != num || d != den);
        num = n;
        den = d;
    }
}

void TimelineCanvas::paintTempoLabel (juce::Graphics& g, double time, double bpm, int num, int den,
                                      bool withSignature)
{
    const float x = view().timeToX (time);
    if (x < -120.0f || x > (float) getWidth())
        return;

    const auto text = MarkerLanes::tempoLabelText (bpm, num, den, withSignature);
    // Measured with the font currently set on g, so the caller has to set it first, as
    // paintTempoLane does.
    const float w = WorkerRenderer::stringWidth (g.getCurrentFont(), text) + 10.0f;

    if (themedLook)
    {
        g.setColour (Palette::accent.withAlpha (0.16f));
        g.fillRoundedRectangle (x, 63.0f, w, 13.0f, 4.0f);
        g.setColour (Palette::accent.withAlpha (0.5f));
        g.drawRoundedRectangle (x + 0.5f, 63.5f, std::max (w - 1.0f, 0.0f), 12.0f, 4.0f, 1.0f);
        g.setColour (Palette::accent.brighter (0.3f));
    }
    else
    {
        g.setColour (Palette::accent.withAlpha (0.85f));
        g.fillRoundedRectangle (x, 63.0f, w, 13.0f, 2.0f);
        // The text is darkened on a light background and brightened on a dark one, to stand out
        // from the accent fill.
        g.setColour (isLightTheme() ? Palette::accent.darker (0.55f) : Palette::accent.brighter (0.6f));
    }

    WorkerRenderer::drawText (g, text, juce::Rectangle<float> (x + 4.0f, 63.0f, std::max (w - 4.0f, 0.0f), 13.0f),
                              juce::Justification::centredLeft, false);
}
