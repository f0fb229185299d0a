/*
 * Hit-tests, edits and paints the automation lanes stacked under a track's items. A left press
 * picks or creates a point and opens an undo transaction; the drag that follows writes into that
 * transaction through dragPoint and dragLane, so the press must come first. Hit test and painting
 * walk the same visible envelopes in the same order, which keeps clicks and pixels aligned. The
 * context menu edits the envelope tree directly, and its undoable entries each open their own
 * transaction.
 */
#include "arrange/EnvelopeLane.h"
#include "arrange/TimelineCanvas.h"

#include "model/Envelopes.h"
#include "model/Identifiers.h"
#include "model/Session.h"
#include "ui/EditState.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/Questions.h"

using namespace TimelineGeometry;

namespace
{
juce::String paramOf (const juce::ValueTree& envelope)
{
    return envelope.getProperty (IDs::param).toString();
}
} // namespace

TimelineCanvas::EnvelopeLaneHit TimelineCanvas::getEnvelopeLaneAt (juce::Point<int> p) const
{
    if (p.x < 0 || p.x >= getWidth())
        return {};

    const auto track = trackAt (session, p.y, editState.scrollY);
    if (! track.isValid())
        return {};

    // Lanes start right below the item lane. With a track top of 100 and an item lane of 60, the
    // first envelope covers y from 160 up to, but not including, 160 + envelopeLaneHeight.
    // paintEnvelopes stacks with the same sums, so the two must change together.
    int top = trackTop (session, track, editState.scrollY) + session.getItemLaneHeight (track);
    for (const auto& envelope : session.getVisibleEnvelopes (track))
    {
        if (p.y >= top && p.y < top + envelopeLaneHeight)
            return { envelope, { 0, top, getWidth(), envelopeLaneHeight } };
        top += envelopeLaneHeight;
    }

    // The track was found, but the point lies on its item lane or below its last visible envelope.
    return {};
}

void TimelineCanvas::envelopeMouseDown (const juce::MouseEvent& e, juce::ValueTree envelope, juce::Rectangle<int> lane)
{
    const int hit = EnvelopeLane::pointAt (envelope, view(), lane, e.position);

    if (e.mods.isPopupMenu())
    {
        // An invalid tree stands for "no point hit" and makes the menu leave out its point
        // entries.
        buildEnvelopeMenu (envelope, hit >= 0 ? envelope.getChild (hit) : juce::ValueTree())
            .showMenuAsync (Questions::atPointer (e));
        return;
    }

    auto* undo = session.getUndoManager();
    // Begun before a point is added, so the new point and the moves that follow undo as one step;
    // dragEnvelopePoint begins no transaction itself.
    undo->beginNewTransaction (juce::String::fromUTF8 ("Editar automação"));

    if (hit >= 0)
    {
        dragPoint = envelope.getChild (hit);
    }
    else
    {
        const double value = envelopeLaneToValue (paramOf (envelope), EnvelopeLane::laneAt (lane, e.position.y));
        dragPoint = addEnvelopePoint (envelope, snappedTime (e.x, e.mods.isAltDown()), (float) value, undo);
    }

    // dragEnvelopePoint converts y against this stored rectangle, so the pointer may leave the
    // lane without the drag switching to another envelope.
    dragLane = lane;
    dragMode = DragMode::envelopePoint;
}

void TimelineCanvas::dragEnvelopePoint (const juce::MouseEvent& e)
{
    // Looked up on each move: a point that has been removed from its envelope has no parent, and
    // the drag then changes nothing.
    const auto envelope = dragPoint.getParent();
    if (! envelope.isValid())
        return;

    auto* undo = session.getUndoManager();
    const auto param = paramOf (envelope);

    // Shift keeps the time, so the point only moves vertically.
    if (! e.mods.isShiftDown())
    {
        // The limit is applied after snapping, so the stored time respects it even where that is
        // off the grid.
        const double t = EnvelopeLane::limitTime (envelope, envelope.indexOf (dragPoint),
                                                  snappedTime (e.x, e.mods.isAltDown()));
        dragPoint.setProperty (IDs::time, t, undo);
    }

    const double value = envelopeLaneToValue (param, EnvelopeLane::laneAt (dragLane, e.position.y));
    dragPoint.setProperty (IDs::value, value, undo);

    setTooltip (EnvelopeLane::valueText (param, value));
    repaint();
}

