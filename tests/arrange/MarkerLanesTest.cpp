/*
 * Checks the marker and tempo lanes of the timeline canvas: which item lies under a point, how
 * drags snap and stop, which dialogs and menus open, and what is stored and painted. Most tests
 * build a CanvasRig, put markers, regions or tempo changes in its session, act on the canvas, and
 * then read the project tree and the undo manager. Where a dialog is involved, a HeldQuestions
 * must exist before the canvas asks: the canvas call returns at once, and the edit follows only
 * when the test gives an answer. The arithmetic in MarkerLanes is also called directly, without a
 * canvas.
 */
#include "HeldQuestions.h"
#include "MenuTestSupport.h"
#include "TimelineTestSupport.h"
#include "arrange/MarkerLanes.h"
#include "engine/TempoMap.h"
#include "ui/Palette.h"
#include "ui/Questions.h"
#include "ui/TextFormats.h"

#include <optional>

using timelinetest::CanvasRig;
using timelinetest::addTempo;

namespace
{
// Read from the session on each call. The menu test uses it to see at which index an undone
// deletion puts its region back.
juce::ValueTree markersOf (Session& session)
{
    return getMarkers (session.getProject());
}


// An invalid node gives an empty string, just like a node without the property, so a missed hit
// compares equal to an expected "".
juce::String nameOf (const juce::ValueTree& node)
{
    return node.getProperty (IDs::name).toString();
}

// A missing property or an invalid node reads as -1, which no case expects, so a lost node fails
// the comparison instead of passing as time 0. Regions have no single time: pass IDs::start or
// IDs::end for them.
double timeOf (const juce::ValueTree& node, const juce::Identifier& id = IDs::time)
{
    return (double) node.getProperty (id, -1.0);
}
} // namespace

// 100 px per second from time 0: x = 100 * seconds.
TEST (MarkerLanes, LaterMarkersWinAndMarkersBeatRegions)
{
    CanvasRig rig;
    // The region spans x = 50 to 300. Both markers share the line at x = 100, so only the order of
    // adding tells them apart. The narrow region spans x = 500 to 506, so a point 3 px from one
    // edge is 3 px from the other too.
    rig.session.addRegion (0.5, 3.0, "R");
    rig.session.addMarker (1.0, "first");
    rig.session.addMarker (1.0, "second");
    rig.session.addRegion (5.0, 5.06, "narrow");

    using M = TimelineCanvas::DragMode;
    struct Case { float x, y; const char* name; M kind; };
    const Case cases[] = {
        { 110.0f, 10.0f, "second", M::moveMarker },     // both flags cover it: the later one
        { 98.0f, 10.0f, "second", M::moveMarker },      // 2 px left of the line
        { 131.0f, 10.0f, "R", M::moveRegion },          // past the flag: the region under it
        { 52.0f, 10.0f, "R", M::regionStart },
        { 47.0f, 10.0f, "R", M::regionStart },          // 3 px outside the start
        { 46.0f, 10.0f, "", M::none },
        { 298.0f, 10.0f, "R", M::regionEnd },
        { 303.0f, 10.0f, "R", M::regionEnd },
        { 250.0f, 10.0f, "R", M::moveRegion },
        { 503.0f, 10.0f, "narrow", M::regionStart },    // both edges in reach: the start
        { 250.0f, 22.0f, "", M::none },                 // the ruler
        { 110.0f, 21.5f, "second", M::moveMarker },
    };

    for (const auto& c : cases)
    {
        // A miss gives an invalid node and the kind none. Node and kind are checked separately
        // because one region answers with three kinds, depending on whether the start, the end or
        // the body is hit.
        const auto hit = rig.canvas.getMarkerAt ({ c.x, c.y });
        EXPECT_EQ (nameOf (hit.node), juce::String (c.name)) << c.x << "," << c.y;
        EXPECT_EQ ((int) hit.kind, (int) c.kind) << c.x << "," << c.y;
    }
}

