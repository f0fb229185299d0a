/*
 * Shows one track's effect chain as a list beside the editor of the selected effect, and turns
 * clicks, keys and menu choices into edits of the chain. The track's ValueTree is the model: rows
 * are read from it on demand, edits go to it inside undo transactions, and the tree callbacks then
 * refresh the list and buttons. A selection, by the user or by code, ends in showEditor, which
 * replaces the open editor. The open editor is known by its effect's id rather than its row,
 * because rows shift when the chain is edited.
 */
#include "mixer/FxChainComponent.h"
#include "effects/BuiltinFactory.h"
#include "effects/ExtendedEditor.h"
#include "engine/PluginHost.h"
#include "model/Identifiers.h"
#include "model/Session.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/Questions.h"
#include "ui/TextFormats.h"

#include <map>

namespace
{
juce::String emptyChainText()
{
    return "Nenhum efeito.\nClique em \"+ Adicionar\" para inserir um efeito nativo ou plugin.";
}

juce::String unavailableText()
{
    // The accented letter needs utf8(): juce::String's plain char constructor expects ASCII, which
    // is enough for the text above.
    return utf8 ("Efeito indisponível (plugin não encontrado neste computador).");
}
} // namespace

FxChainComponent::FxChainComponent (Session& s, juce::ValueTree t, std::function<void()> manage)
    : session (s), track (std::move (t)), onManagePlugins (std::move (manage))
{
    list.setModel (this);
    list.setRowHeight (26);
    list.setColour (juce::ListBox::backgroundColourId, Palette::windowBackground);
    list.setMultipleSelectionEnabled (false);
    addAndMakeVisible (list);

    add.setButtonText ("+ Adicionar");
    remove.setButtonText ("Remover");
    up.setButtonText ("Subir");
    down.setButtonText ("Descer");
    bypass.setButtonText ("Bypass");

    add.onClick = [this] { showAddMenu(); };
    remove.onClick = [this] { removeRow (getSelectedRow()); };
    up.onClick = [this] { moveSelectedUp(); };
    down.onClick = [this] { moveSelectedDown(); };
    // JUCE flips the toggle before it calls onClick, so the button already holds the wanted state
    // and must not be inverted again.
    bypass.onClick = [this]
    {
        auto fx = fxAt (getSelectedRow());
        if (fx.isValid())
            setBypass (fx, bypass.getToggleState());
    };

    // The casts give the list one element type; TextButton and ToggleButton pointers would not
    // deduce to a common one.
    for (auto* b : { (juce::Button*) &add, (juce::Button*) &remove, (juce::Button*) &up, (juce::Button*) &down,
                     (juce::Button*) &bypass })
        addAndMakeVisible (b);

    label.setText (emptyChainText(), juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, Palette::textDim);
    addAndMakeVisible (label);

    // A ValueTree listener also hears changes below its node, so this one registration covers the
    // chain and its effects.
    track.addListener (this);
    setSize (660, 360);
    updateControls();

    if (getNumRows() > 0)
        selectRow (0);
}

// Letting the members go on their own would delete the editor without telling its processor, hence
// the explicit deleteEditor.
FxChainComponent::~FxChainComponent()
{
    track.removeListener (this);
    deleteEditor();
}

juce::Point<int> FxChainComponent::preferredSizeFor (int editorWidth, int editorHeight)
{
    // 240 is the width of the list column. An editor of 480 x 500 asks for 720 x 540; one of 300 x
    // 200 gets the minimum, 600 x 300. At a width of 360 both rules give 600, so there is no jump.
    return { editorWidth <= 360 ? 600 : editorWidth + 240, std::max (300, editorHeight + 40) };
}

//==============================================================================
juce::ValueTree FxChainComponent::chain() const
{
    // Looked up on each call, so a chain node added or replaced later is the one that gets used.
    // The result may be invalid, which fxAt and getNumRows treat as an empty chain.
    return getFxChain (track, false, nullptr);
}

juce::ValueTree FxChainComponent::fxAt (int row) const
{
    const auto c = chain();
    // A row past the end also gives an invalid tree, from getChild. Callers can thus pass
    // getSelectedRow() as it is, -1 included, and test isValid().
    return c.isValid() && row >= 0 ? c.getChild (row) : juce::ValueTree();
}

