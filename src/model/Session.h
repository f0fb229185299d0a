#pragma once

#include "OrvanJuce.h"
#include "engine/EngineLink.h"
#include "engine/FxInstance.h"
#include "engine/LiveState.h"
#include "engine/MediaCache.h"
#include "engine/PlaybackGraph.h"
#include "engine/TrackBufferPool.h"
#include "model/ItemClipCache.h"
#include "model/TrackItemsCache.h"
#include "model/ProjectTab.h"

#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

class PluginHost;

// The FXCHAIN child of a TRACK or MASTER node. When it is missing and create
// is set, a new one is appended through the undo manager; otherwise the result
// is invalid.
juce::ValueTree getFxChain (juce::ValueTree node, bool create, juce::UndoManager* undo);

// The controller of the open projects (up to four, one per tab) and the editing
// interface of the program. Only the active project is installed: its tree is
// the one being edited, its undo manager records the edits, and its live track,
// send and effect objects are what the audio thread plays.
//
// Everything here runs on the message thread. The media jobs on the session's
// pool touch it only through the media cache, the pending set under its lock
// and the asynchronous rebuild, and only while the alive token can be locked.
class Session : private juce::ValueTree::Listener,
                private juce::AsyncUpdater
{
public:
    Session (EngineLink* engine, PluginHost* pluginHost);
    ~Session() override;

    // Change messages to the views: a project installed, a tab added, closed,
    // moved or activated, the modified flag set or cleared, a save.
    juce::ChangeBroadcaster changes;
    // Told at once, before the install returns, whenever another project
    // tree is installed: for the views that show the tree, so that no frame
    // shows the new tree beside their parts of the old one (the change
    // message comes a turn of the message loop later, after a frame may have
    // been painted). A listener may read the session, never edit it.
    juce::ChangeBroadcaster installs;

    //==============================================================================
    // Access
    juce::ValueTree getProject() const                  { return project; }
    juce::UndoManager* getUndoManager() const           { return undoManager.get(); }
    int getActiveTab() const                            { return activeTab; }
    EngineLink* getEngine() const                       { return engine; }
    PluginHost* getPluginHost() const                   { return pluginHost; }
    juce::File getFile() const                          { return projectFile; }
    bool isDirty() const                                { return dirty; }
    MediaCache& getMediaCache()                         { return mediaCache; }
    std::shared_ptr<TrackState> getMasterState() const  { return masterState; }

    // True while a processed-media job is queued or running.
    bool hasPendingMedia() const;

    //==============================================================================
    // Projects and tabs
    void newProject();
    bool openProject (const juce::File& file, juce::String& error);
    bool openAsUntitled (const juce::File& file, juce::String& error);

    // Opens a tab at the end of the strip holding the tree (invalid: a new empty
    // project; a given tree counts as unsaved) and makes it active. -1 when four
    // tabs are open.
    int addTab (juce::ValueTree tree, const juce::String& name);
    bool switchToTab (int index);
    void closeTab (int index);
    void moveTab (int from, int to);

    int findTabWithFile (const juce::File& file);
    int getNumTabs() const                              { return (int) tabs.size(); }
    juce::String getTabName (int index);
    // The name the active tab shows while it has no file (an imported set's
    // name); sends the change message.
    void setProjectName (const juce::String& name);
    bool isTabDirty (int index);
    bool isTabBlank (int index);
    juce::NamedValueSet& getTabViewState (int index);
    ProjectTab& tabAt (int index);

    //==============================================================================
    // Saving. The variants with an error text fill it with a sentence for the
    // user when they fail; a failed save leaves every existing file as it was.
    bool saveProject (const juce::File& file);
    // warning (when given) receives a sentence when the save succeeded but
    // the previous version could not become the safety copy.
    bool saveProject (const juce::File& file, juce::String& error, juce::String* warning = nullptr);
    bool saveProjectCopy (const juce::File& file, bool withContent);
    bool saveProjectCopy (const juce::File& file, bool withContent, juce::String& error);
    // The backup written ("Backups" beside the project file, or "Orvan/Autosave"
    // in the documents folder when untitled), keeping the `keep` newest of this
    // project; juce::File() when it could not be written.
    juce::File saveBackup (int keep);
    // The same with the time stamp of the given local time (the autosave's clock).
    juce::File saveBackup (int keep, juce::Time stamp);

    //==============================================================================
    // Live state
    std::shared_ptr<TrackState> getTrackState (const juce::String& trackId);
    std::shared_ptr<SendState> getSendState (const juce::String& sendId);

    //==============================================================================
    // Effect instances
    std::shared_ptr<FxInstance> createFxInstance (const juce::ValueTree& fx, juce::String& error);
    void createFxInstances (const juce::ValueTree& subtree);
    juce::ValueTree addBuiltinEffect (juce::ValueTree node, const juce::String& type, int index);
    juce::ValueTree addPluginEffect (juce::ValueTree node, const juce::PluginDescription& description,
                                     juce::String& error, int index);
    void removeEffect (juce::ValueTree fx);
    void flushFxStates();
    void prepareFx (double sampleRate, int blockSize);
    void prepareFxAndRebuild();
    std::shared_ptr<FxInstance> getFx (const juce::String& id) const;
    float getParamCurrentValue (const juce::ValueTree& track, const juce::String& param) const;
    juce::String getParamLabel (const juce::ValueTree& track, const juce::String& param) const;

    //==============================================================================
    // The graph of the active project in processing order (routing, clips,
    // MIDI, monitoring, automation, buffers and latencies), not yet handed to
    // the engine. Pending processed-media jobs that this build no longer asks
    // for are stopped.
    std::shared_ptr<PlaybackGraph> buildGraph();
    // Blocks until no processed-media job is queued or running, for at most
    // half a minute.
    void waitForPendingMedia();

    juce::ValueTree addSend (juce::ValueTree source, juce::ValueTree destination);
    bool wouldCreateCycle (const juce::ValueTree& source, const juce::ValueTree& destination) const;
    juce::ValueTree findTrackById (const juce::String& id) const;
    TempoMap getTempoMap() const;

    juce::ValueTree getEnvelope (juce::ValueTree track, const juce::String& param, bool create);
    juce::Array<juce::ValueTree> getVisibleEnvelopes (const juce::ValueTree& track) const;

    //=======================================================================    // Track operations and track templates
    // The undoable edits change the tree through the active undo manager and
    // open no transaction: the caller names it.
    juce::ValueTree addTrack (const juce::String& name = {}, int index = -1);
    // The track that takes a new item meant for `track`. A frozen track would
    // lose it on unfreezing, so a new track named `name` is inserted right
    // below it, in its folder, and returned instead; any other track (an
    // invalid one too) comes back as it is.
    juce::ValueTree trackForNewItem (const juce::ValueTree& track, const juce::String& name = {});
    void deleteTrack (juce::ValueTree track);
    void indentTrack (juce::ValueTree track, bool indent);

    // Folder questions; every walk up the parent links keeps a visited set, so
    // looping links found in a file end it.
    bool isFolder (const juce::ValueTree& track) const;
    int getTrackDepth (const juce::ValueTree& track) const;
    juce::Array<juce::ValueTree> trackWithChildren (const juce::ValueTree& track) const;

    juce::StringArray expandToGroups (const juce::StringArray& itemIds) const;
    int getItemLaneHeight (const juce::ValueTree& track) const;
    int getLaneHeight (const juce::ValueTree& track) const;

    juce::Array<juce::ValueTree> insertTrackTemplate (const juce::File& file, int index, juce::String& error);
    bool saveTrackTemplate (const juce::Array<juce::ValueTree>& tracks, const juce::File& file, bool withContent);

    //==============================================================================
    // Item, take, time and import operations
    // Edits of the active project through its undo manager, opening no
    // transaction: the caller names it. The free item functions are in
    // model/ItemOps.h.
    void groupItems (const juce::StringArray& ids);
    void ungroupItems (juce::StringArray ids);
    bool reverseItems (juce::ValueTree item, juce::String& error);
    juce::Array<juce::ValueTree> explodeTakes (juce::ValueTree item);
    // Copies of the items (new ids, same group) `shift` seconds later, each on
    // its item's track; the copies of a frozen track's items all go to one new
    // track below it (trackForNewItem), where an unfreeze leaves them. The
    // copies come back in the order of the items.
    juce::Array<juce::ValueTree> duplicateItems (const juce::Array<juce::ValueTree>& items, double shift);
    void applyCrossfades (juce::ValueTree track);
    void clearTrackRange (juce::ValueTree track, double from, double to, juce::StringArray keep);
    void deleteNode (juce::ValueTree node);
    // Reads only; ascending onset times on the timeline.
    std::vector<double> detectTransients (const juce::ValueTree& item, float sensitivity, double minGap);

    // "Gravacoes" beside the project file when it exists, otherwise in the
    // documents folder "Orvan"; not created here.
    juce::File getRecordingsFolder() const;

    void insertTime (double at, double length);
    void removeTime (double from, double to);
    void rippleShift (juce::ValueTree track, double from, double amount);
    juce::ValueTree addMarker (double time, const juce::String& name);
    juce::ValueTree addRegion (double start, double end, const juce::String& name);
    // An invalid tree when the change was made at time 0 (the project's own tempo).
    juce::ValueTree addTempoChange (double time, double bpm, int numerator, int denominator);
    void removeTempoChange (juce::ValueTree tempo);

    // The track may be invalid: a track named after the file is added and the
    // argument then refers to it. The same for a frozen track: the new track
    // then goes right below it (trackForNewItem).
    juce::ValueTree importAudioFile (const juce::File& file, juce::ValueTree& track, double start, juce::String& error);
    // items (when given) receives the MIDI items made, one per imported track.
    bool importMidiFile (const juce::File& file, double start, juce::String& error,
                         juce::Array<juce::ValueTree>* items = nullptr);

    // By the extension ("mid", "midi", any case): what importFiles hands to importMidiFile.
    static bool isMidiFile (const juce::File& file);

    struct ImportedFiles
    {
        juce::Array<juce::ValueTree> items;  // every new ITEM, in file order
        juce::StringArray errors;            // one complete sentence per file that added nothing, in file order
        juce::ValueTree lastAudioItem;       // the item of the last audio file that went in, else invalid
    };

    // One import gesture: the files in order at start seconds (before 0 counts
    // as 0), under the caller's transaction. A MIDI file (isMidiFile) adds its
    // own tracks and leaves the target track as it was; any other file goes
    // through importAudioFile onto the target track, firstTrack for the first
    // one (invalid or frozen: a new track, as importAudioFile makes it), and
    // the track after the one that received it becomes the target of the next
    // file (none after the last track, so later files get new tracks). A file
    // that fails adds nothing, its sentence joins errors and the others still
    // go in. The audio files are decoded first, side by side on up to
    // MediaCache::getDecodeThreads() threads with the calling one among them,
    // which returns when all are in; the project changes only after that.
    // Message thread; selecting and reporting are the caller's.
    ImportedFiles importFiles (const juce::Array<juce::File>& files, double start, juce::ValueTree firstTrack);
    juce::ValueTree createMidiItem (juce::ValueTree track, double start, double length);

    //==============================================================================
    // Recording takes, freeze and glue
    // The engine's records (engine/RecordedTake.h); model/RecordingTakes.h
    // brings them with the punch. One target per armed track in TRACKS order,
    // each with a file of its own in the recordings folder.
    std::vector<struct RecordTarget> makeRecordTargets();
    // Opens the transaction "Gravação" and adds the takes as items (MIDI
    // items, or audio items with one take per loop pass); takes whose track
    // or file is gone add nothing, and warning (when given) receives a
    // sentence for each such recorded file, left on disk. The items added, in
    // take order.
    juce::Array<juce::ValueTree> addRecordedTakes (const std::vector<struct RecordedTake>& takes,
                                                   juce::String* warning = nullptr);

    // Under the caller's transaction. Freeze renders the track's items through
    // its chain into one file that the track then plays, keeping the items
    // and the chain under FROZEN; unfreeze brings them back. Glue renders audio
    // items of one track into one item. Failures leave the tree as it was.
    bool freezeTrack (juce::ValueTree track, juce::String& error);
    void unfreezeTrack (juce::ValueTree track);
    juce::ValueTree glueItems (const juce::Array<juce::ValueTree>& items, juce::String& error);
    bool trackHasInstrument (const juce::ValueTree& track) const;

    // Every media path (full paths) that an active project named at any time
    // since this session began: what is there now, what edits took away and
    // what an undo history can bring back. Effect states count for removed
    // effects only; the live ones are in the trees.
    juce::StringArray getMediaEverNamed() const;

private:
    friend struct SessionTestAccess;
    struct MediaAccess;
    class Sources;  // the live objects as a graph build asks for them

    std::vector<ProjectTab> tabs;
    int activeTab = 0;
    juce::String projectName;
    EngineLink* engine = nullptr;
    PluginHost* pluginHost = nullptr;
    MediaCache mediaCache;
    std::unique_ptr<juce::UndoManager> undoManager;
    juce::ValueTree project;
    juce::File projectFile;
    bool dirty = false;
    bool propagatingGroup = false;
    std::unordered_map<juce::String, std::shared_ptr<TrackState>> trackStates;
    std::unordered_map<juce::String, std::shared_ptr<SendState>> sendStates;
    std::unordered_map<juce::String, std::shared_ptr<FxInstance>> fxInstances;
    std::shared_ptr<TrackState> masterState;
    juce::ThreadPool mediaPool { 2 };
    std::set<juce::String> pendingMedia;
    juce::CriticalSection pendingLock;
    std::shared_ptr<bool> alive;
    // Under pendingLock: the stop switch of each pending request, and the
    // requests whose processing was refused (they play at varispeed).
    std::map<juce::String, std::shared_ptr<std::atomic<bool>>> mediaStops;
    std::set<juce::String> refusedMedia;
    // The requests of the graph build in progress, if any.
    std::set<juce::String>* requestsOfBuild = nullptr;
    ItemClipCache clipCache;
    TrackItemsCache trackClips;
    // The processed copies asked for while the current track's items are read.
    std::vector<juce::String>* requestsOfTrack = nullptr;
    std::set<juce::String> mediaEverNamed;
    void noteMedia (const juce::ValueTree& subtree, bool withEffects);
    // The memory of the graphs handed to the engine, which plays one at a time.
    TrackBufferPool enginePool;

    // buildGraph, with the work memory from the pool when one is given.
    std::shared_ptr<PlaybackGraph> buildGraph (TrackBufferPool* pool);
    // How long a render, freeze or glue waits for processed media.
    int mediaWaitMilliseconds = 30000;

    void handleAsyncUpdate() override;

    void applyState (juce::ValueTree tree, bool keepUndo);
    void parkActiveTab();
    void activateTab (int index);
    int clampTabIndex (int index) const;
    static std::unique_ptr<juce::UndoManager> makeUndoManager();

    void markDirty();
    void requestRebuild()                               { triggerAsyncUpdate(); }
    void handOverGraph();
    double preparationRate() const;
    int preparationBlockSize() const;

    // Change flow: tree edits reach the live records, the group members and
    // the asynchronous graph rebuild.
    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;

    void syncState (const juce::ValueTree& node);
    void syncStates (const juce::ValueTree& node);
    void propagateToGroup (const juce::ValueTree& track, const juce::Identifier& property);
    void syncActiveTab();

    bool makeClip (const juce::ValueTree& item, PlaybackGraph::Clip& clip);
    std::shared_ptr<const MediaSource> getProcessedSource (const juce::File& file, double rate, double semitones,
                                                           bool preservePitch);

    juce::File reversedCopyFor (const juce::File& source) const;
    juce::ValueTree markersContainer();

    JUCE_DECLARE_NON_COPYABLE (Session)
};
