/*
 * Computes the rectangles of a channel strip by cutting bands off a shrinking area, and converts
 * the texts of its readouts. Track and master layouts start from the same card inset, take the
 * header from the top and the name from the bottom, then split the rest into a button column at
 * the right and readouts, fader and meter beside it. The order of the cuts matters: each band gets
 * only what earlier ones left.
 */
#include "mixer/StripLayout.h"

#include <cmath>

namespace
{
// Takes bands off an area, each limited to what is left.
struct Cutter
{
    // A reference, so each cut shrinks the caller's own rectangle, which the layout code reads
    // again afterwards.
    juce::Rectangle<int>& area;

    juce::Rectangle<int> top (int h)     { return area.removeFromTop (juce::jlimit (0, area.getHeight(), h)); }
    juce::Rectangle<int> bottom (int h)  { return area.removeFromBottom (juce::jlimit (0, area.getHeight(), h)); }
    juce::Rectangle<int> right (int w)   { return area.removeFromRight (juce::jlimit (0, area.getWidth(), w)); }
    void gap (int h)                     { top (h); }
};

// Sets the card and r, the area still to be cut. For a strip 88 pixels wide, the themed card is 82
// wide and r 78; unthemed, the card is the full 88 and r 87.
void startAreas (StripLayout& l, juce::Rectangle<int> bounds, bool themed, juce::Rectangle<int>& r)
{
    if (themed)
    {
        l.card = bounds.withTrimmedLeft (3).withTrimmedRight (3).withTrimmedTop (4).withTrimmedBottom (4);
        r = l.card.withTrimmedLeft (2).withTrimmedRight (2).withTrimmedTop (4);
    }
    else
    {
        l.card = bounds;
        r = bounds.withTrimmedRight (1);
    }
}
} // namespace

StripLayout StripLayout::forTrack (juce::Rectangle<int> bounds, bool themed, int numSends)
{
    StripLayout l;
    juce::Rectangle<int> r;
    startAreas (l, bounds, themed, r);
    Cutter cut { r };

    l.header = cut.top (30);
    l.pan = { l.header.getX() + (l.header.getWidth() - 26) / 2, l.header.getY() + (l.header.getHeight() - 26) / 2,
              26, 26 };
    l.name = cut.bottom (themed ? 34 : 24);
    l.middle = r;

    auto inner = l.middle.reduced (4);
    Cutter in { inner };
    l.column = in.right (26);
    {
        // Cuts a copy, so l.column keeps its full height. The buttons and gaps need 154 pixels; in
        // a shorter column the lowest buttons shrink first.
        auto column = l.column;
        Cutter c { column };
        l.mute = c.top (18);       c.gap (3);
        l.solo = c.top (18);       c.gap (3);
        l.routing = c.top (20);    c.gap (7);
        l.effects = c.top (16);    c.gap (3);
        l.allEffects = c.top (16); c.gap (7);
        l.automation = c.top (18); c.gap (7);
        l.outputSide = c.top (18);
    }

    auto left = inner;
    Cutter lc { left };
    auto bottomRow = lc.bottom (24);
    l.monitor = bottomRow.removeFromLeft (juce::jmin (20, bottomRow.getWidth()));
    bottomRow.removeFromLeft (juce::jmin (4, bottomRow.getWidth()));
    // In a themed 88-pixel strip this row is 44 wide: 20 for monitor and 4 for the gap leave arm
    // 20 of its 24.
    l.arm = bottomRow.removeFromLeft (juce::jmin (24, bottomRow.getWidth()));

    // The peak hold and the volume each get a row of their own: side by side
    // in the narrow strip their numbers ran together.
    l.peakBox = lc.top (14);
    l.readout = lc.top (14);
    const int lw = left.getWidth();

    // With 140 pixels left, (140 - 88) / 22 gives 2 rows, and the fader keeps 96. Below 88 the
    // limit at 0 stops a negative count.
    const int rowsThatFit = juce::jmax (0, (left.getHeight() - minFaderHeight) / sendRowHeight);
    const int visibleSends = juce::jmin (maxVisibleSends, numSends, rowsThatFit);
    auto sendBand = lc.top (visibleSends * sendRowHeight);
    // Hidden sends get a slot too, with no height, so slot i still belongs to send i.
    for (int i = 0; i < numSends; ++i)
    {
        const auto slot = sendBand.removeFromTop (juce::jmin (sendRowHeight, sendBand.getHeight()));
        SendSlot s;
        s.bounds = { left.getX(), slot.getY() + 1, lw, juce::jmax (0, slot.getHeight() - 2) };
        s.visible = i < visibleSends;
        l.sends.push_back (s);
    }

    const auto rest = left;
    const int meterWidth = juce::jmin (10, rest.getWidth());
    l.meter = { rest.getRight() - meterWidth, rest.getY() + 2, meterWidth, juce::jmax (0, rest.getHeight() - 4) };
    l.fader = { r.getX() + 6, rest.getY(), juce::jmax (0, lw - meterWidth - 4), rest.getHeight() };
    return l;
}

