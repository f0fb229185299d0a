/*
 * Holds the commands as rows and combines a row with a snapshot of the application's State to fill
 * in what the command manager shows. rows() builds the table once; find, appendIds and fillInfo
 * all read it, so the ids appendIds hands out are ones fillInfo can answer. A row has fixed parts
 * and optional functions, which fillInfo calls for the enabled flag, the tick and a changing name.
 * Those functions see only the State passed in, so the caller must supply current values.
 */
#include "ui/commands/CommandTable.h"
#include "ui/commands/CommandCategories.h"

namespace
{
using namespace CommandCategories;

using Key = CommandTable::Key;
using State = CommandTable::State;
using kp = juce::KeyPress;

bool canUndo (const State& s)        { return s.canUndo; }
bool canRedo (const State& s)        { return s.canRedo; }
// With 3 tabs open the command is active, with 4 it is not. The table has four go-to-tab rows, so
// a fifth tab would have no command of its own.
bool roomForATab (const State& s)    { return s.numTabs < 4; }
bool severalTabs (const State& s)    { return s.numTabs >= 2; }
bool never (const State&)            { return false; }
// The tab index is a template argument because a row's function receives nothing but the State.
// Indices start at 0 while the names count from 1: with two tabs open, tabOpen<1> tests 1 < 2 and
// project 2 can be reached, while tabOpen<2> tests 2 < 2 and project 3 cannot.
template <int tab> bool tabOpen (const State& s)  { return tab < s.numTabs; }
template <int tab> bool tabShown (const State& s) { return tab == s.activeTab; }

// Functions for the ticked slot start here. They remember nothing, so a tick follows whatever
// State says at the next fillInfo.
bool loopOn (const State& s)          { return s.loopOn; }
bool recording (const State& s)       { return s.recording; }
bool metronomeOn (const State& s)     { return s.metronomeOn; }
bool mixerVisible (const State& s)    { return s.mixerVisible; }
bool snapToGrid (const State& s)      { return s.snapToGrid; }
bool autoCrossfade (const State& s)   { return s.autoCrossfade; }
// The mode is a number, not a flag: 0 leaves the entry unticked, 1 and 2 both tick it, and the
// name tells those two apart.
bool rippleOn (const State& s)        { return s.rippleMode != 0; }
bool showGrid (const State& s)        { return s.showGrid; }
bool itemGrouping (const State& s)    { return s.itemGrouping; }
bool itemLocking (const State& s)     { return s.itemLocking; }
bool followPlayback (const State& s)  { return s.followPlayback; }
bool paused (const State& s)          { return s.paused; }
bool transportVisible (const State& s) { return s.transportVisible; }
bool fullScreen (const State& s)      { return s.fullScreen; }
bool alwaysOnTop (const State& s)     { return s.alwaysOnTop; }
// Format numbers do not follow the order of the rows: minutes:seconds comes first with 1, bars and
// beats second with 0. Renumbering timeFormat means changing these arguments too, or the tick
// lands on the wrong unit. All the unit rows compare the same field with different numbers, so no
// two are ticked together.
template <int format> bool timeFormatIs (const State& s) { return s.timeFormat == format; }

// Joins without adding a separator, so the blank has to come from the registered name: "Desfazer "
// and "Mover" give "Desfazer Mover". An empty description leaves the registered name as it was.
juce::String undoName (const juce::String& registered, const State& s) { return registered + s.undoDescription; }
juce::String redoName (const juce::String& registered, const State& s) { return registered + s.redoDescription; }
juce::String rippleModeName (const juce::String&, const State& s)      { return CommandTable::rippleName (s.rippleMode); }

std::vector<CommandTable::Row> makeRows()
{
    // Rows are filled by position: id, name, category, default keys, then the active, ticked and
    // name functions. Slots left off at the end count as null in fillInfo, but one skipped in the
    // middle needs an explicit nullptr: cmdToggleLoop passes it for active so that loopOn lands in
    // ticked; without it the command would be disabled whenever the loop is off. Empty braces mean
    // no default key, and two keys, as for redo, are both registered.
    return {
        { cmdNewProject, "Novo projeto", file, { Key { 'n', ctrl } } },
        { cmdOpenProject, "Abrir projeto...", file, { Key { 'o', ctrl } } },
        { cmdSave, "Salvar", file, { Key { 's', ctrl } } },
        { cmdSaveAs, "Salvar como...", file, { Key { 's', ctrl | shift } } },
        { cmdImport, "Importar áudio...", file, { Key { kp::insertKey, 0 } } },
        { cmdRender, "Renderizar mixagem...", file, { Key { 'r', ctrl | alt } } },
        { cmdProjectSettings, "Configurações do projeto...", file, { Key { kp::returnKey, alt } } },
        { cmdNewProjectTab, "Nova aba de projeto", file, { Key { 'n', ctrl | alt } }, roomForATab },
        { cmdSaveNewVersion, "Salvar nova versão do projeto", file, { Key { 's', ctrl | shift | alt } } },
        { cmdCloseProjectTab, "Fechar projeto (aba)", file, { Key { kp::F4Key, ctrl } } },
        { cmdCleanProjectFolder, "Limpar pasta do projeto...", file, {} },
        { cmdExportMidi, "Exportar MIDI do projeto...", file, {} },
        { cmdConsolidateTracks, "Consolidar/exportar trilhas...", file, {} },
        { cmdNextProjectTab, "Próxima aba de projeto", file, { Key { kp::tabKey, ctrl } }, severalTabs },
        { cmdPrevProjectTab, "Aba de projeto anterior", file, { Key { kp::tabKey, ctrl | shift } }, severalTabs },
        { cmdGoToProjectTab1, "Ir para a aba de projeto 1", file, { Key { '1', ctrl } }, tabOpen<0>, tabShown<0> },
        { cmdGoToProjectTab2, "Ir para a aba de projeto 2", file, { Key { '2', ctrl } }, tabOpen<1>, tabShown<1> },
        { cmdGoToProjectTab3, "Ir para a aba de projeto 3", file, { Key { '3', ctrl } }, tabOpen<2>, tabShown<2> },
        { cmdGoToProjectTab4, "Ir para a aba de projeto 4", file, { Key { '4', ctrl } }, tabOpen<3>, tabShown<3> },

        { cmdAudioDevice, "Dispositivo de áudio...", options, { Key { 'p', ctrl } } },
        { cmdPlugins, "Plugins (procurar / gerenciar)...", options, {} },
        { cmdActionList, "Lista de ações...", options, { Key { '?', 0 }, Key { 'a', ctrl | shift } } },
        { cmdKeyMappings, "Atalhos de teclado...", options, {} },
        { cmdScripts, "Scripts...", options, { Key { 'j', ctrl | shift } } },
        { cmdOscSettings, "Controle remoto OSC...", options, {} },
        { cmdToggleItemGrouping, "Agrupamento de itens", options, { Key { 'g', shift | alt } }, nullptr, itemGrouping },
        { cmdToggleItemLocking, "Travamento ativado", options, { Key { 'l', 0 } }, nullptr, itemLocking },
        { cmdToggleFollowPlayback, "Rolar a tela durante a reprodução", options, {}, nullptr, followPlayback },

        // The trailing blank of undo and redo is part of their registered
        // names, which is what a lookup by name compares with.
        { cmdUndo, "Desfazer ", edit, { Key { 'z', ctrl } }, canUndo, nullptr, undoName },
        { cmdRedo, "Refazer ", edit, { Key { 'y', ctrl }, Key { 'z', ctrl | shift } }, canRedo, nullptr, redoName },
        { cmdDeleteSelection, "Excluir seleção", edit, { Key { kp::deleteKey, 0 } } },
        { cmdSplitAtCursor, "Dividir itens no cursor", edit, { Key { 's', 0 } } },
        { cmdSelectAllItems, "Selecionar todos os itens", edit, { Key { 'a', ctrl } } },
        { cmdCopyItems, "Copiar itens", edit, { Key { 'c', ctrl } } },
        { cmdCutItems, "Recortar itens", edit, { Key { 'x', ctrl } } },
        { cmdPasteItems, "Colar itens no cursor", edit, { Key { 'v', ctrl } } },
        { cmdDuplicateItems, "Duplicar itens", edit, { Key { 'd', ctrl } } },
        { cmdMuteItems, "Silenciar itens selecionados", edit, { Key { 'u', 0 } } },
        { cmdItemProperties, "Propriedades do item...", edit, { Key { kp::F2Key, 0 } } },
        { cmdNextTake, "Próxima tomada", edit, { Key { 't', 0 } } },
        { cmdGroupItems, "Agrupar itens selecionados", edit, { Key { 'g', ctrl } } },
        { cmdUngroupItems, "Desagrupar itens", edit, { Key { 'g', ctrl | shift } } },
        { cmdLockItems, "Travar/destravar itens", edit, { Key { 'l', ctrl } } },
        { cmdGlueItems, "Colar (glue) itens selecionados", edit, { Key { 'g', ctrl | alt } } },
        { cmdReverseItems, "Inverter itens selecionados", edit, {} },
        { cmdSplitAtTransients, "Dividir nos ataques (transientes)...", edit, { Key { 'd', 0 } } },
        { cmdRemoveLoopRange, "Remover o trecho do loop (puxa o que vem depois)", edit, { Key { kp::deleteKey, ctrl } } },
        { cmdInsertLoopSpace, "Inserir espaço do tamanho do loop no início dele", edit, {} },
        { cmdToggleAutoCrossfade, "Crossfade automático", edit, { Key { 'x', alt } }, nullptr, autoCrossfade },
        { cmdCycleRipple, "Ripple: desligado", edit, { Key { 'p', alt } }, nullptr, rippleOn, rippleModeName },
        { cmdUndoHistory, "Histórico de desfazer...", edit, { Key { 'z', ctrl | alt } } },
        { cmdCutTimeSelection, "Recortar dentro da seleção de tempo", edit, { Key { 'x', ctrl | shift } } },
        { cmdCopyTimeSelection, "Copiar dentro da seleção de tempo", edit, { Key { 'c', ctrl | shift } } },
        { cmdCrossfadeEditor, "Editor de crossfade...", edit, {}, never },

        { cmdNewTrack, "Nova trilha", track, { Key { 't', ctrl } } },
        { cmdInsertEmptyMidiItem, "Inserir item MIDI vazio", track, { Key { 'i', shift } } },
        { cmdFreezeTrack, "Congelar/descongelar trilha selecionada", track, {} },
        { cmdTrackFx, "Efeitos da trilha selecionada...", track, { Key { 'f', shift } } },
        { cmdMasterFx, "Efeitos do master...", track, { Key { 'f', ctrl | shift } } },
        { cmdInsertTracks, "Inserir várias trilhas...", track, {} },
        { cmdInsertTrackFirst, "Inserir nova trilha como primeira", track, {} },
        { cmdInsertTrackLast, "Inserir nova trilha no fim da lista", track, {} },
        { cmdDuplicateTracks, "Duplicar trilhas", track, {} },
        { cmdRemoveTracks, "Remover trilhas", track, {} },
        { cmdNewFolderTrack, "Nova trilha de pasta", track, {} },
        { cmdRandomTrackColours, "Trilhas com cores aleatórias", track, {} },
        { cmdCustomTrackColour, "Cor personalizada da trilha...", track, {} },
        { cmdDefaultTrackColour, "Trilhas com a cor padrão", track, {} },
        { cmdSelectNextTrack, "Selecionar próxima trilha", track, { Key { kp::downKey, ctrl } } },
        { cmdToggleVolumeEnvelope, "Envelope de volume (mostrar/ocultar)", track, { Key { 'v', 0 } } },
        { cmdTogglePanEnvelope, "Envelope de pan (mostrar/ocultar)", track, { Key { 'p', 0 } } },
        { cmdClearEnvelopes, "Limpar envelopes da trilha", track, {} },
        { cmdSelectPrevTrack, "Selecionar trilha anterior", track, { Key { kp::upKey, ctrl } } },

        { cmdInsertMarker, "Inserir marcador no cursor", markers, { Key { 'm', 0 } } },
        { cmdInsertRegionFromLoop, "Inserir região a partir do loop", markers, { Key { 'm', shift } } },
        { cmdPrevMarker, "Marcador anterior", markers, { Key { '[', 0 } } },
        { cmdNextMarker, "Próximo marcador", markers, { Key { ']', 0 } } },
        { cmdInsertTempoChange, "Inserir mudança de andamento/compasso no cursor", markers, { Key { 'c', shift } } },
        { cmdInsertNamedMarker, "Inserir marcador (pedir nome)", markers, {} },

        { cmdPlayStop, "Tocar / parar", transport, { Key { kp::spaceKey, 0 } } },
        { cmdGoToStart, "Ir para o início", transport, { Key { kp::homeKey, 0 } } },
        { cmdGoToEnd, "Ir para o fim", transport, { Key { kp::endKey, 0 } } },
        { cmdToggleLoop, "Repetir (loop)", transport, { Key { 'r', 0 } }, nullptr, loopOn },
        { cmdRecord, "Gravar", transport, { Key { 'r', ctrl } }, nullptr, recording },
        { cmdToggleMetronome, "Metrônomo", transport, { Key { 'k', 0 } }, nullptr, metronomeOn },
        { cmdPause, "Pausar", transport, { Key { kp::spaceKey, ctrl } }, nullptr, paused },

        { cmdToggleMixer, "Mixer", view, { Key { 'm', ctrl } }, nullptr, mixerVisible },
        { cmdToggleSnap, "Ajustar à grade", view, { Key { 's', alt } }, nullptr, snapToGrid },
        { cmdZoomIn, "Aproximar", view, { Key { '=', 0 }, Key { '+', 0 } } },
        { cmdZoomOut, "Afastar", view, { Key { '-', 0 } } },
        { cmdZoomToProject, "Ver projeto inteiro", view, { Key { 'f', 0 } } },
        { cmdMediaExplorer, "Navegador de mídia...", view, { Key { 'x', ctrl | alt } } },
        { cmdMarkerManager, "Gerenciador de marcadores e regiões...", view, { Key { 'm', ctrl | alt } } },
        { cmdTrackManager, "Gerenciador de trilhas (mostrar/ocultar)...", view, {} },
        { cmdToggleGrid, "Mostrar grade", view, { Key { 'g', alt } }, nullptr, showGrid },
        { cmdToggleTransport, "Transporte (tocar/gravar/parar...)", view, { Key { 't', ctrl | alt } }, nullptr, transportVisible },
        { cmdGoTo, "Ir para...", view, { Key { 'j', ctrl } } },
        { cmdGoToEditCursor, "Ir para o cursor de edição", view, {} },
        { cmdNextBar, "Avançar um compasso", view, { Key { kp::pageDownKey, ctrl } } },
        { cmdPrevBar, "Voltar um compasso", view, { Key { kp::pageUpKey, ctrl } } },
        { cmdZoomToTimeSelection, "Zoom na seleção de tempo", view, {} },
        { cmdZoomToSelectedItems, "Zoom nos itens selecionados", view, {} },
        { cmdTallerTracks, "Todas as trilhas mais altas", view, { Key { kp::pageUpKey, 0 } } },
        { cmdShorterTracks, "Todas as trilhas mais baixas", view, { Key { kp::pageDownKey, 0 } } },
        { cmdMinimiseTracks, "Minimizar todas as trilhas", view, {} },
        { cmdFullScreen, "Tela cheia", view, { Key { kp::F11Key, 0 } }, nullptr, fullScreen },
        { cmdAlwaysOnTop, "Sempre no topo", view, {}, nullptr, alwaysOnTop },
        { cmdBigClock, "Relógio grande", view, { Key { 'c', alt } } },
        { cmdTimeUnitMinSec, "Unidade: minutos:segundos", view, {}, nullptr, timeFormatIs<1> },
        { cmdTimeUnitBarsBeats, "Unidade: compassos.tempos", view, {}, nullptr, timeFormatIs<0> },
        { cmdTimeUnitSeconds, "Unidade: segundos", view, {}, nullptr, timeFormatIs<2> },
        { cmdTimeUnitSamples, "Unidade: amostras", view, {}, nullptr, timeFormatIs<3> },
        { cmdTimeUnitTimecode, "Unidade: horas:minutos:segundos:quadros", view, {}, nullptr, timeFormatIs<4> },

        { cmdTrimToTimeSelection, "Aparar itens à seleção de tempo", item, {} },
        { cmdSplitAtTimeSelection, "Dividir itens na seleção de tempo", item, { Key { 's', shift } } },
        { cmdJoinSplits, "Juntar divisões dos itens", item, {} },
        { cmdCropToActiveTake, "Cortar para a tomada ativa", item, { Key { 't', shift | alt } } },
        { cmdDeleteActiveTake, "Excluir tomada ativa", item, {} },
        { cmdPrevTake, "Tomada anterior", item, { Key { 't', shift } } },
        { cmdExplodeTakes, "Explodir tomadas em novas trilhas", item, {} },
        { cmdNormalizeItems, "Normalizar itens (pico 0 dB)", item, {} },
        { cmdQuantizeItems, "Quantizar posições dos itens à grade", item, {} },
        { cmdRandomItemColours, "Itens com cores aleatórias", item, {} },
        { cmdCustomItemColour, "Cor personalizada dos itens...", item, {} },
        { cmdDefaultItemColour, "Itens com a cor padrão", item, {} },
        { cmdMoveItems, "Mover/ajustar itens...", item, { Key { 'n', 0 } } },
        { cmdNudgeItemsLeft, "Mover itens para a esquerda (grade)", item, { Key { kp::leftKey, alt } } },
        { cmdNudgeItemsRight, "Mover itens para a direita (grade)", item, { Key { kp::rightKey, alt } } },

        { cmdAbout, "Sobre o Orvan", help, { Key { kp::F1Key, ctrl } } },
        { cmdShortcutsHelp, "Atalhos de teclado e mouse", help, { Key { kp::F1Key, shift } } },

        { cmdRecentActions, "Ações recentes...", actions, {} },
    };
}
} // namespace

