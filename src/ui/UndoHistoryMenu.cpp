#include "ui/UndoHistoryMenu.h"

juce::String UndoHistoryMenu::currentStateText()
{
    return "> Estado atual";
}

juce::PopupMenu UndoHistoryMenu::build (const juce::UndoManager& undo,
                                        std::function<void (bool redo, int steps)> onChoice)
{
    juce::PopupMenu menu;
    const auto entry = [&menu, &onChoice] (const juce::String& text, bool redo, int steps)
    {
        juce::PopupMenu::Item item (text);
        item.action = [onChoice, redo, steps]
        {
            if (onChoice != nullptr)
                onChoice (redo, steps);
        };
        menu.addItem (std::move (item));
    };

    // The redo list starts with the next step; the menu shows it nearest to
    // the present, so it is read backwards.
    const auto redos = undo.getRedoDescriptions();
    for (int n = redos.size(); --n >= 0;)
        entry ("  " + redos[n] + "  (refazer)", true, n + 1);

    menu.addItem (currentStateText(), false, true, nullptr);

    const auto undos = undo.getUndoDescriptions();
    for (int i = 0; i < undos.size(); ++i)
        entry ("  " + undos[i], false, i + 1);

    return menu;
}
