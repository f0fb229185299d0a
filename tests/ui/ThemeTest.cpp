/*
 * Checks the program's look in two ways: by reading the shared Palette and themedLook values after
 * a theme or accent change, and by painting components into off-screen images and examining their
 * pixels. The palette is program-wide, so the fixture puts the theme and accent back after each
 * test. Within a test the order of applyTheme, setAccentColour and applyPalette matters, because
 * some colours are fixed when the theme is applied and others move with the accent.
 */
#include "TestSupport.h"
#include "ui/OrvanLookAndFeel.h"
#include "ui/TextFormats.h"

namespace
{
// Restores the start-up look after each test, since Palette is program-wide.
struct ThemeTest : ::testing::Test
{
    void TearDown() override
    {
        // The theme goes first: under Orvan a later accent change also moves the edit cursor, so
        // the cursor ends on the restored accent too.
        OrvanLookAndFeel::applyTheme ("Orvan");
        OrvanLookAndFeel::setAccentColour (juce::Colour (0xffff8a3d));
    }
};

// Counts the pixels of a colour close to the given one.
int countNear (const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area, int tolerance = 24)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            // Each channel must be within the tolerance on its own, so antialiased edges far from
            // the colour do not count. With 24, a wanted red of 0x2e (46) accepts 22 to 70.
            const auto p = image.getPixelAt (x, y);
            if (std::abs (p.getRed() - colour.getRed()) <= tolerance
                && std::abs (p.getGreen() - colour.getGreen()) <= tolerance
                && std::abs (p.getBlue() - colour.getBlue()) <= tolerance)
                ++count;
        }
    return count;
}

juce::Image paintSlider (OrvanLookAndFeel& lf, juce::Slider& slider, int w, int h)
{
    slider.setLookAndFeel (&lf);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setBounds (0, 0, w, h);
    juce::Image image (juce::Image::RGB, w, h, true);
    {
        // The inner scope ends the graphics context before anyone reads the pixels, as a native
        // image may only finish its drawing then.
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        slider.paintEntireComponent (g, false);
    }
    // Detached again because the look-and-feel belongs to the caller, and the slider should not go
    // on referring to it.
    slider.setLookAndFeel (nullptr);
    return image;
}
} // namespace

TEST_F (ThemeTest, UnknownOrMiscasedNamesGiveTheDarkFlatTheme)
{
    for (const auto* name : { "orvan", "", "Tema inexistente", "ORVAN" })
    {
        // Going back to Orvan before each name keeps the previous round's result from satisfying
        // the checks.
        OrvanLookAndFeel::applyTheme ("Orvan");
        OrvanLookAndFeel::applyTheme (name);
        EXPECT_EQ (Palette::windowBackground, juce::Colour (0xff1b1d22)) << name;
        EXPECT_EQ (Palette::text, juce::Colour (0xffd9dce2)) << name;
        EXPECT_FALSE (themedLook) << name;
    }

    // Two known names show the flag going both ways: set by a themed look, then cleared again by a
    // flat one.
    OrvanLookAndFeel::applyTheme ("Preto e laranja");
    EXPECT_TRUE (themedLook);
    EXPECT_EQ (Palette::windowBackground, juce::Colour (0xff0e0f12));
    OrvanLookAndFeel::applyTheme (utf8 ("Clássico"));
    EXPECT_FALSE (themedLook);
    EXPECT_EQ (Palette::trackPanel, juce::Colour (0xff818989));
}

