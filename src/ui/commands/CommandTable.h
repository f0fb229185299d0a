#pragma once

#include "OrvanJuce.h"
#include "ui/commands/CommandIds.h"

#include <vector>

// Every command of the program as data: one row per command with its short
// name, category, default keys and the state its info shows, the rows grouped
// by category. The short names are the commands' identity for OSC, scripts
// and the action list, so a registered name is never reworded. The command
// manager lists the categories in the order they first appear here and each
// category's commands in row order, which is what the action list, the key
// editor and the lookup by name walk. Message thread.
class CommandTable
{
public:
    struct Key
    {
        int code = 0;        // a lower-case letter, a character or a juce::KeyPress special key
        int modifiers = 0;   // juce::ModifierKeys flags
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
        bool showGrid = true, itemGrouping = true, itemLocking = true, followPlayback = true;
        bool paused = false, transportVisible = true;
        bool fullScreen = false, alwaysOnTop = false;
        int timeFormat = 0;
        int numTabs = 1, activeTab = 0;
    };

    struct Row
    {
        juce::CommandID id;
        const char* shortName;   // UTF-8, as registered
        const char* category;    // UTF-8
        std::vector<Key> keys;   // none, one or two
        // The state the info shows; null: always active, never ticked, the
        // registered name.
        bool (*active) (const State&) = nullptr;
        bool (*ticked) (const State&) = nullptr;
        juce::String (*name) (const juce::String& registered, const State&) = nullptr;
    };

    // All rows, category by category.
    static const std::vector<Row>& rows();

    // The row of an id, or null for an id that is no command.
    static const Row* find (juce::CommandID id);

    // Appends every id in row order.
    static void appendIds (juce::Array<juce::CommandID>& ids);

    // Fills the info of an id: short name, empty description, category,
    // flags 0 and the default keys, then the name, active and ticked state
    // that the state gives it. False, leaving the info alone, for an id that
    // is no command.
    static bool fillInfo (juce::CommandID id, const State& state, juce::ApplicationCommandInfo& info);

    // "Ripple: desligado", "Ripple: por trilha" or "Ripple: todas as trilhas";
    // any mode other than 1 and 2 reads as off.
    static juce::String rippleName (int mode);
};