int FxChainComponent::getSelectedRow() const
{
    return list.getSelectedRow();
}

void FxChainComponent::selectRow (int row)
{
    // A row out of range clears the selection; removeRow relies on this when it passes -1 for a
    // chain it has just emptied.
    if (row >= 0 && row < getNumRows())
        list.selectRow (row);
    else
        list.deselectAllRows();

    // The list reports no change when the row was selected already, but the
    // editor may belong to an effect that has since moved there.
    showEditor (getSelectedRow());
}

//==============================================================================
juce::PopupMenu FxChainComponent::buildAddMenu()
{
    juce::PopupMenu effects, instruments;

    for (const auto& info : listBuiltinProcessors())
    {
        // The action runs long after this loop, so it captures the id rather than the loop's
        // reference.
        const auto id = info.id;
        (info.isInstrument ? instruments : effects).addItem (info.name, [this, id] { insertBuiltin (id); });
    }

    juce::PopupMenu menu;
    menu.addSubMenu ("Efeitos do Orvan", effects, true);
    menu.addSubMenu ("Instrumentos do Orvan", instruments, true);

    // Without a plug-in host the menu ends after the two built-in groups.
    if (auto* host = session.getPluginHost())
    {
        // Ordered by code point, so "(sem fabricante)" and capitals come first.
        std::map<juce::String, juce::PopupMenu> makers;

        for (const auto& description : host->knownList.getTypes())
        {
            const auto maker = description.manufacturerName.isEmpty() ? juce::String ("(sem fabricante)")
                                                                      : description.manufacturerName;
            // An instrument "Synth" reads "Synth  (instrumento)  [VST3]". The format tells apart
            // two entries of the same plug-in installed in different formats.
            auto text = description.name;
            if (description.isInstrument)
                text << "  (instrumento)";
            text << "  [" << description.pluginFormatName << "]";

            makers[maker].addItem (text, [this, description] { insertPlugin (description); });
        }

        juce::PopupMenu plugins;
        for (auto& [maker, sub] : makers)
            plugins.addSubMenu (maker, sub, true);

        // A disabled line, so the submenu is not empty before the first scan.
        if (makers.empty())
            plugins.addItem ("(nenhum plugin encontrado)", false, false, nullptr);

        menu.addSubMenu ("Plugins", plugins, true);
        menu.addSeparator();
        menu.addItem ("Gerenciar / procurar plugins...", [this] { if (onManagePlugins) onManagePlugins(); });
    }

    return menu;
}

void FxChainComponent::showAddMenu()
{
    buildAddMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&add));
}

// The new effect goes right below the selected one: with row 2 selected the session is given 3,
// with no selection -1. The selection is read before the edit, since the tree callbacks refresh
// the list during it.
void FxChainComponent::insertBuiltin (const juce::String& typeId)
{
    const auto selected = getSelectedRow();
    session.getUndoManager()->beginNewTransaction ("Inserir efeito");
    auto fx = session.addBuiltinEffect (track, typeId, selected >= 0 ? selected + 1 : -1);

    // The row is asked of the parent rather than computed, so it also holds when the session was
    // given -1.
    if (fx.isValid() && fx.getParent().isValid())
        selectRow (fx.getParent().indexOf (fx));
}

// Places and selects the effect as insertBuiltin does, but a plug-in may fail to load; then the
// selection stays and the error text filled in by the session is shown.
void FxChainComponent::insertPlugin (const juce::PluginDescription& description)
{
    const auto selected = getSelectedRow();
    session.getUndoManager()->beginNewTransaction ("Inserir plugin");
    juce::String error;
    auto fx = session.addPluginEffect (track, description, error, selected >= 0 ? selected + 1 : -1);

    if (fx.isValid() && fx.getParent().isValid())
        selectRow (fx.getParent().indexOf (fx));
    else
        Questions::current().showMessage ("Orvan", error, Questions::Icon::warning);
}

