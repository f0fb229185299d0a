#pragma once

#include "OrvanJuce.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

// Reading and choosing popup-menu entries in tests.
namespace menutest
{
inline juce::StringArray strings (std::initializer_list<juce::String> items)
{
    juce::StringArray result;
    for (const auto& item : items)
        result.add (item);
    return result;
}

// The entries of one menu level as texts, "-" for a separator.
inline juce::StringArray texts (const juce::PopupMenu& menu)
{
    juce::StringArray result;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        result.add (it.getItem().isSeparator ? juce::String ("-") : it.getItem().text);
    return result;
}

// The first entry with that text in the menu or any of its submenus.
inline const juce::PopupMenu::Item* entry (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().text == text)
            return &it.getItem();
    return nullptr;
}

// The entry reached through the submenus named by a path ("Cor|Cor 3").
inline const juce::PopupMenu::Item* find (const juce::PopupMenu& menu, const juce::String& path)
{
    const auto head = path.upToFirstOccurrenceOf ("|", false, false);
    const auto rest = path.fromFirstOccurrenceOf ("|", false, false);
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.text != head)
            continue;
        if (rest.isEmpty())
            return &item;
        return item.subMenu != nullptr ? find (*item.subMenu, rest) : nullptr;
    }
    return nullptr;
}

// The submenu of the entry with that text (searched as entry() does), or an
// empty menu.
inline juce::PopupMenu subMenu (const juce::PopupMenu& menu, const juce::String& name)
{
    const auto* item = entry (menu, name);
    return item != nullptr && item->subMenu != nullptr ? *item->subMenu : juce::PopupMenu();
}

// Runs the action of the entry at the path; a missing or greyed-out entry
// fails the test.
inline void choose (const juce::PopupMenu& menu, const juce::String& path)
{
    const auto* item = find (menu, path);
    ASSERT_NE (item, nullptr) << path;
    ASSERT_TRUE (item->isEnabled) << path;
    ASSERT_TRUE (item->action != nullptr) << path;
    item->action();
}

inline bool ticked (const juce::PopupMenu& menu, const juce::String& path)
{
    const auto* item = find (menu, path);
    return item != nullptr && item->isTicked;
}

// A component in a window of its own on the screen, off the display's edges,
// while this lives; menus that are still open go with it. Check what a
// menu shows before the message loop runs: a real menu closes once another
// program on the display takes the focus.
struct OnScreen
{
    juce::Component window;

    explicit OnScreen (juce::Component& content, juce::Rectangle<int> bounds = { 100, 80, 900, 560 })
    {
        window.setBounds (bounds);
        window.addAndMakeVisible (content);
        content.setTopLeftPosition (20, 30);
        window.addToDesktop (0);
        window.setVisible (true);
    }

    ~OnScreen()
    {
        orvantest::closeOpenMenus();
        window.removeAllChildren();
        window.removeFromDesktop();
    }
};

// The menu that opened last has its left or right edge at the pointer's x
// and spans its y (one too tall for the room below moves up).
inline ::testing::AssertionResult openedAt (juce::Point<int> pointer)
{
    auto* menu = juce::Component::getCurrentlyModalComponent();
    if (menu == nullptr)
        return ::testing::AssertionFailure() << "no menu opened";
    const auto b = menu->getScreenBounds();
    const bool edgeAtPointer = std::abs (b.getX() - pointer.x) <= 2 || std::abs (b.getRight() - pointer.x) <= 2;
    if (edgeAtPointer && b.getY() <= pointer.y + 2 && b.getBottom() >= pointer.y - 2)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "menu at " << b.toString() << " for the pointer at " << pointer.toString();
}
} // namespace menutest
