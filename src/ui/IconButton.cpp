/*
 * Paints an icon button in one of four ways: flat or circular, each in a classic and a themed
 * look. The shape comes from the button's own field and the look from the shared themedLook flag,
 * both read at each paint. Each painter turns the toggle, pointer and, for flat buttons, enabled
 * state into background and icon colours, and leaves most pictures to Icons::draw. The public
 * fields are plain data, so changing one on a visible button needs a repaint from the owner.
 */
#include "ui/IconButton.h"

#include "ui/Palette.h"

namespace
{
const juce::Colour red (0xffff4d5e);
}

Icons::IconButton::IconButton (Id iconToShow, const juce::String& tooltip, bool isToggle)
    : juce::Button (tooltip), icon (iconToShow), toggle (isToggle)
{
    setTooltip (tooltip);
    setClickingTogglesState (false);
    setWantsKeyboardFocus (false);
    // Not wanting the focus is not enough: a click could still pass it on to a parent that wants
    // it.
    setMouseClickGrabsKeyboardFocus (false);
}

void Icons::IconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    if (circular)
        paintCircular (g, highlighted, down);
    else
        paintFlat (g, highlighted, down);
}

void Icons::IconButton::paintFlat (juce::Graphics& g, bool highlighted, bool down)
{
    const auto b = getLocalBounds().toFloat();
    // Without the toggle flag a flat button stays unlit, even when its toggle state is set.
    const auto on = toggle && getToggleState();
    const auto onCol = onColour.isTransparent() ? Palette::accent : onColour;
    juce::Colour iconColour;

    if (! themedLook)
    {
        const auto inner = b.reduced (1.0f);
        // One background at most: on wins over pressed, pressed over hovered. The comma keeps both
        // calls under their condition.
        if (on)
            g.setColour (onCol.withAlpha (0.35f)), g.fillRect (inner);
        else if (down)
            g.setColour (juce::Colours::white.withAlpha (0.12f)), g.fillRect (inner);
        else if (highlighted)
            g.setColour (juce::Colours::white.withAlpha (0.06f)), g.fillRect (inner);

        iconColour = on ? onCol : juce::Colour (0xffb4b4b4);
        if (! isEnabled())
            iconColour = iconColour.withAlpha (0.35f);
        // The margin follows the height: a button 24 pixels high loses 4.3 on each side, leaving a
        // picture of about 15.
        Icons::draw (g, icon, b.reduced (0.18f * b.getHeight()), iconColour, 1.6f);
        return;
    }

    const auto r = b.reduced (2.0f);
    if (on)
    {
        g.setColour (onCol.withAlpha (0.18f));
        g.fillRoundedRectangle (r, 6.0f);
        g.setColour (onCol.withAlpha (0.35f));
        // A one-pixel line is centred on its path, so the half-pixel inset keeps it within the
        // filled shape.
        g.drawRoundedRectangle (r.reduced (0.5f), 6.0f, 1.0f);
    }
    else if (down || highlighted)
    {
        g.setColour (juce::Colours::white.withAlpha (down ? 0.12f : 0.07f));
        g.fillRoundedRectangle (r, 6.0f);
    }

    if (on)
        iconColour = onCol.brighter (0.15f);
    else
        iconColour = highlighted ? Palette::text : Palette::text.withAlpha (0.62f);
    if (! isEnabled())
        iconColour = iconColour.withAlpha (0.3f);
    Icons::draw (g, icon, r.reduced (0.2f * r.getHeight()), iconColour, 1.5f);
}