StripLayout StripLayout::forMaster (juce::Rectangle<int> bounds, bool themed)
{
    StripLayout l;
    juce::Rectangle<int> r;
    startAreas (l, bounds, themed, r);
    Cutter cut { r };

    l.header = cut.top (40);
    // Centred below the header's top 13 pixels: in a full 40-pixel header it starts at 13 + (27 -
    // 24) / 2 = 14.
    l.pan = { l.header.getX() + (l.header.getWidth() - 24) / 2,
              l.header.getY() + 13 + (juce::jmax (l.header.getHeight() - 13, 0) - 24) / 2, 24, 24 };
    l.name = cut.bottom (34);

    const int c = juce::jmin (30, r.getWidth());
    l.middle = r.withTrimmedRight (c);
    l.column = r.removeFromRight (c).withTrimmedLeft (3).withTrimmedRight (3).withTrimmedTop (2).withTrimmedBottom (2);
    {
        auto column = l.column;
        Cutter k { column };
        l.masterMono = k.top (18);   k.gap (2); k.gap (10);
        l.mute = k.top (18);         k.gap (2);
        l.solo = k.top (18);         k.gap (2);
        l.routing = k.top (20);      k.gap (2); k.gap (10);
        l.effects = k.top (16);      k.gap (2);
        l.allEffects = k.top (16);   k.gap (2);
        l.automation = k.top (18);   k.gap (2); k.gap (10);
        l.loudnessInfo = k.top (18);
    }

    auto middle = l.middle;
    Cutter m { middle };
    const int innerWidth = juce::jmax (0, l.middle.getWidth() - 8);
    const int mx = l.middle.getX();
    auto readoutBand = m.top (18);
    l.readout = { mx + 4, readoutBand.getY() + juce::jmin (2, readoutBand.getHeight()), innerWidth,
                  juce::jmax (0, juce::jmin (16, readoutBand.getHeight() - 2)) };
    auto peakBand = m.top (14);
    l.peakBox = { mx + 22, peakBand.getY(), juce::jmax (0, l.middle.getWidth() - 26), peakBand.getHeight() };
    m.gap (6);

    const int y = middle.getY(), h = middle.getHeight();
    const int scaleWidth = juce::jmin (16, innerWidth);
    // The scale takes its width first, then the fader, and the meter gets the rest. An inner width
    // of 80 gives 16, 24 and 36, with 2 pixels between neighbours.
    const int faderWidth = juce::jmax (0, juce::jmin (24, innerWidth - scaleWidth));
    l.scale = { mx + 4, y, scaleWidth, juce::jmax (0, h - 4) };
    l.fader = { mx + 4 + innerWidth - faderWidth, y, faderWidth, h };
    l.meter = { mx + 6 + scaleWidth, y, juce::jmax (0, innerWidth - scaleWidth - faderWidth - 4), juce::jmax (0, h - 4) };
    return l;
}

std::vector<StripLayout::ScaleMark> StripLayout::scaleMarks (juce::Rectangle<int> scale)
{
    std::vector<ScaleMark> marks;
    for (const int dB : { 12, 6, 0, -6, -12, -18, -24, -30, -36, -42, -54 })
    {
        // The fraction of the scale's height from the bottom: 0 dB lies at 60/66, and 12 dB at
        // 72/66 is dropped.
        const float p = (float) (dB + 60) / 66.0f;
        if (p > 1.0f || p < 0.0f)
            continue;
        const int y = juce::roundToInt ((float) scale.getBottom() - (float) scale.getHeight() * p);
        const juce::Rectangle<int> box (scale.getX(), y - 5, scale.getWidth(), 10);
        // Compared with the last mark kept, not the last one tried. At one pixel per dB, 6 stays,
        // 0 is dropped and -6 stays.
        if (! marks.empty() && box.getY() < marks.back().box.getBottom())
            continue;
        marks.push_back ({ dB, box });
    }
    return marks;
}

double typedVolumeToGain (const juce::String& text)
{
    const auto t = text.trim().toLowerCase();
    double dB = t.startsWith ("-inf") ? -60.0 : t.getDoubleValue();
    // Keeps infinities and not-a-number out of the comparison and the power below.
    if (! std::isfinite (dB))
        dB = 0.0;
    if (dB <= -60.0)
        return 0.0;
    // -6 dB gives about 0.501; 20 dB is cut to 12, about 3.98.
    return std::pow (10.0, juce::jmin (dB, 12.0) / 20.0);
}

juce::String peakHoldText (float hold)
{
    // Returning here also keeps zero and negative levels away from the logarithm. A hold of 0.5
    // reads "-6.0".
    if (hold <= 0.0001f)
        return "-inf";
    return juce::String (juce::jmax (-100.0, 20.0 * std::log10 ((double) hold)), 1);
}

juce::String firstLine (const juce::String& text)
{
    return text.upToFirstOccurrenceOf ("\n", false, false);
}
