/*
 * Places the strip's controls and draws what they don't: backgrounds, names, the peak-hold value
 * and the master's scale, captions and loudness line. resized() fills the layout from which the
 * drawing, the meter poll and the mouse handling take their boxes, so it has to run before them
 * and again when the number of sends changes. paint() then picks one of two looks; both read the
 * name and colour from the node as they draw, so a repaint is enough to show a change.
 */
#include "mixer/ChannelStrip.h"

#include "model/Identifiers.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/PanelTexts.h"

#include <cmath>

void ChannelStrip::resized()
{
    layout = master ? StripLayout::forMaster (getLocalBounds(), themedLook)
                    : StripLayout::forTrack (getLocalBounds(), themedLook, sends.size());

    pan.setBounds (layout.pan);
    fader.setBounds (layout.fader);
    meter.setBounds (layout.meter);
    readout.setBounds (layout.readout);
    muteButton.setBounds (layout.mute);
    soloButton.setBounds (layout.solo);
    routingButton.setBounds (layout.routing);
    fxButton.setBounds (layout.effects);
    allFxButton.setBounds (layout.allEffects);
    autoButton.setBounds (layout.automation);
    sideButton.setBounds (layout.outputSide);
    monitorButton.setBounds (layout.monitor);
    armButton.setBounds (layout.arm);
    monoButton.setBounds (layout.masterMono);
    infoButton.setBounds (layout.loudnessInfo);

    // The track layout was made for this number of rows, so each index has a slot; the master has
    // no rows and skips the loop. Visibility comes from the slot, which can leave a row hidden.
    for (int i = 0; i < sends.size(); ++i)
    {
        const auto& slot = layout.sends[(size_t) i];
        sends[i]->setBounds (slot.bounds);
        sends[i]->setVisible (slot.visible);
    }
}

juce::String ChannelStrip::getNumberText (bool padded) const
{
    // Counts the position among all children of the parent: index 4 gives "5", or "05" padded, and
    // 100 stays "100". A track taken out of its parent has index -1 and shows 0.
    const int number = track.getParent().indexOf (track) + 1;
    return padded ? juce::String (number).paddedLeft ('0', 2) : juce::String (number);
}

juce::String ChannelStrip::masterPanText() const
{
    const double value = track.getProperty (IDs::pan, 0.0);
    // The limit is half of the pan knob's 0.01 step, so a stored -0.004 reads as centred while one
    // step to either side gets its own text.
    return std::abs (value) < 0.005 ? juce::String ("centro") : panText (value);
}

void ChannelStrip::paint (juce::Graphics& g)
{
    if (themedLook)
        paintThemed (g);
    else
        paintClassic (g);
}

void ChannelStrip::paintMasterScale (juce::Graphics& g, juce::Colour colour)
{
    g.setColour (colour);
    g.setFont (orvanFont (9.5f));
    // The marks are printed without their sign, so -12 appears as "12".
    for (const auto& mark : StripLayout::scaleMarks (layout.scale))
        g.drawText (juce::String (std::abs (mark.dB)), mark.box, juce::Justification::centredRight, false);
}

void ChannelStrip::paintCaptions (juce::Graphics& g, juce::Colour colour)
{
    g.setColour (colour);
    g.setFont (orvanFont (8.5f, juce::Font::bold));
    const std::pair<juce::Rectangle<int>, const char*> captions[] = {
        { layout.masterMono, "MONO" }, { layout.routing, "ROUTE" }, { layout.automation, "AUTO" } };
    // Each caption sits right below its button in a box 10 high that reaches 6 past both sides, as
    // the words may be wider than the button: x 20 and width 24 give x 14 and width 36.
    for (const auto& [b, text] : captions)
        g.drawText (text, juce::Rectangle<int> (b.getX() - 6, b.getBottom(), b.getWidth() + 12, 10),
                    juce::Justification::centred, false);
}

