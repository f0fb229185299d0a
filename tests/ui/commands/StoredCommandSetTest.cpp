#include "TestSupport.h"
#include "ui/commands/CommandTable.h"

namespace
{
// One line per command in the order the program lists them: id, category,
// registered name and, when it has any, default keys.
juce::StringArray commandSetLines()
{
    juce::StringArray lines;
    for (const auto& row : CommandTable::rows())
    {
        juce::ApplicationCommandInfo info (row.id);
        EXPECT_TRUE (CommandTable::fillInfo (row.id, {}, info)) << row.id;
        juce::StringArray keys;
        for (const auto& key : info.defaultKeypresses)
            keys.add (key.getTextDescription());
        auto line = "0x" + juce::String::toHexString (row.id).toUpperCase() + "\t" + juce::String::fromUTF8 (row.category)
                    + "\t" + juce::String::fromUTF8 (row.shortName);
        if (! keys.isEmpty())
            line << "\t" << keys.joinIntoString (", ");
        lines.add (line);
    }
    return lines;
}
} // namespace

// Saved key mappings name their commands by id, OSC, scripts and the action
// list by registered name. The list checked in under tests/fixtures/commands
// holds every command's id, category, name and default keys in the program's
// order: a command renumbered, renamed, moved or given other default keys
// fails here, and a new command goes into the list on purpose.
TEST (StoredCommandSet, IdsNamesAndDefaultKeysAreTheStoredOnes)
{
    const auto file = juce::File (ORVAN_TEST_FIXTURES).getChildFile ("commands/command-set.txt");
    auto stored = juce::StringArray::fromLines (file.loadFileAsString());
    stored.removeEmptyStrings();
    ASSERT_FALSE (stored.isEmpty()) << file.getFullPathName();

    const auto lines = commandSetLines();
    for (int i = 0; i < std::max (lines.size(), stored.size()); ++i)
        EXPECT_EQ (lines[i], stored[i]) << "line " << i + 1;
}