// The table is const and lives until the program ends, so references and pointers into it stay
// good between calls; find relies on this.
const std::vector<CommandTable::Row>& CommandTable::rows()
{
    // Built on the first call, which avoids depending on the initialisation order of statics
    // elsewhere; the language runs this once even if several threads arrive together.
    static const auto table = makeRows();
    return table;
}

const CommandTable::Row* CommandTable::find (juce::CommandID id)
{
    // Taken by reference because the row's address is returned: a copy would die with the loop. If
    // an id stood in two rows, the first would win.
    for (const auto& row : rows())
        if (row.id == id)
            return &row;

    return nullptr;
}

// Adds to what the array already holds without looking for duplicates, so a second call on the
// same array lists the ids twice. Disabled commands are included, since enabling is settled later
// in fillInfo.
void CommandTable::appendIds (juce::Array<juce::CommandID>& ids)
{
    for (const auto& row : rows())
        ids.add (row.id);
}

// Also supplies the text for rippleModeName, so a new wording here changes the command's name too.
// These strings are plain ASCII, as String's const char* constructor expects; an accented one
// would need fromUTF8, as the table's names do.
juce::String CommandTable::rippleName (int mode)
{
    switch (mode)
    {
        case 1:  return "Ripple: por trilha";
        case 2:  return "Ripple: todas as trilhas";
        // Mode 0 and numbers other than 1 and 2 read as off, so every int gets a text.
        default: return "Ripple: desligado";
    }
}

