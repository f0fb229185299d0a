/*
 * Draws a fixed-size start-up window in which only the status line and the progress bar change.
 * The constructor loads the logo and sets the size, show puts the window on the desktop and notes
 * the time, and setStatus stores new values and has them painted before it returns. paint works
 * from the stored members alone, so a status set before show is drawn once the window appears.
 */
#include "app/OrvanSplash.h"

#include "OrvanBinaryData.h"
#include "ui/Fonts.h"
#include "ui/TextFormats.h"

OrvanSplash::OrvanSplash (const juce::String& v)
    : version (v), status (utf8 ("Iniciando...")),
      logo (juce::ImageCache::getFromMemory (OrvanBinaryData::OrvanLogo_png, OrvanBinaryData::OrvanLogo_pngSize))
{
    // Opaque promises that paint covers every pixel; the gradient of two full-alpha colours filled
    // over everything keeps that promise.
    setOpaque (true);
    setSize (560, 300);
}

void OrvanSplash::show()
{
    addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowHasDropShadow);
    centreWithSize (getWidth(), getHeight());
    setAlwaysOnTop (true);
    setVisible (true);
    toFront (false);
    shownAt = juce::Time::getMillisecondCounter();
}

void OrvanSplash::setStatus (const juce::String& text, float newProgress)
{
    status = text;
    progress = newProgress;
    repaint();
    // Start-up work on the message thread would hold a queued repaint back, so the peer paints
    // now. Before show there is no peer and the values are just stored.
    if (auto* peer = getPeer())
        peer->performAnyPendingRepaintsNow();
}

void OrvanSplash::paint (juce::Graphics& g)
{
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff16181d), 0.0f, juce::Colour (0xff0b0c0f),
                                                       (float) getHeight()));
    g.fillAll();

    g.setColour (juce::Colours::white.withAlpha (0.025f));
    for (int x = 0; x < getWidth(); x += 14)
        g.fillRect (x, 0, 1, getHeight());
    for (int y = 0; y < getHeight(); y += 14)
        g.fillRect (0, y, getWidth(), 1);

    const juce::Rectangle<float> logoBox (34.0f, 47.0f, 170.0f, 170.0f);
    if (logo.isValid())
    {
        // The grid colour left an alpha of 0.025, and images are drawn with the current opacity;
        // without this the logo would be nearly invisible.
        g.setOpacity (1.0f);
        g.drawImage (logo, logoBox, juce::RectanglePlacement::centred);
    }
    else
    {
        g.setColour (juce::Colour (0xffff8a3d));
        g.fillRoundedRectangle (logoBox, 30.0f);
    }

    g.setColour (juce::Colour (0xffeef0f2));
    g.setFont (orvanFont (58.0f, juce::Font::bold));
    g.drawText ("Orvan", juce::Rectangle<int> (234, 58, 292, 82), juce::Justification::bottomLeft, true);

    g.setColour (juce::Colour (0xffff8a3d));
    g.setFont (orvanFont (15.0f, juce::Font::bold));
    g.drawText (utf8 ("Estação de áudio digital  ·  v") + version,
                juce::Rectangle<int> (234, 140, 292, 26), juce::Justification::centredLeft, true);

    g.setColour (juce::Colour (0xff8d949c));
    g.setFont (orvanFont (13.0f));
    g.drawText (utf8 ("Gravação, edição e mixagem multipista"),
                juce::Rectangle<int> (234, 166, 292, 20), juce::Justification::centredLeft, true);

    g.setColour (juce::Colour (0xffb8bec6));
    g.drawText (status, juce::Rectangle<int> (24, 264, 512, 18), juce::Justification::centredLeft, true);

    g.setColour (juce::Colours::white.withAlpha (0.08f));
    g.fillRoundedRectangle (24.0f, 286.0f, 512.0f, 4.0f, 2.0f);
    g.setColour (juce::Colour (0xffff8a3d));
    // setStatus stores progress as given, so it is limited here: 0.25 fills 128 of the 512 pixels,
    // 1.5 fills 512.
    g.fillRoundedRectangle (24.0f, 286.0f, 512.0f * juce::jlimit (0.0f, 1.0f, progress), 4.0f, 2.0f);

    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.drawRect (getLocalBounds(), 1);
}
