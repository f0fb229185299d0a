/*
 * Shows the peaks of a shared TrackState as two bars, drawn across or upright. The timer calls
 * poll, which copies the atomics into plain members, raises the holds and asks for a repaint on a
 * change; paint reads just those members, so both channels of one frame come from the same poll.
 * The bars and hold marks share the scale of toMeterPosition.
 */
#include "ui/Meter.h"

#include "ui/Palette.h"

#include <cmath>

// Silence skips the logarithm, which has no finite value at 0. A level of 0.5 is about -6 dB and
// gives 54/66 = 0.82; 2.0 is just over +6 dB and is held at 1.
float toMeterPosition (float level)
{
    const auto db = level > 0.0f ? std::max (-60.0f, 20.0f * std::log10 (level)) : -60.0f;
    return juce::jlimit (0.0f, 1.0f, (db + 60.0f) / 66.0f);
}

Meter::Meter (std::shared_ptr<TrackState> s, bool isHorizontal) : state (std::move (s)), horizontal (isHorizontal)
{
    startTimerHz (30);
}

Meter::~Meter()
{
    stopTimer();
}

bool Meter::poll()
{
    if (state == nullptr)
        return false;

    // Below -80 dB the audio thread's decay would keep the meter repainting
    // for nothing.
    auto l = state->peakLeft.load (std::memory_order_relaxed);
    auto r = state->peakRight.load (std::memory_order_relaxed);
    if (l < 0.0001f)
        l = 0.0f;
    if (r < 0.0001f)
        r = 0.0f;

    holdLeft = std::max (holdLeft, l);
    holdRight = std::max (holdRight, r);

    // Exact comparison works here because quiet levels were set to 0 above, so a silent track
    // stays equal from poll to poll.
    if (l == levelLeft && r == levelRight)
        return false;

    levelLeft = l;
    levelRight = r;
    repaint();
    return true;
}

void Meter::timerCallback()
{
    poll();
}

// Drops both holds to 0; the next poll raises them again from the current peaks.
void Meter::mouseDown (const juce::MouseEvent&)
{
    holdLeft = holdRight = 0.0f;
    repaint();
}

void Meter::paint (juce::Graphics& g)
{
    const auto r = getLocalBounds().toFloat();
    if (! themedLook)
    {
        g.setColour (Palette::windowBackground);
        g.fillRect (r);
    }

    const auto x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    // Each half loses 1 px, half on each side, which leaves a 1 px gap between the channels: a
    // height of 10 gives bars from 0.5 to 4.5 and 5.5 to 9.5. The max keeps very small meters from
    // getting a negative size.
    if (horizontal)
    {
        paintBar (g, { x, y + 0.5f, w, std::max (h / 2 - 1.0f, 0.0f) }, levelLeft, holdLeft);
        paintBar (g, { x, y + h / 2 + 0.5f, w, std::max (h - h / 2 - 1.0f, 0.0f) }, levelRight, holdRight);
    }
    else
    {
        paintBar (g, { x + 0.5f, y, std::max (w / 2 - 1.0f, 0.0f), h }, levelLeft, holdLeft);
        paintBar (g, { x + w / 2 + 0.5f, y, std::max (w - w / 2 - 1.0f, 0.0f), h }, levelRight, holdRight);
    }
}

void Meter::paintBar (juce::Graphics& g, juce::Rectangle<float> b, float level, float hold) const
{
    const auto lv = toMeterPosition (level);
    const auto hv = toMeterPosition (hold);
    const auto bx = b.getX(), by = b.getY(), bw = b.getWidth(), bh = b.getHeight();
    const auto lit = horizontal ? juce::Rectangle<float> (bx, by, std::max (bw * lv, 0.0f), bh)
                                : juce::Rectangle<float> (bx, by + bh - bh * lv, bw, bh * lv);

    // Runs over the whole bar, not its lit part, so a given level has the same colour however far
    // the bar reaches.
    const auto gradient = [&] (juce::Colour start, juce::Colour end)
    {
        return horizontal ? juce::ColourGradient (start, bx, 0.0f, end, bx + bw, 0.0f, false)
                          : juce::ColourGradient (start, 0.0f, by + bh, end, 0.0f, by, false);
    };

    if (themedLook)
    {
        const auto radius = std::min (bw, bh) / 2;
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.fillRoundedRectangle (b, radius);

        auto fill = gradient (Palette::positive, Palette::danger);
        fill.addColour (0.62, Palette::positive.interpolatedWith (Palette::accent, 0.5f));
        fill.addColour (0.86, Palette::accent);
        if (lv > 0.0f)
        {
            g.setGradientFill (fill);
            g.fillRoundedRectangle (lit, radius);
        }
    }
    else
    {
        g.setGradientFill (gradient (Palette::accent, juce::Colour (0xffe05a5a)));
        g.fillRect (lit);
    }

    // 0.001 is -60 dB, the bottom of the scale, so lower holds get no mark. From 1.0, which is 0
    // dBFS, the mark turns to the danger colour.
    if (hold > 0.001f)
    {
        g.setColour (hold >= 1.0f ? Palette::danger : Palette::text);
        g.fillRect (horizontal ? juce::Rectangle<float> (bx + hv * bw - 1.0f, by, 2.0f, bh)
                               : juce::Rectangle<float> (bx, by + bh - bh * hv, bw, 2.0f));
    }
}
