// The transport bar's mouse handling, typed dialogs and menus.

#include "arrange/TransportBar.h"

#include "arrange/TransportEdits.h"
#include "arrange/TransportTexts.h"
#include "engine/TempoMap.h"
#include "model/Session.h"
#include "ui/commands/CommandIds.h"
#include "ui/EditState.h"
#include "ui/Questions.h"
#include "ui/TextFormats.h"

// The automation cell is tested before the popup-button check, so either mouse button opens its
// menu, while the selection block and the clock answer only to a popup click. Cells the current
// layout leaves out are empty rectangles, which contain no point, so no check for the mobile
// layout is needed.
void TransportBar::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    if (layout.automationCell.contains (p))
    {
        showGlobalAutomationMenu();
        return;
    }
    if (! e.mods.isPopupMenu())
        return;

    if (layout.selectionBlock.contains (p))
    {
        const char* const names[] = { "Compassos.tempos", "Minutos:segundos", "Segundos", "Amostras",
                                      "Horas:min:seg:quadros" };
        juce::PopupMenu m;
        // The item callbacks run after this method has returned. They hold the EditState, which
        // outlives the bar, instead of the bar itself, so they need no alive token.
        auto* state = &editState;
        // The index is itself the value stored in timeFormat, so reordering the names would change
        // which format each item selects.
        for (int i = 0; i < 5; ++i)
            m.addItem (names[i], true, editState.timeFormat == i, [state, i]
                       {
                           state->timeFormat = i;
                           state->sendChangeMessage();
                       });
        m.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition());
    }
    else if (layout.clockCell.contains (p))
    {
        juce::PopupMenu m;
        auto* manager = &commands;
        m.addItem ("Ir para... (Ctrl+J)", [manager] { manager->invokeDirectly (cmdGoTo, true); });
        m.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition());
    }
}

// Hidden cells are empty and fall through to the next test. The index of a selection cell is
// passed on as the "which" of editSelection: 0 start, 1 end, 2 length.
void TransportBar::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    if (layout.tempoCell.contains (p))
        editTempo();
    else if (layout.signatureCell.contains (p))
        editSignature();
    else if (layout.clockCell.contains (p))
        invoke (cmdGoTo);
    else
        for (int i = 0; i < 3; ++i)
            if (layout.selectionCells[(size_t) i].contains (p))
                editSelection (i);
}

void TransportBar::showGlobalAutomationMenu()
{
    struct Entry
    {
        const char* text;
        const char* mode;
    };
    const Entry entries[] = {
        { "Desligado (cada trilha no seu modo)", "" },
        { "Ler (read) em todas", "read" },
        { "Toque (touch) em todas", "touch" },
        { "Trava (latch) em todas", "latch" },
        { "Escrever (write) em todas", "write" },
    };

    juce::PopupMenu m;
    // The pick arrives later and the callback reads a member of the bar, so the token has to be
    // tested before onAutomationOverride is touched.
    std::weak_ptr<bool> token = alive;
    for (const auto& entry : entries)
    {
        // Copied into a String captured by value, because the entries array is gone by the time an
        // item is picked.
        const juce::String mode (entry.mode);
        m.addItem (entry.text, true, editState.automationOverride == mode, [this, token, mode]
                   {
                       if (! token.expired() && onAutomationOverride)
                           onAutomationOverride (mode);
                   });
    }
    m.showMenuAsync (juce::PopupMenu::Options()
                         .withTargetComponent (this)
                         .withTargetScreenArea (localAreaToGlobal (layout.automationCell)));
}

void TransportBar::runTypedDialog (const juce::String& title, const juce::String& message, const juce::String& value,
                                   std::function<void (const juce::String&)> onOk)
{
    // The answer comes back asynchronously. The weak token expires with the bar and onOk is then
    // skipped, which is what lets the callers' lambdas capture a plain this.
    std::weak_ptr<bool> token = alive;
    Questions::current().askText (title, message, value, this, [token, onOk] (const juce::String& text)
    {
        if (! token.expired())
            onOk (text);
    });
}

void TransportBar::editTempo()
{
    runTypedDialog ("Andamento", "BPM no ponto atual:", TransportTexts::bpmText (shownBpm),
                    [this] (const juce::String& text)
                    {
                        // The cursor is read on confirmation, not when the dialog opens. The
                        // display is refreshed only if the text was accepted.
                        if (TransportEdits::applyTempo (session, editState.cursor, text))
                            refresh();
                    });
}

void TransportBar::editSignature()
{
    runTypedDialog (utf8 ("Fórmula de compasso"), "Ex.: 4/4, 3/4, 6/8",
                    juce::String (shownNum) + "/" + juce::String (shownDen),
                    [this] (const juce::String& text)
                    {
                        if (TransportEdits::applySignature (session, editState.cursor, text))
                            refresh();
                    });
}

void TransportBar::editSelection (int which)
{
    which = juce::jlimit (0, 2, which);
    const char* const titles[] = { "Início da seleção", "Fim da seleção",
                                   "Duração da seleção" };
    // Without a selection both ends fall back to the cursor: at 8 s the dialogs offer 8.000, 8.000
    // and 0.000, and a length of 4 s then selects 8 to 12.
    const auto hasSelection = editState.loopB > editState.loopA;
    const auto start = hasSelection ? editState.loopA : editState.cursor;
    const auto end = hasSelection ? editState.loopB : editState.cursor;
    const double shown[] = { start, end, end - start };

    // Only the offered text is rounded to three decimals. The lambda keeps the full start and end
    // from the moment of opening, so an end at 12.34567 stays exact when just the start is edited.
    runTypedDialog (utf8 (titles[which]),
                    utf8 ("Em segundos (ex.: 12.5) ou compasso.tempo.centésimos (ex.: 5.1.00)"),
                    juce::String (shown[which], 3),
                    [this, which, start, end] (const juce::String& text)
                    {
                        TransportEdits::applySelection (session, editState, which, start, end, text);
                    });
}