// The actions run after this method has returned. They copy the ValueTree handles, which still
// refer to the same nodes and keep them alive, but hold the session by reference, so it must
// outlive the open menu.
juce::PopupMenu TimelineCanvas::buildEnvelopeMenu (juce::ValueTree envelope, juce::ValueTree point)
{
    auto& s = session;
    const auto names = EnvelopeLane::shapeNames();
    juce::PopupMenu menu;

    if (point.isValid())
    {
        menu.addItem ("Excluir ponto", [&s, envelope, point]() mutable
        {
            s.getUndoManager()->beginNewTransaction ("Excluir ponto");
            envelope.removeChild (point, s.getUndoManager());
        });

        juce::PopupMenu one, all;
        const int current = point.getProperty (IDs::shape, 0);
        for (int i = 0; i < names.size(); ++i)
        {
            one.addItem (names[i], true, i == current, [&s, point, i]() mutable
            {
                s.getUndoManager()->beginNewTransaction ("Forma do ponto");
                point.setProperty (IDs::shape, i, s.getUndoManager());
            });
            all.addItem (names[i], [&s, envelope, i]() mutable
            {
                // One transaction around the loop lets a single undo restore the shapes of all
                // points.
                s.getUndoManager()->beginNewTransaction ("Forma dos pontos");
                for (auto child : envelope)
                    child.setProperty (IDs::shape, i, s.getUndoManager());
            });
        }
        menu.addSubMenu ("Forma do segmento", one);
        menu.addSubMenu ("Forma de todos os pontos", all);
    }

    menu.addItem ("Envelope ativo", true, (bool) envelope.getProperty (IDs::active, true), [&s, envelope]() mutable
    {
        s.getUndoManager()->beginNewTransaction ("Envelope ativo");
        // The state is read again on click instead of being taken from the tick; a missing
        // property counts as active.
        envelope.setProperty (IDs::active, ! (bool) envelope.getProperty (IDs::active, true), s.getUndoManager());
    });

    // Visibility is view state: hiding a lane is not an undo step.
    menu.addItem ("Ocultar faixa", [envelope]() mutable { envelope.setProperty (IDs::visible, false, nullptr); });

    menu.addItem ("Limpar envelope", [&s, envelope]() mutable
    {
        auto* undo = s.getUndoManager();
        undo->beginNewTransaction ("Limpar envelope");
        // Read before the children go, because it becomes the value of the one point left at time
        // 0. Points of 0.8 and 0.3 end as a single 0.8; an empty envelope gets 0.0.
        const double first = envelope.getNumChildren() > 0 ? (double) envelope.getChild (0).getProperty (IDs::value, 0.0)
                                                            : 0.0;
        envelope.removeAllChildren (undo);
        addEnvelopePoint (envelope, 0.0, (float) first, undo);
    });

    menu.addSeparator();

    menu.addItem ("Excluir envelope", [&s, envelope]() mutable
    {
        s.getUndoManager()->beginNewTransaction ("Excluir envelope");
        auto parent = envelope.getParent();
        parent.removeChild (envelope, s.getUndoManager());
    });

    return menu;
}

void TimelineCanvas::paintEnvelopes (juce::Graphics& g, const juce::ValueTree& track, int top, juce::Colour colour) const
{
    const int width = getWidth(), height = getHeight();
    const auto v = view();
    int y0 = top + session.getItemLaneHeight (track);

    for (const auto& envelope : session.getVisibleEnvelopes (track))
    {
        const juce::Rectangle<int> lane (0, y0, width, envelopeLaneHeight);
        // Advanced before the visibility test, so a skipped lane still takes up its height for the
        // lanes below it.
        y0 += envelopeLaneHeight;

        if (lane.getBottom() <= headerHeight - 1 || lane.getY() > height)
            continue;

        g.setColour (Palette::windowBackground.withAlpha (0.55f));
        g.fillRect (lane);
        g.setColour (Palette::outline.withAlpha (0.5f));
        g.fillRect (0, lane.getY(), width, 1);

        const auto param = paramOf (envelope);
        const auto k = (bool) envelope.getProperty (IDs::active, true) ? colour.brighter (0.4f) : Palette::textDim;
        g.setColour (k);
        g.strokePath (EnvelopeLane::curvePath (envelope, v, lane), juce::PathStrokeType (1.6f));

        for (const auto& point : envelope)
        {
            const float x = v.timeToX (point.getProperty (IDs::time, 0.0));
            // Points are circles of radius 3.5, so the 6 pixel margin keeps those that straddle an
            // edge: one centred at -3 is still partly visible.
            if (x < -6.0f || x > (float) width + 6.0f)
                continue;
            const float y = EnvelopeLane::valueY (param, lane, point.getProperty (IDs::value, 0.0));
            g.fillEllipse (x - 3.5f, y - 3.5f, 7.0f, 7.0f);
        }

        g.setColour (Palette::textDim);
        g.setFont (orvanFont (10.0f));
        g.drawText (session.getParamLabel (track, param), 6, lane.getY() + 2, std::max (width - 12, 0), 12,
                    juce::Justification::topLeft, true);
    }
}