// The order of steps matters: setInfo overwrites the name and the flags, so the changing name, the
// enabled flag and the tick must be set after it.
bool CommandTable::fillInfo (juce::CommandID id, const State& state, juce::ApplicationCommandInfo& info)
{
    const auto* row = find (id);

    // An unknown id leaves info untouched, and the result tells the caller so.
    if (row == nullptr)
        return false;

    // Names such as "Próximo marcador" hold multi-byte characters, so the bytes are decoded
    // explicitly. Flags of 0 mean enabled and unticked, which is what rows without those functions
    // keep.
    info.setInfo (juce::String::fromUTF8 (row->shortName), {}, juce::String::fromUTF8 (row->category), 0);

    // setInfo does not clear earlier keypresses and these calls add to them, so info should arrive
    // with none, or the defaults pile up. A modifiers value of 0 means the bare key.
    for (const auto& key : row->keys)
        info.addDefaultKeypress (key.code, juce::ModifierKeys (key.modifiers));

    // The function receives the decoded registered name, already in shortName, and its result
    // takes that name's place.
    if (row->name != nullptr)
        info.shortName = row->name (info.shortName, state);

    // A row without this function, such as cmdSave, stays enabled; cmdNewProjectTab with four tabs
    // open gets false and is disabled.
    if (row->active != nullptr)
        info.setActive (row->active (state));

    // Set apart from the enabled flag: with two tabs open and the first shown, the row for project
    // 2 is active but unticked.
    if (row->ticked != nullptr)
        info.setTicked (row->ticked (state));

    return true;
}
