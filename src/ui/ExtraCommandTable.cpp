/*
 * Holds the second block of commands as a table in which a command's id gives its position, and
 * fills JUCE command infos from it. find turns an id into a row, shortName completes the name
 * where a number belongs to it, and fillInfo adds the category, the default key and the ticks or
 * enablement that follow from the caller's State. The table is built once and does not change. It
 * works only while the rows run in the same unbroken order as the ids.
 */
#include "ui/ExtraCommandTable.h"
#include "ui/CommandCategories.h"

namespace
{
using namespace CommandCategories;

using Key = ExtraCommandTable::Key;
// Stands in the rows that have no default shortcut. Its code is 0, which fillInfo takes as no key
// to register.
const Key none {};

// One row for each id, in id order without gaps, because find uses the distance from firstId as
// the index. cmdPause (0x5005) is at index 5 and cmdGoTo (0x5024) at index 36. Rows must not be
// regrouped by topic: that is why cmdSelectPrevTrack stands apart from cmdSelectNextTrack. A new
// command needs its row at the place its number gives it, with lastId covering it.
std::vector<ExtraCommandTable::Row> makeRows()
{
    using KP = juce::KeyPress;

    return {
        { cmdProjectSettings, "Configurações do projeto...", file, { KP::returnKey, alt } },
        { cmdToggleGrid, "Mostrar grade", view, { 'g', alt } },
        { cmdToggleItemGrouping, "Agrupamento de itens", options, { 'g', shift | alt } },
        { cmdToggleItemLocking, "Travamento ativado", options, { 'l', 0 } },
        { cmdToggleFollowPlayback, "Rolar a tela durante a reprodução", options, none },
        { cmdPause, "Pausar", transport, { KP::spaceKey, ctrl } },
        { cmdToggleTransport, "Transporte (tocar/gravar/parar...)", view, { 't', ctrl | alt } },
        { cmdNewProjectTab, "Nova aba de projeto", file, { 'n', ctrl | alt } },
        { cmdSaveNewVersion, "Salvar nova versão do projeto", file, { 's', ctrl | shift | alt } },
        { cmdCloseProjectTab, "Fechar projeto (aba)", file, { KP::F4Key, ctrl } },
        { cmdCleanProjectFolder, "Limpar pasta do projeto...", file, none },
        { cmdExportMidi, "Exportar MIDI do projeto...", file, none },
        { cmdCutTimeSelection, "Recortar dentro da seleção de tempo", edit, { 'x', ctrl | shift } },
        { cmdCopyTimeSelection, "Copiar dentro da seleção de tempo", edit, { 'c', ctrl | shift } },
        { cmdInsertNamedMarker, "Inserir marcador (pedir nome)", markers, none },
        { cmdInsertTracks, "Inserir várias trilhas...", track, none },
        { cmdInsertTrackFirst, "Inserir nova trilha como primeira", track, none },
        { cmdInsertTrackLast, "Inserir nova trilha no fim da lista", track, none },
        { cmdDuplicateTracks, "Duplicar trilhas", track, none },
        { cmdRemoveTracks, "Remover trilhas", track, none },
        { cmdNewFolderTrack, "Nova trilha de pasta", track, none },
        { cmdTrimToTimeSelection, "Aparar itens à seleção de tempo", item, none },
        { cmdSplitAtTimeSelection, "Dividir itens na seleção de tempo", item, { 's', shift } },
        { cmdJoinSplits, "Juntar divisões dos itens", item, none },
        { cmdCropToActiveTake, "Cortar para a tomada ativa", item, { 't', shift | alt } },
        { cmdDeleteActiveTake, "Excluir tomada ativa", item, none },
        { cmdPrevTake, "Tomada anterior", item, { 't', shift } },
        { cmdExplodeTakes, "Explodir tomadas em novas trilhas", item, none },
        { cmdNormalizeItems, "Normalizar itens (pico 0 dB)", item, none },
        { cmdQuantizeItems, "Quantizar posições dos itens à grade", item, none },
        { cmdRandomItemColours, "Itens com cores aleatórias", item, none },
        { cmdCustomItemColour, "Cor personalizada dos itens...", item, none },
        { cmdDefaultItemColour, "Itens com a cor padrão", item, none },
        { cmdRandomTrackColours, "Trilhas com cores aleatórias", track, none },
        { cmdCustomTrackColour, "Cor personalizada da trilha...", track, none },
        { cmdDefaultTrackColour, "Trilhas com a cor padrão", track, none },
        { cmdGoTo, "Ir para...", view, { 'j', ctrl } },
        { cmdGoToEditCursor, "Ir para o cursor de edição", view, none },
        { cmdNextBar, "Avançar um compasso", view, { KP::pageDownKey, ctrl } },
        { cmdPrevBar, "Voltar um compasso", view, { KP::pageUpKey, ctrl } },
        { cmdZoomToTimeSelection, "Zoom na seleção de tempo", view, none },
        { cmdZoomToSelectedItems, "Zoom nos itens selecionados", view, none },
        { cmdTallerTracks, "Todas as trilhas mais altas", view, { KP::pageUpKey, 0 } },
        { cmdShorterTracks, "Todas as trilhas mais baixas", view, { KP::pageDownKey, 0 } },
        { cmdMinimiseTracks, "Minimizar todas as trilhas", view, none },
        { cmdFullScreen, "Tela cheia", view, { KP::F11Key, 0 } },
        { cmdAlwaysOnTop, "Sempre no topo", view, none },
        { cmdBigClock, "Relógio grande", view, { 'c', alt } },
        { cmdAbout, "Sobre o Orvan", help, { KP::F1Key, ctrl } },
        { cmdShortcutsHelp, "Atalhos de teclado e mouse", help, { KP::F1Key, shift } },
        { cmdRecentActions, "Ações recentes...", actions, none },
        { cmdSelectNextTrack, "Selecionar próxima trilha", track, { KP::downKey, ctrl } },
        { cmdToggleVolumeEnvelope, "Envelope de volume (mostrar/ocultar)", track, { 'v', 0 } },
        { cmdTogglePanEnvelope, "Envelope de pan (mostrar/ocultar)", track, { 'p', 0 } },
        { cmdClearEnvelopes, "Limpar envelopes da trilha", track, none },
        { cmdSelectPrevTrack, "Selecionar trilha anterior", track, { KP::upKey, ctrl } },
        { cmdTimeUnitMinSec, "Unidade: minutos:segundos", view, none },
        { cmdTimeUnitBarsBeats, "Unidade: compassos.tempos", view, none },
        { cmdTimeUnitSeconds, "Unidade: segundos", view, none },
        { cmdTimeUnitSamples, "Unidade: amostras", view, none },
        { cmdTimeUnitTimecode, "Unidade: horas:minutos:segundos:quadros", view, none },
        { cmdConsolidateTracks, "Consolidar/exportar trilhas...", file, none },
        { cmdCrossfadeEditor, "Editor de crossfade...", edit, none },
        { cmdMoveItems, "Mover/ajustar itens...", item, { 'n', 0 } },
        { cmdNudgeItemsLeft, "Mover itens para a esquerda (grade)", item, { KP::leftKey, alt } },
        { cmdNudgeItemsRight, "Mover itens para a direita (grade)", item, { KP::rightKey, alt } },
        { cmdNextProjectTab, "Próxima aba de projeto", file, { KP::tabKey, ctrl } },
        { cmdPrevProjectTab, "Aba de projeto anterior", file, { KP::tabKey, ctrl | shift } },
        { cmdGoToProjectTab1, "Ir para a aba de projeto ", file, { '1', ctrl } },
        { cmdGoToProjectTab2, "Ir para a aba de projeto ", file, { '2', ctrl } },
        { cmdGoToProjectTab3, "Ir para a aba de projeto ", file, { '3', ctrl } },
        { cmdGoToProjectTab4, "Ir para a aba de projeto ", file, { '4', ctrl } },
    };
}
} // namespace

