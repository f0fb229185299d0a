#pragma once

#include "OrvanJuce.h"

// Help for every menu entry and control: a table of names and one- or
// two-sentence descriptions in Portuguese. Menus show it in a bubble beside
// the open menu once an item stays highlighted for 550 ms (the look-and-feel
// reports each painted item); tooltips get it as a second line through
// withHelp. Message thread only.
class MenuHelp : private juce::Timer
{
public:
    // The description for a menu or tooltip text, or an empty string. Only the
    // first line counts; surrounding blanks, trailing "..." and ":" and letter
    // case are ignored. Exact names win over prefix names, the first prefix
    // name in table order over later ones; a text ending in "(...)" is tried
    // again without that part (a key name after a command).
    static juce::String findHelp (const juce::String& text);

    // The tooltip to show: the tooltip and, on a second line, its description.
    // Unchanged when it is empty, already has two lines, or has no other help.
    static juce::String withHelp (const juce::String& tooltip);

    // How many names the table holds, and how many of them are prefixes.
    static int getNumEntries();
    static int getNumPrefixEntries();

    static MenuHelp& getInstance();

    // Called for each painted popup-menu item that is not a separator or a
    // custom component; only changes of the highlighted item count.
    void itemHighlighted (const juce::String& itemText, bool isHighlightedAndEnabled);

    // Forgets the shown item and takes the bubble off the screen.
    void hideBubble();

    // True while the bubble is on the screen.
    bool isShowingBubble() const;

    // The text of the highlighted item of the open menu, whose help shows
    // or is waited on; empty once no item of an open menu is highlighted.
    juce::String getHighlightedItem() const   { return currentItem; }

    // Ends the menu help for good; called once at application exit, before
    // the windows go.
    void shutdown();

    // The bubble's position on the screen. menus holds the screen bounds of
    // the open menu windows, outermost first; the last one holds the
    // highlighted item. The bubble goes where it covers none of them: beside
    // the menus on the side away from the one submenus open towards, else
    // below them, above them, or past the submenus; the mouse sets its height
    // beside a menu. Only when none of these fits the user area of the
    // display does it sit beside the last menu regardless.
    static juce::Point<int> bubblePosition (const juce::Array<juce::Rectangle<int>>& menus, juce::Point<int> mouse,
                                            juce::Rectangle<int> userArea, juce::Point<int> bubbleSize);

    // The screen bounds of the open popup-menu windows, outermost first.
    static juce::Array<juce::Rectangle<int>> openMenuBounds();

    // The bubble's bounds on the screen, or an empty rectangle when it is not
    // showing.
    juce::Rectangle<int> getBubbleBounds() const;

    // The bubble: a title and a description, laid out at most 300 px wide.
    class Bubble : public juce::Component
    {
    public:
        void setContent (const juce::String& title, const juce::String& text);
        void paint (juce::Graphics&) override;

    private:
        juce::TextLayout layout;
    };

private:
    MenuHelp() = default;
    ~MenuHelp() override;
    void timerCallback() override;
    void showBubbleFor (const juce::String& item, const juce::String& help);
    void placeBubble();

    std::unique_ptr<Bubble> bubble;
    juce::String currentItem, shownItem;
    juce::WeakReference<juce::Component> menuWindow;
    juce::Array<juce::Rectangle<int>> placedBeside;   // the open menus when the bubble was last placed
    juce::uint32 highlightTime = 0;
};