void FxChainComponent::removeRow (int row)
{
    auto fx = fxAt (row);
    if (! fx.isValid())
        return;

    // The removed row need not be the one whose editor is open, so the ids are compared. The
    // editor goes before the session drops the effect it belongs to.
    if (fx.getProperty (IDs::id).toString() == editorFxId)
        deleteEditor();

    session.getUndoManager()->beginNewTransaction ("Remover efeito");
    session.removeEffect (fx);
    // The same row stays selected and now holds the next effect. Removing row 2 of three leaves
    // two rows and selects min (2, 1) = 1; removing the last effect gives -1.
    selectRow (std::min (row, getNumRows() - 1));
}

void FxChainComponent::moveSelectedUp()
{
    const auto a = getSelectedRow();
    // One test covers the top row and no selection (-1).
    if (a <= 0 || a >= getNumRows())
        return;

    session.getUndoManager()->beginNewTransaction ("Mover efeito");
    chain().moveChild (a, a - 1, session.getUndoManager());
    // The selection follows the moved effect. Its id is unchanged, so showEditor leaves an open
    // editor as it is.
    selectRow (a - 1);
}

void FxChainComponent::moveSelectedDown()
{
    const auto a = getSelectedRow();
    // The last row cannot move down; in an empty chain the selection is -1 and fails the first
    // test.
    if (a < 0 || a >= getNumRows() - 1)
        return;

    session.getUndoManager()->beginNewTransaction ("Mover efeito");
    chain().moveChild (a, a + 1, session.getUndoManager());
    selectRow (a + 1);
}

// Writes the tree and nothing else; valueTreePropertyChanged then brings the button and the row in
// line, on undo as well.
void FxChainComponent::setBypass (juce::ValueTree fx, bool on)
{
    session.getUndoManager()->beginNewTransaction ("Bypass");
    fx.setProperty (IDs::bypass, on, session.getUndoManager());
}

void FxChainComponent::toggleBypass (int row)
{
    auto fx = fxAt (row);
    // A missing property counts as not bypassed, so the first toggle turns bypass on.
    if (fx.isValid())
        setBypass (fx, ! (bool) fx.getProperty (IDs::bypass, false));
}

//==============================================================================
void FxChainComponent::deleteEditor()
{
    // The processor forgets its own editor first, as every host must.
    if (auto* own = dynamic_cast<juce::AudioProcessorEditor*> (editor.get()))
        if (editorInstance != nullptr && editorInstance->processor != nullptr)
            editorInstance->processor->editorBeingDeleted (own);

    // Clearing the id as well makes later removal callbacks pass over this effect. With nothing
    // open the whole call has no effect, so callers need not check first.
    editor = nullptr;
    editorInstance = nullptr;
    editorFxId = {};
}

void FxChainComponent::updateControls()
{
    // When the chain has shrunk, updateContent may drop a selection past the end and call
    // selectedRowsChanged, and so showEditor, before it returns. The selected row is therefore
    // read after it. The repaint covers changes that keep the row count, such as a name or bypass.
    list.updateContent();
    list.repaint();

    const auto fx = fxAt (getSelectedRow());
    // With a notification this would run bypass.onClick and start an undo transaction for a mere
    // refresh.
    bypass.setToggleState (fx.isValid() && (bool) fx.getProperty (IDs::bypass, false), juce::dontSendNotification);

    // Up and down stay enabled on the end rows; the move methods do nothing there.
    for (auto* b : { (juce::Button*) &remove, (juce::Button*) &up, (juce::Button*) &down, (juce::Button*) &bypass })
        b->setEnabled (fx.isValid());

    add.setEnabled (true);
    label.setVisible (editor == nullptr);
}

