/*
 * Paints the program's JUCE controls from global Palette colours, in a richer or a flat style
 * chosen by themedLook. applyTheme fills the Palette and that flag from a table, setAccentColour
 * writes the accent and its relatives, and applyPalette copies the result into JUCE's colour ids.
 * Drawing code reads the Palette directly in some places and the ids in others, so applyPalette
 * has to follow a change of theme or accent, or the two disagree. Several methods come in pairs
 * that must agree on sizes, such as the tooltip's bounds and its drawing.
 */
#include "ui/OrvanLookAndFeel.h"

#include "ui/Fonts.h"
#include "ui/FrameRenderer.h"
#include "ui/MenuHelp.h"
#include "ui/PanelTexts.h"
#include "ui/TextFormats.h"

#include <map>

namespace
{
using juce::Colour;

// The faint line around unfocused editors and combo boxes, and the themed slider's empty track.
const Colour white8 = juce::Colours::white.withAlpha (0.08f);

// One theme's colours in Palette order, up to textDim and then the colours
// every theme writes; the derived ones are computed for the flat themes.
struct ThemeColours
{
    // The tables below fill these fields by position, as 0xAARRGGBB values. A field added or moved
    // here shifts the meaning of each later value in all six tables, and the compiler doesn't
    // notice because they share one type.
    juce::uint32 windowBackground, panelBackground, controlBackground, trackRowEven, trackRowOdd,
        trackRowSelected, outline, text, textDim, playhead, danger, warning, gridBar, gridBeat;
    // Written only by the two themed looks and "Clássico"; 0 = derived.
    juce::uint32 trackPanel, trackPanelSelected, trackNameField, trackNameFieldSelected, stripBackground,
        timelineBackground, timeSelection, editCursor, stripPanel;
};

// The last value but one, 0xffeceef2, is the edit cursor. setAccentColour recognises this theme's
// cursor by that exact value, so the two have to change together.
const ThemeColours orvanTheme { 0xff07080b, 0xff111318, 0xff191c23, 0xff0e1014, 0xff0c0e12, 0xff1a1613,
                                0xff23262e, 0xffeceef2, 0xff7f8594, 0xffff8a3d, 0xffff4d5e, 0xffffcc3d,
                                0xff20232b, 0xff15171c, 0xff15171d, 0xff221c18, 0xff0b0c10, 0xff2c221b,
                                0xff0b0c10, 0xff0c0e12, 0xff221c18, 0xffeceef2, 0xff1d2028 };
const ThemeColours blackOrangeTheme { 0xff0e0f12, 0xff16181d, 0xff1c1f26, 0xff121419, 0xff101216, 0xff1d1a18,
                                      0xff2a2e37, 0xffe6e8ec, 0xff8a8f99, 0xffff8a3d, 0xffe53935, 0xfffdd835,
                                      0xff2a2e37, 0xff1a1d23, 0xff1c1f26, 0xff2a241f, 0xff0e0f12, 0xff3a2e26,
                                      0xff0b0c0f, 0xff121419, 0xff2b2520, 0xffff8a3d, 0xff262a33 };
const ThemeColours classicTheme { 0xff333333, 0xff333333, 0xff3c3c3c, 0xff424242, 0xff424242, 0xff4f4f4f,
                                  0xff262626, 0xffd6d6d6, 0xff909a9a, 0xfff25c54, 0xffe05a5a, 0xffe8c547,
                                  0xff222222, 0xff393939, 0xff818989, 0xff9fa5a5, 0xff272725, 0xffe4e3e3,
                                  0xff262626, 0xff454545, 0xff525252, 0xff339887, 0xffc9d0d0 };
// This table and the next two stop after gridBeat. The language sets the remaining fields to 0,
// and applyTheme takes a trackPanel of 0 as the sign to derive the rest.
const ThemeColours lightTheme { 0xffe9eaee, 0xfff6f6f8, 0xffffffff, 0xffdfe1e6, 0xffd8dae0, 0xffcdd6e2,
                                0xffb9bdc6, 0xff1e2128, 0xff666c78, 0xfff25c54, 0xffe05a5a, 0xffe8c547,
                                0xffb3b7c0, 0xffcdd0d6 };
const ThemeColours graphiteTheme { 0xff2a2a2a, 0xff333333, 0xff3d3d3d, 0xff2e2e2e, 0xff2b2b2b, 0xff3a3d42,
                                   0xff4a4a4a, 0xffe2e2e2, 0xff9a9a9a, 0xfff25c54, 0xffe05a5a, 0xffe8c547,
                                   0xff4a4a4a, 0xff383838 };
const ThemeColours darkTheme { 0xff1b1d22, 0xff24272e, 0xff2e323a, 0xff202329, 0xff1d2025, 0xff2a2f38,
                               0xff383c45, 0xffd9dce2, 0xff8a909c, 0xfff25c54, 0xffe05a5a, 0xffe8c547,
                               0xff3a3f49, 0xff2b2f37 };

// Returns a reference to one of the constant tables and always writes the flag. "Escuro" has no
// test of its own: it gets the dark table as the fallback, as does an unknown or empty name, for
// instance from an old setting.
const ThemeColours& findTheme (const juce::String& name, bool& themed)
{
    themed = false;
    if (name == "Orvan")                          { themed = true; return orvanTheme; }
    if (name == "Preto e laranja")                { themed = true; return blackOrangeTheme; }
    if (name == utf8 ("Clássico"))         return classicTheme;
    if (name == "Claro")                          return lightTheme;
    if (name == "Grafite")                        return graphiteTheme;
    return darkTheme;
}

// Both tests are strict, so 0 to 1 is not bipolar, while -1 to 1 and -60 to 6 are.
bool isBipolar (const juce::Slider& slider)
{
    return slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0;
}
} // namespace

