/*
 * Builds two rows of icon buttons from a table, sends their clicks to the command manager and
 * keeps their look in step with the EditState. The constructor passes each table entry to add,
 * which files the button under its row and, at matching indices, in allButtons and commandIds;
 * lookups and refreshes go through that pair. refreshToggles copies the switch states from the
 * EditState to the buttons, and refreshUndoButtons asks the command target whether undo and redo
 * are enabled. resized places both rows and gives the grid selector what is left of the second
 * one.
 */
#include "arrange/MainToolbar.h"

#include "ui/commands/CommandIds.h"
#include "ui/EditState.h"
#include "ui/Palette.h"
#include "ui/TextFormats.h"

namespace
{
// Whether the switch of the command is on; commands that are no switch are off.
bool switchState (int commandId, const EditState& e)
{
    switch (commandId)
    {
        case cmdToggleLoop:           return e.loopOn;
        case cmdToggleMetronome:      return e.metronomeOn;
        case cmdToggleSnap:           return e.snapToGrid;
        case cmdToggleAutoCrossfade:  return e.autoCrossfade;
        // Ripple has more than two modes, so the button lights for any mode but 0.
        case cmdCycleRipple:          return e.rippleMode != 0;
        case cmdToggleGrid:           return e.showGrid;
        case cmdToggleItemGrouping:   return e.itemGrouping;
        case cmdToggleItemLocking:    return e.itemLocking;
        case cmdToggleFollowPlayback: return e.followPlayback;
        default:                      return false;
    }
}

struct ButtonRow
{
    bool first;
    Icons::Id icon;
    const char* tooltip;   // UTF-8
    int command;
    // True makes refreshToggles set the button from switchState, so the command needs a case
    // there; without one the button would always show as off.
    bool isSwitch;
};

// The order here is the order from left to right within each row. A command should appear once,
// since getButtonFor finds only its first button.
const ButtonRow buttonTable[] = {
    { true, Icons::newProject, "Novo projeto (Ctrl+N)", cmdNewProject, false },
    { true, Icons::openProject, "Abrir projeto (Ctrl+O)", cmdOpenProject, false },
    { true, Icons::saveProject, "Salvar projeto (Ctrl+S)", cmdSave, false },
    { true, Icons::importMedia, "Importar áudio/MIDI: músicas e faixas separadas, uma por trilha (Insert). "
                                "Também dá para arrastar os arquivos para a janela.", cmdImport, false },
    { true, Icons::projectSettings, "Configurações do projeto (Alt+Enter)", cmdProjectSettings, false },
    { true, Icons::undo, "Desfazer (Ctrl+Z)", cmdUndo, false },
    { true, Icons::redo, "Refazer (Ctrl+Shift+Z)", cmdRedo, false },
    { true, Icons::metronome, "Metrônomo (K)", cmdToggleMetronome, true },
    { true, Icons::loop, "Repetir (R)", cmdToggleLoop, true },
    { false, Icons::autoCrossfade, "Crossfade automático ao editar itens (Alt+X)", cmdToggleAutoCrossfade, true },
    { false, Icons::itemGrouping, "Agrupamento de itens (Alt+Shift+G)", cmdToggleItemGrouping, true },
    { false, Icons::showGrid, "Mostrar grade (Alt+G)", cmdToggleGrid, true },
    { false, Icons::snapToGrid, "Ajustar à grade (Alt+S)", cmdToggleSnap, true },
    { false, Icons::ripple, "Ripple: desligado / por trilha / todas as trilhas (Alt+P)", cmdCycleRipple, true },
    { false, Icons::itemLock, "Travamento de itens (L)", cmdToggleItemLocking, true },
    { false, Icons::followPlayback, "Rolar a tela durante a reprodução", cmdToggleFollowPlayback, true },
};

// Lays the buttons out from the left, each at most size wide, so that those
// beyond the width collapse to nothing instead of wrapping. Returns the x
// after the last button.
int layRow (juce::OwnedArray<Icons::IconButton>& row, int x, int y, int right, int size, int height)
{
    for (auto* button : row)
    {
        // With right at 100, x at 80 and size 30, this button gets 20 px and the ones after it 0.
        const int w = juce::jmin (juce::jmax (0, right - x), size);
        button->setBounds (x, y, w, height);
        x += w;
    }
    return x;
}
} // namespace

MainToolbar::MainToolbar (EditState& e, juce::ApplicationCommandManager& c)
    : editState (e), commands (c), gridSelector (e)
{
    for (const auto& b : buttonTable)
        add (b.first ? firstRow : secondRow, b.icon, utf8 (b.tooltip), b.command, b.isSwitch);
    addAndMakeVisible (gridSelector);
    editState.addChangeListener (this);
    startTimerHz (4);
    // Runs after the buttons exist, so that they open showing the current state instead of waiting
    // for a first change.
    refreshToggles();
}

MainToolbar::~MainToolbar()
{
    // The edit state may live on after the toolbar and would otherwise call a destroyed listener.
    editState.removeChangeListener (this);
}

