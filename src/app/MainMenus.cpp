/*
 * Builds a main menu afresh whenever it is asked for, so ticks, enabled states and shortcut texts
 * follow the session, the edit state and the settings of that moment. getMenuForIndex chooses the
 * menu by its position in getMenuBarNames, fills it through MenuBuilder and finally runs
 * applyKeyTexts over it. Command entries go through the command manager, action entries run their
 * own lambda, and recent projects carry plain ids that menuItemSelected resolves. The lambdas run
 * after the builder has returned, so those that use the component hold a SafePointer and test it
 * first.
 */
#include "app/MainComponent.h"

#include "model/Identifiers.h"
#include "model/ProjectTree.h"
#include "model/Session.h"
#include "platform/Utf8.h"
#include "ui/GridDivisions.h"
#include "ui/KeyTexts.h"
#include "ui/OrvanLookAndFeel.h"
#include "ui/Palette.h"
#include "ui/SettingsNumbers.h"

namespace
{
// The range covers 100 entries: 0x7000 is recent file 0 and 0x7063 is file 99. Any other plain
// item id in these menus must stay outside it, or choosing that item would open a project.
constexpr int firstRecentId = 0x7000, lastRecentId = 0x7063;

// A menu text: literals are UTF-8.
struct Text
{
    // Both constructors are implicit, so the builder methods accept a literal or a juce::String.
    // Accented literals need this path, because juce::String's own constructor from const char*
    // expects plain ASCII.
    Text (const char* utf8Text) : text (juce::String::fromUTF8 (utf8Text)) {}
    Text (juce::String t) : text (std::move (t)) {}
    juce::String text;
};

// Builds one menu from command entries, action entries, placeholders,
// submenus and separators.
struct MenuBuilder
{
    // Held by reference, and the command items keep a pointer to it as well, so the manager must
    // outlive the builder and the menus made with it.
    juce::ApplicationCommandManager& commands;
    juce::PopupMenu menu;

    // With an empty text JUCE shows the command's registered short name. Whether the entry is
    // enabled or ticked also comes from the command's own info, which is why there are no
    // parameters for them here. A command that is not registered adds no entry.
    MenuBuilder& cmd (juce::CommandID id, Text text = juce::String())
    {
        menu.addCommandItem (&commands, id, text.text);
        return *this;
    }

    // For entries that are no command, or that need a text or tick of their own. The enabled and
    // ticked states are fixed when the menu is built. keyText is just shown beside the entry; it
    // binds no key.
    MenuBuilder& action (Text text, std::function<void()> fn, bool enabled = true, bool ticked = false,
                         const juce::String& keyText = {})
    {
        juce::PopupMenu::Item item (text.text);
        item.setAction (std::move (fn)).setEnabled (enabled).setTicked (ticked);
        item.shortcutKeyDescription = keyText;
        menu.addItem (std::move (item));
        return *this;
    }

    // Shows an entry that can be read but not chosen; it carries no action.
    MenuBuilder& placeholder (Text text)
    {
        menu.addItem (juce::PopupMenu::Item (text.text).setEnabled (false));
        return *this;
    }

    MenuBuilder& placeholders (std::initializer_list<const char*> texts)
    {
        for (const auto* text : texts)
            placeholder (text);
        return *this;
    }

    // Takes the submenu by value, so it must be complete when it is passed: entries added to its
    // builder afterwards would not appear here.
    MenuBuilder& sub (Text name, juce::PopupMenu subMenu, bool enabled = true)
    {
        menu.addSubMenu (name.text, std::move (subMenu), enabled);
        return *this;
    }

    MenuBuilder& separator()
    {
        menu.addSeparator();
        return *this;
    }

    // Starts an empty menu with the same command manager. Submenus are filled in a builder of
    // their own and then handed to sub.
    MenuBuilder another() const { return { commands, {} }; }
};

// Every command entry shows the keys its command has now, so keys changed
// in the key-mapping editor show at once.
void applyKeyTexts (juce::PopupMenu& menu, juce::ApplicationCommandManager& commands)
{
    // The true makes the iterator descend into submenus, so one call on a finished top menu
    // reaches the nested entries too.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        auto& item = it.getItem();

        // Entries made by action have no command manager, so a key text given there, such as
        // "Shift+F", is kept as it is.
        if (item.commandManager == nullptr || item.itemID == 0)
            continue;

        item.shortcutKeyDescription = commandKeysText (commands, item.itemID);
    }
}
} // namespace

