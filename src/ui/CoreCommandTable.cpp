/*
 * Keeps the core commands in one table and answers from it what a JUCE command target is asked.
 * appendIds lists the ids, find picks the row of one id, and fillInfo combines that row with the
 * caller's State into the command info. The table is built once and does not change; names, ticks
 * and enablement that vary come from the State passed in, so nothing here has to be refreshed when
 * the program's state changes.
 */
#include "ui/CoreCommandTable.h"
#include "ui/CommandCategories.h"

namespace
{
using namespace CommandCategories;

using Key = CoreCommandTable::Key;

// Row order is the order appendIds reports. It is not numeric order: the 0x1007 to 0x100B rows
// come after the transport ones, so a row's position cannot be worked out from its id. An empty
// key list means that the command has no default shortcut, and a second key is an alternative to
// the first.
std::vector<CoreCommandTable::Row> makeRows()
{
    const auto space = juce::KeyPress::spaceKey, del = juce::KeyPress::deleteKey, ins = juce::KeyPress::insertKey,
               home = juce::KeyPress::homeKey, end = juce::KeyPress::endKey, f2 = juce::KeyPress::F2Key;

    return {
        { cmdNewProject, "Novo projeto", file, { Key { 'n', ctrl } } },
        { cmdOpenProject, "Abrir projeto...", file, { Key { 'o', ctrl } } },
        { cmdSave, "Salvar", file, { Key { 's', ctrl } } },
        { cmdSaveAs, "Salvar como...", file, { Key { 's', ctrl | shift } } },
        { cmdImport, "Importar áudio...", file, { Key { ins, 0 } } },
        { cmdRender, "Renderizar mixagem...", file, { Key { 'r', ctrl | alt } } },
        { cmdAudioDevice, "Dispositivo de áudio...", options, { Key { 'p', ctrl } } },

        // The trailing blank of undo and redo is part of their registered
        // names, which is what a lookup by name compares with.
        { cmdUndo, "Desfazer ", edit, { Key { 'z', ctrl } } },
        { cmdRedo, "Refazer ", edit, { Key { 'y', ctrl }, Key { 'z', ctrl | shift } } },
        { cmdNewTrack, "Nova trilha", track, { Key { 't', ctrl } } },
        { cmdDeleteSelection, "Excluir seleção", edit, { Key { del, 0 } } },
        { cmdSplitAtCursor, "Dividir itens no cursor", edit, { Key { 's', 0 } } },
        { cmdSelectAllItems, "Selecionar todos os itens", edit, { Key { 'a', ctrl } } },
        { cmdCopyItems, "Copiar itens", edit, { Key { 'c', ctrl } } },
        { cmdCutItems, "Recortar itens", edit, { Key { 'x', ctrl } } },
        { cmdPasteItems, "Colar itens no cursor", edit, { Key { 'v', ctrl } } },
        { cmdDuplicateItems, "Duplicar itens", edit, { Key { 'd', ctrl } } },
        { cmdMuteItems, "Silenciar itens selecionados", edit, { Key { 'u', 0 } } },
        { cmdInsertMarker, "Inserir marcador no cursor", markers, { Key { 'm', 0 } } },
        { cmdInsertRegionFromLoop, "Inserir região a partir do loop", markers, { Key { 'm', shift } } },
        { cmdPrevMarker, "Marcador anterior", markers, { Key { '[', 0 } } },
        { cmdNextMarker, "Próximo marcador", markers, { Key { ']', 0 } } },
        { cmdInsertEmptyMidiItem, "Inserir item MIDI vazio", track, { Key { 'i', shift } } },
        { cmdItemProperties, "Propriedades do item...", edit, { Key { f2, 0 } } },
        { cmdNextTake, "Próxima tomada", edit, { Key { 't', 0 } } },
        { cmdInsertTempoChange, "Inserir mudança de andamento/compasso no cursor", markers, { Key { 'c', shift } } },
        { cmdFreezeTrack, "Congelar/descongelar trilha selecionada", track, {} },
        { cmdGroupItems, "Agrupar itens selecionados", edit, { Key { 'g', ctrl } } },
        { cmdUngroupItems, "Desagrupar itens", edit, { Key { 'g', ctrl | shift } } },
        { cmdLockItems, "Travar/destravar itens", edit, { Key { 'l', ctrl } } },
        { cmdGlueItems, "Colar (glue) itens selecionados", edit, { Key { 'g', ctrl | alt } } },
        { cmdReverseItems, "Inverter itens selecionados", edit, {} },
        { cmdSplitAtTransients, "Dividir nos ataques (transientes)...", edit, { Key { 'd', 0 } } },
        { cmdRemoveLoopRange, "Remover o trecho do loop (puxa o que vem depois)", edit, { Key { del, ctrl } } },
        { cmdInsertLoopSpace, "Inserir espaço do tamanho do loop no início dele", edit, {} },

        { cmdPlayStop, "Tocar / parar", transport, { Key { space, 0 } } },
        { cmdGoToStart, "Ir para o início", transport, { Key { home, 0 } } },
        { cmdGoToEnd, "Ir para o fim", transport, { Key { end, 0 } } },
        { cmdToggleLoop, "Repetir (loop)", transport, { Key { 'r', 0 } } },
        { cmdRecord, "Gravar", transport, { Key { 'r', ctrl } } },
        { cmdToggleMetronome, "Metrônomo", transport, { Key { 'k', 0 } } },
        { cmdTrackFx, "Efeitos da trilha selecionada...", track, { Key { 'f', shift } } },
        { cmdMasterFx, "Efeitos do master...", track, { Key { 'f', ctrl | shift } } },

        { cmdPlugins, "Plugins (procurar / gerenciar)...", options, {} },
        { cmdActionList, "Lista de ações...", options, { Key { '?', 0 }, Key { 'a', ctrl | shift } } },
        { cmdKeyMappings, "Atalhos de teclado...", options, {} },
        { cmdScripts, "Scripts...", options, { Key { 'j', ctrl | shift } } },
        { cmdOscSettings, "Controle remoto OSC...", options, {} },

        { cmdToggleMixer, "Mixer", view, { Key { 'm', ctrl } } },
        { cmdToggleSnap, "Ajustar à grade", view, { Key { 's', alt } } },
        { cmdZoomIn, "Aproximar", view, { Key { '=', 0 }, Key { '+', 0 } } },
        { cmdZoomOut, "Afastar", view, { Key { '-', 0 } } },
        { cmdZoomToProject, "Ver projeto inteiro", view, { Key { 'f', 0 } } },
        { cmdToggleAutoCrossfade, "Crossfade automático", edit, { Key { 'x', alt } } },
        { cmdCycleRipple, "Ripple: desligado", edit, { Key { 'p', alt } } },
        { cmdUndoHistory, "Histórico de desfazer...", edit, { Key { 'z', ctrl | alt } } },
        { cmdMediaExplorer, "Navegador de mídia...", view, { Key { 'x', ctrl | alt } } },
        { cmdMarkerManager, "Gerenciador de marcadores e regiões...", view, { Key { 'm', ctrl | alt } } },
        { cmdTrackManager, "Gerenciador de trilhas (mostrar/ocultar)...", view, {} },
    };
}
} // namespace

