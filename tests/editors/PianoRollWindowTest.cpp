/*
 * Drives the piano roll's canvas, toolbar and window over the fixture's session and checks what a
 * user would see: painted pixels, box texts, bounds and titles. The painting tests render the
 * canvas into an image and compare single pixels at places computed by the canvas's own view, so a
 * change shows only in a new snapshot. The content tests work the toolbar and then look at the
 * canvas or the item's notes; button clicks arrive through the message loop, while box changes act
 * at once.
 */
#include "PianoRollTestSupport.h"
#include "editors/PianoRollWindow.h"
#include "ui/Palette.h"

namespace
{
// Looks at the painted pixels at a few places of a canvas snapshot; the PNG
// is kept in the test's home folder for a person to look at.
juce::Image paintCanvas (PianoRollCanvas& canvas, const juce::String& fileName)
{
    auto image = canvas.createComponentSnapshot (canvas.getLocalBounds(), false);
    juce::FileOutputStream out (orvantest::testHome().getChildFile (fileName));
    juce::PNGImageFormat().writeImageToStream (image, out);
    return image;
}

// Red, green and blue are each judged on their own; alpha is left out.
bool near (juce::Colour a, juce::Colour b, int tolerance = 12)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}
} // namespace

TEST (PianoRollPainting, NotesVelocitiesAndControllers)
{
    PianoRollFixture f;
    f.note (64, 0.0, 1.0, 127);
    f.note (67, 1.0, 0.5, 20);
    f.note (71, 2.0, 2.0, 90);
    f.note (60, 4.0, 0.001, 100);
    // Seventeen bends, half a beat apart. The sine stays within -1 to 1, so the values fit the
    // bend range, and the first is exactly 0, which the last check of this test needs.
    for (int i = 0; i <= 16; ++i)
        setControllerEvent (f.item, 128, i * 0.5, (int) (8191 * std::sin (i * 0.6)), nullptr);

    PianoRollCanvas canvas (f.session, f.item);
    canvas.setSize (700, 400);
    canvas.getView().scrollY = (127 - 72) * 12;   // pitch 72 in the top row
    auto& view = canvas.getView();

    auto image = paintCanvas (canvas, "pianoroll-velocity.png");
    // Both points lie inside their notes and 6 px down a 12 px row, clear of the edges.
    const auto loud = image.getPixelAt ((int) view.xOfBeat (0.5), (int) view.rowTop (64) + 6);
    const auto soft = image.getPixelAt ((int) view.xOfBeat (1.25), (int) view.rowTop (67) + 6);
    EXPECT_TRUE (near (loud, Palette::accent)) << loud.toString();
    EXPECT_GT (loud.getPerceivedBrightness(), soft.getPerceivedBrightness());   // quiet notes look darker
    // x 10 lies left of beat 0, which is drawn at x 56, so it hits the keys.
    EXPECT_TRUE (near (image.getPixelAt (10, (int) view.rowTop (61) + 6), juce::Colour (0xff15161a)));   // black key
    EXPECT_TRUE (near (image.getPixelAt (10, (int) view.rowTop (62) + 6), juce::Colour (0xffe8e8e8)));   // white key

    // Velocity bars: 127 fills the band, 20 a sixth of it.
    const auto barX = (int) view.xOfBeat (0.0) + 1;
    EXPECT_TRUE (near (image.getPixelAt (barX, 400 - 2 - 80), Palette::accent));
    // Two points bracket the bar of velocity 20: it covers the pixel 5 px up and leaves the one 20
    // px up to the background.
    EXPECT_TRUE (near (image.getPixelAt ((int) view.xOfBeat (1.0) + 1, 400 - 2 - 5), Palette::accent));
    EXPECT_TRUE (near (image.getPixelAt ((int) view.xOfBeat (1.0) + 1, 400 - 2 - 20), Palette::panelBackground));

    // The selection is white.
    canvas.selectAll();
    image = paintCanvas (canvas, "pianoroll-selected.png");
    EXPECT_TRUE (near (image.getPixelAt ((int) view.xOfBeat (0.5), (int) view.rowTop (64) + 6), juce::Colours::white));

    // Pitch bend: a point at 8191 sits at the top of the band.
    canvas.setLaneController (128);
    image = paintCanvas (canvas, "pianoroll-pitchbend.png");
    const juce::Rectangle<float> lane (0.0f, 310.0f, 700.0f, 90.0f);
    const auto centreY = (int) PianoRollMaths::controllerY (0, 128, lane);
    // Value 0 lies at about 354.9975, because the range reaches from -8192 to 8191, and the cast
    // drops the fraction.
    EXPECT_EQ (centreY, 354);
    EXPECT_TRUE (near (image.getPixelAt ((int) view.xOfBeat (0.0), centreY), Palette::accent, 40));   // value 0 at beat 0
}

