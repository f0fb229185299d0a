/*
 * Builds the context menu of an item and carries out its duplication. Entries change the item's
 * tree in a new undo transaction, call the session or model functions, or hand over to callbacks
 * set on the canvas. They run after the menu has been built, so they copy the item handle, which
 * refers to the same node, while the canvas, session, edit state and undo manager are held by
 * pointer or reference and must outlive the open menu.
 */
#include "arrange/TimelineCanvas.h"

#include "model/Identifiers.h"
#include "model/ItemOps.h"
#include "model/ProjectTree.h"
#include "model/Session.h"
#include "ui/EditState.h"
#include "ui/TextFormats.h"

#include <cmath>
#include "ui/Questions.h"

namespace
{
// The position in this list is the shape index stored on the item, so reordering it would change
// what existing items mean. The menu loop counts to 5 and must follow the length of the list.
const char* const fadeShapeNames[] = { "Linear", "Rápido", "Lento", "Curva S", "Potência igual" };

// The take-th TAKE child, counting only takes.
juce::ValueTree takeChild (const juce::ValueTree& item, int take)
{
    // The type test comes first in the condition, so n rises only on takes. With another child
    // followed by two takes, take 1 is the third child.
    int n = 0;
    for (const auto& child : item)
        if (child.hasType (IDs::TAKE) && n++ == take)
            return child;

    return {};
}
} // namespace

