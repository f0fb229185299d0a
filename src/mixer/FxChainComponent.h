#pragma once

#include "OrvanJuce.h"

#include <functional>
#include <memory>

class Session;
struct FxInstance;

// Edits the insert-effect chain of one TRACK or MASTER node: the effects in
// processing order on the left, the selected effect's editor on the right.
// Every edit goes through the session in a named undo transaction. Message
// thread only.
class FxChainComponent : public juce::Component,
                         private juce::ValueTree::Listener,
                         private juce::ListBoxModel
{
public:
    FxChainComponent (Session& session, juce::ValueTree track, std::function<void()> onManagePlugins);
    ~FxChainComponent() override;

    // Set by the window: asked for room (content pixels) when an editor is shown.
    std::function<void (int width, int height)> onPreferredSize;

    // The room asked for an editor of the given size: 600 wide up to a width
    // of 360, else the width + 240; at least 300 high, else the height + 40.
    static juce::Point<int> preferredSizeFor (int editorWidth, int editorHeight);

    // The add menu as it is shown under "+ Adicionar"; the known plug-ins are
    // read each time, so a scan shows up without a restart.
    juce::PopupMenu buildAddMenu();
    void showAddMenu();

    // The edits behind the buttons, the Delete key and the row menu; each is
    // one undo transaction, and a move that cannot happen adds none.
    void insertBuiltin (const juce::String& typeId);
    void insertPlugin (const juce::PluginDescription& description);
    void removeRow (int row);
    void moveSelectedUp();
    void moveSelectedDown();
    void toggleBypass (int row);

    int getSelectedRow() const;
    void selectRow (int row);
    juce::Component* getEditor() const noexcept      { return editor.get(); }
    juce::String getEditorFxId() const               { return editorFxId; }
    const juce::Label& getLabel() const noexcept     { return label; }
    juce::ListBox& getList() noexcept                { return list; }
    juce::ToggleButton& getBypassButton() noexcept   { return bypass; }

    void updateControls();
    void showEditor (int row);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::ValueTree chain() const;
    juce::ValueTree fxAt (int row) const;
    void deleteEditor();
    void setBypass (juce::ValueTree fx, bool on);

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void deleteKeyPressed (int lastRowSelected) override;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int, int) override;

    Session& session;
    juce::ValueTree track;
    std::function<void()> onManagePlugins;

    juce::ListBox list { "fx" };
    juce::TextButton add, remove, up, down;
    juce::ToggleButton bypass;

    // The instance stays alive as long as its editor: a processor must never
    // be deleted while an editor of it exists, and the session or a graph may
    // drop theirs first. The editor always goes before the instance.
    std::shared_ptr<FxInstance> editorInstance;
    std::unique_ptr<juce::Component> editor;
    juce::Point<int> editorSize;   // its own size, kept when a small window clips it
    juce::String editorFxId;
    juce::Label label;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxChainComponent)
};