// Takes the Palette as it stands; no theme is chosen here.
OrvanLookAndFeel::OrvanLookAndFeel()
{
    setDefaultSansSerifTypefaceName (orvanSansTypeface);
    applyPalette();
}

// Changes the global colours and the flag but not JUCE's colour ids, which keep their former
// values until applyPalette runs. It repaints nothing itself.
void OrvanLookAndFeel::applyTheme (const juce::String& themeName)
{
    bool themed = false;
    const auto& t = findTheme (themeName, themed);

    Palette::windowBackground = Colour (t.windowBackground);
    Palette::panelBackground = Colour (t.panelBackground);
    Palette::controlBackground = Colour (t.controlBackground);
    Palette::trackRowEven = Colour (t.trackRowEven);
    Palette::trackRowOdd = Colour (t.trackRowOdd);
    Palette::trackRowSelected = Colour (t.trackRowSelected);
    Palette::outline = Colour (t.outline);
    Palette::text = Colour (t.text);
    Palette::textDim = Colour (t.textDim);
    Palette::playhead = Colour (t.playhead);
    Palette::danger = Colour (t.danger);
    Palette::warning = Colour (t.warning);
    Palette::gridBar = Colour (t.gridBar);
    Palette::gridBeat = Colour (t.gridBeat);

    // One field decides for the whole group: a table that sets trackPanel has to set the other
    // eight too, since a 0 among them would be used as a fully transparent colour.
    if (t.trackPanel != 0)
    {
        Palette::trackPanel = Colour (t.trackPanel);
        Palette::trackPanelSelected = Colour (t.trackPanelSelected);
        Palette::trackNameField = Colour (t.trackNameField);
        Palette::trackNameFieldSelected = Colour (t.trackNameFieldSelected);
        Palette::stripBackground = Colour (t.stripBackground);
        Palette::timelineBackground = Colour (t.timelineBackground);
        Palette::timeSelection = Colour (t.timeSelection);
        Palette::editCursor = Colour (t.editCursor);
        Palette::stripPanel = Colour (t.stripPanel);
    }
    else
    {
        // The derived colours read Palette entries assigned above, so this block has to stay below
        // them.
        Palette::trackPanel = Palette::controlBackground;
        Palette::trackPanelSelected = Palette::controlBackground.brighter (0.15f);
        Palette::trackNameField = Palette::windowBackground;
        // A light window gets pure white for the selected name field, because brightening an
        // almost white control colour would hardly show. A dark one gets a clearly lighter control
        // colour.
        Palette::trackNameFieldSelected = Palette::windowBackground.getPerceivedBrightness() > 0.5f
                                              ? Colour (0xffffffff)
                                              : Palette::controlBackground.brighter (0.35f);
        Palette::stripBackground = Palette::windowBackground.darker (0.15f);
        Palette::timelineBackground = Palette::trackRowEven.brighter (0.03f);
        Palette::timeSelection = Palette::trackRowSelected.brighter (0.1f);
        // Copies the accent as it is now. Under the flat themes setAccentColour doesn't touch the
        // cursor, so it keeps this copy until the next applyTheme.
        Palette::editCursor = Palette::accent;
        Palette::stripPanel = Palette::controlBackground.brighter (0.2f);
    }

    // The same green for each theme, so it isn't in the tables.
    Palette::positive = Colour (0xff3ddc97);
    themedLook = themed;
}

// Derives the gradient's far end by turning the hue back a tenth of the colour circle and
// lightening it a little. The cursor test below matches the theme's own value, which the first
// call replaces; for a later accent to reach the cursor, applyTheme has to run before this and put
// that value back.
void OrvanLookAndFeel::setAccentColour (juce::Colour colour)
{
    Palette::accent = colour;
    Palette::accentGradientEnd = colour.withRotatedHue (-0.1f).brighter (0.05f);
    Palette::selectionTint = colour;

    // Under "Orvan" the cursor is drawn in the accent; "Preto e laranja" keeps its own.
    if (themedLook && Palette::editCursor == Colour (0xffeceef2))
        Palette::editCursor = colour;
}

void OrvanLookAndFeel::applyPalette()
{
    using namespace juce;
    // This has to come first: setting the scheme makes LookAndFeel_V4 assign its own defaults to
    // the colour ids, and would wipe out the entries set below. The nine colours are positional:
    // window, widget and menu background, outline, default text, default fill, highlighted text,
    // highlighted fill, menu text.
    setColourScheme ({ Palette::windowBackground, Palette::panelBackground, Palette::controlBackground,
                       Palette::outline, Palette::text, Palette::accent, Colour (0xff000000), Palette::accent,
                       Palette::text });

    const std::pair<int, Colour> ids[] = {
        { ResizableWindow::backgroundColourId, Palette::windowBackground },
        { TextButton::buttonColourId, Palette::controlBackground },
        { TextButton::buttonOnColourId, Palette::accent },
        { TextButton::textColourOffId, Palette::text },
        { TextButton::textColourOnId, Colour (0xff000000) },
        { Label::textColourId, Palette::text },
        { Slider::thumbColourId, Palette::text },
        { Slider::trackColourId, Palette::accent },
        { Slider::backgroundColourId, Palette::windowBackground },
        { Slider::rotarySliderFillColourId, Palette::accent },
        { Slider::rotarySliderOutlineColourId, Palette::outline },
        { Slider::textBoxTextColourId, Palette::text },
        { Slider::textBoxOutlineColourId, Colour (0x00000000) },
        { PopupMenu::backgroundColourId, Palette::panelBackground },
        { PopupMenu::highlightedBackgroundColourId, Palette::accent.withAlpha (0.35f) },
        { PopupMenu::textColourId, Palette::text },
        { PopupMenu::highlightedTextColourId, Palette::text },
        { ScrollBar::thumbColourId, Palette::outline.brighter (0.2f) },
        { TextEditor::backgroundColourId, Palette::windowBackground },
        { TextEditor::textColourId, Palette::text },
        { TextEditor::outlineColourId, Palette::outline },
        { TextEditor::focusedOutlineColourId, Palette::accent },
        { ComboBox::backgroundColourId, Palette::controlBackground },
        { ComboBox::outlineColourId, Palette::outline },
        { ListBox::backgroundColourId, Palette::windowBackground },
        { AlertWindow::backgroundColourId, Palette::panelBackground },
        { AlertWindow::textColourId, Palette::text },
        { ToggleButton::tickColourId, Palette::accent },
    };
    // setColour stores a copy of the colour, so later changes to the Palette don't reach the ids
    // by themselves.
    for (const auto& [id, colour] : ids)
        setColour (id, colour);
}