juce::PopupMenu TimelineCanvas::buildItemMenu (juce::ValueTree item)
{
    auto* undo = session.getUndoManager();
    auto& edit = editState;
    auto& s = session;
    const bool midi = item.getProperty (IDs::kind).toString() == "midi";
    juce::PopupMenu menu;

    // The callback is tested on click, since it may be unset; without it the entry does nothing.
    menu.addItem (utf8 ("Propriedades... (F2)"), [this, item] { if (onItemProperties) onItemProperties (item); });
    if (midi)
        menu.addItem ("Editar notas (piano roll)", [this, item] { if (onEditNotes) onEditNotes (item); });
    menu.addSeparator();

    menu.addItem ("Dividir no cursor", [item, undo, &edit]
    {
        undo->beginNewTransaction ("Dividir item");
        // The edit state is captured by reference, so the split uses the cursor as it stands on
        // click, not when the menu was built.
        splitItem (item, edit.cursor, undo);
    });
    if (! midi)
        menu.addItem ("Dividir nos ataques (transientes)...",
                      [this, item] { if (onSplitAtTransients) onSplitAtTransients (item); });

    if (const int takes = getNumTakes (item); takes > 0)
    {
        juce::PopupMenu takesMenu;
        const int active = item.getProperty (IDs::take, 0);
        // Counts takes, not children, to match the numbering of the take property and of
        // takeChild.
        int k = 0;
        for (const auto& child : item)
        {
            if (! child.hasType (IDs::TAKE))
                continue;

            // k is captured by value, so the increment below does not affect this entry.
            takesMenu.addItem (child.getProperty (IDs::name).toString(), true, k == active, [item, undo, k]
            {
                undo->beginNewTransaction ("Trocar tomada");
                selectTake (item, k, undo);
            });
            ++k;
        }
        takesMenu.addSeparator();
        takesMenu.addItem ("Explodir tomadas em trilhas", [item, undo, &s]
        {
            undo->beginNewTransaction ("Explodir tomadas");
            s.explodeTakes (item);
        });
        // Disabled for a single take, so the last one cannot be deleted from here.
        takesMenu.addItem ("Excluir tomada ativa", takes > 1, false, [item, undo]
        {
            undo->beginNewTransaction ("Excluir tomada");
            // Captures are const in a lambda that is not mutable; this copy of the handle can edit
            // the same node.
            auto target = item;
            const int a = target.getProperty (IDs::take, 0);
            const auto take = takeChild (target, a);
            if (take.isValid())
                target.removeChild (take, undo);
            // Deleting take 2 selects take 1. Deleting take 0 selects 0 again, which is now the
            // take that followed it.
            selectTake (target, std::max (a - 1, 0), undo);
        });
        menu.addSubMenu ("Tomadas (" + juce::String (takes) + ")", takesMenu);
    }

    menu.addItem ("Duplicar", [this, item] { duplicateItem (item); });

    {
        juce::PopupMenu gainMenu;
        for (const int db : { 6, 3, 0, -3, -6, -12 })
            gainMenu.addItem ((db > 0 ? "+" : "") + juce::String (db) + " dB", [item, undo, db]
            {
                undo->beginNewTransaction ("Ganho do item");
                auto target = item;
                // Gain is stored as a linear factor: +6 dB becomes about 1.995, 0 dB exactly 1 and
                // -6 dB about 0.501. The new value replaces the old one and does not add to it.
                target.setProperty (IDs::gain, std::pow (10.0, db / 20.0), undo);
            });
        menu.addSubMenu ("Ganho do item (atual " + gainToDbText (item.getProperty (IDs::gain, 1.0)) + " dB)", gainMenu);
    }

    menu.addItem ("Remover fades", [item, undo]
    {
        undo->beginNewTransaction ("Remover fades");
        auto target = item;
        target.setProperty (IDs::fadeIn, 0.0, undo);
        target.setProperty (IDs::fadeOut, 0.0, undo);
    });

    // The loop runs over addresses, so one body serves both fades; the title is chosen by
    // comparing the pointer, and each action keeps it to know which property to write.
    for (const auto* property : { &IDs::fadeInShape, &IDs::fadeOutShape })
    {
        juce::PopupMenu shapes;
        const int current = item.getProperty (*property, 0);
        for (int i = 0; i < 5; ++i)
            shapes.addItem (utf8 (fadeShapeNames[i]), true, i == current, [item, undo, property, i]
            {
                undo->beginNewTransaction ("Forma do fade");
                auto target = item;
                target.setProperty (*property, i, undo);
            });
        menu.addSubMenu (property == &IDs::fadeInShape ? utf8 ("Forma do fade de entrada")
                                                       : utf8 ("Forma do fade de saída"),
                         shapes);
    }
    menu.addSeparator();

    const bool locked = item.getProperty (IDs::locked, false);
    menu.addItem ("Travar item", true, locked, [item, undo]
    {
        undo->beginNewTransaction ("Travar item");
        auto target = item;
        // Read again on click, so it flips the current state, not the one ticked when the menu was
        // built.
        target.setProperty (IDs::locked, ! (bool) target.getProperty (IDs::locked, false), undo);
    });

    if (onItemCommand)
    {
        // Only the pointer to the name is captured, so pass string literals, which last as long as
        // the program.
        auto command = [this] (const char* name) { return [this, name] { if (onItemCommand) onItemCommand (name); }; };
        menu.addItem ("Agrupar selecionados (Ctrl+G)", edit.selectedItemIds.size() > 1, false, command ("group"));
        menu.addItem ("Desagrupar (Ctrl+Shift+G)", (int) item.getProperty (IDs::group, 0) > 0, false,
                      command ("ungroup"));
        menu.addItem ("Colar (glue) selecionados em um item", ! midi, false, command ("glue"));
        // Only the wording depends on the property; both cases send the same "reverse" command.
        menu.addItem (item.hasProperty (IDs::reversedFrom) ? utf8 ("Desfazer inversão")
                                                           : utf8 ("Inverter (tocar de trás para frente)"),
                      ! midi, false, command ("reverse"));
    }
    menu.addSeparator();

    menu.addItem ("Excluir", [item, undo, &s]
    {
        undo->beginNewTransaction ("Excluir item");
        s.deleteNode (item);
    });

    return menu;
}

void TimelineCanvas::showItemMenu (juce::ValueTree item)
{
    showItemMenu (item, juce::PopupMenu::Options().withTargetComponent (this).withMousePosition());
}

void TimelineCanvas::showItemMenu (juce::ValueTree item, const juce::PopupMenu::Options& where)
{
    buildItemMenu (item).showMenuAsync (where);
}

void TimelineCanvas::duplicateItem (juce::ValueTree item)
{
    // An item without a parent has been removed already; leaving here avoids an empty undo step.
    if (! item.getParent().isValid())
        return;

    session.getUndoManager()->beginNewTransaction ("Duplicar item");

    // The copy keeps the source's group, so it joins the source's item group.
    const auto copies = session.duplicateItems ({ item }, (double) item.getProperty (IDs::length, 0.0));

    // The selection moves from the source to its copies, which are selected by their own ids.
    editState.selectedItemIds.clear();
    for (const auto& copy : copies)
        editState.selectedItemIds.add (copy.getProperty (IDs::id).toString());
    editState.sendChangeMessage();
}
