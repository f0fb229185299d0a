/*
 * Pins down the texts, colours and small controls of the panels. Plain functions are run over
 * tables of inputs that sit on either side of a rounding or brightness limit. The output side
 * tests go through a real Session on a fake engine: a menu is built from the track, its action is
 * called as a click would, and the result is read from the track's property and the undo history.
 * The button test paints into an image and judges the pixels.
 */
#include "WidgetTestSupport.h"
#include "model/SessionTestSupport.h"
#include "ui/GridDivisions.h"
#include "ui/OutputSide.h"
#include "ui/PanelTexts.h"
#include "ui/TcpButton.h"
#include "ui/TextFormats.h"

TEST (PanelTexts, DecibelAndPanTexts)
{
    struct DbCase { double dB; const char* text; };
    // The numbers start just above -60 dB: -60.0 itself reads "-inf dB", -59.9 is written out. The
    // plus sign goes by the rounded value, so 0.04 reads "0.0 dB" and not "+0.0 dB".
    const DbCase dbCases[] = {
        { -60.0, "-inf dB" }, { -72.0, "-inf dB" }, { -59.9, "-59.9 dB" }, { -12.0, "-12.0 dB" },
        { 0.0, "0.0 dB" }, { 0.04, "0.0 dB" }, { 6.0, "+6.0 dB" }, { 12.0, "+12.0 dB" },
    };
    for (const auto& c : dbCases)
        EXPECT_EQ (dbSliderText (c.dB), c.text) << c.dB;

    struct PanCase { double pan; const char* text; };
    // Pan is rounded to whole percents before the side is chosen: 0.004 is 0.4%, which rounds to 0
    // and reads "Centro", while 0.005 is 0.5% and rounds up to "1% D". The side letter replaces
    // the sign: -0.25 is "25% E".
    const PanCase panCases[] = {
        { 0.0, "Centro" }, { 0.004, "Centro" }, { -0.004, "Centro" }, { 0.005, "1% D" },
        { -0.25, "25% E" }, { 0.333, "33% D" }, { -1.0, "100% E" }, { 1.0, "100% D" },
    };
    for (const auto& c : panCases)
        EXPECT_EQ (panText (c.pan), c.text) << c.pan;
}

TEST (PanelTexts, ReadableTextColourKeepsContrast)
{
    struct Case { juce::uint32 background, preferred, expected; };
    // When the preferred colour is too close to the background, the background's brightness picks
    // one of two fixed colours. Grey 0x80 is 128/255 = 0.502 and gets the dark text; 0x7a is
    // 122/255 = 0.478 and gets the light one.
    const Case cases[] = {
        { 0xff202020, 0xffe0e0e0, 0xffe0e0e0 },   // enough contrast: as preferred
        { 0xffe0e0e0, 0xff202020, 0xff202020 },
        { 0xffe0e0e0, 0xffe0e0e0, 0xff1e1e1e },   // same colour on a light background
        { 0xff303030, 0xff303030, 0xffe6e6e6 },   // and on a dark one
        { 0xff808080, 0xff909090, 0xff1e1e1e },   // mid grey, just above 0.5: light
        { 0xff7a7a7a, 0xff8a8a8a, 0xffe6e6e6 },   // just below: dark
    };
    for (const auto& c : cases)
        EXPECT_EQ (readableTextColour (juce::Colour (c.background), juce::Colour (c.preferred)).getARGB(), c.expected)
            << std::hex << c.background << " " << c.preferred;
}

TEST (GridDivisions, TableAndNames)
{
    // Stops the test on another size, since the loop below uses the table's size to index two
    // arrays of eight.
    ASSERT_EQ (gridDivisions.size(), 8u);
    const char* const names[] = { "Compasso", "1/2", "1/4", "1/8", "1/16", "1/32", "1/8 tercina", "1/16 tercina" };
    // Lengths in quarter notes: "1/4" is 1.0, and three eighth triplets fill one beat, so each is
    // 1/3. The bar has 0.0, as its length is not a fixed number of beats.
    const double beats[] = { 0.0, 2.0, 1.0, 0.5, 0.25, 0.125, 1.0 / 3.0, 1.0 / 6.0 };
    for (size_t i = 0; i < gridDivisions.size(); ++i)
    {
        EXPECT_STREQ (gridDivisions[i].name, names[i]);
        EXPECT_DOUBLE_EQ (gridDivisions[i].beats, beats[i]);
    }

    // The name is found with a small tolerance: 0.3333333333 is about 3e-11 off 1/3 and still
    // matches, but 0.3333 is about 3e-5 off and falls back to the number with three decimals.
    EXPECT_EQ (gridDivisionName (0.3333333333), "1/8 tercina");
    EXPECT_EQ (gridDivisionName (0.0), "Compasso");
    EXPECT_EQ (gridDivisionName (0.2), "0.200");
    EXPECT_EQ (gridDivisionName (0.3333), "0.333");
}