// The names users pick from, which are also the keys findTheme compares. A name changed here but
// not there would silently select the dark table.
juce::StringArray OrvanLookAndFeel::getThemeNames()
{
    return { "Orvan", "Preto e laranja", utf8 ("Clássico"), "Escuro", "Grafite", "Claro" };
}

// Built at the first call and kept until the program ends, so callers may hold on to the
// reference.
const std::vector<std::pair<juce::String, juce::Colour>>& OrvanLookAndFeel::getAccentPresets()
{
    static const std::vector<std::pair<juce::String, juce::Colour>> presets {
        { utf8 ("Verde-água"), Colour (0xff2ec4a6) }, { "Azul", Colour (0xff4f9dde) },
        { "Laranja", Colour (0xffff8a3d) },                     { "Roxo", Colour (0xff9b7ae0) },
        { "Rosa", Colour (0xffe0609a) },                        { "Amarelo", Colour (0xffd9c04a) },
    };
    return presets;
}

//==============================================================================
void OrvanLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                      bool vertical, int thumbStart, int thumbSize, bool isMouseOver,
                                      bool isMouseDown)
{
    // JUCE passes a thumb size of 0 when there is nothing to scroll.
    if (thumbSize <= 0)
        return;

    // The thumb widens from 4 to 6 px under the mouse and stays centred across the bar. Lengthwise
    // it leaves 2 px at each end: a size of 50 draws 46. It is drawn at least 8 px long, so a size
    // of 6 reaches 1 px past each end.
    const float thickness = (isMouseOver || isMouseDown) ? 6.0f : 4.0f;
    const float length = (float) juce::jmax (8, thumbSize - 4);
    juce::Rectangle<float> thumb;

    if (vertical)
        thumb = { (float) x + ((float) width - thickness) * 0.5f,
                  (float) thumbStart + ((float) thumbSize - length) * 0.5f, thickness, length };
    else
        thumb = { (float) thumbStart + ((float) thumbSize - length) * 0.5f,
                  (float) y + ((float) height - thickness) * 0.5f, length, thickness };

    g.setColour (isMouseDown ? Palette::accent
                             : juce::Colours::white.withAlpha (isMouseOver ? 0.32f : 0.16f));
    g.fillRoundedRectangle (thumb, thickness * 0.5f);
}

// Supplies the program's own renderer where JUCE asks the look and feel for a context to draw a
// window's image. The caller owns the result.
std::unique_ptr<juce::LowLevelGraphicsContext> OrvanLookAndFeel::createGraphicsContext (
    const juce::Image& imageToRenderOn, juce::Point<int> origin, const juce::RectangleList<int>& initialClip)
{
    return std::make_unique<FrameRenderer> (imageToRenderOn, origin, initialClip);
}

int OrvanLookAndFeel::getDefaultScrollbarWidth()
{
    return 10;
}

void OrvanLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                             const juce::Colour& backgroundColour, bool isHighlighted,
                                             bool isDown)
{
    // Half a pixel in on each side, a 1 px outline falls on whole pixels and stays sharp.
    const auto area = button.getLocalBounds().toFloat().reduced (0.5f);
    auto base = backgroundColour;
    // A pressed button is usually under the mouse as well, so the pressed state is tested first
    // and gets the stronger lightening.
    if (isDown)
        base = base.brighter (0.15f);
    else if (isHighlighted)
        base = base.brighter (0.08f);

    if (themedLook)
    {
        // The corners follow the height up to a limit: an area 15 px high gets 4.5 px, and from 20
        // px on it is 6.
        const float radius = juce::jmin (0.3f * area.getHeight(), 6.0f);
        g.setGradientFill (juce::ColourGradient::vertical (base.brighter (0.06f), area.getY(),
                                                           base.darker (0.08f), area.getBottom()));
        g.fillRoundedRectangle (area, radius);
        g.setColour (juce::Colours::white.withAlpha (isHighlighted ? 0.12f : 0.06f));
        g.drawRoundedRectangle (area, radius, 1.0f);
    }
    else
    {
        g.setColour (base);
        g.fillRoundedRectangle (area, 3.0f);
        g.setColour (Palette::outline);
        g.drawRoundedRectangle (area, 3.0f, 1.0f);
    }
}