// The order is a contract with the switch in getMenuForIndex: "Arquivo" is case 0, "Item" case 4
// and "Ajuda" case 8. A name moved or inserted here needs the same change there.
juce::StringArray MainComponent::getMenuBarNames()
{
    return { "Arquivo", "Editar", "Exibir", "Inserir", "Item", "Trilha", utf8 ("Opções"), utf8 ("Ações"), "Ajuda" };
}

// Handles recent projects alone. Command entries and action entries are carried out by the popup
// menu itself, so their ids can be ignored.
void MainComponent::menuItemSelected (int menuItemID, int)
{
    if (menuItemID < firstRecentId || menuItemID > lastRecentId)
        return;

    // The id is turned back into a list index, for example 0x7002 into 2. The list is read at the
    // time of the click, not when the menu was built.
    const auto file = projectFiles.getRecentFiles().getFile (menuItemID - firstRecentId);

    // An empty File means there is nothing to open at that index.
    if (file != juce::File())
        projectFiles.openInTab (file);
}

// The values read before the switch decide how the entries look, while the lambdas mostly read the
// state again when they run. The second parameter is unused: the index alone selects the menu, and
// an index outside 0 to 8 gives an empty one.
juce::PopupMenu MainComponent::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    MenuBuilder m { commandManager, {} };
    juce::Component::SafePointer<MainComponent> safe (this);
    auto* user = settings.getUserSettings();
    auto* undo = session.getUndoManager();
    // Stays an invalid tree when no track is selected. Reading properties from an invalid
    // ValueTree gives the default value, so the track menu can be built without special cases and
    // relies on hasTrack to disable its entries.
    const auto selectedTrack = editState.selTrack.isEmpty() ? juce::ValueTree() : session.findTrackById (editState.selTrack);
    const auto hasTrack = selectedTrack.isValid();
    const auto items = getSelectedItems();
    const auto hasSelection = ! editState.selectedItemIds.isEmpty();
    // Does its own null test, so other actions can copy it and call it as their last step.
    const auto changed = [safe] { if (safe != nullptr) safe->editState.sendChangeMessage(); };
    const auto openExternally = [safe] (const juce::File& folder) { if (safe != nullptr) safe->projectFiles.openFolder (folder); };

    // Adds an armed MIDI track with the built-in synth, selects it and asks for its effect chain.
    // The same action is used by the insert menu and the track menu.
    const auto instrumentTrack = [safe]
    {
        if (safe == nullptr)
            return;

        auto& self = *safe;
        auto& s = self.session;
        auto* um = s.getUndoManager();

        // Opened before the first edit, so the edits made through this undo manager below form one
        // step of the history instead of joining the previous one.
        if (um != nullptr)
            um->beginNewTransaction ("Instrumento virtual em nova trilha");

        const auto selected = self.editState.selTrack.isEmpty() ? juce::ValueTree() : s.findTrackById (self.editState.selTrack);
        // The new track goes directly below the selected one: with the selected track at index 2
        // it is inserted at 3. Without a valid selection the index passed on is -1.
        const auto index = selected.isValid() ? getTracks (s.getProject()).indexOf (selected) + 1 : -1;
        auto track = s.addTrack ("Instrumento", index);
        track.setProperty (IDs::inputType, "midi", um);
        s.addBuiltinEffect (track, "synth", 0);
        track.setProperty (IDs::armed, true, um);
        // The selection is set before the change message and before the effect chain is requested,
        // so whoever reacts to either already finds the new track selected.
        self.editState.selTrack = track[IDs::id].toString();
        self.editState.sendChangeMessage();

        // The callback is optional; without it the track is still created and selected.
        if (self.editState.onShowFxChain)
            self.editState.onShowFxChain (track);
    };

    switch (topLevelMenuIndex)
    {
        case 0:
        {
            auto tabs = m.another();
            // The tab commands must have consecutive ids, because tab i uses cmdGoToProjectTab1 +
            // i. The text counts from 1 and marks unsaved changes, so a changed third tab called
            // Demo reads "3. Demo *".
            for (int i = 0; i < session.getNumTabs(); ++i)
                tabs.cmd (cmdGoToProjectTab1 + i, juce::String (i + 1) + ". " + session.getTabName (i)
                                                      + (session.isTabDirty (i) ? " *" : ""));
            tabs.separator().cmd (cmdNextProjectTab).cmd (cmdPrevProjectTab);

            juce::PopupMenu recent;
            // The first id passed here must be the one menuItemSelected subtracts, otherwise a
            // click would open a different project.
            projectFiles.addRecentFileItems (recent, firstRecentId);
            // Counted before the menu is added, so that an empty list shows as a disabled submenu
            // instead of one that opens with nothing in it.
            const auto hasRecent = recent.getNumItems() > 0;

            m.cmd (cmdNewProject).cmd (cmdNewProjectTab).cmd (cmdOpenProject).cmd (cmdSave).cmd (cmdSaveAs)
                .cmd (cmdSaveNewVersion)
                .action ("Salvar todos os projetos", [safe] { if (safe != nullptr) safe->projectFiles.saveAllProjects(); })
                .separator()
                .action ("Duplicar projeto em nova aba", [safe] { if (safe != nullptr) safe->duplicateProjectInNewTab(); })
                .sub ("Abas de projeto", tabs.menu)
                .sub ("Templates de projeto", projectFiles.projectTemplateMenu())
                .sub ("Projetos recentes", recent, hasRecent)
                .separator()
                .cmd (cmdCloseProjectTab)
                .action ("Fechar todos os projetos", [safe] { if (safe != nullptr) safe->closeAllProjectTabs(); })
                .separator()
                .cmd (cmdProjectSettings)
                .separator()
                .cmd (cmdRender)
                .placeholders ({ "Fila de renders", "Matriz de render por região", "Metadados de render do projeto",
                                 "Conversor de arquivos/itens em lote", "Gravar a saída ao vivo em disco (bounce)..." })
                .separator()
                .cmd (cmdConsolidateTracks).cmd (cmdExportMidi)
                .separator()
                .cmd (cmdCleanProjectFolder)
                .separator()
                .cmd (cmdImport)
                .separator()
                .cmd (cmdOpenProject);
            break;
        }

        case 1:
            // Apart from the placeholders this menu is made of commands, so what can be chosen is
            // decided by the command manager and no selection test is needed here.
            m.cmd (cmdUndo).cmd (cmdRedo).cmd (cmdUndoHistory).separator()
                .cmd (cmdSelectAllItems).separator()
                .cmd (cmdCutItems).cmd (cmdCopyItems).separator()
                .cmd (cmdCutTimeSelection).cmd (cmdCopyTimeSelection).separator()
                .cmd (cmdPasteItems).cmd (cmdDuplicateItems).separator()
                .cmd (cmdCrossfadeEditor).cmd (cmdSplitAtTransients).cmd (cmdMoveItems)
                .placeholders ({ "Alinhar fase dos itens...", "Reparar estalos/cliques..." }).separator()
                .cmd (cmdRemoveLoopRange).cmd (cmdInsertLoopSpace).cmd (cmdDeleteSelection);
            break;

        case 2:
        {
            // The three submenus are filled first because the chain below copies them at the
            // moment it adds them.
            auto units = m.another();
            units.cmd (cmdTimeUnitBarsBeats).cmd (cmdTimeUnitMinSec).cmd (cmdTimeUnitSeconds).cmd (cmdTimeUnitSamples)
                .cmd (cmdTimeUnitTimecode);
            auto zoom = m.another();
            zoom.cmd (cmdZoomIn).cmd (cmdZoomOut).cmd (cmdZoomToTimeSelection).cmd (cmdZoomToSelectedItems)
                .cmd (cmdZoomToProject).separator().cmd (cmdTallerTracks).cmd (cmdShorterTracks).separator()
                .cmd (cmdMinimiseTracks);
            auto goTo = m.another();
            goTo.cmd (cmdGoTo).cmd (cmdGoToEditCursor).cmd (cmdNextBar).cmd (cmdPrevBar).separator()
                .cmd (cmdGoToStart).cmd (cmdGoToEnd).cmd (cmdPrevMarker).cmd (cmdNextMarker);

            // Disabled, ticked and with an empty action: the entry shows a state and cannot change
            // it.
            m.action ("Trilha master", [] {}, false, true)
                .placeholder ("Envelope de andamento").separator()
                .cmd (cmdToggleMixer).placeholders ({ "Master flutuante do mixer", "FX de monitoração" }).separator()
                .cmd (cmdToggleTransport).placeholder (utf8 ("Vídeo")).separator()
                .placeholders ({ "Docker", "Docker da barra de ferramentas" }).separator()
                .cmd (cmdMediaExplorer)
                .placeholders ({ "Matriz de roteamento", "Matriz de grupos de trilhas", "Ligações das trilhas",
                                 "Baía de mídia/FX do projeto" })
                .cmd (cmdTrackManager)
                .placeholders ({ "Gerenciador de grupos de trilhas", "Gerenciador de envelopes", "Screensets/layouts" })
                .cmd (cmdMarkerManager).placeholder (utf8 ("Gerenciador de faixas da régua"))
                .action ("Navegador de FX", [safe] { if (safe != nullptr) safe->commandManager.invokeDirectly (cmdPlugins, false); },
                         true, false, "Shift+F")
                .cmd (cmdItemProperties).separator()
                .cmd (cmdBigClock)
                .placeholders ({ "Medidor de desempenho", "Ajustes de exibição dos picos", "Navegador" }).separator()
                .placeholders ({ "Localizador de escalas", "Teclado MIDI virtual" }).separator()
                .placeholders ({ "Mostrar/ocultar todas as janelas flutuantes",
                                 "Organizar todas as janelas flutuantes em cascata" }).separator()
                .sub (utf8 ("Unidade de tempo da régua e da seleção"), units.menu).separator()
                .sub ("Zoom", zoom.menu)
                .sub ("Ir para", goTo.menu)
                .separator().cmd (cmdAlwaysOnTop).cmd (cmdFullScreen).separator().cmd (cmdToggleGrid);
            break;
        }

        case 3:
        {
            m.cmd (cmdImport).cmd (cmdInsertEmptyMidiItem).placeholder ("Item vazio").separator()
                .placeholders ({ "Gerador de timecode SMPTE LTC/MTC", "Fonte de clique" }).separator()
                .placeholder ("Novo subprojeto").separator()
                .cmd (cmdInsertMarker).cmd (cmdInsertNamedMarker).cmd (cmdInsertRegionFromLoop)
                .cmd (cmdInsertTempoChange).separator()
                .placeholder (utf8 ("Compasso a partir da seleção de tempo (detectar andamento)")).separator()
                .cmd (cmdNewTrack).cmd (cmdInsertTracks)
                .action ("Instrumento virtual em nova trilha...", instrumentTrack)
                .sub ("Trilha de template", projectFiles.trackTemplateMenu())
                .separator().cmd (cmdInsertLoopSpace);
            break;
        }

        case 4:
        {
            // With several items selected the ticks describe the first one, so a mixed selection
            // shows that item's state.
            const auto first = items.isEmpty() ? juce::ValueTree() : items.getFirst();
            // The fallback counts when the property was never set, so an item without
            // preservePitch shows as ticked. The lambda refers to first by reference and may be
            // used only while the menu is being built; it must not be captured by an action.
            const auto firstOn = [&first, hasSelection] (const juce::Identifier& property, bool fallback)
            { return hasSelection && first.isValid() && (bool) first.getProperty (property, fallback); };

            auto settingsMenu = m.another();
            // Makes an action that runs a command at once, as the false asks for a synchronous
            // call. Going through action instead of cmd lets the entry have its own text, a tick
            // taken from the first item and an enabled state that follows the selection.
            const auto invoke = [safe] (juce::CommandID id)
            { return [safe, id] { if (safe != nullptr) safe->commandManager.invokeDirectly (id, false); }; };
            // Kept as a value, because the action below must flip the state the user saw in the
            // menu.
            const auto preserveTicked = firstOn (IDs::preservePitch, true);
            settingsMenu.action ("Mudo", invoke (cmdMuteItems), hasSelection, firstOn (IDs::itemMute, false), "U")
                .action ("Travar item", invoke (cmdLockItems), hasSelection, firstOn (IDs::locked, false))
                .separator()
                .action ("Preservar o tom ao mudar a velocidade",
                         [safe, preserveTicked]
                         {
                             if (safe == nullptr)
                                 return;
                             auto* um = safe->session.getUndoManager();
                             // All items change inside one transaction, so a single undo restores
                             // the whole selection.
                             if (um != nullptr)
                                 um->beginNewTransaction ("Preservar tom");
                             // Each item gets the opposite of the first item's state, not of its
                             // own. If the first is on and the second off, both end up off, so a
                             // mixed selection becomes uniform.
                             for (auto item : safe->getSelectedItems())
                                 item.setProperty (IDs::preservePitch, ! preserveTicked, um);
                         },
                         hasSelection, preserveTicked)
                .action ("Inverter a tomada ativa (reverso)", invoke (cmdReverseItems), hasSelection)
                .separator()
                .placeholders ({ "Modo de canal: normal / estéreo invertido / mono", "Base de tempo do item" });

            auto group = m.another();
            group.cmd (cmdGroupItems).cmd (cmdUngroupItems)
                .action ("Selecionar todos os itens do grupo",
                         [safe]
                         {
                             if (safe == nullptr)
                                 return;
                             auto& edit = safe->editState;
                             // Replaces the selection with the result for the current ids. This
                             // changes just the edit state and not the project, so no undo
                             // transaction is opened; the change message makes the new selection
                             // known.
                             edit.selectedItemIds = safe->session.expandToGroups (edit.selectedItemIds);
                             edit.sendChangeMessage();
                         },
                         hasSelection)
                .separator().cmd (cmdToggleItemGrouping);

            auto takes = m.another();
            takes.cmd (cmdNextTake).cmd (cmdPrevTake).cmd (cmdDeleteActiveTake).cmd (cmdCropToActiveTake).separator()
                .cmd (cmdExplodeTakes).placeholders ({ "Implodir itens em tomadas", "Envelopes da tomada" });

            auto colours = m.another();
            colours.cmd (cmdCustomItemColour).cmd (cmdRandomItemColours).cmd (cmdDefaultItemColour);

            auto processing = m.another();
            processing.cmd (cmdNormalizeItems).separator().cmd (cmdSplitAtTransients)
                .placeholder ("Reparar estalos/cliques...").cmd (cmdQuantizeItems);

            m.cmd (cmdDeleteSelection).cmd (cmdTrimToTimeSelection)
                .placeholder (utf8 ("Copiar loop da área selecionada dos itens")).separator()
                .cmd (cmdSelectAllItems).cmd (cmdMoveItems).cmd (cmdNudgeItemsLeft).cmd (cmdNudgeItemsRight)
                .cmd (cmdSplitAtCursor).cmd (cmdSplitAtTimeSelection).cmd (cmdJoinSplits).separator()
                .sub (utf8 ("Configurações do item"), settingsMenu.menu)
                .cmd (cmdItemProperties).placeholder ("Propriedades da fonte...").separator()
                .sub ("Grupo", group.menu)
                .sub ("Tomada", takes.menu)
                .placeholder ("Comps")
                .sub ("Cores de itens e tomadas", colours.menu)
                .sub ("Processamento de itens", processing.menu)
                .placeholders ({ "Marcadores de stretch", "Marcadores de tomada" }).separator()
                .placeholder (utf8 ("Edições espectrais"))
                .action ("Abrir no editor MIDI",
                         [safe]
                         {
                             if (safe == nullptr)
                                 return;
                             // Opens one editor at most, for the first MIDI item in the selection.
                             // With an audio item first and two MIDI items after it, the second
                             // item opens; with no MIDI item at all nothing happens.
                             for (auto item : safe->getSelectedItems())
                                 if (item[IDs::kind].toString() == "midi")
                                 {
                                     safe->windows.showPianoRoll (item);
                                     return;
                                 }
                         },
                         hasSelection, false, "Ctrl+Alt+E")
                .separator()
                .placeholders ({ "Aplicar FX da trilha/tomada como nova tomada", "Renderizar itens como nova tomada" })
                .cmd (cmdReverseItems).cmd (cmdGlueItems).separator()
                .placeholders ({ "Picos", "Mídia (online/offline)" });
            break;
        }

        case 5:
        {
            // Wraps an edit of the selected track into a menu action with its own undo step. The
            // track is the one selected when the menu was built, even if the selection changes
            // before the click. The name is kept as a bare pointer until then, so it must be a
            // string literal or something that lives as long.
            const auto trackTransaction = [safe, selectedTrack] (const char* name, std::function<void (juce::ValueTree, juce::UndoManager*)> edit)
            {
                return [safe, selectedTrack, name, edit]
                {
                    // The track tree is tested again here, although the entries are also disabled
                    // without a track, because this action works on the captured tree.
                    if (safe == nullptr || ! selectedTrack.isValid())
                        return;
                    auto* um = safe->session.getUndoManager();
                    if (um != nullptr)
                        um->beginNewTransaction (utf8 (name));
                    // The tree is passed by value but refers to the same track node, so the edit
                    // changes the project itself. The undo manager may be null, in which case
                    // properties are set without history.
                    edit (selectedTrack, um);
                };
            };

            // Moving a track into the folder above needs just a selected track, while moving it
            // out also needs a parent that is not empty. Both edits ignore the undo manager they
            // are given, since indentTrack works through the session.
            auto folders = m.another();
            folders.cmd (cmdNewFolderTrack).separator()
                .action ("Colocar na pasta acima (recuar)",
                         trackTransaction ("Recuar trilha", [safe] (juce::ValueTree t, juce::UndoManager*)
                                           { safe->session.indentTrack (t, true); }),
                         hasTrack)
                .action ("Tirar da pasta (avançar)",
                         trackTransaction ("Avançar trilha", [safe] (juce::ValueTree t, juce::UndoManager*)
                                           { safe->session.indentTrack (t, false); }),
                         hasTrack && selectedTrack[IDs::parent].toString().isNotEmpty());

            auto render = m.another();
            render.cmd (cmdFreezeTrack).separator().cmd (cmdConsolidateTracks);

            auto colours = m.another();
            colours.cmd (cmdCustomTrackColour).cmd (cmdRandomTrackColours).cmd (cmdDefaultTrackColour);

            auto automation = m.another();
            // A track without the property counts as "read". The same default results when no
            // track is selected, which is why the tick below also asks for hasTrack.
            const auto mode = selectedTrack.getProperty (IDs::automode, "read").toString();
            // Each pair holds the text shown and the value stored in the project. The stored value
            // is what gets compared and written, so the texts can be reworded freely but the
            // values cannot.
            for (const auto& [text, value] : { std::pair { "Ler", "read" }, std::pair { "Toque (touch)", "touch" },
                                               std::pair { "Trava (latch)", "latch" }, std::pair { "Escrever (write)", "write" } })
            {
                // An owned copy for the action to keep; names from a structured binding cannot be
                // captured by a lambda before C++20.
                const juce::String v (value);
                automation.action (text,
                                   trackTransaction ("Modo de automação", [v] (juce::ValueTree t, juce::UndoManager* um)
                                                     { t.setProperty (IDs::automode, v, um); }),
                                   hasTrack, hasTrack && mode == v);
            }

            auto envelopes = m.another();
            envelopes.cmd (cmdToggleVolumeEnvelope).cmd (cmdTogglePanEnvelope).separator().cmd (cmdClearEnvelopes);

            auto groups = m.another();
            // Group 0 stands for no group and is also what a track without the property reads as.
            const int trackGroup = selectedTrack.getProperty (IDs::trackGroup, 0);
            // Gives nine entries: "Nenhum" for 0, then "Grupo 1" to "Grupo 8". With a track in
            // group 3 selected, the tick is on "Grupo 3".
            for (int g = 0; g <= 8; ++g)
                groups.action (g == 0 ? juce::String ("Nenhum") : "Grupo " + juce::String (g),
                               trackTransaction ("Grupo de trilhas", [g] (juce::ValueTree t, juce::UndoManager* um)
                                                 { t.setProperty (IDs::trackGroup, g, um); }),
                               hasTrack, hasTrack && trackGroup == g);

            m.cmd (cmdNewTrack).cmd (cmdInsertTrackFirst).cmd (cmdInsertTrackLast).cmd (cmdInsertTracks)
                .action ("Inserir instrumento virtual em nova trilha...", instrumentTrack)
                .sub ("Inserir trilha de template", projectFiles.trackTemplateMenu())
                .action ("Salvar trilhas como template...",
                         [safe] { if (safe != nullptr) safe->projectFiles.saveSelectedTrackTemplate(); }, hasTrack)
                .separator().cmd (cmdRemoveTracks).cmd (cmdDuplicateTracks).separator()
                .sub ("Mover trilhas para pasta", folders.menu)
                .placeholder ("Mover trilhas para novo subprojeto")
                .sub ("Renderizar/congelar trilhas", render.menu)
                .separator()
                .placeholders ({ "Controles MIDI da trilha", "Travar controles da trilha", "Faixas fixas de itens",
                                 "Posicionamento livre de itens" })
                .separator().placeholder ("Medidores").separator()
                .sub ("Cor da trilha", colours.menu)
                .placeholder (utf8 ("Ícone da trilha")).separator().placeholder ("Base de tempo da trilha")
                .sub (utf8 ("Modo de automação da trilha"), automation.menu)
                .placeholder ("Desempenho da trilha")
                .sub ("Envelopes", envelopes.menu)
                .sub ("Agrupamento de trilhas (volume, mudo e solo juntos)", groups.menu)
                .separator().cmd (cmdTrackFx).cmd (cmdMasterFx).cmd (cmdSelectNextTrack).cmd (cmdSelectPrevTrack);
            break;
        }

        case 6:
        {
            // Stores one option in the user settings and quietly does nothing when there are none.
            // Actions that also set the edit state therefore still take effect while the program
            // runs.
            const auto write = [safe] (const char* key, const juce::var& value)
            {
                if (safe != nullptr)
                    if (auto* s = safe->settings.getUserSettings())
                        s->setValue (key, value);
            };

            auto snap = m.another();
            snap.cmd (cmdToggleSnap).cmd (cmdToggleGrid).separator();
            for (const auto& division : gridDivisions)
            {
                // Copied out of the table entry so that the action owns its value.
                const auto beats = division.beats;
                // The lengths are floating-point numbers, so the tick allows a tiny difference
                // instead of asking for exact equality. A grid length that matches no entry leaves
                // all of them without a tick.
                snap.action ("Grade: " + juce::String (division.name),
                             [safe, beats, changed] { if (safe != nullptr) { safe->editState.gridBeats = beats; changed(); } },
                             true, std::abs (editState.gridBeats - beats) < 1e-9);
            }

            auto locking = m.another();
            locking.cmd (cmdToggleItemLocking).cmd (cmdLockItems);

            auto countIn = m.another();
            // The value goes both to the edit state, which the tick is read from, and to the
            // settings. The text follows the number: 0 is "Desligada", 1 is "1 compasso" and 4 is
            // "4 compassos".
            for (const int bars : { 0, 1, 2, 4 })
                countIn.action (bars == 0 ? juce::String ("Desligada")
                                          : juce::String (bars) + (bars == 1 ? " compasso" : " compassos"),
                                [safe, bars, write] { if (safe != nullptr) { safe->editState.countInBars = bars; write ("countInBars", bars); } },
                                true, editState.countInBars == bars);

            auto volume = m.another();
            // The volume has no copy in the edit state, so the tick is worked out from the stored
            // setting.
            const auto metronomeDb = SettingsNumbers::read (user, "metronomeDb");
            // The setting must be written before applyMetronome, which is given no value. The tick
            // tolerates 0.01 dB: a stored -6.005 still ticks -6, while -7 ticks nothing.
            for (const int db : { 0, -6, -12, -18, -24 })
                volume.action (juce::String (db) + " dB",
                               [safe, db, write] { if (safe != nullptr) { write ("metronomeDb", (double) db); safe->applyMetronome(); } },
                               true, std::abs (metronomeDb - db) <= 0.01);

            auto metronome = m.another();
            metronome.sub ("Contagem antes de gravar", countIn.menu).sub ("Volume do metrônomo", volume.menu);

            auto themes = m.another();
            // Without user settings, or without a stored theme, "Orvan" counts as the current one.
            const auto theme = user != nullptr ? user->getValue ("theme", "Orvan") : juce::String ("Orvan");
            // The accent is read when the entry is clicked, so changing the theme keeps the accent
            // colour in use at that time.
            for (const auto& name : OrvanLookAndFeel::getThemeNames())
                themes.action (name, [safe, name] { if (safe != nullptr) safe->applyTheme (name, Palette::accent); },
                               true, name == theme);
            themes.separator();
            for (const auto& [name, colour] : OrvanLookAndFeel::getAccentPresets())
            {
                // Built by hand because MenuBuilder::action has no parameter for a colour, and
                // each accent is shown in its own.
                juce::PopupMenu::Item item (name);
                const auto c = colour;
                item.setColour (c).setTicked (Palette::accent == c)
                    .setAction ([safe, c]
                                {
                                    if (safe == nullptr)
                                        return;
                                    auto* s = safe->settings.getUserSettings();
                                    // The reverse of the theme entries: the accent changes and the
                                    // theme is kept, read from the settings at the click.
                                    safe->applyTheme (s != nullptr ? s->getValue ("theme", "Orvan") : juce::String ("Orvan"), c);
                                });
                themes.menu.addItem (std::move (item));
            }

            auto autosave = m.another();
            // An interval that is not in the list, such as 3 minutes, is kept but ticks no entry.
            // The value 0 is shown as "Desligado".
            const auto minutes = SettingsNumbers::readInt (user, "autosaveMinutes");
            for (const int value : { 0, 1, 2, 5, 10, 15 })
                autosave.action (value == 0 ? juce::String ("Desligado") : juce::String (value) + " min",
                                 [safe, value] { if (safe != nullptr) safe->projectFiles.setAutosaveMinutes (value); },
                                 true, minutes == value);

            auto preferences = m.another();
            preferences.cmd (cmdAudioDevice).cmd (cmdPlugins).cmd (cmdScripts).cmd (cmdOscSettings)
                .sub (utf8 ("Salvamento automático"), autosave.menu)
                .separator()
                .action ("Salvar backup agora", [safe]
                         {
                             // An empty File is the sign that no backup was written; success gives
                             // no message.
                             if (safe != nullptr && safe->session.saveBackup (10) == juce::File())
                                 safe->showMessage (utf8 ("Não foi possível salvar o backup."));
                         });

            // The mode is 0 for no ripple, 1 for ripple per track and 2 for all tracks. Both
            // entries switch the same value, so they exclude each other: in mode 2, choosing per
            // track gives 1, and choosing the ticked entry again gives 0.
            const auto ripple = editState.rippleMode;
            // Normal is no stored mode of its own but the absence of the two options below. Its
            // tick shows when both are off, and choosing it clears both. The other two are
            // independent switches, so they can be ticked together.
            m.action (utf8 ("Modo de gravação: normal"),
                      [safe, write]
                      {
                          if (safe == nullptr)
                              return;
                          safe->editState.autoPunch = safe->editState.recordReplace = false;
                          // Both keys are stored along with the flags, so the settings do not keep
                          // an option that was just turned off.
                          write ("autoPunch", false);
                          write ("recordReplace", false);
                      },
                      true, ! editState.autoPunch && ! editState.recordReplace)
                .action (utf8 ("Modo de gravação: punch automático na seleção de tempo"),
                         [safe, write, changed]
                         {
                             if (safe == nullptr)
                                 return;
                             auto& e = safe->editState;
                             // Flips the value found at the click, and the line below stores the
                             // flipped value, so the settings and the edit state agree.
                             e.autoPunch = ! e.autoPunch;
                             write ("autoPunch", e.autoPunch);
                             changed();
                         },
                         true, editState.autoPunch)
                .action (utf8 ("Gravação sobreposta: substituir o que existe (modo fita)"),
                         [safe, write]
                         {
                             if (safe == nullptr)
                                 return;
                             auto& e = safe->editState;
                             // Switched on its own, without touching autoPunch.
                             e.recordReplace = ! e.recordReplace;
                             write ("recordReplace", e.recordReplace);
                         },
                         true, editState.recordReplace)
                .separator().cmd (cmdToggleAutoCrossfade).separator()
                .action ("Ripple por trilha",
                         [safe, changed] { if (safe != nullptr) { auto& r = safe->editState.rippleMode; r = r == 1 ? 0 : 1; changed(); } },
                         true, ripple == 1)
                .action ("Ripple em todas as trilhas",
                         [safe, changed] { if (safe != nullptr) { auto& r = safe->editState.rippleMode; r = r == 2 ? 0 : 2; changed(); } },
                         true, ripple == 2)
                .separator()
                .action (utf8 ("Pontos de loop ligados à seleção de tempo"), [] {}, false, true)
                .cmd (cmdToggleItemGrouping)
                .sub ("Snap/grade", snap.menu)
                .sub ("Travamento", locking.menu)
                .placeholders ({ "Pontos de envelope", "Itens de automação", "Edições com navalha (razor)" }).separator()
                .cmd (cmdToggleMetronome)
                .sub (utf8 ("Ajustes do metrônomo/pré-rolagem"), metronome.menu)
                .placeholders ({ "Solo na frente", "Medição pré-fader", "Mostrar inserts de FX no painel da trilha",
                                 "Mostrar envios no painel da trilha", "Modo de exibição dos picos" })
                .separator()
                .cmd (cmdToggleFollowPlayback)
                .placeholders ({ "Rolagem contínua", "Busca suave (no fim do compasso)",
                                 "Sincronização com timecode externo" })
                .separator()
                .action ("Mostrar pasta de dados do Orvan...",
                         [safe, openExternally]
                         {
                             // The data folder is taken to be the one that holds the settings
                             // file, so without user settings there is no folder to open and the
                             // click has no effect.
                             if (safe != nullptr)
                                 if (auto* s = safe->settings.getUserSettings())
                                     openExternally (s->getFile().getParentDirectory());
                         })
                .cmd (cmdKeyMappings)
                .sub ("Temas", themes.menu)
                .sub (utf8 ("Preferências"), preferences.menu)
                .cmd (cmdAudioDevice);
            break;
        }

        case 7:
            m.cmd (cmdActionList).separator().cmd (cmdRecentActions).separator().cmd (cmdScripts);
            break;

        case 8:
            m.cmd (cmdShortcutsHelp).action (utf8 ("Lista de ações em HTML"), [safe]
            {
                // An empty File means the list was not written. That is the one case reported
                // here.
                if (safe != nullptr && safe->projectFiles.exportActionListHtml() == juce::File())
                    safe->showMessage (juce::String::fromUTF8 ("Não foi possível criar a lista de ações."));
            }).separator();
            // The entry exists only when a handler was set before the menu was built. The action
            // tests the handler again, because calling an empty std::function throws and it could
            // have been cleared while the menu was open.
            if (onCheckForUpdates)
                m.action (utf8 ("Procurar atualizações..."), [safe] { if (safe != nullptr && safe->onCheckForUpdates) safe->onCheckForUpdates(); });
            m.action ("Termos de uso", [safe] { if (safe != nullptr) safe->showTerms(); }).cmd (cmdAbout);
            break;

        default:
            return {};
    }

    juce::ignoreUnused (undo);
    // Has to come last: the submenus were added as copies, so the key texts must be written into
    // the finished menu and not into the builders they came from.
    applyKeyTexts (m.menu, commandManager);
    return m.menu;
}
