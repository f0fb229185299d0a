/*
 * Paints the about panel by cutting strips off one shrinking rectangle: the logo column from the
 * left, then title, version and description from the top of what remains. The order of the cuts is
 * the layout, so changing one shifts those after it. At 440 x 220 the margin leaves 400 x 180, the
 * logo column and the gap take 146, and the texts get 254 pixels of width.
 */
#include "app/About.h"

#include "OrvanBinaryData.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/TextFormats.h"

About::About()
    : logo (juce::ImageCache::getFromMemory (OrvanBinaryData::OrvanLogo_png, OrvanBinaryData::OrvanLogo_pngSize))
{
    setSize (440, 220);
}

void About::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (background));
    auto area = getLocalBounds().reduced (20);

    const auto column = area.removeFromLeft (juce::jmin (130, area.getWidth()));
    const auto logoBox = juce::Rectangle<int> (120, 120).withCentre ({ column.getCentreX(), area.getCentreY() });
    // Without a decoded image the column stays blank and the texts keep their place.
    if (logo.isValid())
        g.drawImage (logo, logoBox.toFloat(), juce::RectanglePlacement::centred);

    area.removeFromLeft (juce::jmin (16, area.getWidth()));

    auto title = area.removeFromTop (juce::jmin (60, area.getHeight()));
    title.removeFromTop (juce::jmin (16, title.getHeight()));
    g.setColour (juce::Colours::white);
    g.setFont (orvanFont (34.0f, juce::Font::bold));
    g.drawText ("Orvan", title, juce::Justification::bottomLeft, true);

    const auto version = area.removeFromTop (juce::jmin (22, area.getHeight()));
    g.setColour (Palette::accent);
    g.setFont (orvanFont (14.0f));
    // No application object exists when the component runs outside a JUCE application; the number
    // is then left out.
    g.drawText (utf8 ("Versão ") + (juce::JUCEApplicationBase::getInstance() != nullptr
                                             ? juce::JUCEApplicationBase::getInstance()->getApplicationVersion()
                                             : juce::String()),
                version, juce::Justification::centredLeft, true);

    const auto blurb = area.removeFromTop (juce::jmin (60, area.getHeight()));
    g.setColour (juce::Colour (0xffa0a0a0));
    g.setFont (orvanFont (12.5f));
    g.drawFittedText (utf8 ("Estação de áudio digital para gravação, edição e mixagem.\nFeita com JUCE."),
                      blurb, juce::Justification::topLeft, 4, 0.0f);
}
