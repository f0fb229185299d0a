/*
 * Checks the menu bar's contents, shortcuts, ticks and actions by asking the main window for its
 * menus, without opening them on screen. Menus are fetched by name, entries are found by their
 * visible text, and an entry's action is called directly; the result is then read from the project
 * tree, the edit state or the undo manager. A fetched menu is a snapshot of the state at that
 * moment, so the tests change the state first and fetch the menu again before looking at ticks or
 * enabled entries.
 */
#include "ShellTestSupport.h"
#include "model/Identifiers.h"
#include "model/ProjectTree.h"
#include "ui/commands/CommandIds.h"
#include "ui/MenuHelp.h"

using shelltest::ShellRig;
using shelltest::entry;
using shelltest::texts;

namespace
{
// The menu texts hold accented letters, which juce::String does not decode from a plain char
// pointer, so they go through fromUTF8.
juce::String u (const char* text) { return juce::String::fromUTF8 (text); }

juce::StringArray list (std::initializer_list<const char*> items)
{
    juce::StringArray result;
    for (const auto* item : items)
        result.add (u (item));
    return result;
}


// Gives a copy of the submenu, or an empty menu when the entry is absent or has no submenu. A
// misspelt name therefore shows up as missing entries in the caller, not as a failure here.
juce::PopupMenu subMenu (const juce::PopupMenu& menu, const juce::String& name)
{
    const auto* item = entry (menu, name);
    return item != nullptr && item->subMenu != nullptr ? *item->subMenu : juce::PopupMenu();
}

// Asks for the menu anew on each call, so state changed since the last call is visible. A name
// that is not in the bar gives index -1, for which the main window returns an empty menu.
juce::PopupMenu menuNamed (ShellRig& rig, const juce::String& name)
{
    const auto names = rig.main.getMenuBarNames();
    return rig.main.getMenuForIndex (names.indexOf (name), name);
}
} // namespace

TEST (MainMenus, NineMenusWhoseEntriesComeInTheirOrder)
{
    ShellRig rig;
    EXPECT_EQ (rig.main.getMenuBarNames(),
               list ({ "Arquivo", "Editar", "Exibir", "Inserir", "Item", "Trilha", "Opções", "Ações", "Ajuda" }));
    // The nine names have indices 0 to 8, so 9 is the first one past the end; -1 is what a failed
    // name lookup passes on.
    EXPECT_EQ (rig.main.getMenuForIndex (9, {}).getNumItems(), 0);
    EXPECT_EQ (rig.main.getMenuForIndex (-1, {}).getNumItems(), 0);

    // texts lists the entries in menu order and shows a separator as "-", so the comparison fixes
    // the grouping as well as the order.
    const auto file = texts (menuNamed (rig, "Arquivo"));
    const auto expectedFile = list ({
        "Novo projeto", "Nova aba de projeto", "Abrir projeto...", "Salvar", "Salvar como...",
        "Salvar nova versão do projeto", "Salvar todos os projetos", "-", "Duplicar projeto em nova aba",
        "Abas de projeto", "Templates de projeto", "Projetos recentes", "-", "Fechar projeto (aba)",
        "Fechar todos os projetos", "-", "Configurações do projeto...", "-", "Renderizar mixagem...",
        "Fila de renders", "Matriz de render por região", "Metadados de render do projeto",
        "Conversor de arquivos/itens em lote", "Gravar a saída ao vivo em disco (bounce)...", "-",
        "Consolidar/exportar trilhas...", "Exportar MIDI do projeto...", "-", "Limpar pasta do projeto...", "-",
        "Importar áudio...", "-", "Abrir projeto..."
    });
    EXPECT_EQ (file, expectedFile);

    // The space after "Desfazer" and "Refazer" belongs to the entry text and has to match.
    const auto expectedEdit = list ({
        "Desfazer ", "Refazer ", "Histórico de desfazer...", "-", "Selecionar todos os itens", "-", "Recortar itens",
        "Copiar itens", "-", "Recortar dentro da seleção de tempo", "Copiar dentro da seleção de tempo", "-",
        "Colar itens no cursor", "Duplicar itens", "-", "Editor de crossfade...", "Dividir nos ataques (transientes)...",
        "Mover/ajustar itens...", "Alinhar fase dos itens...", "Reparar estalos/cliques...", "-",
        "Remover o trecho do loop (puxa o que vem depois)", "Inserir espaço do tamanho do loop no início dele",
        "Excluir seleção"
    });
    EXPECT_EQ (texts (menuNamed (rig, "Editar")), expectedEdit);

    EXPECT_EQ (texts (menuNamed (rig, u ("Ações"))),
               list ({ "Lista de ações...", "-", "Ações recentes...", "-", "Scripts..." }));
    EXPECT_EQ (texts (menuNamed (rig, u ("Opções"))).strings.getLast(), u ("Dispositivo de áudio..."));
    EXPECT_EQ (texts (menuNamed (rig, "Arquivo")).strings.getLast(), "Abrir projeto...");

    // The crossfade editor is listed but never active; placeholders do nothing.
    EXPECT_FALSE (entry (menuNamed (rig, "Editar"), u ("Editor de crossfade..."))->isEnabled);
    EXPECT_FALSE (entry (menuNamed (rig, "Editar"), u ("Alinhar fase dos itens..."))->isEnabled);
}

