/*
 * Builds each picture from coordinates in a unit square, which a Frame scales to the centred
 * square of the area. Outline pieces gather in one path that is stroked once after the switch,
 * while filled pieces are painted at once and so lie under the outlines. Cases that need another
 * stroke or other colours paint by themselves and leave the shared path empty. The small helpers
 * above only add to a path or return one; painting happens in draw.
 */
#include "ui/Icons.h"

#include <cmath>

namespace
{
// Coordinates in the picture's unit square, turned into pixels of the area.
struct Frame
{
    // The square's top-left corner and its side, in pixels. One scale serves both axes, so
    // pictures are never stretched.
    float x0, y0, s;

    // With x0 = 10 and s = 20, a coordinate of 0.25 lands on pixel 15.
    juce::Point<float> p (float fx, float fy) const { return { x0 + fx * s, y0 + fy * s }; }
    juce::Rectangle<float> r (float fx, float fy, float fw, float fh) const
    {
        return { x0 + fx * s, y0 + fy * s, fw * s, fh * s };
    }
    // The bounds of a circle given by its centre: centre 0.50 with diameter 0.10 spans 0.45 to
    // 0.55.
    juce::Rectangle<float> dot (float cx, float cy, float diameter) const
    {
        return r (cx - diameter / 2, cy - diameter / 2, diameter, diameter);
    }
};

// Adds the points as a sub-path of their own, apart from what the path held before. Closing it
// gives the last corner a proper joint instead of two loose ends.
void line (juce::Path& path, const Frame& f, std::initializer_list<std::pair<float, float>> points, bool closed = false)
{
    bool first = true;
    for (const auto& [x, y] : points)
    {
        if (first)
            path.startNewSubPath (f.p (x, y));
        else
            path.lineTo (f.p (x, y));
        first = false;
    }
    if (closed)
        path.closeSubPath();
}

// Starts a new sub-path at its first point, so a curve that meets a line only touches it; the
// round stroke ends hide the seam.
void cubic (juce::Path& path, const Frame& f, float x0, float y0, float x1, float y1, float x2, float y2, float x3,
            float y3)
{
    path.startNewSubPath (f.p (x0, y0));
    path.cubicTo (f.p (x1, y1), f.p (x2, y2), f.p (x3, y3));
}

// Angles are in radians, clockwise from the top. Passing false for the last argument continues the
// current sub-path, joined by a straight line if the arc starts elsewhere.
void arc (juce::Path& path, const Frame& f, float cx, float cy, float rx, float ry, float from, float to,
          bool startAsNewSubPath = true)
{
    const auto c = f.p (cx, cy);
    path.addCentredArc (c.x, c.y, rx * f.s, ry * f.s, 0.0f, from, to, startAsNewSubPath);
}

// The corner is a fraction of the square's side, like the other sizes; half the height makes a
// pill.
void roundedRect (juce::Path& path, const Frame& f, float x, float y, float w, float h, float corner)
{
    path.addRoundedRectangle (f.r (x, y, w, h), corner * f.s);
}

juce::Path triangle (const Frame& f, float ax, float ay, float bx, float by, float cx, float cy)
{
    juce::Path t;
    t.addTriangle (f.p (ax, ay), f.p (bx, by), f.p (cx, cy));
    return t;
}
} // namespace

