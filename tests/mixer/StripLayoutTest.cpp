#include "TestSupport.h"
#include "mixer/StripLayout.h"

namespace
{
using R = juce::Rectangle<int>;
}

TEST (StripLayout, ClassicTrackStripOf88By600)
{
    const auto l = StripLayout::forTrack ({ 0, 0, 88, 600 }, false, 1);
    EXPECT_EQ (l.header, R (0, 0, 87, 30));
    EXPECT_EQ (l.pan, R (30, 2, 26, 26));
    EXPECT_EQ (l.name, R (0, 576, 87, 24));
    EXPECT_EQ (l.column, R (57, 34, 26, 538));

    // Down the column with its gaps.
    EXPECT_EQ (l.mute, R (57, 34, 26, 18));
    EXPECT_EQ (l.solo, R (57, 55, 26, 18));
    EXPECT_EQ (l.routing, R (57, 76, 26, 20));
    EXPECT_EQ (l.effects, R (57, 103, 26, 16));
    EXPECT_EQ (l.allEffects, R (57, 122, 26, 16));
    EXPECT_EQ (l.automation, R (57, 145, 26, 18));
    EXPECT_EQ (l.outputSide, R (57, 170, 26, 18));

    // The 53-pixel left part: the peak box, the readout on a row of its own
    // (side by side their numbers ran together), one send, meter and fader.
    EXPECT_EQ (l.peakBox, R (4, 34, 53, 14));
    EXPECT_EQ (l.readout, R (4, 48, 53, 14));
    EXPECT_FALSE (l.readout.intersects (l.peakBox));
    ASSERT_EQ (l.sends.size(), 1u);
    EXPECT_EQ (l.sends[0].bounds, R (4, 63, 53, 20));
    EXPECT_TRUE (l.sends[0].visible);
    EXPECT_EQ (l.meter, R (47, 86, 10, 460));
    EXPECT_EQ (l.fader, R (6, 84, 39, 464));
    EXPECT_EQ (l.monitor, R (4, 548, 20, 24));
    EXPECT_EQ (l.arm, R (28, 548, 24, 24));
}

TEST (StripLayout, SendRowsNeedRoomAndAtMostThreeShow)
{
    // Below the readout the left part keeps the strip height less 114; rows
    // show while the fader keeps 88 of it.
    struct Case { int height, sends, visible, lastHeight; };
    const Case cases[] = {
        { 600, 4, 3, 0 },     // the fourth row is hidden and gets no height
        { 600, 3, 3, 20 },
        { 300, 2, 2, 20 },
        { 270, 3, 3, 20 },    // the mixer's usual height
        { 230, 3, 1, 0 },     // room for one row
        { 223, 3, 0, 0 },
        { 120, 1, 0, 0 },
    };
    for (const auto& c : cases)
    {
        const auto l = StripLayout::forTrack ({ 0, 0, 88, c.height }, false, c.sends);
        int visible = 0;
        for (const auto& s : l.sends)
            visible += s.visible ? 1 : 0;
        EXPECT_EQ (visible, c.visible) << c.height << " " << c.sends;
        EXPECT_EQ (l.sends.back().bounds.getHeight(), c.lastHeight) << c.height << " " << c.sends;
        // Hidden rows take nothing from the fader.
        if (c.visible == 0)
        {
            EXPECT_EQ (l.fader.getY(), l.readout.getBottom()) << c.height;
        }
    }
}

