#pragma once

#include "TestSupport.h"
#include "ui/Translation.h"

#include <functional>

namespace orvantest
{
// The program's translation installed while it lives, as at start-up.
struct ScopedTranslation
{
    ScopedTranslation()  { juce::LocalisedStrings::setCurrentMappings (makePortugueseTranslation().release()); }
    ~ScopedTranslation() { juce::LocalisedStrings::setCurrentMappings (nullptr); }
};

// The texts a component and everything inside it put on screen: labels,
// button texts and tooltips, combo-box texts and entries, column names,
// text-editor contents and window titles. Hidden components show nothing.
inline juce::StringArray shownTexts (juce::Component& root)
{
    juce::StringArray texts;
    const auto add = [&texts] (const juce::String& text)
    {
        if (text.trim().isNotEmpty())
            texts.addIfNotAlreadyThere (text);
    };

    std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
    {
        if (! c.isVisible())
            return;
        if (auto* label = dynamic_cast<juce::Label*> (&c))
            add (label->getText());
        if (auto* button = dynamic_cast<juce::Button*> (&c))
            add (button->getButtonText());
        if (auto* tip = dynamic_cast<juce::SettableTooltipClient*> (&c))
            add (tip->getTooltip());
        if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
        {
            add (box->getText());
            add (box->getTextWhenNothingSelected());
            add (box->getTextWhenNoChoicesAvailable());
            for (int i = 0; i < box->getNumItems(); ++i)
                add (box->getItemText (i));
        }
        if (auto* header = dynamic_cast<juce::TableHeaderComponent*> (&c))
            for (int i = 0; i < header->getNumColumns (true); ++i)
                add (header->getColumnName (header->getColumnIdOfIndex (i, true)));
        if (auto* editor = dynamic_cast<juce::TextEditor*> (&c))
            add (editor->getText());
        if (auto* window = dynamic_cast<juce::TopLevelWindow*> (&c))
            add (window->getName());
        for (auto* child : c.getChildren())
            walk (*child);
    };
    walk (root);
    return texts;
}

// The first component of that type inside root (root included) that
// matches, or null.
template <typename Type>
Type* findInside (juce::Component& root, std::function<bool (Type&)> matches = {})
{
    if (auto* found = dynamic_cast<Type*> (&root); found != nullptr && (matches == nullptr || matches (*found)))
        return found;
    for (auto* child : root.getChildren())
        if (auto* found = findInside<Type> (*child, matches))
            return found;
    return nullptr;
}

// The button with that text inside root, or null.
inline juce::Button* buttonInside (juce::Component& root, const juce::String& text)
{
    return findInside<juce::Button> (root, [&text] (juce::Button& b) { return b.getButtonText() == text; });
}

// JUCE's own file chooser once it is on screen, or null.
inline juce::FileChooserDialogBox* openFileChooser()
{
    juce::FileChooserDialogBox* dialog = nullptr;
    runMessageLoopUntil ([&]
    {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* d = dynamic_cast<juce::FileChooserDialogBox*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                dialog = d;
        return dialog != nullptr;
    });
    return dialog;
}

// The entries of a menu and its submenus.
inline juce::StringArray menuTexts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().text.isNotEmpty())
            texts.add (it.getItem().text);
    return texts;
}

// Those of the texts that are English ones the translation has a
// Portuguese text for: shown untranslated.
inline juce::StringArray leftInEnglish (const juce::StringArray& texts)
{
    const auto portuguese = makePortugueseTranslation();
    juce::StringArray english;
    for (const auto& text : texts)
        if (portuguese->translate (text) != text)
            english.add (text);
    return english;
}
} // namespace orvantest