TEST_F (ThemeTest, FlatThemesDeriveTheirPanelColours)
{
    // Set before the theme, because a flat theme takes its edit cursor from the accent in force
    // when it is applied.
    OrvanLookAndFeel::setAccentColour (juce::Colour (0xff4f9dde));

    OrvanLookAndFeel::applyTheme ("Claro");
    EXPECT_EQ (Palette::trackNameFieldSelected, juce::Colour (0xffffffff));   // light window background
    EXPECT_EQ (Palette::trackPanel, juce::Colour (0xffffffff));
    // 0xffe9eaee is this theme's window background, so the strip is expected to be derived from it
    // rather than to have a colour of its own.
    EXPECT_EQ (Palette::stripBackground, juce::Colour (0xffe9eaee).darker (0.15f));
    EXPECT_EQ (Palette::timelineBackground, juce::Colour (0xffdfe1e6).brighter (0.03f));
    EXPECT_EQ (Palette::editCursor, juce::Colour (0xff4f9dde));

    for (const auto* name : { "Grafite", "Escuro" })
    {
        // The expected values are worked out from the palette just applied, so changing a theme's
        // base colours keeps this valid as long as the brightening amounts stay.
        OrvanLookAndFeel::applyTheme (name);
        EXPECT_EQ (Palette::trackNameFieldSelected, Palette::controlBackground.brighter (0.35f)) << name;
        EXPECT_EQ (Palette::trackPanelSelected, Palette::controlBackground.brighter (0.15f)) << name;
        EXPECT_EQ (Palette::stripPanel, Palette::controlBackground.brighter (0.2f)) << name;
        EXPECT_EQ (Palette::timeSelection, Palette::trackRowSelected.brighter (0.1f)) << name;
    }
}

TEST_F (ThemeTest, TheEditCursorFollowsTheAccentOnlyUnderOrvan)
{
    const juce::Colour blue (0xff4f9dde), pink (0xffe0609a);
    struct Case { const char* theme; juce::Colour cursorAfter; };
    // Three behaviours after the accent goes from blue to pink: Escuro keeps the blue it was
    // applied with, Orvan moves on to pink, and Preto e laranja has its own orange whatever the
    // accent.
    const Case cases[] = { { "Escuro", blue }, { "Orvan", pink }, { "Preto e laranja", juce::Colour (0xffff8a3d) } };

    for (const auto& c : cases)
    {
        // Blue must be set again each round, since the previous one left the accent pink.
        OrvanLookAndFeel::setAccentColour (blue);
        OrvanLookAndFeel::applyTheme (c.theme);
        OrvanLookAndFeel::setAccentColour (pink);
        EXPECT_EQ (Palette::editCursor, c.cursorAfter) << c.theme;
        EXPECT_EQ (Palette::selectionTint, pink) << c.theme;
        // Hue is measured in full turns, so -0.1 turns it back by 36 degrees. Like the selection
        // tint, this follows the accent in all three themes, unlike the cursor.
        EXPECT_EQ (Palette::accentGradientEnd, pink.withRotatedHue (-0.1f).brighter (0.05f)) << c.theme;
    }
}

TEST_F (ThemeTest, ApplyPaletteReachesJuceWidgets)
{
    OrvanLookAndFeel lf;
    OrvanLookAndFeel::applyTheme ("Claro");
    // Has to come after applyTheme, so that it is Claro's colours that are handed to the widgets'
    // colour ids.
    lf.applyPalette();
    EXPECT_EQ (lf.findColour (juce::ResizableWindow::backgroundColourId), juce::Colour (0xffe9eaee));
    EXPECT_EQ (lf.findColour (juce::PopupMenu::highlightedBackgroundColourId), Palette::accent.withAlpha (0.35f));
    EXPECT_EQ (lf.findColour (juce::Slider::textBoxOutlineColourId), juce::Colour (0x00000000));
    EXPECT_EQ (OrvanLookAndFeel::getThemeNames()[0], "Orvan");
    EXPECT_EQ (OrvanLookAndFeel::getAccentPresets().size(), 6u);
}