TEST (MainMenus, CommandEntriesShowEveryAssignedKey)
{
    ShellRig rig;
    const auto view = menuNamed (rig, "Exibir");
    // Two keys are assigned to this command, and both appear, joined by a comma.
    EXPECT_EQ (entry (view, "Aproximar")->shortcutKeyDescription, "=, +");
    EXPECT_EQ (entry (menuNamed (rig, "Trilha"), "Envelope de volume (mostrar/ocultar)")->shortcutKeyDescription, "V");

    // A key given in the key-mapping editor shows the next time the menu opens.
    rig.commands.getKeyMappings()->addKeyPress (cmdGoToEditCursor, juce::KeyPress ('e', 0, 0));
    // Only "E" is shown, so the command had no key before; an earlier one would be listed beside
    // it.
    EXPECT_EQ (entry (menuNamed (rig, "Exibir"), u ("Ir para o cursor de edição"))->shortcutKeyDescription, "E");
    EXPECT_EQ (entry (menuNamed (rig, "Item"), "Mudo")->shortcutKeyDescription, "U");

    // Keys with modifiers and named keys read as Brazilian shortcuts.
    const auto file = menuNamed (rig, "Arquivo");
    // JUCE's own description of this key reads "ctrl + alt + N", and it calls the Enter key
    // "return", so these texts pin the menu's own formatting.
    EXPECT_EQ (entry (file, "Nova aba de projeto")->shortcutKeyDescription, "Ctrl+Alt+N");
    EXPECT_EQ (entry (file, u ("Configurações do projeto..."))->shortcutKeyDescription, "Alt+Enter");
    EXPECT_EQ (entry (menuNamed (rig, "Inserir"), u ("Importar áudio..."))->shortcutKeyDescription, "Insert");
}

TEST (MainMenus, ProjectTabsListNamesDirtyMarksAndTheActiveTab)
{
    ShellRig rig;
    rig.main.addProjectTab ({}, {});
    // The tab just added is the active one, so the change mark and the tick are both expected on
    // the second entry.
    rig.makeActiveDirty();
    const auto tabs = subMenu (menuNamed (rig, "Arquivo"), "Abas de projeto");
    const auto list = texts (tabs);
    // The two tabs come first, followed by three further entries; index 3 is the middle one of
    // those.
    ASSERT_EQ (list.size(), 5);
    EXPECT_EQ (list[0], "1. " + rig.session.getTabName (0));
    EXPECT_EQ (list[1], "2. " + rig.session.getTabName (1) + " *");
    EXPECT_EQ (list[3], u ("Próxima aba de projeto"));
    // list[0] and list[1] are the full entry texts, number and " *" included, because entry looks
    // for the whole text.
    EXPECT_FALSE (entry (tabs, list[0])->isTicked);
    EXPECT_TRUE (entry (tabs, list[1])->isTicked);

    EXPECT_FALSE (entry (menuNamed (rig, "Arquivo"), "Projetos recentes")->isEnabled);
}

