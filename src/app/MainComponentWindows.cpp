// The dialogs and menus whose logic lives in MainComponent itself: the
// key-mapping editor, the split at attacks, the OSC settings, the
// undo-history menu and the one-button menu for small screens.
#include "app/MainComponent.h"

#include "model/Session.h"
#include "ui/KeyMappingEditor.h"
#include "ui/Palette.h"
#include "ui/Questions.h"
#include "ui/TextFormats.h"
#include "ui/TransientSplit.h"
#include "ui/UndoHistoryMenu.h"

namespace
{
// Each default serves twice, as the text the OSC dialog starts with and as the fallback when the
// setting is read back, so a missing key means the same in both places.
constexpr int oscPortDefault = 8000;
constexpr int oscSendPortDefault = 9000;
const char* const oscSendHostDefault = "127.0.0.1";
} // namespace

// Returns a port from 1 to 65535, or 0 for text that is no such number. Blanks around the text are
// dropped, so " 8000 " gives 8000, while "", "-1", "80a" and "70000" all give 0.
int MainComponent::oscPortFromText (const juce::String& text)
{
    const auto digits = text.trim();
    // getIntValue would read "80a" as 80, so the whole text must be digits first. The limit of
    // five characters keeps the value at 99999 or less, far from overflowing an int, before the
    // range is checked.
    if (digits.isEmpty() || digits.length() > 5 || ! digits.containsOnly ("0123456789"))
        return 0;

    const auto port = digits.getIntValue();
    return port >= 1 && port <= 65535 ? port : 0;
}

// Asks for the two split parameters and does the work in the answer callback. The callback holds
// its own copy of the array, so a selection changed while the form is open does not alter which
// items are split.
void MainComponent::showDynamicSplit (const juce::Array<juce::ValueTree>& items)
{
    if (items.isEmpty())
        return;

    Questions::Form form;
    form.title = utf8 ("Dividir nos ataques");
    form.message = utf8 ("Divide os itens de áudio em cada transiente detectado.");
    form.fields.push_back ({ "sens", "Sensibilidade", {}, TransientSplit::sensitivityNames(), TransientSplit::defaultSensitivity });
    form.fields.push_back ({ "gap", utf8 ("Distância mínima entre divisões (ms)"), "60", {}, 0 });
    form.buttons = { "Dividir", "Cancelar" };
    form.owner = this;

    // The answer can arrive after this component is gone; the pointer then reads as null and the
    // callback stops.
    juce::Component::SafePointer<MainComponent> safe (this);
    Questions::current().askForm (form, [safe, items] (int answer, const Questions::Form& filled)
    {
        // Answer 0 is the first button, "Dividir"; any other answer leaves the items alone.
        if (answer != 0 || safe == nullptr)
            return;

        // The keys must match those given to the form above. The sensitivity is a choice, read by
        // its index, while the gap is free text that TransientSplit turns into a value.
        const auto sensitivity = TransientSplit::sensitivityFor (filled.find ("sens")->chosen);
        const auto gap = TransientSplit::minimumGapFor (filled.find ("gap")->text);

        if (TransientSplit::splitItems (safe->session, items, sensitivity, gap) == 0)
            safe->showMessage ("Nenhum ataque encontrado com essa sensibilidade.");

        // Sent once for the whole batch, and also when nothing was split.
        safe->editState.sendChangeMessage();
    });
}

// Fills the dialog from the user settings, and on a valid answer writes the settings first and
// then lets applyOscSettings act on them. The answers come back by position: 0 is the input port,
// 1 the host and 2 the return port.
void MainComponent::showOscSettings()
{
    auto* user = settings.getUserSettings();
    const auto stored = [user] (const char* key, const juce::String& fallback)
    {
        return user != nullptr ? user->getValue (key, fallback) : fallback;
    };

    const std::vector<Questions::TextField> fields {
        { "port", "Porta de entrada:", stored ("oscPort", juce::String (oscPortDefault)) },
        { "host", "Enviar retorno para (IP):", stored ("oscSendHost", oscSendHostDefault) },
        { "sendPort", "Porta de retorno:", stored ("oscSendPort", juce::String (oscSendPortDefault)) },
    };

    juce::Component::SafePointer<MainComponent> safe (this);
    Questions::current().askTexts (this, "Controle OSC",
                                   utf8 ("Controle o Orvan por apps OSC (TouchOSC, Open Stage Control...).\n"
                                         "Endereços: /play /stop /record /start /marker/next /marker/prev /action <nome>\n"
                                         "/tempo <bpm> /master/volume <dB> /track/<n>/volume|pan|mute|solo|arm"),
                                   fields, { "Ativar", "Desativar", "Cancelar" },
                                   [safe] (int answer, const juce::StringArray& texts)
    {
        // 0 is "Ativar" and 1 is "Desativar"; cancelling changes nothing, not even edited texts.
        if ((answer != 0 && answer != 1) || safe == nullptr)
            return;

        // Looked up again instead of capturing the pointer used to fill the fields, since the
        // dialog may stay open for a while.
        auto* s = safe->settings.getUserSettings();
        if (s == nullptr)
            return;

        const auto enable = answer == 0;
        const auto port = oscPortFromText (texts[0]);
        const auto sendPort = oscPortFromText (texts[2]);
        // When both ports are bad the input port is the one named, because it is tested first.
        const juce::String badPort = port == 0 ? utf8 ("A porta de entrada") : sendPort == 0 ? utf8 ("A porta de retorno") : juce::String();

        // A port that is no number from 1 to 65535 would bind a port the
        // system picks; the stored settings stay as they were. Switching off
        // still switches off: the ports do not matter then.
        if (badPort.isNotEmpty())
        {
            safe->showMessage (badPort + utf8 (" deve ser um número inteiro de 1 a 65535.")
                               + (enable ? utf8 (" O controle OSC ficou como estava.") : juce::String()));
            if (! enable)
            {
                // Just the switch is stored here, so the rejected texts do not replace the ports
                // and host saved earlier.
                s->setValue ("oscEnabled", false);
                safe->applyOscSettings();
            }
            return;
        }

        // All four values go in before applyOscSettings, which takes no arguments and reads them
        // back from the settings.
        s->setValue ("oscEnabled", enable);
        s->setValue ("oscPort", port);
        s->setValue ("oscSendHost", texts[1].trim());
        s->setValue ("oscSendPort", sendPort);
        safe->applyOscSettings();

        // Starting can fail even with a valid port. applyOscSettings has then shown the error
        // itself, so success is announced only when the control really listens.
        if (enable && safe->oscControl.isListening())
            Questions::current().showMessage ("Orvan", "OSC ativo na porta " + juce::String (port) + ".",
                                              Questions::Icon::info);
    });
}

