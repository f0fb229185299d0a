#pragma once

#include "OrvanJuce.h"

// A key press as Brazilian users read shortcuts: "Ctrl+Alt+N", "Alt+Enter",
// "Insert", "Alt+Seta para a esquerda", "Espaço". Menus, the key-mapping
// editor, the action list and its page all show keys through here.
juce::String keyText (const juce::KeyPress& key);

// The keys assigned to a command, in the order of the key mappings, joined
// with ", "; empty when it has none.
juce::String commandKeysText (juce::ApplicationCommandManager& commands, juce::CommandID command);
