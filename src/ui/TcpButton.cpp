/*
 * Draws a small button in one of two looks, chosen by themedLook on each paint: a flat translucent
 * fill, or a gradient with a dark outline. The branch for the look paints the background and
 * settles text colour, icon colour, icon inset and short-label size; the shared end of the paint
 * then draws icon and label with them. The public fields are plain values, so changing one shows
 * only at the next repaint.
 */
#include "ui/TcpButton.h"

#include "ui/Fonts.h"
#include "ui/Icons.h"
#include "ui/PanelTexts.h"
#include "ui/Palette.h"

TcpButton::TcpButton (const juce::String& text, juce::Colour textCol, juce::Colour onCol)
    : juce::Button (text), textColour (textCol), onColour (onCol)
{
    setButtonText (text);
    setClickingTogglesState (false);
    setWantsKeyboardFocus (false);
    // Refusing the focus alone would still let a click pass it to a parent; this keeps a click
    // from moving it at all.
    setMouseClickGrabsKeyboardFocus (false);
}

void TcpButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds().toFloat();
    // The half-pixel inset centres the 1 px outline on whole pixels inside the bounds; the max
    // calls keep tiny buttons from getting negative sizes.
    const juce::Rectangle<float> r (bounds.getX() + 0.5f, bounds.getY() + 0.5f,
                                    std::max (bounds.getWidth() - 1.0f, 0.0f),
                                    std::max (bounds.getHeight() - 1.0f, 0.0f));
    const auto on = getToggleState();
    const juce::Rectangle<float> c (r.getX() + 2.0f, r.getY() + 1.0f, std::max (r.getWidth() - 4.0f, 0.0f),
                                    std::max (r.getHeight() - 2.0f, 0.0f));
    const auto darkOnLight = onColour.getPerceivedBrightness() > 0.6f;

    juce::Colour text, iconColour;
    float iconInset;
    float shortTextHeight;

    if (themedLook)
    {
        const auto corner = std::min (r.getHeight() / 2, 6.0f);
        if (on)
        {
            g.setColour (onColour);
            text = darkOnLight ? juce::Colour (0xff15161a) : juce::Colours::white;
        }
        else
        {
            g.setColour (juce::Colours::white.withAlpha (down ? 0.14f : (highlighted ? 0.1f : 0.055f)));
            text = highlighted ? Palette::text : Palette::text.withAlpha (0.6f);
        }
        g.fillRoundedRectangle (r, corner);
        iconColour = text;
        iconInset = 1.5f;
        shortTextHeight = 11.5f;
    }
    else
    {
        // Press and hover change base itself, so the text and icon colours worked out below for
        // the off state match the fill really shown.
        auto base = on ? onColour : (lightStyle ? juce::Colour (0xffbfc4c4) : juce::Colour (0xff2c2c2c));
        if (down)
            base = base.brighter (0.15f);
        else if (highlighted)
            base = base.brighter (0.07f);

        g.setGradientFill (juce::ColourGradient (base.brighter (0.12f), 0.0f, r.getY(), base.darker (0.15f), 0.0f,
                                                 r.getBottom(), false));
        g.fillRoundedRectangle (r, 2.5f);
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.drawRoundedRectangle (r, 2.5f, 1.0f);

        if (on)
            text = darkOnLight ? juce::Colour (0xff202020) : juce::Colours::white;
        else
            text = readableTextColour (base, textColour);
        if (on)
            iconColour = text;
        else
        {
            const auto readable = readableTextColour (base, juce::Colour (0xff404040));
            iconColour = readable.withMultipliedAlpha (0.85f);
        }
        iconInset = 1.0f;
        shortTextHeight = 12.0f;
    }

    const auto label = getButtonText();
    auto textArea = c;
    if (icon != 0)
    {
        // With a label the icon gets a square at the left: a content area of 40 by 15 gives s =
        // 15, and the text is centred in the remaining 25. Without one it may use the full width.
        const auto s = label.isEmpty() ? c.getWidth() : std::min (c.getWidth(), c.getHeight());
        Icons::draw (g, icon,
                     { c.getX() + iconInset, c.getY() + iconInset, std::max (s - 2 * iconInset, 0.0f),
                       std::max (c.getHeight() - 2 * iconInset, 0.0f) },
                     iconColour, 1.3f);
        textArea = c.withTrimmedLeft (s);
    }

    if (label.isEmpty())
        return;
    g.setColour (text);
    g.setFont (orvanFont (label.length() > 2 ? 9.5f : shortTextHeight, juce::Font::bold));
    g.drawText (label, textArea.toNearestInt(), juce::Justification::centred, false);
}