void Icons::draw (juce::Graphics& g, int id, juce::Rectangle<float> area, juce::Colour colour, float strokeWidth)
{
    // The id is a plain int, so any number can arrive. The check relies on firstId and lastId
    // being the ends of the enum: a picture added after the last one must move lastId too, or it
    // is never drawn.
    if (id < firstId || id > lastId)
        return;

    const auto s = std::min (area.getWidth(), area.getHeight());
    // Written as a negation so that a NaN size is turned away along with zero and negative ones.
    if (! (s > 0.0f))
        return;

    // An area of 40 by 24 at the origin gives s = 24, x0 = 8 and y0 = 0.
    const Frame f { area.getCentreX() - s / 2, area.getCentreY() - s / 2, s };
    // Set once for the fills and for the stroke at the end; a case that changes it must not reach
    // that stroke.
    g.setColour (colour);

    juce::Path stroke;
    const auto fill = [&g] (const juce::Path& p) { g.fillPath (p); };
    const auto fillRect = [&g, &f] (float x, float y, float w, float h) { g.fillRect (f.r (x, y, w, h)); };
    const auto fillDot = [&g, &f] (float cx, float cy, float d) { g.fillEllipse (f.dot (cx, cy, d)); };

    switch (id)
    {
        case newProject:
            line (stroke, f, { { 0.25f, 0.10f }, { 0.60f, 0.10f }, { 0.78f, 0.28f }, { 0.78f, 0.90f }, { 0.25f, 0.90f } }, true);
            // The folded corner: an open line inside the closed outline of the sheet.
            line (stroke, f, { { 0.60f, 0.10f }, { 0.60f, 0.28f }, { 0.78f, 0.28f } });
            break;
        case openProject:
            roundedRect (stroke, f, 0.12f, 0.66f, 0.76f, 0.20f, 0.05f);
            line (stroke, f, { { 0.50f, 0.55f }, { 0.50f, 0.08f } });
            // The arrow head sits at the top of the shaft; saveProject has the same tray and shaft
            // with the head at the bottom.
            line (stroke, f, { { 0.33f, 0.25f }, { 0.50f, 0.08f } });
            line (stroke, f, { { 0.67f, 0.25f }, { 0.50f, 0.08f } });
            break;
        case saveProject:
            roundedRect (stroke, f, 0.12f, 0.66f, 0.76f, 0.20f, 0.05f);
            line (stroke, f, { { 0.50f, 0.08f }, { 0.50f, 0.55f } });
            line (stroke, f, { { 0.33f, 0.38f }, { 0.50f, 0.55f } });
            line (stroke, f, { { 0.67f, 0.38f }, { 0.50f, 0.55f } });
            break;
        case projectSettings:
            stroke.addEllipse (f.r (0.12f, 0.12f, 0.76f, 0.76f));
            line (stroke, f, { { 0.50f, 0.44f }, { 0.50f, 0.70f } });
            fillDot (0.50f, 0.32f, 0.10f);
            break;
        case undo:
            cubic (stroke, f, 0.15f, 0.45f, 0.40f, 0.25f, 0.70f, 0.25f, 0.88f, 0.55f);
            line (stroke, f, { { 0.15f, 0.45f }, { 0.20f, 0.20f } });
            line (stroke, f, { { 0.15f, 0.45f }, { 0.40f, 0.52f } });
            break;
        case redo:
            // Undo mirrored, each x becoming 1 - x (0.15 to 0.85, 0.88 to 0.12), so a change to
            // one shape belongs in both.
            cubic (stroke, f, 0.85f, 0.45f, 0.60f, 0.25f, 0.30f, 0.25f, 0.12f, 0.55f);
            line (stroke, f, { { 0.85f, 0.45f }, { 0.80f, 0.20f } });
            line (stroke, f, { { 0.85f, 0.45f }, { 0.60f, 0.52f } });
            break;
        case metronome:
            line (stroke, f, { { 0.38f, 0.10f }, { 0.62f, 0.10f }, { 0.82f, 0.88f }, { 0.18f, 0.88f } }, true);
            line (stroke, f, { { 0.50f, 0.75f }, { 0.78f, 0.25f } });
            line (stroke, f, { { 0.24f, 0.65f }, { 0.76f, 0.65f } });
            break;
        case loop:
            // Sweeps 5.1 of the 6.28 radians of a full turn, leaving a gap of about 68 degrees
            // around the top.
            arc (stroke, f, 0.50f, 0.50f, 0.32f, 0.32f, 0.5f, 5.6f);
            line (stroke, f, { { 0.18f, 0.62f }, { 0.16f, 0.40f } });
            line (stroke, f, { { 0.18f, 0.62f }, { 0.36f, 0.50f } });
            break;
        case dashedBox:
        {
            // Dash lengths are pixels, so the dashes keep their size at any scale.
            juce::Path box;
            box.addRectangle (f.r (0.12f, 0.22f, 0.76f, 0.56f));
            const float dashes[] = { 2.5f, 2.0f };
            juce::Path dashed;
            // The result is the outline of the dashes, already as thick as the stroke, so it is
            // filled; stroking it would thicken it again. The lengths alternate between dash and
            // gap, hence an even count.
            juce::PathStrokeType (strokeWidth).createDashedStroke (dashed, box, dashes, 2);
            fill (dashed);
            break;
        }
        case autoCrossfade:
            line (stroke, f, { { 0.10f, 0.25f }, { 0.40f, 0.25f } });
            cubic (stroke, f, 0.40f, 0.25f, 0.55f, 0.25f, 0.45f, 0.85f, 0.62f, 0.85f);
            line (stroke, f, { { 0.62f, 0.85f }, { 0.90f, 0.85f } });
            // The first curve mirrored about y = 0.55, swapping 0.25 and 0.85. The flat lines meet
            // both curves at x = 0.40 and 0.62.
            cubic (stroke, f, 0.40f, 0.85f, 0.55f, 0.85f, 0.45f, 0.25f, 0.62f, 0.25f);
            line (stroke, f, { { 0.62f, 0.25f }, { 0.90f, 0.25f } });
            break;
        case itemGrouping:
            // The corner is half the height, which makes pills; they overlap between x = 0.45 and
            // 0.55 like links of a chain.
            roundedRect (stroke, f, 0.10f, 0.38f, 0.45f, 0.24f, 0.12f);
            roundedRect (stroke, f, 0.45f, 0.38f, 0.45f, 0.24f, 0.12f);
            break;
        case showGrid:
            // Steps of 0.26 across and 0.20 down leave a gap of 0.08 between the boxes both ways.
            for (auto x : { 0.15f, 0.41f, 0.67f })
                for (auto y : { 0.22f, 0.42f, 0.62f })
                    stroke.addRectangle (f.r (x, y, 0.18f, 0.12f));
            break;
        case branch:
            line (stroke, f, { { 0.15f, 0.45f }, { 0.50f, 0.15f }, { 0.85f, 0.45f } });
            roundedRect (stroke, f, 0.15f, 0.60f, 0.40f, 0.20f, 0.10f);
            roundedRect (stroke, f, 0.45f, 0.60f, 0.40f, 0.20f, 0.10f);
            fillDot (0.50f, 0.15f, 0.14f);
            break;
        case snapToGrid:
        {
            juce::Path lines;
            for (auto x : { 0.15f, 0.325f, 0.50f, 0.675f, 0.85f })
                line (lines, f, { { x, 0.20f }, { x, 0.80f } });
            // Stroked here because these lines are thinner and end flat, exactly at y = 0.20 and
            // 0.80. The shared path stays empty, so nothing is stroked after the switch.
            g.strokePath (lines, juce::PathStrokeType (0.8f * strokeWidth, juce::PathStrokeType::curved,
                                                       juce::PathStrokeType::butt));
            break;
        }
        case ripple:
            line (stroke, f, { { 0.30f, 0.20f }, { 0.55f, 0.20f } });
            // Starts at (0.55, 0.20), where the line above ended, and runs clockwise to (0.55,
            // 0.80). Continuing that sub-path is what lets the lineTo below finish one unbroken
            // bend.
            arc (stroke, f, 0.55f, 0.50f, 0.30f, 0.30f, 0.0f, juce::MathConstants<float>::pi, false);
            stroke.lineTo (f.p (0.30f, 0.80f));
            fillRect (0.12f, 0.15f, 0.10f, 0.12f);
            fillRect (0.12f, 0.73f, 0.10f, 0.12f);
            break;
        case itemLock:
            g.fillRoundedRectangle (f.r (0.22f, 0.45f, 0.56f, 0.42f), 0.05f * s);
            // From a quarter turn left of the top to a quarter turn right of it: the half ring
            // ends at x = 0.32 and 0.68, where the legs begin.
            arc (stroke, f, 0.50f, 0.42f, 0.18f, 0.20f, -juce::MathConstants<float>::halfPi,
                 juce::MathConstants<float>::halfPi);
            // The legs reach y = 0.47, past the body's top at 0.45, so no gap shows between them.
            line (stroke, f, { { 0.32f, 0.42f }, { 0.32f, 0.47f } });
            line (stroke, f, { { 0.68f, 0.42f }, { 0.68f, 0.47f } });
            break;
        case followPlayback:
            line (stroke, f, { { 0.12f, 0.15f }, { 0.88f, 0.88f }, { 0.12f, 0.88f } }, true);
            // The ticks stand on the triangle's base at y = 0.88 and end inside it.
            for (auto x : { 0.25f, 0.38f, 0.51f, 0.64f })
                line (stroke, f, { { x, 0.88f }, { x, 0.78f } });
            break;
        case goToStart:
            fill (triangle (f, 0.72f, 0.25f, 0.72f, 0.75f, 0.36f, 0.50f));
            fillRect (0.26f, 0.25f, 0.09f, 0.50f);
            break;
        case goToEnd:
            // goToStart mirrored about the middle: the tip moves from 0.36 to 0.64, and the bar
            // from 0.26-0.35 to 0.65-0.74.
            fill (triangle (f, 0.28f, 0.25f, 0.28f, 0.75f, 0.64f, 0.50f));
            fillRect (0.65f, 0.25f, 0.09f, 0.50f);
            break;
        case record:
            // The ring that IconButton draws in its classic circular look is sized around this
            // diameter.
            fillDot (0.50f, 0.50f, 0.50f);
            break;
        case play:
            fill (triangle (f, 0.32f, 0.20f, 0.32f, 0.80f, 0.82f, 0.50f));
            break;
        case stop:
            fillRect (0.28f, 0.28f, 0.44f, 0.44f);
            break;
        case pause:
            fillRect (0.28f, 0.25f, 0.15f, 0.50f);
            fillRect (0.57f, 0.25f, 0.15f, 0.50f);
            break;
        case mono:
            stroke.addEllipse (f.r (0.12f, 0.25f, 0.48f, 0.50f));
            stroke.addEllipse (f.r (0.40f, 0.25f, 0.48f, 0.50f));
            break;
        case power:
            // 5.68 is a full turn less 0.6, so the gap lies evenly about the top, where the
            // upright line passes through.
            arc (stroke, f, 0.50f, 0.55f, 0.28f, 0.28f, 0.6f, 5.68f);
            line (stroke, f, { { 0.50f, 0.15f }, { 0.50f, 0.50f } });
            break;
        case automation:
            line (stroke, f, { { 0.15f, 0.75f }, { 0.45f, 0.30f }, { 0.85f, 0.70f } });
            // The dots sit on the line's three corners; moving a corner means moving its dot.
            fillDot (0.15f, 0.75f, 0.20f);
            fillDot (0.45f, 0.30f, 0.20f);
            fillDot (0.85f, 0.70f, 0.20f);
            break;
        case speaker:
        {
            juce::Path body;
            line (body, f, { { 0.15f, 0.38f }, { 0.35f, 0.38f }, { 0.60f, 0.15f }, { 0.60f, 0.85f }, { 0.35f, 0.62f }, { 0.15f, 0.62f } }, true);
            fill (body);
            break;
        }
        case folder:
        {
            juce::Path body;
            line (body, f, { { 0.10f, 0.25f }, { 0.40f, 0.25f }, { 0.50f, 0.35f }, { 0.90f, 0.35f }, { 0.90f, 0.80f }, { 0.10f, 0.80f } }, true);
            fill (body);
            break;
        }
        case addTrack:
            stroke.addEllipse (f.r (0.08f, 0.08f, 0.84f, 0.84f));
            line (stroke, f, { { 0.50f, 0.28f }, { 0.50f, 0.72f } });
            line (stroke, f, { { 0.28f, 0.50f }, { 0.72f, 0.50f } });
            break;
        case minus:
            line (stroke, f, { { 0.25f, 0.50f }, { 0.75f, 0.50f } });
            break;
        case logo:
        {
            const juce::Colour bars[] = { juce::Colour (0xff2ec4a6), juce::Colour (0xffe8d23a), juce::Colour (0xff3a6f8f) };
            for (int i = 0; i < 3; ++i)
            {
                // The bars start 0.27 apart and are 0.15 wide, leaving 0.12 between them. Each
                // leans by 0.15 from top to bottom, and the three together span x = 0.07 to 0.91.
                const auto r = 0.10f + 0.27f * (float) i;
                juce::Path bar;
                line (bar, f, { { r + 0.12f, 0.10f }, { r + 0.27f, 0.10f }, { r + 0.12f, 0.90f }, { r - 0.03f, 0.90f } }, true);
                // The caller's colour counts only as a switch: whatever its alpha, anything short
                // of opaque fades the bars to 0.45.
                g.setColour (colour.isOpaque() ? bars[i] : bars[i].withAlpha (0.45f));
                fill (bar);
            }
            // Returns because the colour of g is now the last bar's and nothing is left to stroke.
            return;
        }
        case importMedia:
        {
            const float xs[] = { 0.12f, 0.24f, 0.36f, 0.48f, 0.60f };
            const float hs[] = { 0.12f, 0.30f, 0.20f, 0.36f, 0.16f };
            // The heights are half heights about y = 0.62: the fourth bar, 0.36, runs from 0.26 to
            // 0.98. The last bar tops out at 0.46, below the plus sign in the upper right corner.
            for (int i = 0; i < 5; ++i)
                line (stroke, f, { { xs[i], 0.62f - hs[i] }, { xs[i], 0.62f + hs[i] } });
            line (stroke, f, { { 0.80f, 0.10f }, { 0.80f, 0.42f } });
            line (stroke, f, { { 0.64f, 0.26f }, { 0.96f, 0.26f } });
            break;
        }
        default:
            break;
    }

    // Empty for pictures made of fills alone. The rounded ends reach half a stroke width beyond
    // their points, so coordinates close to 0 or 1 would paint outside the square.
    if (! stroke.isEmpty())
        g.strokePath (stroke, juce::PathStrokeType (strokeWidth, juce::PathStrokeType::curved,
                                                    juce::PathStrokeType::rounded));
}