namespace
{
// True when an "i" of that font shows a darker row between its dot and its
// stem. Glyphs land on whole pixel rows, so whether the sub-pixel gap
// survives depends on the height alone.
bool dotStaysApart (const juce::Font& font)
{
    // The image is twice the font height plus 8 rows, with the baseline at one and a half heights.
    // At 14 px that makes 36 rows and a baseline at 21, which leaves room above the dot and below
    // the stem.
    const float height = font.getHeight();
    const int w = 24, h = (int) std::ceil (height * 2.0f) + 8;
    // A software image, so that its pixels can be read back directly; one channel is enough, as
    // only coverage matters.
    juce::Image image (juce::Image::SingleChannel, w, h, true, juce::SoftwareImageType());
    {
        // The inner scope ends the Graphics before the pixels are read, so the drawing is complete
        // by then.
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, "i", 6.0f, std::ceil (height * 1.5f));
        glyphs.draw (g);
    }
    // The stem is the column with the largest sum of coverage; on a tie the leftmost stays.
    int stem = 0, best = 0;
    for (int x = 0; x < w; ++x)
    {
        int sum = 0;
        for (int y = 0; y < h; ++y)
            sum += image.getPixelAt (x, y).getAlpha();
        if (sum > best)
            best = sum, stem = x;
    }
    // Thin stems fall between two columns: what counts is the column's own
    // strongest value.
    int strongest = 0;
    for (int y = 0; y < h; ++y)
        strongest = std::max (strongest, (int) image.getPixelAt (stem, y).getAlpha());
    // Walks down the stem column, counting a row as ink when it has more than half the strongest
    // value. With a strongest value of 200, the rows 0, 180, 60, 190 go from before to dot, then
    // gap, and the 190 returns true. If nothing was drawn the strongest value is 0, no row counts
    // as ink and the result is false.
    enum { before, dot, gap } state = before;
    for (int y = 0; y < h; ++y)
    {
        const int v = image.getPixelAt (stem, y).getAlpha();
        if (state == before && v * 2 > strongest)
            state = dot;
        else if (state == dot && v * 2 <= strongest)
            state = gap;
        else if (state == gap && v * 2 > strongest)
            return true;
    }
    return false;
}

// The bold face fills the gap under the dot of "i" at some heights, so that
// "Adicionar" reads "Adlclonar": the nearest bold height that keeps it,
// within a pixel and a half (smaller ones first, so the text still fits);
// below 12 px, where no bold height does, the nearest plain one.
juce::Font boldFontKeepingDots (float wanted)
{
    // Each trial draws a glyph and reads its pixels, too slow for each repaint of each button,
    // hence the cache. Keys are quarter pixels: 13.0 and 13.1 both become 52 and share the font
    // found for whichever was asked first. The map is neither locked nor ever emptied.
    static std::map<int, juce::Font> chosen;   // message thread: by the wanted height in quarter pixels
    const int key = juce::roundToInt (wanted * 4.0f);
    if (const auto found = chosen.find (key); found != chosen.end())
        return found->second;
    const auto pick = [wanted]
    {
        // Tries up to twelve fonts: the six steps in bold, then the same steps in plain. For 14 px
        // the order is 14, 13.5, 13, 14.5, 12.5, 15. The order of the steps is the preference,
        // since the first font that passes is taken.
        for (const int style : { (int) juce::Font::bold, (int) juce::Font::plain })
            for (const float step : { 0.0f, -0.5f, -1.0f, 0.5f, -1.5f, 1.0f })
                if (const auto font = orvanFont (wanted + step, style); dotStaysApart (font))
                    return font;
        // When none passes, the bold face at the height asked for is used, and is cached like any
        // other result.
        return orvanFont (wanted, juce::Font::bold);
    };
    return chosen.emplace (key, pick()).first->second;
}
} // namespace

juce::Font OrvanLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Six tenths of the button height, at most 14 px: a 20 px button asks for 12, and a 24 px one
    // would give 14.4 and gets 14.
    return boldFontKeepingDots (juce::jmin (0.6f * (float) buttonHeight, 14.0f));
}

// The rounded fill uses the same 5 px corners as the outline drawn over it, so no background shows
// outside the line.
void OrvanLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (! themedLook)
    {
        LookAndFeel_V4::fillTextEditorBackground (g, width, height, editor);
        return;
    }
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (editor.getLocalBounds().toFloat(), 5.0f);
}

void OrvanLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Disabled editors take the JUCE outline under the themed looks too.
    if (! themedLook || ! editor.isEnabled())
    {
        LookAndFeel_V4::drawTextEditorOutline (g, width, height, editor);
        return;
    }
    const auto area = editor.getLocalBounds().toFloat().reduced (0.5f);
    // The true argument also counts focus held by a child of the editor. A read-only editor can
    // have the focus for copying, but it keeps the faint line because nothing can be typed.
    if (editor.hasKeyboardFocus (true) && ! editor.isReadOnly())
    {
        g.setColour (Palette::accent);
        g.drawRoundedRectangle (area, 5.0f, 1.5f);
    }
    else
    {
        g.setColour (white8);
        g.drawRoundedRectangle (area, 5.0f, 1.0f);
    }
}

void OrvanLookAndFeel::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                                           const juce::PopupMenu::Options&)
{
    // Painted in layers: the accent strip covers the two top rows, then the outline takes the
    // first of them again, which leaves one row of accent inside the frame.
    g.fillAll (Palette::panelBackground);
    g.setColour (Palette::accent.withAlpha (0.9f));
    g.fillRect (0, 0, width, 2);
    g.setColour (Palette::outline);
    g.drawRect (0, 0, width, height, 1);
}