// Ends in one of three states: an editor is open, the effect exists but has no usable instance, or
// no effect is selected. The label explains the last two.
void FxChainComponent::showEditor (int row)
{
    const auto fx = fxAt (row);
    const auto id = fx.isValid() ? fx.getProperty (IDs::id).toString() : juce::String();

    // An effect whose editor could not be made passes this test, so selecting it again makes
    // another attempt.
    if (id == editorFxId && editor != nullptr)
        return;

    deleteEditor();
    editorFxId = id;

    auto instance = id.isNotEmpty() ? session.getFx (id) : nullptr;

    if (instance != nullptr && instance->processor != nullptr)
    {
        auto& processor = *instance->processor;
        juce::Component* created = nullptr;

        // A processor keeps at most one editor of its own; another one still
        // open elsewhere leaves the generic editor for this view.
        if (processor.hasEditor() && processor.getActiveEditor() == nullptr)
            created = processor.createEditorIfNeeded();

        // Also the fallback for a processor that announces an editor but returns none.
        if (created == nullptr)
            created = new juce::GenericAudioProcessorEditor (processor);

        // An editor that also implements ExtendedEditor gets its file dialogs from Questions. The
        // lambda captures nothing, so it does not depend on this view.
        if (auto* extended = dynamic_cast<ExtendedEditor*> (created))
            extended->fileRequest = [] (const juce::String& title, const juce::File& start, const juce::String& pattern,
                                        std::function<void (juce::File)> onChosen)
            {
                Questions::current().chooseFileToOpen (title, start, pattern, std::move (onChosen));
            };

        editorInstance = std::move (instance);
        editor.reset (created);
        // Read before resized() can clip the editor, and before the size callback, which may
        // resize the window and lay this component out again. An editor of 500 x 320 asks for 740
        // x 360.
        editorSize = { editor->getWidth(), editor->getHeight() };
        addAndMakeVisible (*editor);

        if (onPreferredSize)
        {
            const auto size = preferredSizeFor (editorSize.x, editorSize.y);
            onPreferredSize (size.x, size.y);
        }
    }
    else if (fx.isValid())
    {
        label.setText (unavailableText(), juce::dontSendNotification);
    }
    else
    {
        label.setText (emptyChainText(), juce::dontSendNotification);
    }

    // The window may have kept its size, so the new editor must be laid out here. updateControls
    // follows because the label's visibility depends on whether an editor exists.
    resized();
    updateControls();
}

//==============================================================================
int FxChainComponent::getNumRows()
{
    const auto c = chain();
    return c.isValid() ? c.getNumChildren() : 0;
}

void FxChainComponent::paintListBoxItem (int row, juce::Graphics& g, int w, int h, bool selected)
{
    const auto fx = fxAt (row);
    if (! fx.isValid())
        return;

    if (selected)
        g.fillAll (Palette::accent.withAlpha (0.25f));

    const bool bypassed = fx.getProperty (IDs::bypass, false);
    const auto instance = session.getFx (fx.getProperty (IDs::id).toString());

    // Bypass wins over a missing instance: a bypassed effect that failed to load shows the dim
    // dot, not the danger colour.
    g.setColour (bypassed ? Palette::textDim : instance != nullptr ? Palette::accent : Palette::danger);
    g.fillEllipse (8.0f, (float) h / 2.0f - 4.0f, 8.0f, 8.0f);

    // Holds the latency, the sidechain mark or both, as in "512 amostras  SC"; it stays empty when
    // neither applies.
    juce::String note;
    if (instance != nullptr && instance->processor != nullptr)
    {
        if (const auto latency = instance->processor->getLatencySamples(); latency > 0)
            note << latency << " amostras";
        if (instance->sidechainChannel >= 0)
            note << (note.isEmpty() ? "" : "  ") << "SC";
    }

    const auto noteFont = orvanFont (10.0f);
    // The note takes its width from the name. In a row 228 wide, a note of 60 gives tw = 68: it
    // starts at 228 - 68 - 4 = 156, where the name's 132 pixels from x = 24 end.
    const auto tw = note.isEmpty() ? 0 : noteFont.getStringWidth (note) + 8;

    if (tw > 0)
    {
        g.setFont (noteFont);
        g.setColour (Palette::textDim);
        g.drawText (note, w - tw - 4, 0, tw, h, juce::Justification::centredRight, false);
    }

    g.setFont (orvanFont (13.0f));
    g.setColour (bypassed ? Palette::textDim : Palette::text);
    g.drawText (fx.getProperty (IDs::name).toString(), 24, 0, w - tw - 28, h, juce::Justification::centredLeft, true);
}

