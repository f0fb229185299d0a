#pragma once

#include "OrvanJuce.h"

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
} // namespace menutest