void OrvanLookAndFeel::drawPopupMenuItemWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                     bool isHighlighted, const juce::PopupMenu::Item& item,
                                                     const juce::PopupMenu::Options& options)
{
    // Drawn first by JUCE, then reported. A disabled item under the mouse is reported as not
    // highlighted, so it gets no help, and MenuHelp forgets it if it was the current one.
    // Separators and custom components are left out, as they have no help of their own here.
    LookAndFeel_V4::drawPopupMenuItemWithOptions (g, area, isHighlighted, item, options);

    // The help bubble follows exactly the items the menus paint.
    if (! item.isSeparator && item.customComponent == nullptr)
        MenuHelp::getInstance().itemHighlighted (item.text, isHighlighted && item.isEnabled);
}

juce::Font OrvanLookAndFeel::getPopupMenuFont()
{
    return orvanFont (14.5f);
}

void OrvanLookAndFeel::drawMenuBarBackground (juce::Graphics& g, int width, int height, bool,
                                              juce::MenuBarComponent&)
{
    g.fillAll (Palette::windowBackground);
    // A faint line along the bottom row sets the bar apart from what lies under it.
    g.setColour (juce::Colours::white.withAlpha (0.04f));
    g.fillRect (0, height - 1, width, 1);
}

juce::Font OrvanLookAndFeel::getMenuBarFont (juce::MenuBarComponent&, int, const juce::String&)
{
    return orvanFont (14.0f);
}

void OrvanLookAndFeel::drawMenuBarItem (juce::Graphics& g, int width, int height, int itemIndex,
                                        const juce::String& itemText, bool isMouseOverItem, bool isMenuOpen,
                                        bool, juce::MenuBarComponent& menuBar)
{
    // Leaves 1 px at the sides and 3 px above and below, so the highlights of neighbouring items
    // don't touch. The jmax keeps a tiny item from getting a negative size.
    const juce::Rectangle<int> box (1, 3, juce::jmax (0, width - 2), juce::jmax (0, height - 6));

    // An open menu wins over hovering, both here and in the text colour, so the open title keeps
    // its accent while the mouse is on it.
    if (isMenuOpen || isMouseOverItem)
    {
        g.setColour (isMenuOpen ? Palette::accent.withAlpha (0.22f) : juce::Colours::white.withAlpha (0.07f));
        g.fillRoundedRectangle (box.toFloat(), 5.0f);
    }

    g.setColour (isMenuOpen ? Palette::accent.brighter (0.3f)
                            : isMouseOverItem ? Palette::text : Palette::text.withAlpha (0.78f));
    g.setFont (getMenuBarFont (menuBar, itemIndex, itemText));
    g.drawFittedText (itemText, box, juce::Justification::centred, 1);
}

void OrvanLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                     juce::ComboBox& box)
{
    const juce::Rectangle<float> area (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f);
    const float radius = juce::jmin (0.3f * ((float) height - 1.0f), 6.0f);

    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (area, radius);
    // The focus shows in the outline colour alone; the line keeps its width, so nothing shifts
    // when the box gains the focus.
    g.setColour (box.hasKeyboardFocus (true) ? Palette::accent : white8);
    g.drawRoundedRectangle (area, radius, 1.0f);

    // The arrow is 8 px wide and centred 12 px from the right edge: in a box 100 px wide it runs
    // from 84 to 92.
    const float cx = (float) width - 12.0f, cy = (float) height * 0.5f;
    juce::Path chevron;
    chevron.startNewSubPath (cx - 4.0f, cy - 2.0f);
    chevron.lineTo (cx, cy + 2.5f);
    chevron.lineTo (cx + 4.0f, cy - 2.0f);
    g.setColour (box.isEnabled() ? Palette::textDim : Palette::textDim.withAlpha (0.4f));
    g.strokePath (chevron, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void OrvanLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                         float minSliderPos, float maxSliderPos,
                                         juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // The minimum and maximum positions matter to the two- and three-value styles, which go to the
    // JUCE drawing together with the other styles not named here.
    if (style == juce::Slider::LinearVertical)
        drawVerticalFader (g, x, y, width, height, sliderPos, slider);
    else if (style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearBar)
        drawHorizontalSlider (g, x, y, width, height, sliderPos, slider);
    else
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style,
                                          slider);
}