TEST (PianoRollContent, DefaultsAndToolbarChoices)
{
    PianoRollFixture f;
    PianoRollContent content (f.session, f.item);
    auto& canvas = content.getCanvas();

    EXPECT_EQ (content.getWidth(), 900);
    EXPECT_EQ (content.getHeight(), 560);
    EXPECT_EQ (content.getGridBox().getText(), "1/16");
    // A beat is a quarter note, so 1/16 is a quarter of a beat.
    EXPECT_EQ (canvas.getGridBeats(), 0.25);
    EXPECT_EQ (content.getLaneBox().getText(), "Velocity");
    // -1 stands for velocity, which is not a controller.
    EXPECT_EQ (canvas.getLaneController(), -1);
    EXPECT_EQ (content.getLaneBox().getNumItems(), 9);
    EXPECT_EQ (content.getLaneBox().getItemText (6), "CC74 Brilho");

    // The synchronous notification runs the box's handler before the call returns, so the canvas
    // can be checked right after it.
    content.getGridBox().setSelectedId (5, juce::sendNotificationSync);   // "1/8T"
    EXPECT_EQ (content.getGridBox().getText(), "1/8T");
    EXPECT_DOUBLE_EQ (canvas.getGridBeats(), 1.0 / 3.0);

    // Notes then snap to eighth-note triplets.
    canvas.setSize (800, 500);
    canvas.getView().scrollY = 0;
    auto& view = canvas.getView();
    const auto now = juce::Time::getCurrentTime();
    // 0.7 is 2.1 steps of 1/3, taken down to 2 steps: beat 2/3.
    const juce::Point<float> p (view.xOfBeat (0.7), view.rowTop (110) + 6.0f);
    canvas.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p,
                                        juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &canvas,
                                        &canvas, now, p, now, 1, false));
    // The press alone has made the note; no mouseUp is sent.
    ASSERT_EQ (f.notes().size(), 1);
    EXPECT_DOUBLE_EQ ((double) f.notes()[0][IDs::beat], 2.0 / 3.0);

    struct Case { int id; int controller; };
    for (const auto c : { Case { 1, -1 }, Case { 2, 1 }, Case { 7, 74 }, Case { 8, 128 }, Case { 9, 129 }, Case { 12, 129 } })
        EXPECT_EQ (PianoRollContent::laneControllerForId (c.id), c.controller) << c.id;

    content.getLaneBox().setSelectedId (8, juce::sendNotificationSync);
    EXPECT_EQ (canvas.getLaneController(), 128);

    // The toolbar buttons reach the canvas.
    content.getSelectAllButton().triggerClick();
    // triggerClick only posts the click. The selection must have arrived before the next click,
    // since the delete button works on it.
    ASSERT_TRUE (orvantest::runMessageLoopUntil ([&] { return canvas.getSelection().size() == 1; }));
    content.getDeleteButton().triggerClick();
    ASSERT_TRUE (orvantest::runMessageLoopUntil ([&] { return f.notes().isEmpty(); }));
    EXPECT_EQ (f.undo()->getUndoDescription(), "Apagar notas");
}

TEST (PianoRollContent, QuantiseMenu)
{
    PianoRollFixture f;
    PianoRollContent content (f.session, f.item);
    const auto menu = content.makeQuantizeMenu();

    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        texts.add (it.getItem().isSeparator ? "-" : it.getItem().text);
    EXPECT_EQ (texts.joinIntoString ("|"),
               "Quantizar 100%|Quantizar 75%|Quantizar 50%|-|Quantizar com swing leve (33%)|Quantizar com swing (66%)|"
               "Quantizar com swing de tercina (100%)|-|Humanizar (tempo e velocity)");

    // Added after the menu was built, so the menu's actions must read the notes when they run.
    auto note = f.note (60, 1.1);
    // Calls the action directly, without showing the menu. On the 0.25 grid 1.1 aims at 1.0, and
    // half of the way is 1.05.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == "Quantizar 50%")
            it.getItem().action();
    EXPECT_NEAR ((double) note[IDs::beat], 1.05, 1e-9);
}