namespace
{
// The member order matters: the session holds a pointer to the engine, so the engine is built
// before it and destroyed after it, and the track comes from the session.
struct OutputSideFixture : ::testing::Test
{
    sessiontest::FakeEngine engine;
    Session session { &engine, nullptr };
    juce::ValueTree track = session.addTrack ("T");

    // Drops whatever adding the track recorded, so that a test can count its own undo steps from
    // zero.
    void SetUp() override { session.getUndoManager()->clearUndoHistory(); }

    // Picks the entry with the given item index (0..2) as a click would.
    void choose (const juce::PopupMenu& menu, int index)
    {
        // Runs the entry's action directly, without opening a window, so its effect is there on
        // return. An index past the last entry does nothing.
        juce::PopupMenu::MenuItemIterator it (menu);
        for (int i = 0; it.next(); ++i)
            if (i == index)
                it.getItem().action();
    }

    juce::Array<bool> ticks (const juce::PopupMenu& menu)
    {
        juce::Array<bool> result;
        juce::PopupMenu::MenuItemIterator it (menu);
        while (it.next())
            result.add (it.getItem().isTicked);
        return result;
    }
};
} // namespace

TEST_F (OutputSideFixture, ReadsClampedValues)
{
    struct Case { juce::var stored; int side; };
    const Case cases[] = { { juce::var(), 0 }, { 1, 1 }, { 2, 2 }, { 5, 2 }, { -1, 0 } };
    for (const auto& c : cases)
    {
        // A void case means that the property is absent. Setting a void value would leave the
        // property in place, so it is removed instead.
        if (c.stored.isVoid())
            track.removeProperty (IDs::outSide, nullptr);
        else
            track.setProperty (IDs::outSide, c.stored, nullptr);
        EXPECT_EQ (OutputSide::get (track), c.side) << c.stored.toString();
    }
}

TEST_F (OutputSideFixture, MenuTicksTheCurrentSideAndEachChoiceIsOneUndoStep)
{
    // Starting without the property lets the undo at the end show that it goes back to absent, not
    // to a stored 0.
    track.removeProperty (IDs::outSide, nullptr);
    auto menu = OutputSide::menu (session, track);

    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        texts.add (it.getItem().text);
        EXPECT_TRUE (it.getItem().isEnabled);
    }
    juce::StringArray expected;
    expected.add (utf8 ("Os dois lados (L+R) — normal"));
    expected.add (utf8 ("Só lado esquerdo (L)"));
    expected.add (utf8 ("Só lado direito (R)"));
    EXPECT_EQ (texts, expected);
    EXPECT_EQ (ticks (menu), juce::Array<bool> ({ true, false, false }));

    choose (menu, 2);
    EXPECT_EQ ((int) track[IDs::outSide], 2);
    EXPECT_EQ (session.getUndoManager()->getUndoDescription(), utf8 ("Lado da saída"));
    // The ticks are fixed when a menu is built, so a new one is needed to see the change.
    EXPECT_EQ (ticks (OutputSide::menu (session, track)), juce::Array<bool> ({ false, false, true }));

    // The ticked entry again writes the same value: no further undo step.
    choose (OutputSide::menu (session, track), 2);
    // A single undo must take the property away and leave nothing more to undo. Had the repeated
    // choice recorded a step, this undo would have reverted only that one and the value 2 would
    // remain.
    session.getUndoManager()->undo();
    EXPECT_FALSE (track.hasProperty (IDs::outSide));
    EXPECT_FALSE (session.getUndoManager()->canUndo());
}

