#pragma once

#include "OrvanJuce.h"

// A searchable list of every command of the program's command manager: the
// user types words, the list keeps the commands whose short name and category
// hold all of them, and the chosen one is run through the manager. Message
// thread only.
class ActionList : public juce::Component,
                   private juce::ListBoxModel,
                   private juce::TextEditor::Listener
{
public:
    // Gathers every command id once, category by category; commands registered
    // later are not listed by this object.
    explicit ActionList (juce::ApplicationCommandManager& manager);
    ~ActionList() override;

    // Called by "Editar atalhos..."; unset, the button does nothing.
    std::function<void()> onEditShortcuts;
    // Called just before a command is run (the owner closes its dialog); unset, skipped.
    std::function<void()> onBeforeRun;

    // Runs the first selected row's command asynchronously; nothing when no
    // row is selected or the selection is beyond the rows.
    void runSelected();

    // True when every blank-separated word of the search (case-insensitive,
    // empty words ignored) occurs in the haystack. An empty search matches all.
    static bool matchesSearch (const juce::String& haystack, const juce::String& search);

    // The key presses the manager's mappings give the command, as text joined
    // with ", "; empty for a command without keys.
    juce::String keysText (juce::CommandID id) const;

    // The ids passing the current search, in listing order.
    const juce::Array<juce::CommandID>& getVisibleCommands() const { return visibleCommands; }
    juce::TextEditor& getSearchBox() { return searchBox; }
    juce::ListBox& getList() { return list; }

    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void paint (juce::Graphics& g) override;
    void visibilityChanged() override;

private:
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void returnKeyPressed (int lastRowSelected) override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;

    void refilter();

    juce::ApplicationCommandManager& commandManager;
    juce::Array<juce::CommandID> allCommands;
    juce::Array<juce::CommandID> visibleCommands;
    juce::TextEditor searchBox;
    juce::ListBox list;
    juce::TextButton runButton, shortcutsButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ActionList)
};