void FxChainComponent::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    // Selection on a plain click is the ListBox's own work; this handles just the context menu of
    // a real row.
    if (! e.mods.isPopupMenu() || ! fxAt (row).isValid())
        return;

    // The chain can change while the menu is open (an undo, a command over
    // OSC): the entries act on the effect that was clicked, wherever it stands
    // by then, and on nothing once it has gone.
    const auto clicked = fxAt (row);
    // The captured tree is a handle that keeps the node alive, and indexOf gives -1 once it has
    // left the chain.
    const auto rowOfClicked = [this, clicked] { return chain().indexOf (clicked); };

    juce::PopupMenu menu;
    // The tick shows the state when the menu opened; toggleBypass inverts the state at the time of
    // the choice.
    menu.addItem ("Bypass", true, (bool) clicked.getProperty (IDs::bypass, false), [this, rowOfClicked]
    {
        if (const auto now = rowOfClicked(); now >= 0)
            toggleBypass (now);
    });
    menu.addItem ("Remover", [this, rowOfClicked]
    {
        if (const auto now = rowOfClicked(); now >= 0)
            removeRow (now);
    });
    // The entries call into this chain: a chain window closed while the menu
    // is open (the project changed under it) must leave the choice unanswered.
    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition().withDeletionCheck (*this));
}

void FxChainComponent::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    toggleBypass (row);
}

void FxChainComponent::selectedRowsChanged (int lastRowSelected)
{
    // The row is -1 after a deselection, which closes the editor and shows the hint for an empty
    // chain.
    showEditor (lastRowSelected);
}

void FxChainComponent::deleteKeyPressed (int lastRowSelected)
{
    removeRow (lastRowSelected);
}

//==============================================================================
void FxChainComponent::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier&)
{
    // Changes on other nodes below the track are passed over, so they do not refresh the list.
    if (node.hasType (IDs::FX))
        updateControls();
}

void FxChainComponent::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&)
{
    // The second test catches the chain node itself being added to the track.
    if (parent.hasType (IDs::FXCHAIN) || parent == track)
        updateControls();
}

void FxChainComponent::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    // Catches removals made elsewhere, such as by undo; removeRow has already closed the editor,
    // so its own removals skip this.
    if (editorFxId.isNotEmpty() && child.getProperty (IDs::id).toString() == editorFxId)
    {
        deleteEditor();
        resized();
    }

    if (parent.hasType (IDs::FXCHAIN) || parent == track)
        updateControls();
}

void FxChainComponent::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    if (parent.hasType (IDs::FXCHAIN))
        updateControls();
}

//==============================================================================
void FxChainComponent::paint (juce::Graphics& g)
{
    g.fillAll (Palette::panelBackground);
    g.setColour (Palette::outline);
    g.drawVerticalLine (240, 0.0f, (float) getHeight());
}

void FxChainComponent::resized()
{
    auto bounds = getLocalBounds();
    // A component narrower than 240 gives its whole width to the list column.
    auto left = bounds.removeFromLeft (std::min (240, bounds.getWidth()));
    auto inner = left.reduced (6);

    // Two button rows of 26 with a gap of 6. At the default height of 360 the inner column is 348
    // high, which leaves 348 - 58 - 6 = 284 for the list.
    auto block = inner.removeFromBottom (58);
    auto row1 = block.removeFromTop (26);
    block.removeFromTop (6);
    auto row2 = block;

    const auto half = inner.getWidth() / 2;
    add.setBounds (row1.removeFromLeft (half).reduced (2, 0));
    remove.setBounds (row1.reduced (2, 0));

    const auto third = inner.getWidth() / 3;
    up.setBounds (row2.removeFromLeft (third).reduced (2, 0));
    // Half of what is left makes equal thirds: of 228, up takes 76, then down takes half of 152,
    // and bypass keeps the last 76.
    down.setBounds (row2.removeFromLeft (row2.getWidth() / 2).reduced (2, 0));
    bypass.setBounds (row2.reduced (2, 0));

    inner.removeFromBottom (6);
    list.setBounds (inner);

    // The one-pixel margin keeps the divider drawn at x = 240 uncovered. The editor is clipped to
    // this area but not stretched beyond its own size.
    const auto right = bounds.reduced (1);
    if (editor != nullptr)
        editor->setBounds (right.getX(), right.getY(), std::min (editorSize.x, right.getWidth()),
                           std::min (editorSize.y, right.getHeight()));
    label.setBounds (right);
}