// Paints from back to front, so the order matters: the colour bar and the dot cover the name's
// background, and the text comes after them.
void ChannelStrip::paintClassic (juce::Graphics& g)
{
    g.fillAll (Palette::stripBackground);
    const bool selected = isSelected();

    if (! master)
    {
        g.setColour (selected ? Palette::stripPanel.brighter (0.1f) : Palette::stripPanel.darker (0.25f));
        g.fillRect (layout.header);
        const auto nameBackground = selected ? Palette::stripPanel : Palette::stripPanel.darker (0.3f);
        g.setColour (nameBackground);
        g.fillRect (layout.name);

        auto name = layout.name;
        // The colour is stored as hexadecimal text; a track without one parses to zero, which is
        // fully transparent, so no bar appears.
        g.setColour (juce::Colour::fromString (track[IDs::colour].toString()));
        // withTop moves only the upper edge: a box with its bottom at 100 gets a bar from 97 to
        // 100. The minimum keeps the bar inside a box less than 3 high.
        g.fillRect (name.withTop (name.getBottom() - juce::jmin (3, name.getHeight())));

        // The dot has a radius of 3.5 and its centre 1 below the upper edge of the name box, so it
        // juts out above it: a box at y 40 has the dot from 37.5 to 44.5. It must therefore be
        // drawn after the header.
        const juce::Rectangle<float> dot ((float) name.getCentreX() - 3.5f, (float) name.getY() + 1.0f - 3.5f, 7.0f, 7.0f);
        g.setColour (selected ? juce::Colours::white : juce::Colour (0xff202020));
        g.fillEllipse (dot);
        g.setColour (juce::Colour (0xff202020));
        g.drawEllipse (dot, 1.0f);

        g.setColour (readableTextColour (nameBackground, juce::Colour (0xff202020)));
        g.setFont (orvanFont (12.0f));
        const auto trackName = track[IDs::name].toString();
        // An unnamed track shows its number alone, without the two spaces.
        g.drawFittedText (trackName.isEmpty() ? getNumberText (false) : getNumberText (false) + "  " + trackName,
                          name.withTrimmedLeft (3).withTrimmedRight (3).withTrimmedTop (4), juce::Justification::centred, 1);
    }
    else
    {
        // The light themes give the master light panels: every text keeps a
        // readable contrast to what it is drawn on.
        const auto onWindow = [] (juce::uint32 colour) { return withContrast (juce::Colour (colour), Palette::windowBackground, 4.5); };
        g.setColour (Palette::windowBackground);
        g.fillRect (layout.header);
        g.setColour (onWindow (0xffd8d8d8));
        g.setFont (orvanFont (11.0f));
        g.drawText (masterPanText(),
                    layout.header.withHeight (juce::jmin (14, layout.header.getHeight())), juce::Justification::centred, true);
        paintMasterScale (g, withContrast (juce::Colour (0xff7a7a7a), Palette::stripBackground, 4.5));

        g.setColour (Palette::windowBackground);
        g.fillRect (layout.name);
        g.setColour (onWindow (0xffe8e8e8));
        g.setFont (orvanFont (13.0f));
        // The upper 14 are left free for the loudness line drawn below, which takes at most that
        // height.
        g.drawText ("MASTER", layout.name.withTrimmedTop (14), juce::Justification::centred, false);
        g.setColour (onWindow (0xff3fbf6a));
        g.setFont (orvanFont (10.5f));
        // The text is fetched anew at each paint, so the callback should be quick: the master's
        // meter poll repaints this box ten times a second. Only the first line fits here.
        g.drawText (firstLine (getLoudnessText ? getLoudnessText() : juce::String()),
                    layout.name.withHeight (juce::jmin (14, layout.name.getHeight())), juce::Justification::centred, true);
    }

    g.setColour (withContrast (juce::Colour (0xff9a9a9a), Palette::stripBackground, 4.5));
    g.setFont (orvanFont (11.0f));
    g.drawText (peakHoldText (peakHold), layout.peakBox, juce::Justification::centredLeft, true);

    if (master)
        paintCaptions (g, withContrast (juce::Colour (0xffcfcfcf), Palette::stripBackground, 4.5));

    g.setColour (juce::Colours::black.withAlpha (0.6f));
    // Columns count from 0, so the separator on the right edge of a strip 80 wide is at 79.
    g.drawVerticalLine (getWidth() - 1, 0.0f, (float) getHeight());
}