TEST_F (ThemeTest, BipolarSliderFillsFromItsCentre)
{
    OrvanLookAndFeel lf;
    OrvanLookAndFeel::applyTheme ("Orvan");

    // A track colour of its own (not the accent) is filled plainly.
    juce::Slider pan (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    pan.setRange (-1.0, 1.0);
    pan.setColour (juce::Slider::trackColourId, juce::Colour (0xff2ec4a6));

    pan.setValue (0.0, juce::dontSendNotification);
    auto image = paintSlider (lf, pan, 200, 20);
    // A band 4 px high around the middle of the 20 px slider, where the track runs.
    const juce::Rectangle<int> track (0, 8, 200, 4);
    EXPECT_EQ (countNear (image, juce::Colour (0xff2ec4a6), track), 0);

    // -0.5 lies a quarter along the range, near x = 50 of 200, with the centre at 100. Both boxes
    // below keep a few pixels away from the thumb and the centre, whose edges are blended. The
    // left one holds 35 x 4 = 140 pixels, of which more than 60 must be filled.
    pan.setValue (-0.5, juce::dontSendNotification);
    image = paintSlider (lf, pan, 200, 20);
    // Filled between the thumb (a quarter in) and the centre, nothing right of it.
    EXPECT_GT (countNear (image, juce::Colour (0xff2ec4a6), { 60, 8, 35, 4 }), 60);
    EXPECT_EQ (countNear (image, juce::Colour (0xff2ec4a6), { 105, 8, 90, 4 }), 0);
}

TEST_F (ThemeTest, CentredBipolarKnobDrawsNoValueArc)
{
    OrvanLookAndFeel lf;
    OrvanLookAndFeel::applyTheme ("Orvan");
    // The knob gets no colour of its own, so its arc is looked for in the accent.
    OrvanLookAndFeel::setAccentColour (juce::Colour (0xff2ec4a6));

    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setRange (-1.0, 1.0);
    knob.setValue (0.0, juce::dontSendNotification);
    EXPECT_EQ (countNear (paintSlider (lf, knob, 60, 60), juce::Colour (0xff2ec4a6), { 0, 0, 60, 60 }), 0);

    // The counterpart to the empty count above: it shows that an arc in this colour is drawn and
    // found once the value leaves the centre.
    knob.setValue (0.8, juce::dontSendNotification);
    EXPECT_GT (countNear (paintSlider (lf, knob, 60, 60), juce::Colour (0xff2ec4a6), { 0, 0, 60, 60 }), 20);
}

TEST_F (ThemeTest, TooltipTitleIsBoldAccentOnlyWithALineBreak)
{
    const auto plain = OrvanLookAndFeel::layoutTooltip ("Gravar");
    // Stops the test here if the layout is empty, since the next line reads the first run of the
    // first line.
    ASSERT_EQ (plain.getNumLines(), 1);
    EXPECT_FALSE (plain.getLine (0).runs[0]->font.isBold());

    const auto titled = OrvanLookAndFeel::layoutTooltip (utf8 ("Gravar\nComeça a gravar."));
    // At least two, not exactly two, because the body may wrap; the body is therefore checked on
    // the last line.
    ASSERT_GE (titled.getNumLines(), 2);
    const auto* titleRun = titled.getLine (0).runs[0];
    EXPECT_TRUE (titleRun->font.isBold());
    EXPECT_EQ (titleRun->colour, Palette::accent);
    EXPECT_FALSE (titled.getLine (titled.getNumLines() - 1).runs[0]->font.isBold());
    EXPECT_LE (titled.getWidth(), 320.0f);
}

// A message box draws its icon whole, inside the box and left of the text,
// instead of oversized and cut off at the box's corner over the first letters.
TEST_F (ThemeTest, MessageBoxIconsSitWholeBesideTheText)
{
    OrvanLookAndFeel lf;
    lf.applyPalette();
    // The alert windows below are given no look-and-feel of their own, so they pick up this
    // default.
    juce::LookAndFeel::setDefaultLookAndFeel (&lf);

    struct Case { juce::MessageBoxIconType type; juce::Colour colour; };
    for (const auto& c : { Case { juce::MessageBoxIconType::WarningIcon, Palette::warning },
                           Case { juce::MessageBoxIconType::InfoIcon, Palette::accent },
                           Case { juce::MessageBoxIconType::QuestionIcon, Palette::accent } })
    {
        juce::AlertWindow box ("Orvan", utf8 ("Não foi possível abrir o arquivo escolhido."), c.type);
        box.addButton ("OK", 1);
        // At scale 1 an image pixel is one unit of the box's own coordinates, so the bounds found
        // below compare directly with its layout.
        const auto image = box.createComponentSnapshot (box.getLocalBounds(), true, 1.0f);

        // Where the icon's colour is, above the buttons.
        int minX = image.getWidth(), minY = image.getHeight(), maxX = -1, maxY = -1;
        for (int y = 0; y < image.getHeight() - 50; ++y)
            for (int x = 0; x < image.getWidth() / 2; ++x)
                if (countNear (image, c.colour, { x, y, 1, 1 }, 10) > 0)
                {
                    minX = std::min (minX, x); minY = std::min (minY, y);
                    maxX = std::max (maxX, x); maxY = std::max (maxY, y);
                }
        // maxX starts at -1 and stays there if no pixel matched, which would make the bounds below
        // meaningless.
        ASSERT_GE (maxX, 0) << (int) c.type;
        // The maxima are the last matching pixels, hence the + 1: columns 10 to 49 are 40 px wide.
        const juce::Rectangle<int> icon (minX, minY, maxX - minX + 1, maxY - minY + 1);
        EXPECT_GE (icon.getX(), 8) << icon.toString();
        EXPECT_GE (icon.getY(), 8) << icon.toString();
        EXPECT_LE (icon.getRight(), 80) << icon.toString();   // the box keeps 80 px for it, left of the text
        // Rules out a mere fragment of the icon, which could pass the position checks.
        EXPECT_GE (icon.getWidth(), 30) << icon.toString();
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

// Bold button text keeps the dot of "i" apart from its stem at every button
// height: at some heights the bold face filled the gap ("Adlclonar").
TEST_F (ThemeTest, BoldButtonTextKeepsTheDotsOfI)
{
    OrvanLookAndFeel lf;
    lf.applyPalette();
    // Each height is tried because the font size and the letter's position on the pixel grid can
    // change with it.
    for (int height = 16; height <= 40; ++height)
    {
        juce::TextButton button ("i");
        button.setLookAndFeel (&lf);
        button.setBounds (0, 0, 40, height);
        juce::Image image (juce::Image::RGB, 40, height, true);
        {
            juce::Graphics g (image);
            button.paintEntireComponent (g, false);
        }
        button.setLookAndFeel (nullptr);

        // The stem's column: the one with the most text colour in it.
        const auto text = button.findColour (juce::TextButton::textColourOffId);
        // Sampled near the left edge, well away from the letter in the middle of the 40 px button.
        const auto background = image.getPixelAt (2, height / 2);
        // 0 for the background, 1 for the text colour.
        const auto ink = [&] (int x, int y)
        {
            // With background 0.2 and text 0.9, a pixel of brightness 0.55 gives 0.35 / 0.7 = 0.5.
            // The floor of 0.1 keeps the division usable when the two are nearly equally bright.
            return std::abs (image.getPixelAt (x, y).getBrightness() - background.getBrightness())
                   / std::max (0.1f, std::abs (text.getBrightness() - background.getBrightness()));
        };
        int stem = 0;
        float most = 0.0f;
        // Staying within columns 8 to 31 leaves out the button's sides and keeps the neighbouring
        // columns read later inside the image.
        for (int x = 8; x < 32; ++x)
        {
            float sum = 0.0f;
            for (int y = 2; y < height - 2; ++y)
                sum += ink (x, y);
            if (sum > most)
                most = sum, stem = x;
        }
        // Down that column: the dot, then a row with clearly less ink, then
        // the stem; thin stems spread over two columns, so "clearly less" is
        // against the column's own strongest ink.
        const auto rowInk = [&] (int y) { return std::max ({ ink (stem - 1, y), ink (stem, y), ink (stem + 1, y) }); };
        // If blending leaves the strongest row at 0.6, the halfway mark is 0.3: a row of 0.36
        // counts as inked, one of 0.24 as gap.
        float strongest = 0.0f;
        for (int y = 2; y < height - 2; ++y)
            strongest = std::max (strongest, rowInk (y));
        // Phase 0 looks for the dot, 1 is inside it, 2 is in the gap and 3 has reached the stem.
        // If dot and stem run together, phase 1 lasts to the foot of the letter and the walk
        // cannot get past 2.
        int phase = 0;
        float lightest = 1.0f;
        for (int y = 2; y < height - 2 && phase < 3; ++y)
        {
            const float v = rowInk (y) / strongest;
            if (phase == 0 && v > 0.5f)
                phase = 1;
            else if (phase == 1 && v <= 0.5f)
                phase = 2;
            // Not an else branch: the row that opens the gap must also count towards the lightest
            // one.
            if (phase == 2)
            {
                lightest = std::min (lightest, v);
                if (v > 0.5f)
                    phase = 3;
            }
        }
        EXPECT_EQ (phase, 3) << "height " << height << " font " << lf.getTextButtonFont (button, height).getHeight()
                             << " lightest " << lightest << " stem " << stem;
        EXPECT_LT (lightest, 0.5f) << "height " << height;
    }
}

// File lists (the media explorer's, the choosers') date a file as Brazilian
// users read dates: the row looks exactly like one drawn with that text.
TEST_F (ThemeTest, FileRowsShowDatesAsDayMonthYear)
{
    orvantest::TempFolder folder;
    const auto file = folder.child ("take.wav");
    ASSERT_TRUE (file.create());
    // Months count from 0 in juce::Time, so 11 is December.
    ASSERT_TRUE (file.setLastModificationTime (juce::Time (2026, 11, 27, 14, 5)));
    EXPECT_EQ (dateTimeText (juce::Time (2026, 11, 27, 14, 5)), "27/12/2026 14:05");
    EXPECT_EQ (dateTimeText (juce::Time (2027, 0, 3, 9, 7)), "03/01/2027 09:07");

    juce::TimeSliceThread thread ("lista");
    // The thread is not started and no folder is set; the list exists only because drawing a row
    // requires one.
    juce::DirectoryContentsList contents (nullptr, thread);
    juce::FileListComponent list (contents);
    OrvanLookAndFeel lf;
    // Wide enough for the size and date columns, which JUCE leaves out of narrow rows.
    const int w = 700, h = 22;
    const auto frameworkText = juce::Time (2026, 11, 27, 14, 5).formatted ("%d %b '%y %H:%M");

    const auto paint = [&] (auto&& draw)
    {
        juce::Image image (juce::Image::RGB, w, h, true);
        juce::Graphics g (image);
        draw (g);
        return image;
    };
    const auto shown = paint ([&] (juce::Graphics& g)
    {
        // The row is handed the framework's date text, so a day/month/year result can only come
        // from the look-and-feel itself.
        lf.drawFileBrowserRow (g, w, h, file, "take.wav", nullptr, "1 byte", frameworkText, false, false, 0, list);
    });
    const auto asDayMonthYear = paint ([&] (juce::Graphics& g)
    {
        // The qualified call skips the override but uses the same object, so colours and fonts
        // match and only the date text can differ.
        lf.juce::LookAndFeel_V4::drawFileBrowserRow (g, w, h, file, "take.wav", nullptr, "1 byte",
                                                     "27/12/2026 14:05", false, false, 0, list);
    });
    const auto asFramework = paint ([&] (juce::Graphics& g)
    {
        lf.juce::LookAndFeel_V4::drawFileBrowserRow (g, w, h, file, "take.wav", nullptr, "1 byte", frameworkText,
                                                     false, false, 0, list);
    });

    const auto same = [&] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    EXPECT_TRUE (same (shown, asDayMonthYear));
    // Guards the check above: if the date were not drawn at all, the three images would be equal
    // and that check would pass for nothing.
    EXPECT_FALSE (same (shown, asFramework));
}