const std::vector<ExtraCommandTable::Row>& ExtraCommandTable::rows()
{
    // Built on the first call and kept until the program ends, so pointers from find stay valid.
    static const auto table = makeRows();
    return table;
}

const ExtraCommandTable::Row* ExtraCommandTable::find (juce::CommandID id)
{
    // Has to precede the index: an id below firstId would give a negative distance, which becomes
    // a huge number as size_t, and one above lastId would read past the end of the table.
    if (id < firstId || id > lastId)
        return nullptr;

    // The id's distance from firstId is the index, so no search is needed. The assertion catches a
    // row out of place, but in debug builds only; a release build would return another command's
    // row.
    const auto& row = rows()[(size_t) (id - firstId)];
    jassert (row.id == id);
    return &row;
}

// Adds the ids in table order, which is also numeric order, after whatever the array already
// holds.
void ExtraCommandTable::appendIds (juce::Array<juce::CommandID>& ids)
{
    for (const auto& row : rows())
        ids.add (row.id);
}

// The full name of a command as the user sees it, or an empty string for an id outside this table.
// fillInfo takes its name from here, so the numbered names are the same wherever they are asked
// for.
juce::String ExtraCommandTable::shortName (juce::CommandID id)
{
    const auto* row = find (id);

    if (row == nullptr)
        return {};

    auto name = juce::String::fromUTF8 (row->shortName);

    // The four tab rows share one text ending in a blank, and the number is added here:
    // cmdGoToProjectTab3 becomes "Ir para a aba de projeto 3". The test has no upper limit because
    // these rows are the last of the table; a command added after them would get a number too,
    // unless the test is narrowed.
    if (id >= cmdGoToProjectTab1)
        name << (id - cmdGoToProjectTab1 + 1);

    return name;
}

