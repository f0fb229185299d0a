#pragma once

#include "OrvanJuce.h"

class Session;

// The strip of open projects at the top of the main window: one tab per
// project of the Session (at most four), a close box on the active and the
// hovered tab, and "+" while fewer than four are open. It changes nothing
// itself except the tab order (dragging); selecting, closing, the menu and
// new tabs go to the callbacks its owner sets. Message thread only.
class ProjectTabs : public juce::Component,
                    public juce::SettableTooltipClient
{
public:
    static constexpr int maxTabs = 4;

    explicit ProjectTabs (Session& session);

    std::function<void (int index)> onSelect;
    std::function<void (int index)> onClose;
    std::function<void()> onNewTab;
    std::function<void (int index, juce::Point<int> screenPosition)> onMenu;

    // Where everything sits in a strip of the given size with n tabs open.
    struct Geometry
    {
        int pitch = 0;      // whole pixels from one tab to the next
        int inset = 0;      // vertical inset of the boxes
        int height = 0;     // height of a tab box
        int numTabs = 0;

        juce::Rectangle<int> tab (int index) const;
        juce::Rectangle<int> closeBox (int index) const;
        juce::Rectangle<int> title (int index) const;
        juce::Rectangle<int> number (int index) const;
        juce::Rectangle<int> plusButton() const;     // empty with four tabs
        int tabAt (juce::Point<int> p) const;       // -1 outside every tab
        int slotFor (int x) const;                  // drop slot for a drag, 0..numTabs-1
    };
    static Geometry geometry (int width, int height, int numTabs);

    // The title shortened in the middle with an ellipsis until it fits the
    // width in the font; the ellipsis alone when nothing else fits.
    static juce::String shortenTitle (const juce::String& title, const juce::Font& font, int width);

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

private:
    Geometry currentGeometry() const;
    void updateHover (juce::Point<int> p);

    Session& session;
    int hoveredTab = -1;
    int hoveredClose = -1;
    int draggedTab = -1;
    bool overPlus = false;

    JUCE_DECLARE_NON_COPYABLE (ProjectTabs)
};