// The lines stand at x = 200 and x = 220, so the first label runs on under the second. The tempo
// lane takes y = 62 but neither 61 nor 78.
TEST (MarkerLanes, TempoLabelsAreHitInTheTempoLaneWithTheLaterChangeFirst)
{
    CanvasRig rig;
    const auto a = addTempo (rig.session, 2.0, 100.0, 4, 4);
    const auto b = addTempo (rig.session, 2.2, 90.0, 4, 4);

    struct Case { float x, y; juce::ValueTree expected; };
    // A label reaches from 3 px left of its line (197 hits, 196 misses) to 28 px right of it for
    // the change at 220 (248 hits, 249 misses). At 219 the later change already wins, 1 px before
    // its own line.
    const Case cases[] = {
        { 197.0f, 70.0f, a }, { 228.0f, 70.0f, b }, { 219.0f, 70.0f, b }, { 248.0f, 70.0f, b },
        { 249.0f, 70.0f, {} }, { 196.0f, 70.0f, {} }, { 210.0f, 61.0f, {} }, { 210.0f, 78.0f, {} },
        { 210.0f, 62.0f, a },
    };
    // Comparing two ValueTree handles asks whether they refer to the same node, not whether the
    // contents match. An expected {} is an invalid tree and equals the result of a miss.
    for (const auto& c : cases)
        EXPECT_EQ (rig.canvas.getTempoAt ({ c.x, c.y }), c.expected) << c.x << "," << c.y;
}

// A bar line pulls from an eighth of a bar or from 12 px, whichever is wider. Here an eighth is
// 0.25 s, so 2.2 goes to 2.0, while 2.4 is 0.4 s away and goes to the nearest grid step, 19 *
// 0.125 = 2.375. Negative times stop at 0 even with snapping off.
TEST (MarkerLanes, BarLinesAttractMarkersUnlessAltOrSnapOff)
{
    CanvasRig rig;                 // 120 bpm 4/4: a bar is 2 s, a sixteenth 0.125 s
    rig.edit.gridBeats = 0.25;

    struct Case { bool snap, alt; double pps, t, expected; };
    const Case cases[] = {
        { true, false, 100.0, 2.2, 2.0 },      // the bar line, although the grid line 2.25 is nearer
        { true, true, 100.0, 2.2, 2.2 },
        { false, false, 100.0, 2.2, 2.2 },
        { true, false, 100.0, 2.4, 2.375 },    // beyond an eighth of a bar: the grid
        { true, false, 20.0, 2.5, 2.0 },       // 12 px at 20 px/s is 0.6 s: wider than an eighth
        { false, false, 100.0, -1.0, 0.0 },
        { true, false, 100.0, 0.1, 0.0 },
    };
    for (const auto& c : cases)
    {
        // One canvas serves the whole table, so snapMarkerTime has to read the snap switch and the
        // zoom anew on each call. Both are set in each pass so that no case inherits them from the
        // one before.
        rig.edit.snapToGrid = c.snap;
        rig.edit.pps = c.pps;
        EXPECT_NEAR (rig.canvas.snapMarkerTime (c.t, c.alt), c.expected, 1.0e-9) << c.t << " snap " << c.snap;
    }
}