// Brings the OSC control in line with the stored settings. It stops first in every case, so
// repeated calls restart it, and a missing settings file or a cleared "oscEnabled" leaves it
// stopped.
void MainComponent::applyOscSettings()
{
    oscControl.stop();

    auto* user = settings.getUserSettings();
    if (user == nullptr || ! user->getBoolValue ("oscEnabled", false))
        return;

    // A settings file edited by hand can hold any text: never let it bind a
    // port the system picks.
    const auto port = oscPortFromText (user->getValue ("oscPort", juce::String (oscPortDefault)));
    if (port == 0)
    {
        showMessage (utf8 ("A porta OSC guardada nas configurações não é um número de 1 a 65535."));
        return;
    }

    juce::String error;
    if (! oscControl.start (port, user->getValue ("oscSendHost", oscSendHostDefault),
                            oscPortFromText (user->getValue ("oscSendPort", juce::String (oscSendPortDefault))), error))
        showMessage (error);
}

// Builds a menu whose entries jump several undo or redo steps at once; without an undo manager the
// menu is empty.
juce::PopupMenu MainComponent::getUndoHistoryMenu()
{
    auto* undo = session.getUndoManager();
    if (undo == nullptr)
        return {};

    juce::Component::SafePointer<MainComponent> safe (this);
    return UndoHistoryMenu::build (*undo, [safe] (bool redo, int steps)
    {
        if (safe == nullptr)
            return;

        // The manager is fetched again at the time of the click. An entry 3 steps back calls undo
        // up to three times and stops early at the first step that reports failure.
        if (auto* current = safe->session.getUndoManager())
            for (int i = 0; i < steps; ++i)
                if (! (redo ? current->redo() : current->undo()))
                    break;

        safe->editState.sendChangeMessage();
    });
}

void MainComponent::showUndoHistory()
{
    // Aimed at the whole component, the menu would open below the window.
    const auto place = undoHistoryPlace (getScreenBounds(), juce::Desktop::getMousePosition());
    getUndoHistoryMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this)
                                            .withTargetScreenArea (juce::Rectangle<int> (1, 1).withPosition (place)));
}

// Gives the mouse position when it is over the window, otherwise a point near the top centre. A
// window at (0, 0) of 1000 x 600 gives (380, 80); with a height of 200 the y becomes 50, so the
// menu still starts inside a low window.
juce::Point<int> MainComponent::undoHistoryPlace (juce::Rectangle<int> mainOnScreen, juce::Point<int> mouse)
{
    if (mainOnScreen.contains (mouse))
        return mouse;
    return { mainOnScreen.getCentreX() - 120, mainOnScreen.getY() + juce::jmin (80, mainOnScreen.getHeight() / 4) };
}

// Nests the whole menu bar in one menu. The position of a name is also the index handed to
// getMenuForIndex, so both must keep the same order.
juce::PopupMenu MainComponent::getMobileMenu()
{
    juce::PopupMenu menu;
    const auto names = getMenuBarNames();
    for (int i = 0; i < names.size(); ++i)
        menu.addSubMenu (names[i], getMenuForIndex (i, names[i]));
    return menu;
}

void MainComponent::showMobileMenu()
{
    juce::Component::SafePointer<MainComponent> safe (this);
    getMobileMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (transportBar.get())
                                       .withStandardItemHeight (40),
                                   [safe] (int result)
                                   {
                                       // Result 0 means the menu was dismissed. Other results may
                                       // be passed on freely, since menuItemSelected ignores ids
                                       // outside the recent-project range.
                                       if (safe != nullptr && result != 0)
                                           safe->menuItemSelected (result, 0);
                                   });
}
