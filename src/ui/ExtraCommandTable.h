#pragma once

#include "OrvanJuce.h"
#include "ui/CommandIds.h"
#include "ui/CoreCommandTable.h"

#include <vector>

// The second block of commands, 0x5000 to 0x5047, as data: one row per
// command with its short name, category and default key. Like the core
// table, the short names are the commands' identity for OSC, scripts and the
// action list. Message thread.
class ExtraCommandTable
{
public:
    using Key = CoreCommandTable::Key;

    struct Row
    {
        juce::CommandID id;
        const char* shortName;   // UTF-8; the four tab commands get their number appended
        const char* category;    // UTF-8
        Key key;                 // code 0: no default key
    };

    // What the active and ticked states depend on, read afresh for every
    // query.
    struct State
    {
        bool showGrid = true, itemGrouping = true, itemLocking = true, followPlayback = true;
        bool paused = false, transportVisible = true;
        bool fullScreen = false, alwaysOnTop = false;
        int timeFormat = 0;
        int numTabs = 1, activeTab = 0;
    };

    static constexpr juce::CommandID firstId = 0x5000;
    static constexpr juce::CommandID lastId = 0x5047;

    // All 72 rows in id order.
    static const std::vector<Row>& rows();

    // The row of an extra id, or null for any other id.
    static const Row* find (juce::CommandID id);

    // Appends 0x5000 ... 0x5047 in ascending order.
    static void appendIds (juce::Array<juce::CommandID>& ids);

    // The registered short name of an extra id (empty for other ids).
    static juce::String shortName (juce::CommandID id);

    // Fills the info of an extra id: short name, empty description, category,
    // flags 0, the active and ticked state for this state, then the default
    // key. False, leaving the info alone, for any other id.
    static bool fillInfo (juce::CommandID id, const State& state, juce::ApplicationCommandInfo& info);
};