// The region lies at x = 100 to 200. A dragged edge stops 0.01 s short of the opposite edge, so a
// region never turns inside out or shrinks to nothing. A body drag shifts both edges by the same
// amount: 150 to 350 adds 2 s, while 150 to 0 asks for -1.5 s and gets only the -1 s that is left.
TEST (MarkerLanes, RegionEdgesKeepTheirOrderAndAMoveKeepsTheLength)
{
    struct Case { int fromX, toX; double start, end; };
    const Case cases[] = {
        { 100, 250, 1.99, 2.0 },     // start edge past the end
        { 200, 0, 1.0, 1.01 },       // end edge past the start
        { 150, 350, 3.0, 4.0 },      // body
        { 150, 0, 0.0, 1.0 },        // body, stopped at time 0
    };

    for (const auto& c : cases)
    {
        CanvasRig rig;
        auto region = rig.session.addRegion (1.0, 2.0, "R");
        // With the history emptied, the description and the single undo below can only belong to
        // the drag.
        rig.session.getUndoManager()->clearUndoHistory();

        rig.drag ({ c.fromX, 10 }, { c.toX, 10 });
        EXPECT_NEAR (timeOf (region, IDs::start), c.start, 1.0e-9) << c.fromX << " -> " << c.toX;
        EXPECT_NEAR (timeOf (region, IDs::end), c.end, 1.0e-9) << c.fromX << " -> " << c.toX;
        EXPECT_EQ (rig.session.getUndoManager()->getUndoDescription(), "Mover marcador");

        // One undo has to restore both edges, so the whole gesture must be a single step,
        // whichever edge or edges it moved.
        rig.session.getUndoManager()->undo();
        EXPECT_DOUBLE_EQ (timeOf (region, IDs::start), 1.0);
        EXPECT_DOUBLE_EQ (timeOf (region, IDs::end), 2.0);
    }
}

TEST (MarkerLanes, AMarkerDragNamesThePositionAndTheGrid)
{
    CanvasRig rig;
    auto marker = rig.session.addMarker (1.0, "M");
    // The tooltip is read between the last drag event and the release because it is emptied when
    // the drag ends. The release carries the same modifiers without the button, as a real mouse-up
    // would.
    const auto drag = [&rig] (juce::ModifierKeys mods)
    {
        rig.canvas.mouseDown (rig.event ({ 100, 10 }, mods));
        rig.canvas.mouseDrag (rig.event ({ 230, 10 }, mods));
        const auto tip = rig.canvas.getTooltip();
        rig.canvas.mouseUp (rig.event ({ 230, 10 }, mods.withoutMouseButtons()));
        return tip;
    };

    // The drag ends at x = 230, which is 2.3 s. At 0.5 s per beat that is 4.6 beats: one full bar
    // of four, then 0.6 of the first beat in bar 2, hence 2.1.60.
    EXPECT_EQ (drag (juce::ModifierKeys::leftButtonModifier), "Compasso 2.1.60");
    EXPECT_NEAR (timeOf (marker), 2.3, 1.0e-9);
    EXPECT_DOUBLE_EQ (rig.edit.cursor, 1.0);    // the press put the cursor on the marker

    rig.edit.snapToGrid = true;
    // A grid of 0 beats means whole bars. The pointer time 2.3 is 0.3 s past the bar line, beyond
    // the 0.25 s pull of the line itself, so it is the bar grid that brings the marker to 2.0.
    rig.edit.gridBeats = 0.0;
    // The marker goes back under x = 100 because the next press must find it there. Passing no
    // undo manager keeps this reset out of the history.
    marker.setProperty (IDs::time, 1.0, nullptr);
    EXPECT_EQ (drag (juce::ModifierKeys::leftButtonModifier),
               utf8 ("Compasso 2.1.00  ·  grade Compasso (Alt: solto)"));
    EXPECT_NEAR (timeOf (marker), 2.0, 1.0e-9);

    marker.setProperty (IDs::time, 1.0, nullptr);
    EXPECT_EQ (drag (juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier)),
               "Compasso 2.1.60");
    EXPECT_NEAR (timeOf (marker), 2.3, 1.0e-9);
    // After the release no position text may linger.
    EXPECT_TRUE (rig.canvas.getTooltip().isEmpty());
}