void ChannelStrip::paintThemed (juce::Graphics& g)
{
    g.fillAll (Palette::panelBackground);
    const bool selected = isSelected();
    const auto card = layout.card.toFloat();

    g.setColour (selected ? Palette::trackPanelSelected : Palette::trackPanel);
    g.fillRoundedRectangle (card, 8.0f);
    g.setColour (selected ? Palette::accent.withAlpha (0.55f) : juce::Colours::white.withAlpha (0.035f));
    // Pulling the outline in by half its width keeps the whole stroke inside the card instead of
    // half of it outside the edge.
    g.drawRoundedRectangle (card.reduced (0.5f), 8.0f, 1.0f);

    const auto tint = master ? Palette::accent : juce::Colour::fromString (track[IDs::colour].toString());
    // The meters repaint small boxes ten times a second: skip what lies outside.
    const bool topInClip = g.clipRegionIntersects (layout.card.withHeight (46));
    // Only the two upper corners are rounded, to follow the card's; the lower edge is straight.
    juce::Path band;
    band.addRoundedRectangle (card.getX(), card.getY(), card.getWidth(), juce::jmin (4.0f, card.getHeight()), 8.0f, 8.0f,
                              true, true, false, false);
    if (topInClip)
    {
        if (master)
            g.setGradientFill (juce::ColourGradient (Palette::accent, card.getX(), 0.0f, Palette::accentGradientEnd,
                                                     card.getRight(), 0.0f, false));
        else
            g.setColour (tint);
        g.fillPath (band);

        // The tint fades from 14% to nothing over the top 46, the same height topInClip tests, so
        // a clip wholly below it loses nothing when this block is skipped.
        g.setGradientFill (juce::ColourGradient (tint.withAlpha (0.14f), 0.0f, card.getY(), tint.withAlpha (0.0f), 0.0f,
                                                 card.getY() + 46.0f, false));
        g.fillRoundedRectangle (card.withHeight (juce::jmin (46.0f, card.getHeight())), 8.0f);
    }

    // The hold is a linear peak where 1.0 is full scale: 0.98 stays dim, 1.0 and above turn to the
    // danger colour.
    g.setColour (peakHold >= 1.0f ? Palette::danger : Palette::textDim);
    g.setFont (orvanFont (11.0f));
    g.drawText (peakHoldText (peakHold), layout.peakBox, juce::Justification::centredLeft, true);

    const auto inner = layout.name.withTrimmedLeft (6).withTrimmedRight (6).withTrimmedTop (2).withTrimmedBottom (2);
    // The clip equals its intersection with the box only when it lies wholly inside it. A repaint
    // of the whole strip fails the test and goes on. The return has to stay below the drawing of
    // the readout, and nothing that reaches into the peak box may be drawn after it.
    if (g.getClipBounds() == layout.peakBox.getIntersection (g.getClipBounds()) && ! layout.peakBox.isEmpty())
        return;   // only the peak readout asked for
    if (master)
    {
        g.setColour (Palette::textDim);
        g.setFont (orvanFont (10.5f));
        g.drawText (masterPanText(),
                    juce::Rectangle<int> (layout.header.getX(), layout.header.getY() + 4, layout.header.getWidth(), 16),
                    juce::Justification::centred, true);
        paintMasterScale (g, Palette::textDim.withAlpha (0.7f));

        auto rest = inner;
        // removeFromTop also shrinks rest, so the title gets what the loudness line leaves: an
        // inner height of 30 splits into 13 and 17, and one under 13 leaves no room for the title.
        const auto top = rest.removeFromTop (juce::jmin (13, rest.getHeight()));
        g.setColour (Palette::positive);
        g.setFont (orvanFont (10.5f, juce::Font::bold));
        g.drawText (firstLine (getLoudnessText ? getLoudnessText() : juce::String()), top, juce::Justification::centred, true);
        // The gradient serves as the fill for the title text and runs across the width of inner,
        // so the letters change colour from left to right.
        g.setGradientFill (juce::ColourGradient (Palette::accent, (float) inner.getX(), 0.0f, Palette::accentGradientEnd,
                                                 (float) inner.getRight(), 0.0f, false));
        g.setFont (orvanFont (13.5f, juce::Font::bold));
        g.drawText ("MASTER", rest, juce::Justification::centred, false);
        paintCaptions (g, Palette::textDim);
    }
    else
    {
        auto rest = inner;
        const auto top = rest.removeFromTop (juce::jmin (11, rest.getHeight()));
        g.setColour (selected ? Palette::accent : Palette::textDim);
        g.setFont (orvanFont (10.0f, juce::Font::bold));
        g.drawText (getNumberText (true), top, juce::Justification::centred, true);
        g.setColour (Palette::text);
        g.setFont (orvanFont (12.5f, juce::Font::bold));
        // One line only: a long name is squeezed to no less than 80% of its width before it is cut
        // short.
        g.drawFittedText (track[IDs::name].toString(), rest, juce::Justification::centred, 1, 0.8f);
    }
}