const std::vector<CoreCommandTable::Row>& CoreCommandTable::rows()
{
    // Built on the first call and kept until the program ends, so the row pointers that find
    // returns stay valid. The names and categories are string literals and need no owner.
    static const auto table = makeRows();
    return table;
}

const CoreCommandTable::Row* CoreCommandTable::find (juce::CommandID id)
{
    // A linear search, since the ids run in several blocks with gaps between them. An id from the
    // 0x5000 block, such as cmdPause, has no row here and ends in null.
    for (const auto& row : rows())
        if (row.id == id)
            return &row;

    return nullptr;
}

void CoreCommandTable::appendIds (juce::Array<juce::CommandID>& ids)
{
    // Appends to whatever the array already holds, so a caller can gather the ids of several
    // tables in one array.
    for (const auto& row : rows())
        ids.add (row.id);
}

juce::String CoreCommandTable::rippleName (int mode)
{
    // These names are plain ASCII, so they convert to juce::String directly; the accented names in
    // the rows have to go through fromUTF8.
    switch (mode)
    {
        case 1:  return "Ripple: por trilha";
        case 2:  return "Ripple: todas as trilhas";
        default: return "Ripple: desligado";
    }
}

bool CoreCommandTable::fillInfo (juce::CommandID id, const State& state, juce::ApplicationCommandInfo& info)
{
    // The lookup comes before any change to info, which lets a caller try another table with the
    // same info after a false.
    const auto* row = find (id);

    if (row == nullptr)
        return false;

    // Has to come before the switch: setInfo overwrites the name and the flags, so it would wipe
    // out the descriptions, ticks and disabled states set there. Flags of 0 mean enabled and not
    // ticked, which is how commands without a case below stay.
    info.setInfo (juce::String::fromUTF8 (row->shortName), {}, juce::String::fromUTF8 (row->category), 0);

    // Keys are added to the info's list, not put in place of it, so info should arrive without
    // keys. Redo gets Ctrl+Y first and then Ctrl+Shift+Z.
    for (const auto& key : row->keys)
        info.addDefaultKeypress (key.code, juce::ModifierKeys (key.modifiers));

    switch (id)
    {
        case cmdUndo:
            // The description follows the blank that ends the row's name: "Desfazer " with "Gravar
            // automação" reads "Desfazer Gravar automação". With an empty description the
            // registered name stays as it is.
            info.shortName << state.undoDescription;
            info.setActive (state.canUndo);
            break;
        case cmdRedo:
            info.shortName << state.redoDescription;
            info.setActive (state.canRedo);
            break;
        case cmdToggleLoop:          info.setTicked (state.loopOn); break;
        case cmdRecord:              info.setTicked (state.recording); break;
        case cmdToggleMetronome:     info.setTicked (state.metronomeOn); break;
        case cmdToggleMixer:         info.setTicked (state.mixerVisible); break;
        case cmdToggleSnap:          info.setTicked (state.snapToGrid); break;
        case cmdToggleAutoCrossfade: info.setTicked (state.autoCrossfade); break;
        case cmdCycleRipple:
            // Replaces the row's name, which is the one for mode 0. Mode 2 shows "Ripple: todas as
            // trilhas" with a tick; mode 0 shows "Ripple: desligado" without one.
            info.shortName = rippleName (state.rippleMode);
            info.setTicked (state.rippleMode != 0);
            break;
        default: break;
    }

    return true;
}