void MainToolbar::add (juce::OwnedArray<Icons::IconButton>& row, Icons::Id icon, const juce::String& tooltip,
                       int commandId, bool isSwitch)
{
    auto* button = row.add (new Icons::IconButton (icon, tooltip, isSwitch));
    button->onClick = [this, commandId]
    {
        // The true posts the command, so it runs after this click handler has returned.
        commands.invokeDirectly (commandId, true);
        refreshToggles();
    };
    // Both arrays must grow together: a button and its command are matched by index alone. The
    // row's OwnedArray is what deletes the button.
    allButtons.add (button);
    commandIds.add (commandId);
    addAndMakeVisible (button);
}

Icons::IconButton* MainToolbar::getButtonFor (int commandId) const
{
    const int index = commandIds.indexOf (commandId);
    return index >= 0 ? allButtons[index] : nullptr;
}

void MainToolbar::refreshToggles()
{
    for (int i = 0; i < allButtons.size(); ++i)
    {
        auto* button = allButtons[i];
        if (! button->toggle)
            continue;
        const bool on = switchState (commandIds[i], editState);
        // Without dontSendNotification, JUCE would treat the change as a click and run onClick,
        // and so the command, again.
        if (button->getToggleState() != on)
            button->setToggleState (on, juce::dontSendNotification);
    }
    // Every zoom and scroll step comes here too. The toolbar is see-through
    // and stands over the top of the header column, so repainting it
    // repainted the headers beneath it; a switch repaints itself as it
    // changes, and the pill only when what it shows changed.
    if (shownGridBeats != editState.gridBeats || shownSnap != editState.snapToGrid)
    {
        shownGridBeats = editState.gridBeats;
        shownSnap = editState.snapToGrid;
        gridSelector.repaint();
    }
}

void MainToolbar::refreshUndoButtons()
{
    for (int i = 0; i < allButtons.size(); ++i)
    {
        if (commandIds[i] != cmdUndo && commandIds[i] != cmdRedo)
            continue;
        juce::ApplicationCommandInfo info (commandIds[i]);
        // getTargetForCommand fills info with the target's current flags. Without a target there
        // is nothing to go by, and the button keeps the state it had.
        if (commands.getTargetForCommand (commandIds[i], info) == nullptr)
            continue;
        allButtons[i]->setEnabled ((info.flags & juce::ApplicationCommandInfo::isDisabled) == 0);
    }
}

void MainToolbar::resized()
{
    const auto b = getLocalBounds();
    const int availableWidth = juce::jmax (0, b.getWidth() - (themedLook ? 20 : 12));
    const int availableHeight = juce::jmax (0, b.getHeight() - (themedLook ? 12 : 8));
    // Both rows share one button size, half the usable height but at most 30. Themed at a height
    // of 80, 68 px are usable and half of that, 34, is capped to 30.
    const int size = juce::jmin (availableHeight / 2, 30);
    const int left = b.getX() + (themedLook ? 10 : 6);
    const int right = left + availableWidth;

    const int firstY = b.getY() + (themedLook ? 6 : 4);
    const int firstHeight = juce::jmin (availableHeight, size);
    layRow (firstRow, left, firstY, right, size, firstHeight);

    int rest = availableHeight - firstHeight;
    // The gap takes only height that the second row does not need. In the same example rest is 38,
    // so the gap is min (6, 8) = 6, the second row starts at 42 and still gets its full 30.
    const int gap = themedLook ? juce::jmin (6, juce::jmax (0, rest - size)) : 0;
    rest -= gap;
    const int secondY = firstY + firstHeight + gap;
    const int secondHeight = juce::jmin (juce::jmax (0, rest), size);
    int x = layRow (secondRow, left, secondY, right, size, secondHeight);

    x += juce::jmin (juce::jmax (0, right - x), 6);
    const int widthLeft = juce::jmax (0, right - x);
    // The pill needs at least 54 px to show and grows to 104 at most; with less room it is hidden,
    // not squeezed.
    gridSelector.setVisible (widthLeft > 53);
    gridSelector.setBounds (x, secondY, juce::jmin (widthLeft, 104), secondHeight);
}

void MainToolbar::paint (juce::Graphics& g)
{
    if (! themedLook)
        return;
    g.setColour (juce::Colours::white.withAlpha (0.03f));
    for (auto* row : { &firstRow, &secondRow })
    {
        juce::Rectangle<int> bounds;
        // The first button replaces the empty rectangle instead of joining it, as a union with one
        // at 0, 0 would stretch the plate to the toolbar's corner.
        for (auto* button : *row)
            bounds = bounds.isEmpty() ? button->getBounds() : bounds.getUnion (button->getBounds());
        // The plate reaches 3 px past the buttons sideways but only 1 px up and down, so a row gap
        // of 6 leaves 4 px between the two plates.
        if (! bounds.isEmpty())
            g.fillRoundedRectangle (bounds.toFloat().expanded (3.0f, 1.0f), 9.0f);
    }
}
