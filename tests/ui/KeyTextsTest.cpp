/*
 * Turns key presses into the shortcut texts shown to the user, in Portuguese, and checks both the
 * single key and the list of keys a command has.
 */
#include "TestSupport.h"
#include "ui/KeyTexts.h"
#include "ui/TextFormats.h"

TEST (KeyTexts, KeysReadAsBrazilianShortcuts)
{
    using KP = juce::KeyPress;
    // JUCE's commandModifier is the Ctrl key everywhere but on macOS, where it is Command; the
    // expected "Ctrl" texts rest on that.
    const auto ctrl = juce::ModifierKeys::commandModifier, alt = juce::ModifierKeys::altModifier,
               shift = juce::ModifierKeys::shiftModifier;
    // Letters are given in lower case and read in capitals: 'n' with Ctrl and Alt gives
    // "Ctrl+Alt+N". An invalid, default-made key press must give an empty text.
    const std::pair<KP, const char*> cases[] = {
        { KP ('n', ctrl | alt, 0), "Ctrl+Alt+N" },
        { KP (KP::returnKey, alt, 0), "Alt+Enter" },
        { KP (KP::insertKey), "Insert" },
        { KP (KP::leftKey, alt, 0), "Alt+Seta para a esquerda" },
        { KP (KP::rightKey), "Seta para a direita" },
        { KP (KP::upKey), "Seta para cima" },
        { KP (KP::downKey, shift, 0), "Shift+Seta para baixo" },
        { KP (KP::spaceKey), "Espaço" },
        { KP (KP::spaceKey, ctrl, 0), "Ctrl+Espaço" },
        // Modifiers in the order Brazilian keyboards' guides write them.
        { KP ('s', ctrl | shift | alt, 0), "Ctrl+Alt+Shift+S" },
        { KP ('z', ctrl | shift, 0), "Ctrl+Shift+Z" },
        { KP ('a', 0, 0), "A" },
        { KP ('=', 0, 0), "=" },
        { KP ('[', 0, 0), "[" },
        { KP (KP::deleteKey, ctrl, 0), "Ctrl+Del" },
        { KP (KP::backspaceKey), "Backspace" },
        { KP (KP::escapeKey), "Esc" },
        { KP (KP::tabKey), "Tab" },
        { KP (KP::homeKey), "Home" },
        { KP (KP::pageDownKey), "Page Down" },
        { KP (KP::F2Key), "F2" },
        { KP (KP::F4Key, ctrl, 0), "Ctrl+F4" },
        { KP (KP::F20Key), "F20" },
        { KP (KP::numberPad7), "Num 7" },
        { KP (KP::numberPadAdd), "Num +" },
        // A slash typed with Shift on some layouts is still the slash key.
        { KP ('7', shift, '/'), "/" },
        { KP(), "" },
    };
    for (const auto& [key, text] : cases)
        EXPECT_EQ (keyText (key), utf8 (text)) << key.getTextDescription();
}

TEST (KeyTexts, ACommandShowsAllItsKeysInMappingOrder)
{
    juce::ApplicationCommandManager commands;
    for (const int id : { 7, 8 })
    {
        // A command must be registered, with a name, before it gets keys: JUCE's mapping set
        // ignores a key added for an id its manager does not know.
        juce::ApplicationCommandInfo info (id);
        info.shortName = "comando " + juce::String (id);
        commands.registerCommand (info);
    }
    commands.getKeyMappings()->addKeyPress (7, juce::KeyPress ('=', 0, 0));
    commands.getKeyMappings()->addKeyPress (7, juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::altModifier, 0));
    EXPECT_EQ (commandKeysText (commands, 7), "=, Alt+Enter");
    // Command 8 is registered but has no key, so its text is empty, with no separator.
    EXPECT_EQ (commandKeysText (commands, 8), juce::String());
}