void Icons::IconButton::paintCircular (juce::Graphics& g, bool highlighted, bool down)
{
    const auto b = getLocalBounds().toFloat();
    // The diameter leaves a pixel free on each side, which the halo of the primary button grows
    // into.
    const auto d = std::min (b.getWidth(), b.getHeight()) - 2.0f;
    if (! (d > 0.0f))
        return;
    const auto c = juce::Rectangle<float> (d, d).withCentre (b.getCentre());
    // The circular style follows the toggle state whatever `toggle` says: the
    // transport buttons show engine state that way.
    const auto on = getToggleState();

    if (! themedLook)
    {
        // A transparent base colour counts as unset. Such a button turns light grey when on and
        // needs the dark icon chosen below; one with its own colour only gets brighter.
        const auto hasBase = ! baseColour.isTransparent();
        auto base = hasBase ? baseColour : juce::Colour (0xff2b2b2b);
        if (on)
            base = hasBase ? baseColour.brighter (0.35f) : juce::Colour (0xffd8dede);
        if (down)
            base = base.brighter (0.2f);
        else if (highlighted)
            base = base.brighter (0.08f);

        g.setGradientFill (juce::ColourGradient (base.brighter (0.25f), c.getCentreX(), c.getY(),
                                                 base.darker (0.35f), c.getCentreX(), c.getBottom(), false));
        g.fillEllipse (c);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.drawEllipse (c, 1.0f);

        juce::Colour iconColour;
        if (icon == Icons::record)
            iconColour = juce::Colour (0xffe8b8b8);
        else if (on && ! hasBase)
            iconColour = juce::Colour (0xff222222);
        else
            iconColour = hasBase ? juce::Colour (0xffe8c8c8) : juce::Colour (0xffc8c8c8);
        Icons::draw (g, icon, c.reduced (0.2f * d), iconColour, 1.6f);

        // The ring goes round the dot just drawn: at d = 30 the picture is 18 wide and its dot 9,
        // while the ring is 13.8 across.
        if (icon == Icons::record)
        {
            g.setColour (juce::Colour (0xff8a2a2a));
            g.drawEllipse (c.reduced (0.27f * d), 2.0f);
        }
        return;
    }

    if (primary)
    {
        // When on, the disc shrinks to make room for the halo: at d = 38 it goes from 36 to 32
        // pixels inside a halo of 40.
        auto inset = 1.0f;
        if (on)
        {
            g.setColour (Palette::accent.withAlpha (0.18f));
            g.fillEllipse (c.expanded (1.0f));
            inset = 3.0f;
        }
        const auto inner = c.reduced (inset);
        const auto top = highlighted ? Palette::accent.brighter (0.12f) : Palette::accent;
        g.setGradientFill (juce::ColourGradient (top, inner.getX(), inner.getY(), Palette::accentGradientEnd,
                                                 inner.getRight(), inner.getBottom(), false));
        g.fillEllipse (inner);
        auto iconArea = inner.reduced (0.3f * inner.getWidth());
        // The triangle's centre of mass lies at 0.487 of the square, a little left of the middle;
        // the shift makes up for it.
        if (icon == Icons::play)
            iconArea = iconArea.translated (1.0f, 0.0f);
        Icons::draw (g, icon, iconArea, juce::Colours::white, 1.8f);
        return;
    }

    if (on)
    {
        // An active record button gets a solid red disc, on which the dot below turns white; the
        // others get a faint accent tint.
        g.setColour (icon == Icons::record ? red : Palette::accent.withAlpha (0.22f));
        g.fillEllipse (c);
    }
    else if (down || highlighted)
    {
        g.setColour (juce::Colours::white.withAlpha (down ? 0.12f : 0.07f));
        g.fillEllipse (c);
    }

    // The dot is drawn here and not by Icons::draw, with a diameter of 0.36 d: 10.8 pixels at d =
    // 30.
    if (icon == Icons::record)
    {
        juce::Colour dot = juce::Colours::white;
        if (! on)
            dot = dimRecordWhenOff ? red.withAlpha (highlighted ? 0.8f : 0.4f) : red;
        g.setColour (dot);
        g.fillEllipse (c.reduced (0.32f * d));
        return;
    }

    const auto iconColour = on ? Palette::accent.brighter (0.2f)
                               : (highlighted ? Palette::text : Palette::text.withAlpha (0.72f));
    Icons::draw (g, icon, c.reduced (0.27f * d), iconColour, 1.7f);
}
