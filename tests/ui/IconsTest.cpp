#include "WidgetTestSupport.h"
#include "ui/IconButton.h"
#include "ui/Icons.h"

using widgettest::blankImage;
using widgettest::paintedBounds;

// Every picture stays inside the square of the shorter side centred in a
// wide area, and reaches well into it (nothing drawn at the wrong scale).
TEST (Icons, EveryPicturePaintsInsideItsCentredSquare)
{
    const juce::Rectangle<float> area (10.0f, 20.0f, 120.0f, 60.0f);
    const juce::Rectangle<int> square (40, 20, 60, 60);

    for (int id = Icons::firstId; id <= Icons::lastId; ++id)
    {
        auto image = blankImage (140, 100);
        {
            juce::Graphics g (image);
            Icons::draw (g, id, area, juce::Colours::white, 1.6f);
        }
        const auto painted = paintedBounds (image);
        ASSERT_FALSE (painted.isEmpty()) << "id " << id;
        // One pixel of anti-aliasing and half a stroke may spill over.
        EXPECT_TRUE (square.expanded (2).contains (painted)) << "id " << id << " " << painted.toString();
        EXPECT_GT (std::max (painted.getWidth(), painted.getHeight()), 60 / 3) << "id " << id;
    }
}

TEST (Icons, UnknownIdsAndEmptyAreasPaintNothing)
{
    for (int id : { 0, 33, -1, 1000 })
    {
        auto image = blankImage (40, 40);
        {
            juce::Graphics g (image);
            Icons::draw (g, id, { 0.0f, 0.0f, 40.0f, 40.0f }, juce::Colours::white, 1.6f);
        }
        EXPECT_TRUE (paintedBounds (image).isEmpty()) << "id " << id;
    }

    auto image = blankImage (40, 40);
    {
        juce::Graphics g (image);
        Icons::draw (g, Icons::play, { 10.0f, 10.0f, 0.0f, 20.0f }, juce::Colours::white, 1.6f);
    }
    EXPECT_TRUE (paintedBounds (image).isEmpty());
}

// The logo keeps its own colours; a translucent colour only fades them.
TEST (Icons, LogoKeepsItsColoursAndFadesWithATranslucentColour)
{
    const auto paintLogo = [] (juce::Colour colour)
    {
        auto image = blankImage (100, 100);
        juce::Graphics g (image);
        Icons::draw (g, Icons::logo, { 0.0f, 0.0f, 100.0f, 100.0f }, colour, 1.0f);
        return image;
    };

    // The middle of the first bar: x = 0.10 + 0.12 .. 0.27 at the top, down to -0.03 .. 0.12.
    const auto opaque = paintLogo (juce::Colours::blue).getPixelAt (20, 50);
    EXPECT_EQ (opaque.getARGB(), 0xff2ec4a6u);

    const auto faded = paintLogo (juce::Colours::blue.withAlpha (0.5f)).getPixelAt (20, 50);
    EXPECT_NEAR (faded.getAlpha(), 0.45 * 255, 2.0);
    EXPECT_NEAR (faded.getRed(), 0x2e, 2);
}

// Dashes are pixels: a larger box has more dashes, each the same length.
TEST (Icons, DashedBoxDashesDoNotScale)
{
    const auto dashCountOnTopEdge = [] (int size)
    {
        auto image = blankImage (size, size);
        {
            juce::Graphics g (image);
            Icons::draw (g, Icons::dashedBox, { 0.0f, 0.0f, (float) size, (float) size }, juce::Colours::white, 1.0f);
        }
        const auto y = juce::roundToInt (0.22f * (float) size);
        int runs = 0;
        bool inside = false;
        for (int x = 0; x < size; ++x)
        {
            const auto lit = image.getPixelAt (x, y).getAlpha() > 60;
            runs += lit && ! inside ? 1 : 0;
            inside = lit;
        }
        return runs;
    };
    EXPECT_GT (dashCountOnTopEdge (200), 2 * dashCountOnTopEdge (60));
}

