/*
 * Turns key presses into the shortcut text that users read. keyText returns nothing for an empty
 * press; otherwise it writes the modifiers and appends what nameOfKey finds in the name table, the
 * function and number pad ranges, the printable characters or, last, as a hex code.
 * commandKeysText joins those texts for the presses mapped to one command. Nothing is cached, so a
 * changed mapping shows at the next call.
 */
#include "ui/KeyTexts.h"

#include "ui/TextFormats.h"

namespace
{
struct KeyName
{
    int code;
    const char* name;
};

// Some names hold accents as UTF-8 bytes, so they have to pass through utf8 on the way into a
// juce::String.
const KeyName keyNames[] = {
    { juce::KeyPress::spaceKey, "Espaço" },
    { juce::KeyPress::returnKey, "Enter" },
    { juce::KeyPress::escapeKey, "Esc" },
    { juce::KeyPress::backspaceKey, "Backspace" },
    { juce::KeyPress::leftKey, "Seta para a esquerda" },
    { juce::KeyPress::rightKey, "Seta para a direita" },
    { juce::KeyPress::upKey, "Seta para cima" },
    { juce::KeyPress::downKey, "Seta para baixo" },
    { juce::KeyPress::pageUpKey, "Page Up" },
    { juce::KeyPress::pageDownKey, "Page Down" },
    { juce::KeyPress::homeKey, "Home" },
    { juce::KeyPress::endKey, "End" },
    { juce::KeyPress::deleteKey, "Del" },
    { juce::KeyPress::insertKey, "Insert" },
    { juce::KeyPress::tabKey, "Tab" },
    { juce::KeyPress::playKey, "Reproduzir" },
    { juce::KeyPress::stopKey, "Parar" },
    { juce::KeyPress::fastForwardKey, "Avançar" },
    { juce::KeyPress::rewindKey, "Retroceder" },
    { juce::KeyPress::numberPadAdd, "Num +" },
    { juce::KeyPress::numberPadSubtract, "Num -" },
    { juce::KeyPress::numberPadMultiply, "Num *" },
    { juce::KeyPress::numberPadDivide, "Num /" },
    { juce::KeyPress::numberPadSeparator, "Num Separador" },
    { juce::KeyPress::numberPadDecimalPoint, "Num ," },
    { juce::KeyPress::numberPadEquals, "Num =" },
    { juce::KeyPress::numberPadDelete, "Num Del" },
};

juce::String nameOfKey (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();

    // The table comes first, so a key listed there keeps that name even if its code also falls in
    // a range below.
    for (const auto& k : keyNames)
        if (code == k.code)
            return utf8 (k.name);

    // Function keys do not all have consecutive codes on every system.
    if (code >= juce::KeyPress::F1Key && code <= juce::KeyPress::F16Key)
        return "F" + juce::String (1 + code - juce::KeyPress::F1Key);
    // Each range counts from its own first code: F17Key + 2 gives 17 + 2, "F19".
    if (code >= juce::KeyPress::F17Key && code <= juce::KeyPress::F24Key)
        return "F" + juce::String (17 + code - juce::KeyPress::F17Key);
    if (code >= juce::KeyPress::F25Key && code <= juce::KeyPress::F35Key)
        return "F" + juce::String (25 + code - juce::KeyPress::F25Key);
    if (code >= juce::KeyPress::numberPad0 && code <= juce::KeyPress::numberPad9)
        return "Num " + juce::String (code - juce::KeyPress::numberPad0);
    // Characters from '!' up, letters in upper case: 110 ('n') gives "N". Space is 32, just below,
    // and has its name in the table.
    if (code >= 33 && code < 176)
        return juce::String::charToString (juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) code));

    // Keeps an unknown key visible: code 200 gives "#c8".
    return "#" + juce::String::toHexString (code);
}
} // namespace

juce::String keyText (const juce::KeyPress& key)
{
    if (key.getKeyCode() <= 0)
        return {};

    // Some layouts need Shift for the slash; the key is still the slash.
    if (key.getTextCharacter() == '/' && key.getKeyCode() != juce::KeyPress::numberPadDivide)
        return "/";

    // The order is fixed, whatever was pressed first: all three with N give "Ctrl+Alt+Shift+N".
    const auto mods = key.getModifiers();
    juce::String text;

    if (mods.isCtrlDown())
        text << "Ctrl+";
    if (mods.isAltDown())
        text << "Alt+";
    if (mods.isShiftDown())
        text << "Shift+";

    return text + nameOfKey (key);
}

juce::String commandKeysText (juce::ApplicationCommandManager& commands, juce::CommandID command)
{
    juce::StringArray texts;

    // Without a mapping set the list stays empty, and so does the joined text.
    if (auto* mappings = commands.getKeyMappings())
        for (const auto& key : mappings->getKeyPressesAssignedToCommand (command))
            texts.add (keyText (key));

    return texts.joinIntoString (", ");
}
