#include "WidgetTestSupport.h"
#include "ui/Meter.h"
#include "ui/Palette.h"

TEST (Meter, ScaleRunsFromMinus60ToPlus6Decibels)
{
    struct Case { float level; float position; };
    const Case cases[] = {
        { 0.0f, 0.0f },
        { -1.0f, 0.0f },
        { 0.00005f, 0.0f },            // below -60 dB
        { 0.001f, 0.0f },              // -60 dB
        { 0.01f, 20.0f / 66.0f },      // -40 dB
        { 0.5f, (60.0f - 6.0206f) / 66.0f },
        { 1.0f, 60.0f / 66.0f },
        { 2.0f, 1.0f },                // +6 dB
        { 10.0f, 1.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (toMeterPosition (c.level), c.position, 1e-4f) << c.level;
}

// The holds rise with the peaks, stay when the signal stops, and only a
// click clears them; unchanged levels ask for no repaint.
TEST (Meter, HoldsStayUntilClickedAndUnchangedLevelsDoNotRepaint)
{
    auto state = std::make_shared<TrackState>();
    Meter meter (state, true);

    EXPECT_FALSE (meter.poll());   // silence as at construction

    state->peakLeft = 0.5f;
    state->peakRight = 1.2f;
    EXPECT_TRUE (meter.poll());
    EXPECT_FALSE (meter.poll());
    EXPECT_FLOAT_EQ (meter.getHoldRight(), 1.2f);

    // A quiet tail below -80 dB counts as silence.
    state->peakLeft = 0.00009f;
    state->peakRight = 0.0f;
    EXPECT_TRUE (meter.poll());
    EXPECT_EQ (meter.getLevelLeft(), 0.0f);
    EXPECT_FALSE (meter.poll());
    EXPECT_FLOAT_EQ (meter.getHoldLeft(), 0.5f);
    EXPECT_FLOAT_EQ (meter.getHoldRight(), 1.2f);

    meter.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f,
                                       0.0f, 0.0f, &meter, &meter, juce::Time(), {}, juce::Time(), 1, false));
    EXPECT_EQ (meter.getHoldLeft(), 0.0f);
    EXPECT_EQ (meter.getHoldRight(), 0.0f);
}

TEST (Meter, WithoutStateItNeverRepaintsByItself)
{
    Meter meter (nullptr, false);
    EXPECT_FALSE (meter.poll());
    EXPECT_EQ (meter.getHoldLeft(), 0.0f);
}

// A horizontal meter at 0 dBFS lights 60/66 of its width; a clipped hold
// draws its mark in the danger colour, a lower one in the text colour.
TEST (Meter, PaintsTheLitPartAndTheHoldMarks)
{
    widgettest::ScopedTheme theme ("Escuro");   // the classic look: a plain lit rectangle
    auto state = std::make_shared<TrackState>();
    Meter meter (state, true);
    meter.setSize (132, 20);
    state->peakLeft = 1.0f;    // clipped hold
    state->peakRight = 0.1f;   // -20 dB
    meter.poll();
    state->peakLeft = 0.01f;   // -40 dB now, the hold stays at 0 dB
    state->peakRight = 0.01f;
    meter.poll();

    const auto image = meter.createComponentSnapshot (meter.getLocalBounds());
    const auto background = Palette::windowBackground;

    // Lit up to 20/66 of 132 = 40 px on both bars.
    EXPECT_NE (image.getPixelAt (38, 4), background);
    EXPECT_EQ (image.getPixelAt (44, 4), background);
    // The left hold at 120 px, in the danger colour; the right one at 80 px.
    EXPECT_EQ (image.getPixelAt (120, 4), Palette::danger);
    EXPECT_EQ (image.getPixelAt (80, 15), Palette::text);
}