namespace
{
juce::Image paintButton (Icons::IconButton& b, bool highlighted = false)
{
    auto image = blankImage (b.getWidth(), b.getHeight());
    juce::Graphics g (image);
    b.paintButton (g, highlighted, false);
    return image;
}
} // namespace

TEST (IconButton, ClicksNeverFlipTheStateNorTakeTheFocus)
{
    Icons::IconButton b (Icons::loop, "Repetir (R)", true);
    EXPECT_EQ (b.getName(), "Repetir (R)");
    EXPECT_EQ (b.getTooltip(), "Repetir (R)");
    EXPECT_FALSE (b.getClickingTogglesState());
    EXPECT_FALSE (b.getWantsKeyboardFocus());
}

// A disabled flat button draws its icon fainter in both looks; the round
// transport style ignores the enabled state.
TEST (IconButton, DisabledFlatButtonsDimButRoundOnesDoNot)
{
    for (const auto* theme : { "Orvan", "Escuro" })
    {
        widgettest::ScopedTheme scoped (theme);
        Icons::IconButton b (Icons::stop, "Parar", false);
        b.setSize (32, 32);

        const auto enabled = widgettest::maxAlpha (paintButton (b), b.getLocalBounds());
        b.setEnabled (false);
        const auto disabled = widgettest::maxAlpha (paintButton (b), b.getLocalBounds());
        EXPECT_LT (disabled, enabled * 0.7) << theme;

        b.circular = true;
        b.setEnabled (true);
        const auto roundEnabled = paintButton (b);
        b.setEnabled (false);
        const auto roundDisabled = paintButton (b);
        EXPECT_EQ (roundEnabled.getPixelAt (16, 16), roundDisabled.getPixelAt (16, 16)) << theme;
    }
}

// A flat button that is toggled on but is no switch paints like an off one.
TEST (IconButton, OnStateShowsOnlyOnSwitches)
{
    widgettest::ScopedTheme scoped ("Escuro");
    Icons::IconButton plain (Icons::loop, "x", false), toggle (Icons::loop, "x", true);
    for (auto* b : { &plain, &toggle })
        b->setSize (32, 32);

    const auto offPixel = paintButton (plain).getPixelAt (2, 2);
    plain.setToggleState (true, juce::dontSendNotification);
    toggle.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (paintButton (plain).getPixelAt (2, 2), offPixel);
    EXPECT_NE (paintButton (toggle).getPixelAt (2, 2), offPixel);
}

// A round record button that is on: a white dot on red (themed), a pale dot
// in a dark ring on a lightened base (classic).
TEST (IconButton, RecordButtonOnState)
{
    {
        widgettest::ScopedTheme scoped ("Orvan");
        Icons::IconButton b (Icons::record, "Gravar", false);
        b.circular = true;
        b.setSize (40, 40);
        b.setToggleState (true, juce::dontSendNotification);
        const auto image = paintButton (b);
        EXPECT_EQ (image.getPixelAt (20, 20).getARGB(), 0xffffffffu);   // the dot
        EXPECT_EQ (image.getPixelAt (20, 5).getARGB(), 0xffff4d5eu);    // the circle
    }
    {
        widgettest::ScopedTheme scoped ("Escuro");
        Icons::IconButton b (Icons::record, "Gravar", false);
        b.circular = true;
        b.baseColour = juce::Colour (0xff8e3a45);
        b.setSize (40, 40);
        const auto offBase = paintButton (b).getPixelAt (20, 4);
        b.setToggleState (true, juce::dontSendNotification);
        const auto image = paintButton (b);
        EXPECT_GT (image.getPixelAt (20, 4).getBrightness(), offBase.getBrightness());
        // The ring at 0.27 d in from the circle (d = 38): radius about 8.7 px.
        const auto ring = image.getPixelAt (20, 20 - 9);
        EXPECT_LT (ring.getBrightness(), image.getPixelAt (20, 20).getBrightness());
        EXPECT_GT (image.getPixelAt (20, 20).getRed(), 0xc0);
    }
}
