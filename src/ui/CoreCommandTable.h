#pragma once

#include "OrvanJuce.h"
#include "ui/CommandIds.h"

#include <vector>

// The core command set as data: one row per command with its short name,
// category and default keys, in the order the command target lists them.
// The short names are the commands' identity for OSC, scripts and the action
// list, so a registered name is never reworded. Message thread.
class CoreCommandTable
{
public:
    struct Key
    {
        int code = 0;        // a lower-case letter, a character or a juce::KeyPress special key
        int modifiers = 0;   // juce::ModifierKeys flags
    };

    struct Row
    {
        juce::CommandID id;
        const char* shortName;   // UTF-8
        const char* category;    // UTF-8
        std::vector<Key> keys;   // none, one or two
    };

    // What the ticked and active states and the changing names depend on,
    // read afresh every time the info is asked for.
    struct State
    {
        juce::String undoDescription, redoDescription;
        bool canUndo = false, canRedo = false;
        bool loopOn = false, recording = false, metronomeOn = false;
        bool mixerVisible = true, snapToGrid = true, autoCrossfade = true;
        int rippleMode = 0;
    };

    // All core rows, in the command target's order: 0x1000-0x1006,
    // 0x2000-0x201B, 0x3000-0x3007, 0x1007-0x100B, 0x4000-0x400A.
    static const std::vector<Row>& rows();

    // The row of a core id, or null for any other id.
    static const Row* find (juce::CommandID id);

    static void appendIds (juce::Array<juce::CommandID>& ids);

    // Fills the info of a core id: short name, empty description, category,
    // flags 0 and the default keys, then the name and state that the current
    // state gives it. False, leaving the info alone, for any other id.
    static bool fillInfo (juce::CommandID id, const State& state, juce::ApplicationCommandInfo& info);

    // "Ripple: desligado", "Ripple: por trilha" or "Ripple: todas as trilhas";
    // any mode other than 1 and 2 reads as off.
    static juce::String rippleName (int mode);
};