// The menu's actions hold their own copies: the menu works after the
// component (here: the tree handle) that built it is gone.
TEST_F (OutputSideFixture, MenuOutlivesItsBuilder)
{
    juce::PopupMenu menu;
    {
        // A ValueTree is a handle to shared data: the copy dies with this block, but a choice made
        // through the menu still shows in the fixture's track.
        auto copy = track;
        menu = OutputSide::menu (session, copy);
    }
    choose (menu, 1);
    EXPECT_EQ (OutputSide::get (track), 1);
}

// Text colour on the on state follows the fill's brightness: dark on the
// yellow solo colour, white on the red mute colour.
TEST (TcpButton, OnTextContrastsWithTheFill)
{
    for (const auto* theme : { "Orvan", "Escuro" })
    {
        widgettest::ScopedTheme scoped (theme);
        struct Case { juce::uint32 onColour; bool darkText; };
        for (const auto& c : { Case { 0xffe8c547, true }, Case { 0xffd04545, false } })
        {
            TcpButton b ("S", juce::Colours::white, juce::Colour (c.onColour));
            b.setSize (24, 20);
            b.setToggleState (true, juce::dontSendNotification);
            // A click must not flip the state by itself; the on state is set from outside, as
            // above.
            EXPECT_FALSE (b.getClickingTogglesState());
            EXPECT_FALSE (b.getWantsKeyboardFocus());

            auto image = widgettest::blankImage (24, 20);
            {
                // Painted with neither hover nor press, so that no highlight shifts the colours
                // being measured.
                juce::Graphics g (image);
                b.paintButton (g, false, false);
            }
            // The extreme pixel of the glyph area is the text colour.
            float darkest = 1.0f, brightest = 0.0f;
            // Reads the 12 by 12 pixels in the middle of the 24 by 20 button, which keeps its
            // edges out of the result.
            for (int y = 4; y < 16; ++y)
                for (int x = 6; x < 18; ++x)
                {
                    const auto v = image.getPixelAt (x, y).getPerceivedBrightness();
                    darkest = std::min (darkest, v);
                    brightest = std::max (brightest, v);
                }
            // The yellow's brightness is about 0.79, so dark text must go below 0.39. The red's is
            // about 0.46, and there the text must be nearly white.
            const auto fill = juce::Colour (c.onColour).getPerceivedBrightness();
            if (c.darkText)
                EXPECT_LT (darkest, fill - 0.4f) << theme;
            else
                EXPECT_GT (brightest, 0.9f) << theme;
        }
    }
}

// The contrast ratio of the text guidelines, and colours moved just far
// enough to reach a ratio on either kind of background.
TEST (PanelTexts, ContrastRatiosAndColoursMovedToReachThem)
{
    using juce::Colour;
    // The ratio is (lighter + 0.05) / (darker + 0.05) in relative luminance, so black and white
    // give 1.05 / 0.05 = 21, in either order.
    EXPECT_NEAR (contrastRatio (juce::Colours::black, juce::Colours::white), 21.0, 1e-9);
    EXPECT_NEAR (contrastRatio (juce::Colours::white, juce::Colours::black), 21.0, 1e-9);
    EXPECT_NEAR (contrastRatio (Colour (0xff777777), Colour (0xff777777)), 1.0, 1e-9);
    EXPECT_NEAR (contrastRatio (Colour (0xff767676), juce::Colours::white), 4.54, 0.01);

    struct Case { juce::uint32 colour, background; };
    // Some of these leave one way only. On 0xff808080, with luminance 0.216, white reaches just
    // 1.05 / 0.266 = 3.95, so the colour has to go darker. Black on 0xff202020 has to become
    // lighter than its background, passing through it on the way.
    for (const auto c : { Case { 0xff0000cc, 0xff07080b }, Case { 0xff000000, 0xff202020 }, Case { 0xffe8e8e8, 0xffe6e6e6 },
                          Case { 0xff3fbf6a, 0xfff0f0f0 }, Case { 0xff808080, 0xff808080 } })
    {
        const auto moved = withContrast (Colour (c.colour), Colour (c.background), 4.5);
        EXPECT_GE (contrastRatio (moved, Colour (c.background)), 4.5) << juce::String::toHexString ((int) c.colour);
    }
    // A colour that reads already stays as it is.
    EXPECT_EQ (withContrast (Colour (0xffeceef2), Colour (0xff07080b), 4.5), Colour (0xffeceef2));
}
