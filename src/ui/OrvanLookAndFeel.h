#pragma once

#include "OrvanJuce.h"
#include "ui/Palette.h"

#include <utility>
#include <vector>

// The program's look: six themes with one accent colour. The state is
// Palette and themedLook, not this object, so views read the colours
// directly; this class pushes them into JUCE's colour ids and draws JUCE's
// own widgets to match. Message thread only.
class OrvanLookAndFeel : public juce::LookAndFeel_V4
{
public:
    OrvanLookAndFeel();

    // Writes the named theme's colours into Palette and sets themedLook. The
    // name is compared case-sensitively; an unknown or empty one gives
    // "Escuro". The accent and the colours that follow it are left alone.
    static void applyTheme (const juce::String& themeName);

    // Sets the accent and the colours that follow it; under "Orvan" the edit
    // cursor follows too. Call applyTheme first, as start-up does.
    static void setAccentColour (juce::Colour colour);

    // Pushes Palette into this look-and-feel's colour scheme and colour ids,
    // for JUCE's own widgets. Call after applyTheme and setAccentColour.
    void applyPalette();

    // The six themes in menu order, "Orvan" first (the default).
    static juce::StringArray getThemeNames();

    // The accent presets in menu order: name and colour.
    static const std::vector<std::pair<juce::String, juce::Colour>>& getAccentPresets();

    // Windows paint through a FrameRenderer, so views can copy finished
    // opaque pictures into the frame.
    std::unique_ptr<juce::LowLevelGraphicsContext> createGraphicsContext (
        const juce::Image& imageToRenderOn, juce::Point<int> origin, const juce::RectangleList<int>& initialClip) override;

    // ScrollBar
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    int getDefaultScrollbarWidth() override;

    // Button
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

    // TextEditor
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    // PopupMenu and menu bar
    void drawPopupMenuBackgroundWithOptions (juce::Graphics&, int width, int height,
                                             const juce::PopupMenu::Options&) override;
    void drawPopupMenuItemWithOptions (juce::Graphics&, const juce::Rectangle<int>& area, bool isHighlighted,
                                       const juce::PopupMenu::Item& item, const juce::PopupMenu::Options&) override;
    juce::Font getPopupMenuFont() override;
    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar,
                                juce::MenuBarComponent&) override;
    juce::Font getMenuBarFont (juce::MenuBarComponent&, int itemIndex, const juce::String& itemText) override;
    void drawMenuBarItem (juce::Graphics&, int width, int height, int itemIndex, const juce::String& itemText,
                          bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar, juce::MenuBarComponent&) override;

    // ComboBox
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;

    // Slider
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    // TooltipWindow
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    // AlertWindow: the icon whole in the left margin the box keeps for it,
    // beside the text rather than under it.
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    // Where the icon goes in a box of that size (empty for a box without one).
    static juce::Rectangle<float> alertIconArea (juce::Rectangle<int> box);

    // File lists (media explorer, file choosers): dates as Brazilian users
    // read them, where JUCE writes "27 Dec '26 14:05".
    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File& file,
                             const juce::String& filename, juce::Image* icon, const juce::String& fileSizeDescription,
                             const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected,
                             int itemIndex, juce::DirectoryContentsDisplayComponent&) override;

    // StretchableLayoutResizerBar
    void drawStretchableLayoutResizerBar (juce::Graphics&, int w, int h, bool isVerticalBar, bool isMouseOver,
                                          bool isMouseDragging) override;

    // The tooltip's text as it is drawn: a text with a line break shows its
    // first line as a bold accent title. At most 320 px wide.
    static juce::TextLayout layoutTooltip (const juce::String& text);

private:
    void drawVerticalFader (juce::Graphics&, int x, int y, int width, int height, float sliderPos, juce::Slider&);
    void drawHorizontalSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, juce::Slider&);

    JUCE_DECLARE_NON_COPYABLE (OrvanLookAndFeel)
};
