/*
 * Finds a command by typed words and runs it. The constructor copies the manager's command ids
 * into one list that stays fixed; a change of the search text rebuilds a second list from it, and
 * painting, selection and running all index that second list. Enter in the box, Enter or a
 * double-click on a row, and the button all end in runSelected, which takes the id from the
 * selected row and hands it to the manager.
 */
#include "tools/ActionList.h"

#include "ui/Fonts.h"
#include "ui/KeyTexts.h"
#include "ui/Palette.h"
#include "ui/TextFormats.h"

ActionList::ActionList (juce::ApplicationCommandManager& manager) : commandManager (manager)
{
    for (auto& category : commandManager.getCommandCategories())
        allCommands.addArray (commandManager.getCommandsInCategory (category));

    searchBox.setTextToShowWhenEmpty (utf8 ("Procurar ação (ex.: dividir, gravar, loop)..."), Palette::textDim);
    searchBox.addListener (this);
    addAndMakeVisible (searchBox);

    list.setName ("acoes");
    list.setRowHeight (24);
    list.setColour (juce::ListBox::backgroundColourId, Palette::windowBackground);
    list.setModel (this);
    addAndMakeVisible (list);

    runButton.setButtonText ("Executar");
    runButton.onClick = [this] { runSelected(); };
    addAndMakeVisible (runButton);

    shortcutsButton.setButtonText ("Editar atalhos...");
    shortcutsButton.onClick = [this] {
        if (onEditShortcuts)
            onEditShortcuts();
    };
    addAndMakeVisible (shortcutsButton);

    // Fills the rows with the still empty search, which keeps every command the manager knows, and
    // selects the first.
    refilter();
    setSize (620, 520);
}

ActionList::~ActionList()
{
    // The list is destroyed after this body has run, so it must let go of its model before that.
    list.setModel (nullptr);
    searchBox.removeListener (this);
}

bool ActionList::matchesSearch (const juce::String& haystack, const juce::String& search)
{
    const auto lowerHaystack = haystack.toLowerCase();
    juce::StringArray tokens;
    tokens.addTokens (search.toLowerCase(), " ", "");
    // Words may match in any order and inside longer words: "loop div" finds "Dividir Loop", while
    // "loop grav" fails on "grav".
    for (auto& token : tokens)
        if (token.isNotEmpty() && ! lowerHaystack.contains (token))
            return false;
    return true;
}

void ActionList::refilter()
{
    const auto search = searchBox.getText();
    visibleCommands.clearQuick();
    // Walking allCommands in order keeps the rows grouped by category. An id the manager does not
    // know gets no row.
    for (auto id : allCommands)
        if (auto* info = commandManager.getCommandForID (id))
            if (matchesSearch (info->shortName + " " + info->categoryName, search))
                visibleCommands.add (id);

    list.updateContent();
    // The new row count must reach the list before row 0 is selected. Enter then runs the top
    // match without a click.
    list.selectRow (0, false, true);
    list.repaint();
}

juce::String ActionList::keysText (juce::CommandID id) const
{
    return commandKeysText (commandManager, id);
}

void ActionList::runSelected()
{
    const int row = list.getSelectedRow (0);
    if (row < 0 || row >= visibleCommands.size())
        return;
    // Read before the callback, so a change of search or selection made there cannot switch the
    // command.
    const auto id = visibleCommands[row];
    if (onBeforeRun)
        onBeforeRun();
    // Asynchronous, so the command runs after the owner has closed the dialog
    // (which deletes this object).
    commandManager.invokeDirectly (id, true);
}

bool ActionList::keyPressed (const juce::KeyPress& key)
{
    const int step = key == juce::KeyPress::downKey ? 1 : key == juce::KeyPress::upKey ? -1 : 0;
    if (step == 0)
        return false;
    // With 5 rows the last is 4, and down stays there. With nothing selected (-1), down gives 0
    // and up gives -2, limited to 0.
    const int last = juce::jmax (0, visibleCommands.size() - 1);
    list.selectRow (juce::jlimit (0, last, list.getSelectedRow (0) + step));
    return true;
}

void ActionList::resized()
{
    auto r = getLocalBounds().reduced (10);
    searchBox.setBounds (r.removeFromTop (30));
    r.removeFromTop (8);
    auto buttons = r.removeFromBottom (30);
    runButton.setBounds (buttons.removeFromRight (110));
    shortcutsButton.setBounds (buttons.removeFromLeft (juce::jmin (150, juce::jmax (0, buttons.getWidth() - 8))));
    r.removeFromBottom (8);
    list.setBounds (r);
}

void ActionList::paint (juce::Graphics& g)
{
    g.fillAll (Palette::panelBackground);
}

void ActionList::visibilityChanged()
{
    // A dialog makes its content visible before its own window shows and
    // takes the focus for itself, so the search box asks for it once that
    // is over.
    if (! isVisible())
        return;
    // The call runs later, when the dialog may be gone; the safe pointer is null by then instead
    // of dangling.
    juce::Component::SafePointer<juce::TextEditor> box (&searchBox);
    juce::MessageManager::callAsync ([box] {
        if (box != nullptr && box->isShowing())
            box->grabKeyboardFocus();
    });
}

int ActionList::getNumRows()
{
    return visibleCommands.size();
}

void ActionList::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (! juce::isPositiveAndBelow (row, visibleCommands.size()))
        return;
    const auto id = visibleCommands[row];
    auto* info = commandManager.getCommandForID (id);
    if (info == nullptr)
        return;

    if (selected)
        g.fillAll (Palette::accent.withAlpha (0.25f));

    g.setColour (Palette::textDim);
    g.setFont (orvanFont (11.0f));
    g.drawText (info->categoryName, 8, 0, 100, height, juce::Justification::centredLeft, true);

    g.setColour (Palette::text);
    g.setFont (orvanFont (13.0f));
    // The name ends where the keys begin: in a row 600 wide it covers 112 to 440, and 440 is width
    // - 160.
    g.drawText (info->shortName, 112, 0, width - 272, height, juce::Justification::centredLeft, true);

    g.setColour (Palette::accent);
    g.setFont (orvanFont (12.0f));
    g.drawText (keysText (id), width - 160, 0, 152, height, juce::Justification::centredRight, true);
}

void ActionList::listBoxItemDoubleClicked (int, const juce::MouseEvent&)
{
    runSelected();
}

void ActionList::returnKeyPressed (int)
{
    runSelected();
}

void ActionList::textEditorTextChanged (juce::TextEditor&)
{
    refilter();
}

void ActionList::textEditorReturnKeyPressed (juce::TextEditor&)
{
    runSelected();
}
