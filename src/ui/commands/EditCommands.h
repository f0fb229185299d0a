#pragma once

#include "OrvanJuce.h"
#include "ui/commands/CommandContext.h"
#include "ui/ItemClipboard.h"

// The editing commands of the core set: tracks, deleting, splitting,
// selecting, the item clipboard, markers and regions, the empty MIDI item,
// takes, freezing, the loop range and the import of chosen files. Each one
// that changes the project opens exactly one undo transaction before its
// first change; each one that changes the edit state ends with its change
// message. Message thread.
class EditCommands
{
public:
    EditCommands (CommandContext context, ItemClipboard& clipboard);

    // The selected ITEM trees, in selection order; ids no longer in the
    // project are skipped and the selection is left as it is.
    juce::Array<juce::ValueTree> getSelectedItems() const;

    void newTrack();
    // The selected items (closing their gaps in ripple mode), or else the
    // selected track.
    void deleteSelection();
    void splitItemsAtCursor();
    void selectAllItems();
    void copyItems (bool cut);
    void pasteItems();
    void duplicateItems();
    void muteItems();
    void insertMarker();
    void insertRegionFromLoop();
    void jumpToMarker (bool next);
    void insertEmptyMidiItem();
    void nextTake();
    void freezeTrack();
    void removeLoopRange();
    void insertLoopSpace();

    // Imports the chosen files at the edit cursor, each on the track after
    // the one that took the previous file.
    void importChosenFiles (const juce::Array<juce::URL>& urls);

    // The files at the edit cursor in one undo step "Importar mídia"
    // (Session::importFiles from the selected track); each failure shown,
    // the last audio item and its track selected, then the whole project shown.
    void importFiles (const juce::Array<juce::File>& files);

    // The local file behind a chosen URL; a remote one is first copied into
    // the media folder. Empty when it cannot be had.
    juce::String resolveImportUrl (const juce::URL& url) const;

    // Where a remote URL's content goes: a new file inside the folder, named
    // after the URL's file name made legal, or "audio-" + the time stamp
    // + ".wav" when that name is missing, has no extension or would leave
    // the folder. The folder itself is not created here.
    static juce::File importTargetFor (const juce::URL& url, const juce::File& folder, juce::Time now);

    // "Midia" in the documents folder "Orvan".
    static juce::File mediaFolder();

private:
    CommandContext context;
    ItemClipboard& clipboard;

    juce::ValueTree selectedTrack() const;
    void selectOnly (const juce::ValueTree& item);
    // Without a time selection, a message; otherwise the change under the
    // transaction and the item selection cleared.
    void editLoopRange (const juce::String& transaction, const std::function<void (double, double)>& change);
};