void OrvanLookAndFeel::drawVerticalFader (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          juce::Slider& slider)
{
    const float cx = (float) x + (float) width * 0.5f;
    const float top = (float) y, bottom = (float) (y + height);
    // The zero mark is drawn when the range includes 0, ends counted. Otherwise zeroPos is a
    // placeholder of -1, and both uses below are guarded by zeroInRange.
    const bool zeroInRange = slider.getMinimum() <= 0.0 && slider.getMaximum() >= 0.0;
    const float zeroPos = zeroInRange ? (float) slider.getPositionOfValue (0.0) : -1.0f;

    if (themedLook)
    {
        g.setColour (Colour (0xff2a2e37));
        g.fillRoundedRectangle (cx - 2.0f, top, 4.0f, (float) height, 2.0f);
        g.setColour (Palette::accent.withAlpha (0.85f));
        // sliderPos is a y coordinate, which grows downwards, so the filled part runs from the cap
        // to the bottom. The jmax covers a position at or below the end of the track.
        g.fillRoundedRectangle (cx - 2.0f, sliderPos, 4.0f, juce::jmax (0.0f, bottom - sliderPos), 2.0f);
        if (zeroInRange)
        {
            g.setColour (Colour (0xff3a3f49));
            g.fillRect (cx - 10.0f, zeroPos - 0.5f, 20.0f, 1.0f);
        }

        // At most 24 px wide, but 1 px short of the slider on each side: a 20 px slider gets an 18
        // px cap. Track and zero mark are already drawn, so the cap covers them where they meet.
        const float capW = juce::jmin (24.0f, (float) width - 2.0f);
        const juce::Rectangle<float> cap (cx - capW * 0.5f, sliderPos - 14.0f, capW, 28.0f);
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.fillRoundedRectangle (cap.translated (0.0f, 1.5f), 5.0f);
        g.setColour (Colour (0xff3b404b));
        g.fillRoundedRectangle (cap, 5.0f);
        g.setColour (Colour (0xff525866));
        // A lighter upper half over the darker cap makes an edge exactly at sliderPos, where the
        // accent line then marks the value.
        g.fillRoundedRectangle (cap.withHeight (14.0f), 5.0f);
        g.setColour (Palette::accent);
        g.fillRect (cap.getX() + 4.0f, sliderPos - 1.0f, capW - 8.0f, 2.0f);
    }
    else
    {
        g.setColour (juce::Colours::black.withAlpha (0.85f));
        g.fillRoundedRectangle (cx - 1.5f, top, 3.0f, (float) height, 1.5f);
        if (zeroInRange)
        {
            g.setColour (juce::Colours::white.withAlpha (0.25f));
            g.fillRect (cx - 9.0f, zeroPos - 0.5f, 18.0f, 1.0f);
        }

        const float capW = juce::jmin (22.0f, (float) width - 2.0f);
        const juce::Rectangle<float> cap (cx - capW * 0.5f, sliderPos - 15.0f, capW, 30.0f);
        juce::ColourGradient gradient = juce::ColourGradient::vertical (Colour (0xff8a9090), cap.getY(),
                                                                        Colour (0xff6f6f75), cap.getBottom());
        // The stops shape the metal look. The quick change from dark at 0.45 to bright at 0.55
        // falls on the middle of the cap, where the thin line for the value is drawn last.
        gradient.addColour (0.18, Colour (0xffd8e0e0));
        gradient.addColour (0.45, Colour (0xff5a6464));
        gradient.addColour (0.55, Colour (0xffe8e4e8));
        gradient.addColour (0.85, Colour (0xffb8a8b8));
        g.setGradientFill (gradient);
        g.fillRoundedRectangle (cap, 4.0f);
        g.setColour (juce::Colours::black.withAlpha (0.7f));
        g.drawRoundedRectangle (cap, 4.0f, 1.0f);
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.fillRect (cap.getX() + 2.0f, sliderPos - 0.5f, capW - 4.0f, 1.0f);
    }
}

void OrvanLookAndFeel::drawHorizontalSlider (juce::Graphics& g, int x, int y, int width, int height,
                                             float sliderPos, juce::Slider& slider)
{
    const float cy = (float) y + (float) height * 0.5f;

    if (themedLook)
    {
        // The track stops 5 px short of each side, about the radius of the round thumb, so the
        // thumb still has room at the ends.
        const float left = (float) x + 5.0f, right = (float) (x + width) - 5.0f;
        g.setColour (white8);
        g.fillRoundedRectangle (left, cy - 2.0f, juce::jmax (0.0f, right - left), 4.0f, 2.0f);

        // Pan sliders fill from their centre, everything else from the left end.
        const bool fromZero = isBipolar (slider) && slider.getMaximum() <= 1.0;
        // A pan range of -1 to 1 starts its fill at the pixel of value 0. A range of -60 to 6 also
        // crosses 0, but its maximum is above 1, so it fills from the left.
        const float origin = fromZero ? (float) slider.getPositionOfValue (0.0) : left;
        const float fillStart = juce::jmin (origin, sliderPos), fillEnd = juce::jmax (origin, sliderPos);

        // Equal ends mean there is nothing to fill, as with a pan slider in its centre.
        if (fillEnd > fillStart)
        {
            // A slider with a track colour of its own is filled with that plain colour; the
            // gradient is for those that use the accent. It spans the whole track rather than the
            // filled part, so the colours stay in place while the thumb moves.
            const auto trackColour = slider.findColour (juce::Slider::trackColourId);
            if (trackColour == Palette::accent)
                g.setGradientFill (juce::ColourGradient::horizontal (Palette::accent, left,
                                                                     Palette::accentGradientEnd, right));
            else
                g.setColour (trackColour);
            g.fillRoundedRectangle (fillStart, cy - 2.0f, fillEnd - fillStart, 4.0f, 2.0f);
        }

        // The shadow is the same circle moved down by 1 px, so it has to be drawn before the thumb
        // that covers most of it.
        g.setColour (juce::Colours::black.withAlpha (0.4f));
        g.fillEllipse (sliderPos - 5.5f, cy - 5.5f + 1.0f, 11.0f, 11.0f);
        g.setColour ((slider.isMouseOverOrDragging()) ? juce::Colours::white : Palette::text);
        g.fillEllipse (sliderPos - 5.5f, cy - 5.5f, 11.0f, 11.0f);
    }
    else
    {
        g.setColour (Palette::windowBackground);
        g.fillRoundedRectangle ((float) x, cy - 2.0f, (float) width, 4.0f, 2.0f);
        g.setColour (slider.findColour (juce::Slider::trackColourId));
        // The flat style fills from the left end for each range, pan included.
        g.fillRoundedRectangle ((float) x, cy - 2.0f, juce::jmax (0.0f, sliderPos - (float) x), 4.0f, 2.0f);
        g.setColour (Palette::text);
        g.fillEllipse (sliderPos - 5.0f, cy - 5.0f, 10.0f, 10.0f);
    }
}

void OrvanLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                         float startAngle, float endAngle, juce::Slider& slider)
{
    const auto bounds = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (1.5f);
    const float r = juce::jmin (bounds.getWidth(), bounds.getHeight()) * 0.5f;
    const float cx = bounds.getCentreX(), cy = bounds.getCentreY();
    // Angles are in radians clockwise from twelve o'clock. With a start of 1.2 pi and an end of
    // 2.8 pi, a position of 0.5 gives 2 pi, straight up.
    const float angle = startAngle + position * (endAngle - startAngle);

    // Draws a line along the current angle between two distances from the centre. As y grows
    // downwards, x takes the sine and y the negative cosine: angle 0 points up, a quarter turn
    // points right.
    const auto pointer = [&] (float from, float to, float width_, Colour colour)
    {
        juce::Path p;
        p.startNewSubPath (cx + from * std::sin (angle), cy - from * std::cos (angle));
        p.lineTo (cx + to * std::sin (angle), cy - to * std::cos (angle));
        g.setColour (colour);
        g.strokePath (p, juce::PathStrokeType (width_, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    };

    if (themedLook)
    {
        // The ring is a fifth of the radius thick, but at least 2 px so that small knobs still
        // show it.
        const float w = juce::jmax (0.2f * r, 2.0f);
        const float arcRadius = r - 1.5f;
        const juce::PathStrokeType stroke (w, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

        juce::Path whole;
        whole.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, startAngle, endAngle, true);
        g.setColour (Colour (0xff2a2e37));
        g.strokePath (whole, stroke);

        // A bipolar range fills from the middle of the arc, which is where 0 lies when the range
        // is symmetric, such as -1 to 1. Others fill from the start.
        const float origin = isBipolar (slider) ? (startAngle + endAngle) * 0.5f : startAngle;
        // The stroke has rounded ends, so even an arc of almost no length would leave a dot. Below
        // 0.01 radians, about half a degree, the ring stays empty.
        if (std::abs (angle - origin) > 0.01f)
        {
            juce::Path value;
            value.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, origin, angle, true);
            g.setColour (Palette::accent);
            g.strokePath (value, stroke);
        }

        // What the ring leaves for the knob, with 1 px between them: a radius of 20 has a ring of
        // 4 and a knob of 13.5. At a radius of 4 the result is -0.5, and the ring is drawn alone.
        const float knob = r - 1.5f - w - 1.0f;
        if (knob > 0.0f)
        {
            g.setGradientFill (juce::ColourGradient::vertical (Colour (0xff3b404b), cy - knob, Colour (0xff22252c),
                                                               cy + knob));
            g.fillEllipse (cx - knob, cy - knob, knob * 2.0f, knob * 2.0f);
            pointer (0.2f * knob, 0.9f * knob, juce::jmax (0.18f * knob, 1.5f), Colour (0xffe6e8ec));
        }
    }
    else
    {
        // Shadow, body, rim and pointer are painted from back to front. The radial gradient starts
        // up and to the left of the centre, so the light seems to come from there.
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillEllipse (cx - r, cy - r + 1.0f, r * 2.0f, r * 2.0f);
        g.setGradientFill (juce::ColourGradient (Colour (0xfff2f6f6), cx - 0.4f * r, cy - 0.6f * r,
                                                 Colour (0xff7d8585), cx + 0.5f * r, cy + r, true));
        g.fillEllipse (cx - r, cy - r, r * 2.0f, r * 2.0f);
        g.setColour (Colour (0xff1e1e1e));
        g.drawEllipse (cx - r, cy - r, r * 2.0f, r * 2.0f, 1.0f);
        pointer (0.25f * r, 0.85f * r, juce::jmax (0.16f * r, 1.5f), Colour (0xff1a1a1a));
    }
}

// Both getTooltipBounds and drawTooltip use this layout, so the measured size fits what is drawn.
// Text with a line break, such as withHelp makes, gets its first line as a bold title and the rest
// as plain text; without one it is all plain.
juce::TextLayout OrvanLookAndFeel::layoutTooltip (const juce::String& text)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::topLeft);

    const int lineBreak = text.indexOfChar ('\n');
    if (lineBreak >= 0)
    {
        s.append (text.substring (0, lineBreak) + "\n", orvanFont (13.5f, juce::Font::bold), Palette::accent);
        s.append (text.substring (lineBreak + 1), orvanFont (13.0f), Palette::text);
    }
    else
    {
        s.append (text, orvanFont (13.0f), Palette::text);
    }

    juce::TextLayout layout;
    layout.createLayout (s, 320.0f);
    return layout;
}

juce::Rectangle<int> OrvanLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> mouse,
                                                         juce::Rectangle<int> parentArea)
{
    const auto layout = layoutTooltip (tipText);
    // The 20 and 14 px are the margins of 10 and 7 px per side that drawTooltip leaves around the
    // text; the numbers have to change in both places.
    const int w = (int) std::ceil (layout.getWidth()) + 20;
    const int h = (int) std::ceil (layout.getHeight()) + 14;

    // The tip opens towards the middle of the area, where there is more room. In an area 1920 px
    // wide with the mouse at 1500, a tip 200 px wide starts at 1500 - 12 - 200 = 1288. The
    // distance is larger on the right, where the pointer itself takes up space.
    const int x = mouse.x < parentArea.getCentreX() ? mouse.x + 24 : mouse.x - 12 - w;
    const int y = mouse.y < parentArea.getCentreY() ? mouse.y + 6 : mouse.y - 6 - h;

    // The size is limited before the position, so that a tip larger than the area can still be
    // moved fully inside it.
    return juce::Rectangle<int> (x, y, juce::jmin (w, parentArea.getWidth()), juce::jmin (h, parentArea.getHeight()))
        .constrainedWithin (parentArea);
}

void OrvanLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.fillAll (Palette::panelBackground.darker (0.2f));
    g.setColour (Palette::accent.withAlpha (0.9f));
    g.fillRect (0, 0, 3, height);
    g.setColour (Palette::outline);
    g.drawRect (0, 0, width, height, 1);

    layoutTooltip (text).draw (g, { 10.0f, 7.0f, (float) width - 20.0f, (float) height - 14.0f });
}

juce::Rectangle<float> OrvanLookAndFeel::alertIconArea (juce::Rectangle<int> box)
{
    // The box keeps 80 px left of the text for an icon; the text starts 30 px
    // down.
    const float size = juce::jmin (44.0f, (float) box.getHeight() - 40.0f);
    // A box 100 px high gets the full 44 px icon and one of 60 px gets 20. At 40 px or less there
    // is no room; the empty rectangle tells drawAlertBox to leave out the icon.
    return size > 0.0f ? juce::Rectangle<float> ((float) box.getX() + 20.0f, (float) box.getY() + 28.0f, size, size)
                       : juce::Rectangle<float>();
}

void OrvanLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&,
                                     juce::TextLayout& textLayout)
{
    const auto bounds = alert.getLocalBounds().reduced (1);
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), 4.0f, 2.0f);
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds.toFloat(), 4.0f);

    // Stays 0 unless an icon is really drawn, so an alert without one gives its text the full
    // width.
    int iconSpace = 0;
    const auto type = alert.getAlertType();
    // Both conditions count: the alert has to ask for an icon and the box has to have room for it.
    if (const auto area = alertIconArea (alert.getLocalBounds()); type != juce::MessageBoxIconType::NoIcon && ! area.isEmpty())
    {
        juce::Path icon;
        juce::Colour colour;
        juce::String mark;
        if (type == juce::MessageBoxIconType::WarningIcon)
        {
            icon.addTriangle (area.getCentreX(), area.getY(), area.getRight(), area.getBottom(), area.getX(), area.getBottom());
            icon = icon.createPathWithRoundedCorners (4.0f);
            colour = Palette::warning;
            mark = "!";
        }
        else
        {
            icon.addEllipse (area);
            colour = Palette::accent;
            // Each type that is neither a warning nor an information is drawn as a question.
            mark = type == juce::MessageBoxIconType::InfoIcon ? "i" : "?";
        }
        g.setColour (colour);
        g.fillPath (icon);
        g.setColour (readableTextColour (colour, juce::Colours::white));
        g.setFont (orvanFont (area.getHeight() * 0.62f, juce::Font::bold));
        // A triangle is widest at its foot, so the mark is centred in the area below its top 22 %,
        // where it has space on both sides. In the circle it is centred as it is.
        g.drawText (mark, area.withTrimmedTop (type == juce::MessageBoxIconType::WarningIcon ? area.getHeight() * 0.22f : 0.0f),
                    juce::Justification::centred, false);
        iconSpace = 80;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    // The text starts 30 px down, next to the icon if there is one. The height leaves out the
    // button row and 20 px more, so the text area ends above the buttons.
    textLayout.draw (g, juce::Rectangle<int> (bounds.getX() + iconSpace, 30, bounds.getWidth() - iconSpace,
                                              bounds.getHeight() - getAlertWindowButtonHeight() - 20).toFloat());
}

void OrvanLookAndFeel::drawStretchableLayoutResizerBar (juce::Graphics& g, int w, int h, bool isVerticalBar,
                                                        bool isMouseOver, bool isMouseDragging)
{
    g.fillAll (Palette::windowBackground);

    // The grip is at most 48 px long and shrinks with a shorter bar. It lies along the bar:
    // upright for a vertical one, flat for a horizontal one.
    const float length = (float) juce::jmin (isVerticalBar ? h : w, 48);
    const auto grip = isVerticalBar ? juce::Rectangle<float> (3.0f, length)
                                    : juce::Rectangle<float> (length, 3.0f);
    g.setColour (isMouseDragging ? Palette::accent
                                 : juce::Colours::white.withAlpha (isMouseOver ? 0.35f : 0.12f));
    g.fillRoundedRectangle (grip.withCentre ({ (float) w * 0.5f, (float) h * 0.5f }), 1.5f);
}

void OrvanLookAndFeel::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File& file,
                                           const juce::String& filename, juce::Image* icon,
                                           const juce::String& fileSizeDescription,
                                           const juce::String& fileTimeDescription, bool isDirectory,
                                           bool isItemSelected, int itemIndex,
                                           juce::DirectoryContentsDisplayComponent& list)
{
    // JUCE hands over its own text only; the file tells the time again. The
    // row shows a date only when it is wide and a file (as JUCE draws it).
    const bool showsDate = width > 450 && ! isDirectory && fileTimeDescription.isNotEmpty();
    // Asking the file for its time means going to the disk, so this is done just for rows that
    // show it. The other rows, such as folders or those 450 px wide or less, pass JUCE's text
    // through unchanged.
    const auto time = showsDate ? dateTimeText (file.getLastModificationTime()) : fileTimeDescription;
    juce::LookAndFeel_V4::drawFileBrowserRow (g, width, height, file, filename, icon, fileSizeDescription, time,
                                              isDirectory, isItemSelected, itemIndex, list);
}