TEST (MainMenus, ItemSettingsFollowTheSelectionAndMuteTogglesEveryItem)
{
    ShellRig rig;
    auto settings = subMenu (menuNamed (rig, "Item"), u ("Configurações do item"));
    // Nothing is selected yet, so every entry that has an action must be disabled and unticked.
    // Entries without one, such as separators, are passed over.
    for (juce::PopupMenu::MenuItemIterator it (settings); it.next();)
        if (it.getItem().action != nullptr)
        {
            EXPECT_FALSE (it.getItem().isEnabled) << it.getItem().text;
            EXPECT_FALSE (it.getItem().isTicked) << it.getItem().text;
        }

    auto track = createTrack ("A", colourForTrack (0));
    getTracks (rig.session.getProject()).appendChild (track, nullptr);
    auto a = createItem ("/nada/a.wav", 0.0, 1.0);
    auto b = createItem ("/nada/a.wav", 2.0, 1.0);
    track.appendChild (a, nullptr);
    track.appendChild (b, nullptr);
    // Only the first of the two selected items is muted, which makes the selection mixed: the test
    // can then tell setting all items alike from flipping each one.
    a.setProperty (IDs::itemMute, true, nullptr);
    rig.main.getEditState().selectedItemIds = juce::StringArray (a[IDs::id].toString(), b[IDs::id].toString());

    settings = subMenu (menuNamed (rig, "Item"), u ("Configurações do item"));
    const auto* mute = entry (settings, "Mudo");
    ASSERT_NE (mute, nullptr);
    EXPECT_TRUE (mute->isEnabled);
    EXPECT_TRUE (mute->isTicked);
    // The action works at once, without the message loop. The first item is muted, so both become
    // unmuted; had each item been flipped, b would now be muted.
    mute->action();
    // The mute command sets every selected item to the opposite of the first.
    EXPECT_FALSE ((bool) a[IDs::itemMute]);
    EXPECT_FALSE ((bool) b.getProperty (IDs::itemMute, false));
    // The same menu entry is used again although its tick is out of date. The action reads the
    // items when it runs: the first is now unmuted, so both become muted.
    mute->action();
    EXPECT_TRUE ((bool) a[IDs::itemMute]);
    EXPECT_TRUE ((bool) b[IDs::itemMute]);
}

TEST (MainMenus, GridDivisionIsTickedAfterChoosingIt)
{
    ShellRig rig;
    // A function and not a stored menu, because the ticks have to be read from a menu built after
    // the choice.
    const auto snap = [&rig] { return subMenu (menuNamed (rig, u ("Opções")), "Snap/grade"); };
    entry (snap(), "Grade: 1/8 tercina")->action();
    // The grid is counted in quarter-note beats: an eighth is 0.5, and a triplet eighth is 0.5 * 2
    // / 3 = 1/3.
    EXPECT_NEAR (rig.main.getEditState().gridBeats, 1.0 / 3.0, 1e-12);
    EXPECT_TRUE (entry (snap(), "Grade: 1/8 tercina")->isTicked);
    EXPECT_FALSE (entry (snap(), "Grade: 1/4")->isTicked);

    // The theme entries fall back to the start-up theme.
    const auto themes = subMenu (menuNamed (rig, u ("Opções")), "Temas");
    ASSERT_NE (entry (themes, "Orvan"), nullptr);
    EXPECT_TRUE (entry (themes, "Orvan")->isTicked);
}

TEST (MainMenus, UpdatesEntryOnlyWithTheCallback)
{
    ShellRig rig;
    EXPECT_EQ (entry (menuNamed (rig, "Ajuda"), u ("Procurar atualizações...")), nullptr);
    int asked = 0;
    // The callback has to be set before the menu is fetched, since its presence decides whether
    // the entry is added at all.
    rig.main.onCheckForUpdates = [&asked] { ++asked; };
    const auto help = menuNamed (rig, "Ajuda");
    const auto* item = entry (help, u ("Procurar atualizações..."));
    ASSERT_NE (item, nullptr);
    item->action();
    EXPECT_EQ (asked, 1);
}

TEST (MainMenus, EveryCommandNameAndMenuTextHasHelp)
{
    ShellRig rig;
    // Collects the texts without help, each once, so that a failure names them together instead of
    // stopping at the first.
    juce::StringArray missing;

    juce::Array<juce::CommandID> ids;
    rig.main.getAllCommands (ids);
    // The ripple command is renamed by its mode.
    for (const int mode : { 0, 1, 2 })
    {
        rig.main.getEditState().rippleMode = mode;
        for (const auto id : ids)
        {
            // The constructor stores only the id; getCommandInfo fills in the short name, which
            // for the ripple command depends on the mode set above.
            juce::ApplicationCommandInfo info (id);
            rig.main.getCommandInfo (id, info);
            if (MenuHelp::findHelp (info.shortName).isEmpty())
                missing.addIfNotAlreadyThere (info.shortName);
        }
    }
    rig.main.getEditState().rippleMode = 0;

    // With a track and an item selected, so that every entry is built.
    auto track = createTrack ("A", colourForTrack (0));
    getTracks (rig.session.getProject()).appendChild (track, nullptr);
    auto a = createItem ("/nada/a.wav", 0.0, 1.0);
    track.appendChild (a, nullptr);
    rig.main.getEditState().selTrack = track[IDs::id].toString();
    rig.main.getEditState().selectedItemIds = juce::StringArray (a[IDs::id].toString());
    // An empty callback is enough to have the updates entry built.
    rig.main.onCheckForUpdates = [] {};

    const auto names = rig.main.getMenuBarNames();
    for (int i = 0; i < names.size(); ++i)
    {
        for (juce::PopupMenu::MenuItemIterator it (rig.main.getMenuForIndex (i, names[i]), true); it.next();)
        {
            const auto& item = it.getItem();
            if (! item.isSeparator && item.text.isNotEmpty() && MenuHelp::findHelp (item.text).isEmpty())
                missing.addIfNotAlreadyThere (item.text);
        }
    }

    EXPECT_TRUE (missing.isEmpty()) << missing.joinIntoString ("\n");
}

