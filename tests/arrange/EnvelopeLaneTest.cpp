/*
 * Checks automation envelopes from the arithmetic up to the canvas. The EnvelopeLane tests call
 * the mapping, text, shape, time-limit and hit-test functions directly. The EnvelopeLanes tests
 * drive a timeline canvas with made-up mouse events or run its menu entries, then read the result
 * from the envelope's tree, the undo history, the tooltip or the painted pixels. Both groups build
 * their envelopes through addEnvelope, and LaneRig fixes the geometry that the pixel numbers rest
 * on: 100 px per second from time 0, first lane at y 158.
 */
#include "MenuTestSupport.h"
#include "TimelineTestSupport.h"
#include "arrange/EnvelopeLane.h"
#include "ui/Palette.h"
#include "ui/TextFormats.h"

#include <cmath>

using timelinetest::CanvasRig;

namespace
{
// An ENVELOPE for the parameter under the track's ENVELOPES, holding
// (time, value) points in the given order.
juce::ValueTree addEnvelope (juce::ValueTree track, const juce::String& param,
                             std::initializer_list<std::pair<double, double>> points, bool visible = true)
{
    // Everything here is written with a null undo manager, so the set-up adds no undo step of its
    // own. The id comes from the parameter, so two envelopes for the same parameter on one track
    // would share it.
    auto envelopes = track.getOrCreateChildWithName (IDs::ENVELOPES, nullptr);
    juce::ValueTree envelope (IDs::ENVELOPE);
    envelope.setProperty (IDs::id, "env-" + param, nullptr);
    envelope.setProperty (IDs::param, param, nullptr);
    envelope.setProperty (IDs::visible, visible, nullptr);
    for (const auto& [time, value] : points)
    {
        // Points get no shape and the envelope gets no active flag, so tests also see how absent
        // properties are read. Points are not sorted: callers list them in ascending time.
        juce::ValueTree point (IDs::POINT);
        point.setProperty (IDs::time, time, nullptr);
        point.setProperty (IDs::value, value, nullptr);
        envelope.appendChild (point, nullptr);
    }
    // Attached only once it is complete, so a listener on the track sees one child arrive instead
    // of a series of half-built states.
    envelopes.appendChild (envelope, nullptr);
    return envelope;
}

// A missing property converts to 0.0, so these two cannot tell an absent time or value from a zero
// one.
double timeOf (const juce::ValueTree& point)  { return point.getProperty (IDs::time); }
double valueOf (const juce::ValueTree& point) { return point.getProperty (IDs::value); }

// A canvas rig whose first track "A" (80 px item lane at y 78) carries
// envelope lanes from y 158 on, 56 px each.
struct LaneRig : CanvasRig
{
    // The lanes start right under the item lane: 78 + 80 = 158. Lane n then starts at 158 + 56 *
    // n.
    juce::ValueTree a = track ("A");
    static constexpr int firstLane = 158;

    juce::UndoManager& undo() { return *session.getUndoManager(); }

    // The canvas y at which a value of the envelope's parameter is drawn.
    int yOf (const juce::ValueTree& envelope, int lane, double value)
    {
        // Lane counts visible envelopes from 0. For a volume of 1.0 in lane 0 the lane position is
        // 60/72, which is 40 px above the curve's bottom at y 210, so the result is 170. A centred
        // pan gives 186.
        const juce::Rectangle<int> r (0, firstLane + 56 * lane, 800, 56);
        return juce::roundToInt (EnvelopeLane::valueY (envelope[IDs::param].toString(), r, value));
    }
};
} // namespace