TEST (StripLayout, ClassicMasterStripAndThemedInsets)
{
    const auto m = StripLayout::forMaster ({ 0, 0, 128, 600 }, false);
    EXPECT_EQ (m.header, R (0, 0, 127, 40));
    EXPECT_EQ (m.pan, R (51, 14, 24, 24));
    EXPECT_EQ (m.name, R (0, 566, 127, 34));
    EXPECT_EQ (m.middle, R (0, 40, 97, 526));
    EXPECT_EQ (m.column, R (100, 42, 24, 522));
    EXPECT_EQ (m.masterMono, R (100, 42, 24, 18));
    EXPECT_EQ (m.mute, R (100, 72, 24, 18));
    EXPECT_EQ (m.loudnessInfo.getY(), 72 + 20 + 20 + 32 + 18 + 18 + 30);
    EXPECT_EQ (m.readout, R (4, 42, 89, 16));
    EXPECT_EQ (m.peakBox, R (22, 58, 71, 14));
    EXPECT_EQ (m.scale, R (4, 78, 16, 484));
    EXPECT_EQ (m.fader, R (69, 78, 24, 488));
    EXPECT_EQ (m.meter, R (22, 78, 45, 484));

    const auto t = StripLayout::forTrack ({ 0, 0, 88, 600 }, true, 0);
    EXPECT_EQ (t.card, R (3, 4, 82, 592));
    EXPECT_EQ (t.header, R (5, 8, 78, 30));
    EXPECT_EQ (t.name, R (5, 562, 78, 34));
    EXPECT_EQ (t.fader.getX(), 11);

    // Tiny sizes leave empty areas, never negative ones.
    for (const auto& tiny : { StripLayout::forTrack ({ 0, 0, 5, 10 }, true, 5), StripLayout::forMaster ({ 0, 0, 5, 10 }, true) })
        for (const auto& r : { tiny.fader, tiny.meter, tiny.peakBox, tiny.scale, tiny.readout, tiny.column })
            EXPECT_TRUE (r.getWidth() >= 0 && r.getHeight() >= 0);
}

TEST (StripLayout, TypedVolumePeakTextAndLoudnessLine)
{
    struct VolumeCase { const char* text; double gain; };
    const VolumeCase volumes[] = {
        { "-6", 0.501 }, { " -6db ", 0.501 }, { "-inf", 0.0 }, { "-INF dB", 0.0 }, { "-80", 0.0 }, { "-60", 0.0 },
        { "20", 3.981 }, { "12", 3.981 }, { "abc", 1.0 }, { "", 1.0 }, { "0", 1.0 },
    };
    for (const auto& c : volumes)
        EXPECT_NEAR (typedVolumeToGain (c.text), c.gain, 0.0005) << c.text;

    struct PeakCase { float hold; const char* text; };
    const PeakCase peaks[] = { { 0.0f, "-inf" }, { 0.0001f, "-inf" }, { 1.2f, "1.6" }, { 1.0f, "0.0" }, { 0.5f, "-6.0" } };
    for (const auto& c : peaks)
        EXPECT_EQ (peakHoldText (c.hold), c.text) << c.hold;

    EXPECT_EQ (firstLine ("LUFS-S -14.2\nLUFS integrado: -15.0"), "LUFS-S -14.2");
    EXPECT_EQ (firstLine ("sem quebra"), "sem quebra");
}

// The master's dB numbers: never over each other, at the meter's heights
// for their values, none above the meter's +6 dB top.
TEST (StripLayout, MasterScaleMarksNeverOverlap)
{
    for (const int height : { 600, 300, 220, 140, 60 })
    {
        const auto m = StripLayout::forMaster ({ 0, 0, 128, height }, false);
        const auto marks = StripLayout::scaleMarks (m.scale);
        ASSERT_FALSE (marks.empty()) << height;
        EXPECT_EQ (marks.front().dB, 6) << height;
        for (size_t i = 1; i < marks.size(); ++i)
        {
            EXPECT_LT (marks[i].dB, marks[i - 1].dB);
            EXPECT_FALSE (marks[i].box.intersects (marks[i - 1].box)) << height << ": " << marks[i].dB;
        }
        for (const auto& mark : marks)
        {
            const float p = (float) (mark.dB + 60) / 66.0f;
            EXPECT_EQ (mark.box.getCentreY(), juce::roundToInt ((float) m.scale.getBottom() - (float) m.scale.getHeight() * p))
                << height << ": " << mark.dB;
        }
    }
    // Tall enough, every mark from +6 down to -54 shows.
    EXPECT_EQ (StripLayout::scaleMarks (StripLayout::forMaster ({ 0, 0, 128, 600 }, false).scale).size(), 10u);
}