TEST (MainMenus, TrackEntriesActOnTheSelectedTrackUnderTheirOwnUndoSteps)
{
    ShellRig rig;
    auto tracks = getTracks (rig.session.getProject());
    auto a = createTrack ("A", colourForTrack (0));
    auto b = createTrack ("B", colourForTrack (1));
    // Added without an undo manager, so these two tracks leave no undo step and remain after the
    // undo at the end of the test.
    tracks.appendChild (a, nullptr);
    tracks.appendChild (b, nullptr);
    auto& edit = rig.main.getEditState();
    juce::ValueTree shownChain;
    // Records which track's effects chain is asked for, in place of whatever handler was set
    // before.
    edit.onShowFxChain = [&shownChain] (juce::ValueTree t) { shownChain = t; };

    // Without a selected track the track actions are disabled.
    auto trackMenu = menuNamed (rig, "Trilha");
    EXPECT_FALSE (entry (trackMenu, "Escrever (write)")->isEnabled);
    EXPECT_FALSE (entry (trackMenu, "Grupo 3")->isEnabled);

    edit.selTrack = a[IDs::id].toString();
    // The menu fetched earlier still has its track entries disabled, so it is fetched again after
    // the selection.
    trackMenu = menuNamed (rig, "Trilha");
    EXPECT_TRUE (entry (trackMenu, "Ler")->isTicked);
    entry (trackMenu, "Escrever (write)")->action();
    entry (trackMenu, "Grupo 3")->action();
    // A ValueTree is a handle to shared data, so a shows what the action changed in the project.
    EXPECT_EQ (a[IDs::automode].toString(), "write");
    EXPECT_EQ ((int) a[IDs::trackGroup], 3);
    // The description is that of the latest step only; the group change therefore did not join the
    // automation step before it.
    EXPECT_EQ (rig.session.getUndoManager()->getUndoDescription(), "Grupo de trilhas");
    trackMenu = menuNamed (rig, "Trilha");
    EXPECT_TRUE (entry (trackMenu, "Escrever (write)")->isTicked);
    EXPECT_FALSE (entry (trackMenu, "Ler")->isTicked);
    EXPECT_FALSE (entry (trackMenu, u ("Tirar da pasta (avançar)"))->isEnabled);

    // The instrument track follows the selected one, armed, with the synthesiser.
    entry (trackMenu, "Inserir instrumento virtual em nova trilha...")->action();
    ASSERT_EQ (tracks.getNumChildren(), 3);
    // Index 1 lies between A and B: the new track goes right after the selected one, not at the
    // end.
    auto instrument = tracks.getChild (1);
    EXPECT_EQ (instrument[IDs::name].toString(), "Instrumento");
    EXPECT_EQ (instrument[IDs::inputType].toString(), "midi");
    EXPECT_TRUE ((bool) instrument[IDs::armed]);
    EXPECT_EQ (instrument.getChildWithName (IDs::FXCHAIN).getNumChildren(), 1);
    EXPECT_EQ (edit.selTrack, instrument[IDs::id].toString());
    // Comparing ValueTrees tests for the same underlying node, so this is the inserted track
    // itself and not an equal copy.
    EXPECT_EQ (shownChain, instrument);
    EXPECT_EQ (rig.session.getUndoManager()->getUndoDescription(), "Instrumento virtual em nova trilha");
    // One undo takes the whole insertion back, so the track with its name, input, arming and
    // effect must stay within a single undo step.
    rig.session.getUndoManager()->undo();
    EXPECT_EQ (tracks.getNumChildren(), 2);
}