TEST (EnvelopeLane, LanePositionsAndValuesMapByParameter)
{
    // Both tables use this order, lane position then value; the first feeds q in and the second
    // feeds value in. Volume and sends are linear in decibels over 72 dB, from -60 to +12, so
    // position 0.5 is -24 dB and +12 dB is a gain of 3.981072. Position 0.001 would be about -59.9
    // dB, a gain near 0.001, yet must give exact silence.
    struct Case { const char* param; double q, value; };
    const Case toValue[] = {
        { "volume", 0.0, 0.0 },          { "volume", 0.001, 0.0 },    // silence at the very bottom
        { "volume", 60.0 / 72.0, 1.0 },  { "volume", 1.0, 3.981072 }, // 0 dB, +12 dB
        { "volume", 1.5, 3.981072 },     { "volume", -0.3, 0.0 },
        { "send:s1", 60.0 / 72.0, 1.0 }, { "send:s1", 0.5, std::pow (10.0, -24.0 / 20.0) },
        { "pan", 0.0, -1.0 },            { "pan", 0.5, 0.0 },          { "pan", 1.0, 1.0 }, { "pan", 1.7, 1.0 },
        { "fx:f1:3", 0.25, 0.25 },       { "fx:f1:3", 1.4, 1.0 },      { "fx:f1:3", -1.0, 0.0 },
    };
    for (const auto& c : toValue)
        EXPECT_NEAR (envelopeLaneToValue (c.param, c.q), c.value, 1.0e-6) << c.param << " q " << c.q;

    // The way back has to cope with gains that have no logarithm: 0 and -1 land at the bottom,
    // like any gain under -60 dB. Values above the range stop at the top.
    const Case toLane[] = {
        { "volume", 60.0 / 72.0, 1.0 }, { "volume", 1.0, 3.981072 }, { "volume", 1.0, 100.0 },
        { "volume", 0.0, 0.0 },         { "volume", 0.0, -1.0 },     { "volume", 0.0, 1.0e-7 },   // -140 dB
        { "send:s1", 0.5, std::pow (10.0, -24.0 / 20.0) },
        { "pan", 0.5, 0.0 },            { "pan", 0.0, -1.0 },        { "pan", 1.0, 3.0 },
        { "fx:f1:3", 0.7, 0.7 },        { "fx:f1:3", 0.0, -0.2 },    { "fx:f1:3", 1.0, 2.0 },
    };
    for (const auto& c : toLane)
        EXPECT_NEAR (envelopeValueToLane (c.param, c.value), c.q, 1.0e-6) << c.param << " v " << c.value;

    // Between the clamps every lane position comes back from its value.
    for (const char* param : { "volume", "pan", "fx:f1:0" })
        for (double q = 0.05; q <= 1.0; q += 0.05)
            EXPECT_NEAR (envelopeValueToLane (param, envelopeLaneToValue (param, q)), q, 1.0e-9) << param << " " << q;
}

TEST (EnvelopeLane, TheCurveKeepsFourPixelsFreeAtTopAndBottom)
{
    // The 56 px lane less two margins of 4 leaves 48 px of travel, so y 128 is 24 px up and gives
    // 0.5. With the lane's top at 100, a mapping that ignored the lane's offset would fail.
    const juce::Rectangle<int> lane (0, 100, 800, 56);
    EXPECT_FLOAT_EQ (EnvelopeLane::laneY (lane, 1.0), 104.0f);
    EXPECT_FLOAT_EQ (EnvelopeLane::laneY (lane, 0.0), 152.0f);
    EXPECT_DOUBLE_EQ (EnvelopeLane::laneAt (lane, 104.0f), 1.0);
    EXPECT_DOUBLE_EQ (EnvelopeLane::laneAt (lane, 128.0f), 0.5);
    EXPECT_DOUBLE_EQ (EnvelopeLane::laneAt (lane, 152.0f), 0.0);
    // The margins themselves lie beyond the range and clamp to its ends.
    EXPECT_DOUBLE_EQ (envelopeLaneToValue ("volume", EnvelopeLane::laneAt (lane, 155.0f)), 0.0);
    // Taken linearly, y 100 would be (152 - 100) / 48 = 1.083, past the top, and must still read
    // as +12 dB.
    EXPECT_NEAR (envelopeLaneToValue ("volume", EnvelopeLane::laneAt (lane, 100.0f)), 3.981072, 1.0e-6);
}