TEST (PianoRollContent, NarrowWindowStillLaysOut)
{
    PianoRollFixture f;
    PianoRollContent content (f.session, f.item);
    content.setSize (200, 20);

    // With gaps of 6 px the first box ends at 96, and the second starts at 102 and gets the 92 px
    // left before 200 - 6; nothing remains for the buttons. The height is 20 - 2 * 5 = 10.
    EXPECT_EQ (content.getGridBox().getBounds(), juce::Rectangle<int> (6, 5, 90, 10));
    EXPECT_EQ (content.getLaneBox().getBounds(), juce::Rectangle<int> (102, 5, 92, 10));
    EXPECT_EQ (content.getQuantizeButton().getWidth(), 0);
    EXPECT_EQ (content.getDeleteButton().getWidth(), 0);
    EXPECT_EQ (content.getHelpLabel().getWidth(), 0);
    // The toolbar takes all 20 px, which leaves the canvas a height of zero, not a negative one.
    EXPECT_EQ (content.getCanvas().getBounds(), juce::Rectangle<int> (0, 20, 200, 0));

    // At the usual width the help gets a line of its own under the notes.
    content.setSize (900, 560);
    const auto help = content.getHelpLabel().getBounds();
    // Canvas and help share what is under the 34 px toolbar: 34 + 507 = 541, and 541 + 19 = 560.
    EXPECT_EQ (help, juce::Rectangle<int> (6, 541, 888, 19));
    EXPECT_EQ (content.getCanvas().getBounds(), juce::Rectangle<int> (0, 34, 900, 507));
    EXPECT_FALSE (help.intersects (content.getDeleteButton().getBounds()));

    // Laid out as the label paints it, the help ends with its own last word,
    // not with "..." where it was cut.
    const auto& label = content.getHelpLabel();
    const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
    juce::GlyphArrangement glyphs;
    // Font, box, line count and minimum scale all come from the label, since each of them can
    // change where the text is cut.
    glyphs.addFittedText (label.getFont(), label.getText(), 0.0f, 0.0f, (float) area.getWidth(), (float) area.getHeight(),
                          label.getJustificationType(),
                          juce::jmax (1, (int) ((float) area.getHeight() / label.getFont().getHeight())),
                          label.getMinimumHorizontalScale());
    ASSERT_GT (glyphs.getNumGlyphs(), 0);
    EXPECT_EQ (glyphs.getGlyph (glyphs.getNumGlyphs() - 1).getCharacter(), (juce::juce_wchar) 'm');
}

TEST (PianoRollWindow, TitleIsFixedAtOpeningAndCloseOnlyHides)
{
    PianoRollFixture f;
    PianoRollWindow window (f.session, f.item);
    EXPECT_EQ (window.getName(), "Piano roll: Baixo / Riff");
    EXPECT_EQ (window.getContent().getCanvas().getGridBeats(), 0.25);
    EXPECT_EQ (window.getContent().getWidth(), 900);

    // Renamed after opening, so a title that followed the model would change here.
    f.track.setProperty (IDs::name, "Outro", nullptr);
    f.item.setProperty (IDs::name, "Novo", nullptr);
    EXPECT_EQ (window.getName(), "Piano roll: Baixo / Riff");

    window.setVisible (true);
    window.closeButtonPressed();
    EXPECT_FALSE (window.isVisible());
    EXPECT_TRUE (window.isOnDesktop());
}

TEST (PianoRollPainting, BarLinesFollowTheProjectInAnItemStartingMidBar)
{
    PianoRollFixture f;
    f.item.setProperty (IDs::start, 0.5, nullptr);   // the project's beat 1 at 120 bpm in 4/4
    PianoRollCanvas canvas (f.session, f.item);
    canvas.setSize (700, 300);
    canvas.setGridBeats (1.0);
    auto& view = canvas.getView();

    const auto image = paintCanvas (canvas, "pianoroll-midbar.png");
    const auto barLine = image.getPixelAt ((int) view.xOfBeat (3.0), 5);    // the project's beat 4: bar 2
    const auto beatLine = image.getPixelAt ((int) view.xOfBeat (2.0), 5);
    EXPECT_TRUE (near (barLine, Palette::gridBar.brighter (0.3f), 3)) << barLine.toString();
    EXPECT_TRUE (near (beatLine, Palette::gridBar, 3)) << beatLine.toString();
    // Item beat 4 would be a bar line if bars were counted from the item's start; it is the
    // project's beat 5, so the line is a plain one.
    EXPECT_TRUE (near (image.getPixelAt ((int) view.xOfBeat (4.0), 5), Palette::gridBar, 3));
}