bool ExtraCommandTable::fillInfo (juce::CommandID id, const State& state, juce::ApplicationCommandInfo& info)
{
    const auto* row = find (id);

    if (row == nullptr)
        return false;

    // Sets the flags to 0, enabled and not ticked, so it has to run before the switch changes
    // them. An id without a case below keeps that state.
    info.setInfo (shortName (id), {}, juce::String::fromUTF8 (row->category), 0);

    switch (id)
    {
        case cmdToggleGrid:           info.setTicked (state.showGrid); break;
        case cmdToggleItemGrouping:   info.setTicked (state.itemGrouping); break;
        case cmdToggleItemLocking:    info.setTicked (state.itemLocking); break;
        case cmdToggleFollowPlayback: info.setTicked (state.followPlayback); break;
        case cmdPause:                info.setTicked (state.paused); break;
        case cmdToggleTransport:      info.setTicked (state.transportVisible); break;
        // Disabled once four tabs are open, the same number as there are commands for going to a
        // tab.
        case cmdNewProjectTab:        info.setActive (state.numTabs < 4); break;
        case cmdFullScreen:           info.setTicked (state.fullScreen); break;
        case cmdAlwaysOnTop:          info.setTicked (state.alwaysOnTop); break;
        // The five unit commands act as one choice: each is ticked for its own value of
        // timeFormat, so at most one carries the tick. The values do not follow the order of the
        // commands: minutes and seconds is 1, bars and beats is 0.
        case cmdTimeUnitMinSec:       info.setTicked (state.timeFormat == 1); break;
        case cmdTimeUnitBarsBeats:    info.setTicked (state.timeFormat == 0); break;
        case cmdTimeUnitSeconds:      info.setTicked (state.timeFormat == 2); break;
        case cmdTimeUnitSamples:      info.setTicked (state.timeFormat == 3); break;
        case cmdTimeUnitTimecode:     info.setTicked (state.timeFormat == 4); break;
        case cmdCrossfadeEditor:      info.setActive (false); break;
        // Both directions need another tab to go to, so one open tab disables them.
        case cmdNextProjectTab:
        case cmdPrevProjectTab:       info.setActive (state.numTabs >= 2); break;
        case cmdGoToProjectTab1:
        case cmdGoToProjectTab2:
        case cmdGoToProjectTab3:
        case cmdGoToProjectTab4:
        {
            // Zero-based, like activeTab, while the name shown counts from 1. With two tabs open
            // and activeTab 1, the commands for tabs 1 and 2 are enabled, the second is ticked,
            // and those for tabs 3 and 4 are disabled. This relies on the four ids being
            // consecutive.
            const int tab = id - cmdGoToProjectTab1;
            info.setActive (tab < state.numTabs);
            info.setTicked (tab == state.activeTab);
            break;
        }
        default: break;
    }

    // A row has at most one key here. The key list is separate from the flags, so adding it after
    // the switch disturbs no tick or disabled state.
    if (row->key.code != 0)
        info.addDefaultKeypress (row->key.code, juce::ModifierKeys (row->key.modifiers));

    return true;
}