TEST (EnvelopeLane, ValueTextsFollowTheParameter)
{
    struct Case { const char* param; double value; const char* text; };
    // The texts round: a pan of 0.004 is 0.4 %, shown as the centre, and a gain of 0.5 is -6.02
    // dB. Pan shows its side as a letter, E for negative and D for positive, never as a sign.
    const Case cases[] = {
        { "volume", 0.0, "-inf dB" },   { "volume", 1.0, "0.0 dB" },    { "volume", 3.981072, "+12.0 dB" },
        { "send:s1", 0.5, "-6.0 dB" },  { "pan", 0.004, "Centro" },     { "pan", -1.0, "100% E" },
        { "pan", 1.0, "100% D" },       { "pan", -0.35, "35% E" },      { "fx:f1:2", 0.456, "46%" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (EnvelopeLane::valueText (c.param, c.value), juce::String (c.text)) << c.param << " " << c.value;
}

TEST (EnvelopeLane, ShapesUseTheEnvelopeCodesNotTheFadeCodes)
{
    // 1 hold, 2 S, 3 fast start, 4 slow start (fades number theirs differently).
    struct Case { int shape; double at25; };
    // At a quarter of the segment, fast start gives 1 - 0.75² = 0.4375 and slow start 0.25² =
    // 0.0625. A code outside the known ones, here 9, falls back to linear.
    const Case cases[] = { { 0, 0.25 }, { 1, 0.0 }, { 2, 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi / 4.0) },
                           { 3, 0.4375 }, { 4, 0.0625 }, { 9, 0.25 } };
    for (const auto& c : cases)
        EXPECT_NEAR (EnvelopeLane::shapeFraction (c.shape, 0.25), c.at25, 1.0e-12) << c.shape;

    // The position of a name is its shape code, as the menu test relies on: the last name, fast at
    // the end, is code 4, the slow start.
    EXPECT_EQ (EnvelopeLane::shapeNames(),
               juce::StringArray (juce::String ("Linear"), juce::String ("Degrau"), juce::String ("Suave (S)"),
                                  utf8 ("Rápido no início"), utf8 ("Rápido no fim")));
}

TEST (EnvelopeLane, DraggedTimesStayBetweenTheNeighbours)
{
    CanvasRig rig;
    const auto envelope = addEnvelope (rig.track ("A"), "pan", { { 1.0, 0.0 }, { 2.0, 0.0 }, { 3.0, 0.0 } });

    // The limits include the neighbour's own time, so two points may share one. The first point is
    // bounded below by 0, and the last has no upper bound, so 10.0 passes unchanged.
    struct Case { int index; double asked, got; };
    const Case cases[] = { { 1, 5.0, 3.0 }, { 1, 0.5, 1.0 }, { 1, 2.5, 2.5 }, { 0, -1.0, 0.0 },
                           { 0, 2.5, 2.0 }, { 2, 10.0, 10.0 }, { 2, 1.0, 2.0 } };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (EnvelopeLane::limitTime (envelope, c.index, c.asked), c.got) << c.index << " " << c.asked;
}

TEST (EnvelopeLane, APointIsHitWithinSixPixelsAndTheFirstOneWins)
{
    CanvasRig rig;
    const auto envelope = addEnvelope (rig.track ("A"), "pan", { { 1.0, 0.0 }, { 1.04, 0.0 }, { 3.0, 1.0 } });
    const juce::Rectangle<int> lane (0, 158, 800, 56);
    // At 100 px per second the points sit at x 100, 104 and 300.
    const TimelineGeometry::View view { 100.0, 0.0 };
    const float mid = 158.0f + 28.0f;

    // x 102 is 2 px from both of the first two points, so the lower index is returned.
    EXPECT_EQ (EnvelopeLane::pointAt (envelope, view, lane, { 102.0f, mid }), 0);         // both within reach
    // Point 1 is 5 px away across and 6 px down, about 7.8 px in a straight line, and still
    // counts: the reach is measured per axis, a square and not a circle.
    EXPECT_EQ (EnvelopeLane::pointAt (envelope, view, lane, { 109.0f, mid + 6.0f }), 1);
    EXPECT_EQ (EnvelopeLane::pointAt (envelope, view, lane, { 111.0f, mid }), -1);
    EXPECT_EQ (EnvelopeLane::pointAt (envelope, view, lane, { 100.0f, mid - 6.5f }), -1);
    EXPECT_EQ (EnvelopeLane::pointAt (envelope, view, lane, { 300.0f, 162.0f }), 2);      // pan +1 at the top
}

TEST (EnvelopeLanes, LanesFollowTheItemLaneAndHiddenEnvelopesTakeNoRoom)
{
    LaneRig rig;
    auto b = rig.track ("B");
    const auto volume = addEnvelope (rig.a, "volume", { { 0.0, 1.0 } });
    addEnvelope (rig.a, "pan", { { 0.0, 0.0 } }, false);
    const auto send = addEnvelope (rig.a, "send:s1", { { 0.0, 1.0 } });

    // An empty tree stands for no lane. The visible lanes cover y 158 to 213 and 214 to 269, and x
    // 0 to 799; both ends of each are probed. Comparing trees compares the node itself, so an
    // equal copy would not pass.
    struct Case { juce::Point<int> at; juce::ValueTree envelope; };
    const Case cases[] = { { { 10, 157 }, {} },     { { 10, 158 }, volume }, { { 799, 213 }, volume },
                           { { 10, 214 }, send },   { { 10, 269 }, send },   { { 10, 270 }, {} },
                           { { 800, 180 }, {} },    { { -1, 180 }, {} } };
    for (const auto& c : cases)
        EXPECT_EQ (rig.canvas.getEnvelopeLaneAt (c.at).envelope, c.envelope) << c.at.toString();

    EXPECT_EQ (rig.canvas.getEnvelopeLaneAt ({ 10, 220 }).bounds, juce::Rectangle<int> (0, 214, 800, 56));
    EXPECT_EQ (TimelineGeometry::trackTop (rig.session, b, 0), 78 + 80 + 2 * 56);

    // Scrolled, the lanes move with their track.
    rig.edit.scrollY = 30;
    // The volume lane's top row is now at 158 - 30 = 128.
    EXPECT_EQ (rig.canvas.getEnvelopeLaneAt ({ 10, 128 }).envelope, volume);
}

TEST (EnvelopeLanes, APressOnEmptyLaneAddsAPointAndItsDragIsTheSameUndoStep)
{
    LaneRig rig;
    const auto envelope = addEnvelope (rig.a, "volume", { { 0.0, 1.0 }, { 8.0, 1.0 } });
    // With an empty history, the last check of this test can prove that the press and the drag
    // left one step and not two.
    rig.undo().clearUndoHistory();

    rig.canvas.mouseDown (rig.event ({ 300, 190 }));
    ASSERT_EQ (envelope.getNumChildren(), 3);
    // This handle refers to the node in the tree, so the reads below see what the drag writes.
    const auto added = envelope.getChild (1);
    EXPECT_DOUBLE_EQ (timeOf (added), 3.0);
    EXPECT_EQ (rig.canvas.getDragMode(), TimelineCanvas::DragMode::envelopePoint);

    // Within 2 px nothing moves yet.
    rig.canvas.mouseDrag (rig.event ({ 301, 191 }));
    EXPECT_DOUBLE_EQ (timeOf (added), 3.0);

    // y 162 is 4 px into the lane, the top of the curve, hence +12 dB.
    rig.canvas.mouseDrag (rig.event ({ 400, 162 }));
    EXPECT_DOUBLE_EQ (timeOf (added), 4.0);
    EXPECT_NEAR (valueOf (added), 3.981072, 1.0e-5);
    EXPECT_EQ (rig.canvas.getTooltip(), "+12.0 dB");

    rig.canvas.mouseUp (rig.event ({ 400, 162 }, {}));
    EXPECT_TRUE (rig.canvas.getTooltip().isEmpty());
    EXPECT_EQ (rig.undo().getUndoDescription(), utf8 ("Editar automação"));

    // One undo takes the whole gesture back: the point goes, instead of returning to where it was
    // first pressed.
    rig.undo().undo();
    EXPECT_EQ (envelope.getNumChildren(), 2);
    EXPECT_FALSE (rig.undo().canUndo());
}

TEST (EnvelopeLanes, DraggedValuesReachTheEndsOfTheirRangeAndShowTheirTexts)
{
    struct Case { const char* param; double start; int y; double value; const char* text; };
    // y is where the pointer ends. 158 + 55 lies in the bottom margin, below the curve's end at
    // 210, and 158 in the top one, so those cases also check the clamping; 158 + 28 is the middle.
    const Case cases[] = {
        { "volume", 1.0, 158 + 55, 0.0, "-inf dB" },    { "volume", 1.0, 158, 3.981072, "+12.0 dB" },
        { "send:s1", 1.0, 158 + 55, 0.0, "-inf dB" },   { "pan", -0.5, 158 + 28, 0.0, "Centro" },
        { "pan", 0.0, 158 + 55, -1.0, "100% E" },       { "pan", 0.0, 158 + 1, 1.0, "100% D" },
        { "fx:f1:0", 0.0, 158 + 28, 0.5, "50%" },
    };
    for (const auto& c : cases)
    {
        LaneRig rig;
        const auto envelope = addEnvelope (rig.a, c.param, { { 2.0, c.start } });
        // The press has to land on the existing point, or it would add a second one; the count
        // checked below guards that.
        const int y = rig.yOf (envelope, 0, c.start);

        rig.canvas.mouseDown (rig.event ({ 200, y }));
        rig.canvas.mouseDrag (rig.event ({ 200, c.y }));
        ASSERT_EQ (envelope.getNumChildren(), 1) << c.param;
        EXPECT_NEAR (valueOf (envelope.getChild (0)), c.value, 1.0e-5) << c.param << " " << c.y;
        EXPECT_EQ (rig.canvas.getTooltip(), utf8 (c.text)) << c.param << " " << c.y;
    }
}

TEST (EnvelopeLanes, PointsNeverPassTheirNeighboursAndShiftKeepsTheTime)
{
    LaneRig rig;
    const auto envelope = addEnvelope (rig.a, "pan", { { 1.0, 0.0 }, { 2.0, 0.0 }, { 3.0, 0.0 } });
    const auto middle = envelope.getChild (1);
    const int y = rig.yOf (envelope, 0, 0.0);

    // Asks for 5.0 s and is held at 3.0, on the same pixel as the last point.
    rig.drag ({ 200, y }, { 500, y });
    EXPECT_DOUBLE_EQ (timeOf (middle), 3.0);
    EXPECT_EQ (envelope.indexOf (middle), 1);

    // Two points now lie at x 300. The press takes the middle one because it has the lower index,
    // and it stops at the first point's 1.0 s.
    rig.drag ({ 300, y }, { 50, y });
    EXPECT_DOUBLE_EQ (timeOf (middle), 1.0);
    EXPECT_EQ (envelope.indexOf (middle), 1);

    // The first point now shares its time with the middle one and is held by it.
    const auto first = envelope.getChild (0);
    rig.drag ({ 100, y }, { 250, y });
    EXPECT_DOUBLE_EQ (timeOf (first), 1.0);

    const auto last = envelope.getChild (2);
    // The pointer moves 50 px right, which would be 3.5 s, but Shift lets only the value follow,
    // up to full right at y 162.
    rig.drag ({ 300, y }, { 350, 162 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier
                                                             | juce::ModifierKeys::shiftModifier));
    EXPECT_DOUBLE_EQ (timeOf (last), 3.0);
    EXPECT_NEAR (valueOf (last), 1.0, 1.0e-9);
}

TEST (EnvelopeLanes, AddedAndDraggedPointsSnapUnlessAltIsHeld)
{
    LaneRig rig;
    const auto envelope = addEnvelope (rig.a, "pan", {});
    rig.edit.snapToGrid = true;
    rig.edit.gridBeats = 1.0;   // half a second at 120 bpm
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    const juce::ModifierKeys alt (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);

    // 1.23 s is nearer to the grid line at 1.0 than to 1.5. With Alt the second press keeps its
    // 3.23 s.
    rig.canvas.mouseDown (rig.event ({ 123, 186 }, left));
    rig.canvas.mouseUp (rig.event ({ 123, 186 }, {}));
    rig.canvas.mouseDown (rig.event ({ 323, 186 }, alt));
    rig.canvas.mouseUp (rig.event ({ 323, 186 }, {}));
    ASSERT_EQ (envelope.getNumChildren(), 2);
    EXPECT_DOUBLE_EQ (timeOf (envelope.getChild (0)), 1.0);
    EXPECT_DOUBLE_EQ (timeOf (envelope.getChild (1)), 3.23);

    rig.drag ({ 100, 186 }, { 171, 186 }, left);
    EXPECT_DOUBLE_EQ (timeOf (envelope.getChild (0)), 1.5);
    // The press starts at x 150 because the previous drag snapped the point from 1.71 to 1.5 s.
    rig.drag ({ 150, 186 }, { 171, 186 }, alt);
    EXPECT_DOUBLE_EQ (timeOf (envelope.getChild (0)), 1.71);
}

TEST (EnvelopeLanes, ARightPressOnlyOpensTheMenu)
{
    LaneRig rig;
    const auto envelope = addEnvelope (rig.a, "volume", { { 0.0, 1.0 } });
    rig.undo().clearUndoHistory();

    rig.canvas.mouseDown (rig.event ({ 300, 190 }, juce::ModifierKeys::rightButtonModifier));
    // The movement is far beyond the 2 px threshold, so a right press that had started a point
    // drag would show in the tree.
    rig.canvas.mouseDrag (rig.event ({ 400, 170 }, juce::ModifierKeys::rightButtonModifier));
    rig.canvas.mouseUp (rig.event ({ 400, 170 }, {}));
    // The menu's window goes from the message loop; left for the shutdown it
    // would outlive the desktop it is on.
    juce::PopupMenu::dismissAllActiveMenus();
    // dismissAllActiveMenus returns whether there was still a menu to dismiss, so the loop ends
    // when a call finds none.
    orvantest::runMessageLoopUntil ([] { return ! juce::PopupMenu::dismissAllActiveMenus(); }, 2000);

    EXPECT_EQ (envelope.getNumChildren(), 1);
    EXPECT_DOUBLE_EQ (valueOf (envelope.getChild (0)), 1.0);
    EXPECT_FALSE (rig.undo().canUndo());
    EXPECT_EQ (rig.edit.selTrack, rig.a[IDs::id].toString());
}

TEST (EnvelopeLanes, ClearingKeepsOnePointAtZeroWithTheFirstValue)
{
    LaneRig rig;
    const auto envelope = addEnvelope (rig.a, "pan", { { 2.0, 0.5 }, { 3.0, 0.8 }, { 4.0, -1.0 } });
    const auto empty = addEnvelope (rig.a, "volume", {});

    // No point is passed, as for a press on the bare lane. The first point's 0.5 is kept but its
    // time moves from 2.0 s to 0.
    const auto full = rig.canvas.buildEnvelopeMenu (envelope, {});
    menutest::choose (full, "Limpar envelope");
    ASSERT_EQ (envelope.getNumChildren(), 1);
    EXPECT_DOUBLE_EQ (timeOf (envelope.getChild (0)), 0.0);
    EXPECT_DOUBLE_EQ (valueOf (envelope.getChild (0)), 0.5);
    EXPECT_EQ (rig.undo().getUndoDescription(), "Limpar envelope");

    rig.undo().undo();
    ASSERT_EQ (envelope.getNumChildren(), 3);
    EXPECT_DOUBLE_EQ (timeOf (envelope.getChild (0)), 2.0);

    // With no first value to keep, the new point gets 0.0, which on a volume lane is silence.
    const auto menu = rig.canvas.buildEnvelopeMenu (empty, {});
    menutest::choose (menu, "Limpar envelope");
    ASSERT_EQ (empty.getNumChildren(), 1);
    EXPECT_DOUBLE_EQ (timeOf (empty.getChild (0)), 0.0);
    EXPECT_DOUBLE_EQ (valueOf (empty.getChild (0)), 0.0);
}

TEST (EnvelopeLanes, TheLaneMenuEditsPointsShapesAndTheEnvelope)
{
    LaneRig rig;
    const auto envelope = addEnvelope (rig.a, "pan", { { 1.0, 0.0 }, { 2.0, 0.5 }, { 3.0, 1.0 } });
    auto point = envelope.getChild (1);
    point.setProperty (IDs::shape, 2, nullptr);
    auto& undo = rig.undo();

    // Without a point pressed there are no point entries.
    const auto laneOnly = rig.canvas.buildEnvelopeMenu (envelope, {});
    EXPECT_EQ (menutest::find (laneOnly, "Excluir ponto"), nullptr);
    EXPECT_EQ (menutest::find (laneOnly, "Forma do segmento"), nullptr);

    const auto menu = rig.canvas.buildEnvelopeMenu (envelope, point);
    ASSERT_NE (menutest::find (menu, "Forma do segmento"), nullptr);
    ASSERT_NE (menutest::find (menu, "Forma de todos os pontos"), nullptr);
    EXPECT_TRUE (menutest::ticked (menu, "Forma do segmento|Suave (S)"));
    EXPECT_FALSE (menutest::ticked (menu, "Forma do segmento|Linear"));
    // The submenu for all points does not take its tick from the pressed point: only one of the
    // three has the S shape here.
    EXPECT_FALSE (menutest::ticked (menu, "Forma de todos os pontos|Suave (S)"));
    // addEnvelope never writes the active property, so this shows that an envelope without it
    // counts as active.
    EXPECT_TRUE (menutest::ticked (menu, "Envelope ativo"));

    // The bar separates a submenu from the entry inside it. Only the pressed point is written; the
    // first one still has no shape at all.
    menutest::choose (menu, "Forma do segmento|Degrau");
    EXPECT_EQ ((int) point[IDs::shape], 1);
    EXPECT_FALSE (envelope.getChild (0).hasProperty (IDs::shape));
    EXPECT_EQ (undo.getUndoDescription(), "Forma do ponto");

    menutest::choose (menu, utf8 ("Forma de todos os pontos|Rápido no fim"));
    for (const auto& p : envelope)
        EXPECT_EQ ((int) p[IDs::shape], 4);
    EXPECT_EQ (undo.getUndoDescription(), "Forma dos pontos");

    menutest::choose (menu, "Envelope ativo");
    EXPECT_FALSE ((bool) envelope[IDs::active]);
    EXPECT_EQ (undo.getUndoDescription(), "Envelope ativo");
    // Ticks are fixed when a menu is built, so the new state needs a fresh menu. The older one is
    // still used for its actions, which work on the same envelope and point.
    const auto inactive = rig.canvas.buildEnvelopeMenu (envelope, {});
    ASSERT_NE (menutest::find (inactive, "Envelope ativo"), nullptr);
    EXPECT_FALSE (menutest::ticked (inactive, "Envelope ativo"));

    menutest::choose (menu, "Excluir ponto");
    EXPECT_EQ (envelope.getNumChildren(), 2);
    EXPECT_EQ (envelope.indexOf (point), -1);
    EXPECT_EQ (undo.getUndoDescription(), "Excluir ponto");

    // Hiding is view state: no undo step, and the lane's 56 px go.
    undo.clearUndoHistory();
    menutest::choose (menu, "Ocultar faixa");
    EXPECT_FALSE ((bool) envelope[IDs::visible]);
    EXPECT_FALSE (undo.canUndo());
    EXPECT_EQ (rig.session.getLaneHeight (rig.a), 80);
    EXPECT_FALSE (rig.canvas.getEnvelopeLaneAt ({ 10, 170 }).envelope.isValid());

    // The entry also works while the envelope is hidden. Its undo puts the same node back, which
    // is why the handle kept here has a parent again.
    menutest::choose (menu, "Excluir envelope");
    EXPECT_FALSE (envelope.getParent().isValid());
    EXPECT_EQ (undo.getUndoDescription(), "Excluir envelope");
    undo.undo();
    EXPECT_TRUE (envelope.getParent().isValid());
}

TEST (EnvelopeLanes, PaintingFollowsTheShapeOfEachSegment)
{
    // The themed look is a global switch, turned off so that plain colours can be compared. The
    // destructor restores the earlier setting even when an assertion leaves the test early, so
    // later tests are not affected.
    struct FlatLook
    {
        bool was = themedLook;
        FlatLook()  { themedLook = false; }
        ~FlatLook() { themedLook = was; }
    } flat;

    LaneRig rig;
    const auto colour = juce::Colour (0xff2060c0);
    rig.a.setProperty (IDs::colour, colour.toString(), nullptr);
    // Lane 0 (y 158): volume held at 0 dB from 1 s, then silence at 3 s.
    auto hold = addEnvelope (rig.a, "volume", { { 1.0, 1.0 }, { 3.0, 0.0 } });
    // A segment takes its shape from the point at its left end, so the shape goes on the first
    // point here and in the pan envelope below.
    hold.getChild (0).setProperty (IDs::shape, 1, nullptr);
    // Lane 1 (y 214): pan from full left to full right, fast at the start.
    auto fast = addEnvelope (rig.a, "pan", { { 1.0, -1.0 }, { 3.0, 1.0 } });
    fast.getChild (0).setProperty (IDs::shape, 3, nullptr);

    const auto k = colour.brighter (0.4f);
    // The margin of 40 per channel leaves room for the blending at the edges of a drawn line.
    auto near = [] (juce::Colour p, juce::Colour c)
    {
        return std::abs (p.getRed() - c.getRed()) < 40 && std::abs (p.getGreen() - c.getGreen()) < 40
               && std::abs (p.getBlue() - c.getBlue()) < 40;
    };
    // Whether any pixel within 1 px of (x, y) is close to the colour.
    auto drawnAt = [&near] (const juce::Image& image, int x, int y, juce::Colour c)
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (near (image.getPixelAt (x + dx, y + dy), c))
                    return true;
        return false;
    };

    auto image = rig.paint();
    // These come to y 170 and 210, so the midpoint probed below is 190. The points lie at x 100
    // and 300.
    const int at0dB = rig.yOf (hold, 0, 1.0), silence = rig.yOf (hold, 0, 0.0);
    EXPECT_TRUE (drawnAt (image, 70, at0dB, k));           // flat before the first point
    EXPECT_TRUE (drawnAt (image, 250, at0dB, k));          // held
    EXPECT_FALSE (drawnAt (image, 200, (at0dB + silence) / 2, k)) << "a held segment has no slope";
    EXPECT_TRUE (drawnAt (image, 300, (at0dB + silence) / 2, k));   // the jump at the next point
    EXPECT_TRUE (drawnAt (image, 600, silence, k));        // flat after the last point
    EXPECT_TRUE (near (image.getPixelAt (100, at0dB), k)); // the point's dot

    // A quarter of the way, fast start has covered 7/16 of the way, linear a quarter.
    EXPECT_TRUE (drawnAt (image, 150, rig.yOf (fast, 1, -1.0 + 2.0 * 0.4375), k));
    // x 150 is 1.5 s, a quarter of the way from 1 to 3 s. Fast start puts the pan at -0.125, y
    // 245, and linear at -0.5, y 254; the 9 px between them are well outside the 1 px search.
    EXPECT_FALSE (drawnAt (image, 150, rig.yOf (fast, 1, -0.5), k));

    // An inactive envelope is drawn dim.
    hold.setProperty (IDs::active, false, nullptr);
    // The envelope is inactive but still visible, so its lane stays in place and the same spot can
    // be compared in a new image.
    image = rig.paint();
    EXPECT_FALSE (drawnAt (image, 250, at0dB, k));
    EXPECT_TRUE (drawnAt (image, 250, at0dB, Palette::textDim));
}