// A change keeps at least 0.01 s from the changes on either side, so dragging can never reorder or
// merge them. The first one also stays 0.01 s off time 0, and the last is capped at 1.0e9 s
// because no neighbour bounds it.
TEST (MarkerLanes, TempoChangesStayClearOfTheirNeighbours)
{
    CanvasRig rig;
    const auto first = addTempo (rig.session, 2.0, 100.0, 4, 4);
    const auto middle = addTempo (rig.session, 4.0, 110.0, 4, 4);
    const auto last = addTempo (rig.session, 6.0, 120.0, 4, 4);

    struct Case { juce::ValueTree tempo; double t, expected; };
    // The middle change sits between 2.0 and 6.0: asking for 1.0 gives 2.01, asking for 7.0 gives
    // 5.99, and 5.0 passes unchanged. The first one is bounded above by the middle change at 4.0,
    // hence 3.99.
    const Case cases[] = {
        { middle, 1.0, 2.01 }, { middle, 7.0, 5.99 }, { middle, 5.0, 5.0 },
        { first, -1.0, 0.01 }, { first, 0.0, 0.01 }, { first, 9.0, 3.99 },
        { last, 1.0e12, 1.0e9 }, { last, 3.0, 4.01 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (MarkerLanes::tempoDragTime (c.tempo, c.t), c.expected, 1.0e-9) << c.t;

    // Through the mouse: one undo step, the label under the pointer.
    rig.session.getUndoManager()->clearUndoHistory();
    // x = 405 falls on the label of the change at 4 s. The target, 1 s, lies before the first
    // change, so the mouse path must apply the same limit as the direct calls.
    rig.drag ({ 405, 70 }, { 100, 70 });
    EXPECT_NEAR (timeOf (middle), 2.01, 1.0e-9);
    EXPECT_EQ (rig.session.getUndoManager()->getUndoDescription(), utf8 ("Mover mudança de andamento"));
    rig.session.getUndoManager()->undo();
    EXPECT_DOUBLE_EQ (timeOf (middle), 4.0);
}

// Both a comma and a point are read as the decimal sign, and blanks around numbers and the slash
// are ignored. The tempo must be at least 1 and the numerator 1 to 64. Denominators 5 and 64 are
// refused, while 1, 4, 8 and 32 pass. One bad field refuses the whole entry.
TEST (MarkerLanes, TheTempoDialogReadsItsFieldsWithTheTimelineLimits)
{
    struct Case { const char* bpm; const char* sig; bool accepted; double bpmOut; int num, den; };
    const Case cases[] = {
        { "120,5", "3/4", true, 120.5, 3, 4 },
        { " 96 ", " 7 / 8 ", true, 96.0, 7, 8 },
        { "2000", "64/32", true, 2000.0, 64, 32 },     // no upper bpm limit in the dialog
        { "1", "1/1", true, 1.0, 1, 1 },
        { "120", "3/5", false, 0, 0, 0 },
        { "120", "0/4", false, 0, 0, 0 },
        { "120", "65/4", false, 0, 0, 0 },
        { "120", "4", false, 0, 0, 0 },
        { "120", "4/64", false, 0, 0, 0 },
        { "0.5", "4/4", false, 0, 0, 0 },
        { "abc", "4/4", false, 0, 0, 0 },
        { "", "", false, 0, 0, 0 },
    };
    for (const auto& c : cases)
    {
        const auto entry = MarkerLanes::parseTempoEntry (c.bpm, c.sig);
        // This has to stop the test on a mismatch, since the lines below dereference the entry.
        // Refused cases leave the loop body here, so the zeros in their rows are never compared.
        ASSERT_EQ (entry.has_value(), c.accepted) << c.bpm << " " << c.sig;
        if (! entry)
            continue;
        EXPECT_DOUBLE_EQ (entry->bpm, c.bpmOut) << c.bpm;
        EXPECT_EQ (entry->num, c.num) << c.sig;
        EXPECT_EQ (entry->den, c.den) << c.sig;
    }
}

TEST (MarkerLanes, RemoverIsOfferedOnlyForAnExistingChange)
{
    CanvasRig rig;
    HeldQuestions questions;
    // An odd starting tempo shows where the suggested text comes from: a dialog for a time before
    // the change at 4 s must offer 92.5. It is set without an undo manager so that the check for
    // an empty history below stays meaningful.
    rig.session.getProject().setProperty (IDs::bpm, 92.5, nullptr);
    const auto tempo = addTempo (rig.session, 4.0, 90.0, 3, 4);

    struct Case { double time; juce::ValueTree node; const char* title; bool remover; const char* bpm, *sig; };
    // An empty node means no change exists yet, and time 0 then stands for the starting tempo. The
    // fields are filled with what is in force at that time: at 2 s still 92.5 and 4/4, at 5 s the
    // 90 and 3/4 set at 4 s.
    const Case cases[] = {
        { 0.0, {}, "Andamento inicial", false, "92.5", "4/4" },
        { 2.0, {}, "Nova mudança de andamento", false, "92.5", "4/4" },
        { 4.0, tempo, "Editar mudança de andamento", true, "90", "3/4" },
        { 5.0, {}, "Nova mudança de andamento", false, "90", "3/4" },
    };
    for (const auto& c : cases)
    {
        rig.canvas.editTempoChange (c.time, c.node);
        ASSERT_TRUE (questions.asked.has_value());
        const auto& asked = *questions.asked;
        EXPECT_EQ (asked.title, utf8 (c.title)) << c.time;
        EXPECT_EQ (asked.buttons.contains ("Remover"), c.remover) << c.time;
        EXPECT_EQ (asked.buttons[asked.buttons.size() - 1], "Cancelar");
        ASSERT_EQ (asked.fields.size(), 2u);
        EXPECT_EQ (asked.fields[0].text, c.bpm) << c.time;
        EXPECT_EQ (asked.fields[1].text, c.sig) << c.time;
        EXPECT_TRUE (asked.text.startsWith (utf8 ("Posição: "))) << asked.text;
        // The cancelled answer carries valid values on purpose: if Cancelar were handled like OK,
        // the empty undo history after the loop would no longer hold.
        questions.answer ("Cancelar", { "200", "4/4" });
    }
    EXPECT_FALSE (rig.session.getUndoManager()->canUndo());

    rig.canvas.editTempoChange (4.0, tempo);
    // Removal needs no field values, so it must be decided before the entry is parsed; an empty
    // list would otherwise be refused.
    questions.answer ("Remover", {});
    // The handle keeps the removed node alive, so losing its parent is the sign of deletion. Undo
    // hangs the same node back in, which is why the handle can be checked again.
    EXPECT_FALSE (tempo.getParent().isValid());
    EXPECT_EQ (rig.session.getUndoManager()->getUndoDescription(), utf8 ("Remover mudança de andamento"));
    rig.session.getUndoManager()->undo();
    EXPECT_TRUE (tempo.getParent().isValid());
}

TEST (MarkerLanes, EditingAChangeStoresTheTempoPlaybackUses)
{
    CanvasRig rig;
    HeldQuestions questions;
    auto tempo = addTempo (rig.session, 4.0, 90.0, 4, 4);

    // An existing change set to 2000 bpm keeps the 960 the tempo map plays.
    rig.canvas.editTempoChange (4.0, tempo);
    questions.answer ("OK", { "2000", "7/8" });
    EXPECT_DOUBLE_EQ ((double) tempo.getProperty (IDs::bpm), 960.0);
    EXPECT_EQ ((int) tempo.getProperty (IDs::timeSigNum), 7);
    EXPECT_EQ ((int) tempo.getProperty (IDs::timeSigDen), 8);
    EXPECT_EQ (rig.session.getUndoManager()->getUndoDescription(), "Andamento");

    // A new change and the starting tempo go through the session's own rule.
    rig.canvas.editTempoChange (6.0, {});
    questions.answer ("OK", { "150,25", "3/4" });
    // The change at 4 s is child 0, so the one added at 6 s is child 1.
    const auto added = rig.session.getProject().getChildWithName (IDs::TEMPOMAP).getChild (1);
    EXPECT_DOUBLE_EQ (timeOf (added), 6.0);
    EXPECT_DOUBLE_EQ ((double) added.getProperty (IDs::bpm), 150.25);

    // At time 0 without a node, the answer is written to properties of the project itself, not to
    // a child of the tempo map.
    rig.canvas.editTempoChange (0.0, {});
    questions.answer ("OK", { "100", "6/8" });
    EXPECT_DOUBLE_EQ ((double) rig.session.getProject().getProperty (IDs::bpm), 100.0);
    EXPECT_EQ ((int) rig.session.getProject().getProperty (IDs::timeSigDen), 8);

    // Refused input changes nothing and leaves no undo step.
    rig.session.getUndoManager()->clearUndoHistory();
    rig.canvas.editTempoChange (4.0, tempo);
    questions.answer ("OK", { "0,5", "4/4" });
    EXPECT_DOUBLE_EQ ((double) tempo.getProperty (IDs::bpm), 960.0);
    EXPECT_FALSE (rig.session.getUndoManager()->canUndo());
}

// The question can outlive both the canvas that asked it and the change it is about. Session and
// edit state are declared outside the inner block so that only the canvas dies there, and the late
// answer must not touch it.
TEST (MarkerLanes, AnAnswerAfterTheCanvasOrTheChangeIsGoneChangesNothing)
{
    HeldQuestions questions;
    Session session { nullptr, nullptr };
    EditState edit;
    const auto tempo = addTempo (session, 4.0, 90.0, 4, 4);

    {
        TimelineCanvas canvas (session, edit);
        canvas.editTempoChange (4.0, tempo);
    }
    questions.answer ("OK", { "100", "4/4" });
    EXPECT_DOUBLE_EQ ((double) tempo.getProperty (IDs::bpm), 90.0);

    TimelineCanvas canvas (session, edit);
    canvas.editTempoChange (4.0, tempo);
    // The change is now detached but still readable through the handle. Its tempo has to stay at
    // 90, which shows that the answer did not write to the removed node.
    session.removeTempoChange (tempo);
    questions.answer ("OK", { "100", "4/4" });
    EXPECT_DOUBLE_EQ ((double) tempo.getProperty (IDs::bpm), 90.0);
}

TEST (MarkerLanes, DoubleClicksOpenTheDialogForWhatIsUnderThePointer)
{
    CanvasRig rig;
    HeldQuestions questions;
    rig.session.addMarker (3.0, "verso");
    rig.session.addRegion (5.0, 7.0, "ponte");
    addTempo (rig.session, 2.0, 90.0, 4, 4);

    struct Case { int x, y; const char* title; const char* field; };
    // At 39 px the click is at 0.39 s yet still opens the starting tempo, because it is near
    // enough to the left end of the lane. At 450 px there is no label, so a new change is offered
    // with the 90 in force since 2 s.
    const Case cases[] = {
        { 305, 10, "Renomear marcador", "verso" },
        { 600, 10, "Renomear região", "ponte" },
        { 205, 70, "Editar mudança de andamento", "90" },
        { 39, 70, "Andamento inicial", "120" },
        { 450, 70, "Nova mudança de andamento", "90" },
    };
    for (const auto& c : cases)
    {
        rig.canvas.mouseDoubleClick (rig.event ({ c.x, c.y }));
        ASSERT_TRUE (questions.asked.has_value()) << c.x;
        EXPECT_EQ (questions.asked->title, utf8 (c.title)) << c.x;
        EXPECT_EQ (questions.asked->fields[0].text, c.field) << c.x;
        // Each question is closed before the next click, and cancelling leaves the session as it
        // was for the following cases.
        questions.answer ("Cancelar", {});
    }

    // The new change lands at the pointer time.
    rig.canvas.mouseDoubleClick (rig.event ({ 450, 70 }));
    questions.answer ("OK", { "140", "4/4" });
    // x = 450 is 4.5 s, and the existing change at 2 s is child 0, so the new one is child 1.
    EXPECT_DOUBLE_EQ (timeOf (rig.session.getProject().getChildWithName (IDs::TEMPOMAP).getChild (1)), 4.5);

    // A right press on a label opens its dialog too.
    rig.canvas.mouseDown (rig.event ({ 205, 70 }, juce::ModifierKeys::rightButtonModifier));
    ASSERT_TRUE (questions.asked.has_value());
    EXPECT_TRUE (questions.asked->buttons.contains ("Remover"));
}

// An empty name is a legitimate value and must be stored as one. Since nameOf reads a missing name
// as empty too, hasProperty is what proves that the property was kept.
TEST (MarkerLanes, RenamingKeepsAnEmptyNameAndCancelKeepsTheOld)
{
    CanvasRig rig;
    HeldQuestions questions;
    auto marker = rig.session.addMarker (1.0, "intro");

    rig.canvas.renameMarker (marker);
    questions.answer ("Cancelar", { "outro" });
    EXPECT_EQ (nameOf (marker), "intro");

    rig.canvas.renameMarker (marker);
    questions.answer ("OK", { "" });
    EXPECT_EQ (nameOf (marker), "");
    EXPECT_TRUE (marker.hasProperty (IDs::name));
    EXPECT_EQ (rig.session.getUndoManager()->getUndoDescription(), "Renomear");
}

TEST (MarkerLanes, TheMarkerMenuColoursLoopsAndDeletes)
{
    CanvasRig rig;
    auto marker = rig.session.addMarker (1.0, "M");
    auto region = rig.session.addRegion (2.0, 3.5, "R");

    const auto markerMenu = rig.canvas.buildMarkerMenu (marker);
    EXPECT_NE (menutest::entry (markerMenu, "Renomear..."), nullptr);
    // The loop entry needs a start and an end, so a plain marker's menu leaves it out and a
    // region's has it.
    EXPECT_EQ (menutest::entry (markerMenu, utf8 ("Usar como região de loop")), nullptr);

    // The entry names count from 1 and the palette from 0, so "Cor 3" is colourForTrack (2).
    const auto* colour = menutest::entry (markerMenu, "Cor 3");
    ASSERT_NE (colour, nullptr);
    EXPECT_EQ (colour->colour, colourForTrack (2));
    colour->action();
    EXPECT_EQ (marker.getProperty (IDs::colour).toString(), colourForTrack (2).toString());
    EXPECT_EQ (rig.session.getUndoManager()->getUndoDescription(), "Cor");

    const auto regionMenu = rig.canvas.buildMarkerMenu (region);
    // The action copies both region edges into the edit state and also switches the loop on.
    menutest::entry (regionMenu, utf8 ("Usar como região de loop"))->action();
    EXPECT_DOUBLE_EQ (rig.edit.loopA, 2.0);
    EXPECT_DOUBLE_EQ (rig.edit.loopB, 3.5);
    EXPECT_TRUE (rig.edit.loopOn);

    menutest::entry (regionMenu, "Excluir")->action();
    EXPECT_FALSE (region.getParent().isValid());
    EXPECT_EQ (rig.session.getUndoManager()->getUndoDescription(), "Excluir marcador");
    rig.session.getUndoManager()->undo();
    // The marker is child 0 and the region was child 1. Undo has to restore that position, not
    // just append the region.
    EXPECT_EQ (markersOf (rig.session).indexOf (region), 1);
}

TEST (MarkerLanes, TheTempoLaneMenuOpensANewOrTheStartingTempo)
{
    CanvasRig rig;
    HeldQuestions questions;
    // The menu keeps the time it was built for: the insert action, run later, places its change at
    // 3 s. The same menu is used again after that edit.
    const auto menu = rig.canvas.buildTempoLaneMenu (3.0);

    menutest::entry (menu, utf8 ("Inserir mudança de andamento aqui..."))->action();
    EXPECT_EQ (questions.asked->title, utf8 ("Nova mudança de andamento"));
    questions.answer ("OK", { "80", "4/4" });
    EXPECT_DOUBLE_EQ (timeOf (rig.session.getProject().getChildWithName (IDs::TEMPOMAP).getChild (0)), 3.0);

    menutest::entry (menu, "Editar andamento inicial...")->action();
    EXPECT_EQ (questions.asked->title, "Andamento inicial");
}

TEST (MarkerLanes, TempoLabelsShowASignatureOnlyWhereItChanges)
{
    struct Case { double bpm; int num, den; bool sig; const char* text; };
    const Case cases[] = {
        { 120.0, 4, 4, true, "120  4/4" }, { 92.5, 3, 4, false, "92.5" }, { 100.126, 7, 8, true, "100.13  7/8" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (MarkerLanes::tempoLabelText (c.bpm, c.num, c.den, c.sig), c.text);
}

// Names are empty so that no lettering covers the sampled pixels. The marker line is at x = 200
// and the region runs from 500 to 700, so 201 is just inside the flag and 600 is the middle of the
// box.
TEST (MarkerLanes, MarkersAndRegionsArePaintedInTheirColours)
{
    CanvasRig rig;
    auto marker = rig.session.addMarker (2.0, "");
    marker.setProperty (IDs::colour, juce::Colour (0xff00ff00).toString(), nullptr);
    rig.session.addRegion (5.0, 7.0, "");
    rig.track ("A");

    // The look is a global switch, so its old value is saved here and put back at the end; later
    // tests would otherwise paint with the wrong one.
    const bool themed = themedLook;
    for (const bool look : { false, true })
    {
        themedLook = look;
        const auto image = rig.paint();
        // The marker's flag (its box, or the strip of the themed flag) at its line.
        const auto flag = image.getPixelAt (201, 10);
        EXPECT_GT (flag.getGreen(), 200) << look << " " << flag.toString();
        EXPECT_LT (flag.getRed(), 60) << look << " " << flag.toString();
        // The region's box is tinted with the default violet.
        const auto box = image.getPixelAt (600, 10);
        // The tint is blended with the background, so blue only has to exceed green by a margin;
        // an exact colour would tie the test to one look.
        EXPECT_GT (box.getBlue(), box.getGreen() + 8) << look << " " << box.toString();
    }
    themedLook = themed;
}

// A region's name keeps clear of the marker labels drawn over the lane: a
// marker at the region's start ("3" over "Região 14") pushes the name past
// its label, one further in ends it.
TEST (MarkerLanes, RegionNamesStartAfterAndEndBeforeMarkerLabels)
{
    using Span = juce::Range<float>;
    struct Case { const char* what; std::vector<Span> labels; Span expected; };
    // The gap to a label is 4 px: a label ending at 118 moves the start to 122, one beginning at
    // 200 moves the end to 196. In a row, the second label starts at 118, before the pushed start
    // of 122, so it pushes again to 144. Covered whole, the start passes the end at 298 and the
    // span collapses to an empty one at 314.
    const Case cases[] = {
        { "no markers", {}, { 104.0f, 298.0f } },
        { "marker at the start", { { 100.0f, 118.0f } }, { 122.0f, 298.0f } },
        { "two labels in a row", { { 100.0f, 118.0f }, { 118.0f, 140.0f } }, { 144.0f, 298.0f } },
        { "a marker further in", { { 200.0f, 230.0f } }, { 104.0f, 196.0f } },
        { "both", { { 100.0f, 118.0f }, { 200.0f, 230.0f } }, { 122.0f, 196.0f } },
        { "a marker before the region", { { 40.0f, 90.0f } }, { 104.0f, 298.0f } },
        { "covered whole", { { 100.0f, 310.0f } }, { 314.0f, 314.0f } },
    };
    for (const auto& c : cases)
    {
        const auto span = MarkerLanes::regionNameSpan (104.0f, 298.0f, c.labels);
        EXPECT_EQ (span, c.expected) << c.what;
        for (const auto& label : c.labels)
            EXPECT_TRUE (span.isEmpty() || ! span.intersects (label)) << c.what;
    }
}
