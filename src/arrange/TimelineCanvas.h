#pragma once

#include "OrvanJuce.h"
#include "arrange/ItemDrag.h"
#include "arrange/TimelineGeometry.h"
#include "arrange/TimelineRowCache.h"
#include "arrange/TouchGestures.h"
#include "ui/FrameRenderer.h"

#include <functional>
#include <optional>
#include <vector>

class EngineLink;
class PaintWorkers;
class EditState;
class Session;

// The editing surface of the arrange page: markers and regions, the ruler and
// the tempo lane in a fixed 78-px band, then one row per track with its items
// and envelope lanes. It edits the active project through the Session, one
// named undo transaction per gesture, and keeps zoom, scroll, cursor and
// selection in the EditState, sending its change message after each write.
// The arrange page repaints it on project and EditState changes; of the
// canvas only its row cache listens to the project. Message thread only.
class TimelineCanvas : public juce::Component,
                       public juce::SettableTooltipClient,
                       public juce::FileDragAndDropTarget,
                       public juce::DragAndDropTarget,
                       private juce::Timer
{
public:
    // Both must outlive the canvas.
    TimelineCanvas (Session& session, EditState& editState);
    ~TimelineCanvas() override;

    // Set by the main window; an unset callback makes its action do nothing.
    std::function<void (const juce::String&)> onShowMessage;
    std::function<void (const juce::File&)> onOpenProjectFile;
    std::function<void (juce::ValueTree item)> onEditNotes;
    std::function<void (juce::ValueTree item)> onItemProperties;
    std::function<void (juce::ValueTree item)> onSplitAtTransients;
    // "group", "ungroup", "glue" or "reverse" on the selection; unset: those
    // entries are left out of the item menu.
    std::function<void (const juce::String&)> onItemCommand;

    // The sum of the row heights of all tracks, in pixels.
    int getContentHeight() const;

    // The item menu as shown by a right press on the item; each entry's action
    // holds a copy of the tree and runs after the menu closes.
    juce::PopupMenu buildItemMenu (juce::ValueTree item);
    // Shown at the mouse, or where the options say.
    void showItemMenu (juce::ValueTree item);
    void showItemMenu (juce::ValueTree item, const juce::PopupMenu::Options& where);
    // Copies the item with a new id right after itself on its track and
    // selects the copy alone; one undo step "Duplicar item".
    void duplicateItem (juce::ValueTree item);

    // The gestures, numbered so that an item hit zone is stored as the mode.
    enum class DragMode
    {
        none = 0, timeRange, moveItems, trimStart, trimEnd, fadeInHandle, fadeOutHandle,
        moveMarker, regionStart, regionEnd, moveRegion, envelopePoint, moveTempo
    };

    // The hit zone of a point on an item whose rectangle is r.
    DragMode getItemZone (const juce::ValueTree& item, juce::Rectangle<float> r, juce::Point<float> p) const;

    // Markers, regions and tempo changes in the two header lanes.
    struct MarkerHit
    {
        juce::ValueTree node;                   // a MARKER or REGION, invalid when nothing is hit
        DragMode kind = DragMode::none;         // moveMarker, regionStart, regionEnd or moveRegion
    };
    // The marker or region under p in the marker lane (y 0 ... 21): the later
    // of two markers, and markers before regions.
    MarkerHit getMarkerAt (juce::Point<float> p) const;
    // The TEMPO whose label lies under p in the tempo lane (y 62 ... 77).
    juce::ValueTree getTempoAt (juce::Point<float> p) const;
    // The time a marker or region edge dragged to t lands on: free with the
    // grid off or Alt held, else attracted by bar lines (never below 0).
    double snapMarkerTime (double t, bool alt) const;
    // The menu of a right press on a marker or region; entries hold tree
    // copies and run after the menu closes.
    juce::PopupMenu buildMarkerMenu (juce::ValueTree node);
    void showMarkerMenu (juce::ValueTree node);
    // The menu of a right press on the empty tempo lane, time being the
    // snapped press time.
    juce::PopupMenu buildTempoLaneMenu (double time);
    // Asks for the new name of a MARKER or REGION; one undo step "Renomear".
    void renameMarker (juce::ValueTree node);
    // Asks for a tempo and signature at time (seconds): for the TEMPO given,
    // which may also be removed, else for a new change (the starting tempo at
    // time 0). Bpm at least 1, numerator 1 ... 64, denominator 1, 2, 4, 8, 16
    // or 32, else nothing changes; the stored bpm is clamped to 1 ... 960.
    void editTempoChange (double time, juce::ValueTree tempo);

    // Touch seam: the mouse handlers pass the touch points down at each event
    // here; tests call it with points of their own. True when consumed.
    bool handleTouches (bool isTouch, const std::vector<juce::Point<float>>& touches, juce::Point<float> pointer,
                        bool restart);

    void paint (juce::Graphics&) override;

    // Track rows that show no envelope lane and no missing media are kept as
    // pictures between paints (see TimelineRowCache) and copied while nothing
    // they show changes; on a scaled display they hold its pixels.
    // On by default; off paints every row afresh and drops the pictures.
    void setRowCaching (bool shouldCache);
    const TimelineRowCache& getRowCache() const noexcept    { return rowCache; }
    // The threads that draw the rows a paint finds changed: the shared set
    // (PaintWorkers::shared) unless set here; message thread.
    void setPaintWorkers (std::shared_ptr<PaintWorkers> workers)   { paintWorkers = std::move (workers); }
    void mouseMove (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    DragMode getDragMode() const noexcept       { return dragMode; }

    // Drops. Files from the file manager, and the selected files of a
    // juce::FileTreeComponent whose drag description is "orvan-media" (the
    // media explorer), land at the drop point: the first project file
    // (".orvan", ".als", ".cfg") goes to onOpenProjectFile alone when that is
    // set; otherwise every file is imported at the pointer's time, snapped
    // to the grid while the snap is on (Alt does not turn it off here).
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void fileDragEnter (const juce::StringArray&, int x, int y) override;
    void fileDragMove (const juce::StringArray&, int x, int y) override;
    void fileDragExit (const juce::StringArray&) override;
    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;

    // Hands the first project file of the list to onOpenProjectFile; false
    // (and nothing done) when there is none or the callback is unset.
    bool openFirstProjectFile (const juce::StringArray& files);

    // Imports the files at time t (seconds) as one undo step "Importar mídia":
    // MIDI files add tracks of their own; audio files fill the tracks from
    // the one under y (canvas pixels) downwards, one file each, and go to new
    // tracks past the last one. A frozen track keeps its items: its file goes
    // to a new track inserted right below it. The last audio item is selected
    // alone. A file that cannot be read is reported through onShowMessage and
    // the others are still imported. Decodes on the calling (message) thread.
    void importFilesAt (const juce::StringArray& files, double t, int y);

    // Where a drop at (x, y) would land: its time and the track under the
    // point, which takes the first audio file unless it is frozen (invalid:
    // the files go to new tracks at the end).
    struct DropTarget
    {
        double time = 0.0;
        juce::ValueTree track;
    };
    DropTarget getDropTarget (int x, int y) const;

    // An automation lane under a track: its ENVELOPE and its rectangle
    // (0, top, width, 56) in canvas pixels.
    struct EnvelopeLaneHit
    {
        juce::ValueTree envelope;
        juce::Rectangle<int> bounds;
    };
    // The lane under the point; an invalid envelope when the point lies in no lane.
    EnvelopeLaneHit getEnvelopeLaneAt (juce::Point<int> point) const;
    // The menu of a right press on a lane; point is the POINT pressed, invalid
    // when none. Each entry holds copies of the trees and runs after the menu closes.
    juce::PopupMenu buildEnvelopeMenu (juce::ValueTree envelope, juce::ValueTree point);

private:
    using DragSnapshot = ItemDrag::Snapshot;

    void timerCallback() override;

    TimelineGeometry::View view() const;
    void setView (TimelineGeometry::View v, int scrollY);
    EngineLink* engine() const;
    double snappedTime (int x, bool alt) const;
    double snapTime (double t, bool alt) const;
    void seekIfPlaying();
    int scrollLimit() const;
    bool touchGesture (const juce::MouseEvent&, bool restart);
    juce::StringArray withGroups (const juce::StringArray& ids) const;
    void selectOnPress (const juce::String& id, const juce::ModifierKeys& mods);

    void dragItemsTo (double delta, const juce::MouseEvent&);
    void moveItems (double delta, int pointerY, bool alt);
    void finishItemDrag();

    void paintGrid (juce::Graphics&, juce::Rectangle<int> area) const;
    void paintRuler (juce::Graphics&);
    void paintTempoLane (juce::Graphics&);
    void paintTempoLabel (juce::Graphics&, double time, double bpm, int num, int den, bool withSignature);
    void paintMarkers (juce::Graphics&);
    void paintMarkerSnapTicks (juce::Graphics&);
    bool headerLanePress (const juce::MouseEvent&);
    bool dragHeaderNode (const juce::MouseEvent&, double pointerTime, double delta);
    void headerLaneDoubleClick (const juce::MouseEvent&);
    void paintRecording (juce::Graphics&);
    // A track row that reaches into the track area, top in canvas pixels;
    // index counts every track (hidden ones too) for the stripes.
    struct RowInView
    {
        juce::ValueTree track;
        int index = 0, top = 0, rows = 0;
        bool drawn = false;   // copied from its picture in this paint
    };
    // The rows in view, top to bottom: the one walk over the tracks a paint
    // makes, as a row's height asks for its envelope lanes.
    std::vector<RowInView> rowsInView() const;
    void paintTrackArea (juce::Graphics&, const std::vector<RowInView>& rows);
    juce::Colour rowColour (const juce::ValueTree& track, int index) const;
    void paintRowBackground (juce::Graphics&, const juce::ValueTree& track, int index, int top, int rows) const;
    void paintLoopArea (juce::Graphics&) const;
    // True when an item of the row showed missing media.
    bool paintTrackRow (juce::Graphics&, const juce::ValueTree& track, int top, int rows) const;
    // Fills the background, copies the rows' pictures (drawing those it
    // lacks), marks them drawn and leaves them out of g's clip.
    void paintRowPictures (juce::Graphics&, std::vector<RowInView>& rows);
    // Drawn on a paint worker beside the rows when every row is drawn afresh
    // (a zoom or scroll step), and copied where the ruler is painted.
    juce::Image rulerPicture;
    std::optional<FrameRenderer::Copy> rulerCopy;
    TimelineRowCache::FrameState frameState (float scale) const;
    // Draws the row into a picture of its size in display pixels (scale of
    // them per canvas pixel); false when it showed missing media.
    bool drawRowPicture (juce::Image& picture, const juce::ValueTree& track, int index, int rows, float scale) const;
    class RowSources;
    bool paintItem (juce::Graphics&, const juce::ValueTree& item, juce::Rectangle<float> r, juce::Colour colour,
                    bool selected, RowSources&) const;
    void paintWaveform (juce::Graphics&, const juce::ValueTree& item, juce::Rectangle<float> r, juce::Colour colour,
                        const struct MediaSource& source) const;
    void paintMidiNotes (juce::Graphics&, const juce::ValueTree& item, juce::Rectangle<float> r, juce::Colour colour) const;
    void paintCursors (juce::Graphics&);
    void paintDropIndicator (juce::Graphics&);
    void showDropIndicator (juce::Point<int> position);

    void envelopeMouseDown (const juce::MouseEvent&, juce::ValueTree envelope, juce::Rectangle<int> lane);
    void dragEnvelopePoint (const juce::MouseEvent&);
    void paintEnvelopes (juce::Graphics&, const juce::ValueTree& track, int top, juce::Colour colour) const;

    Session& session;
    EditState& editState;
    TouchGestures touch;

    DragMode dragMode = DragMode::none;
    std::vector<DragSnapshot> dragItems;
    juce::ValueTree dragNode, dragPoint;
    juce::Rectangle<int> dragLane;
    double downTime = 0.0;
    double dragNodeStart = 0.0, dragNodeEnd = 0.0;      // the dragged marker or region as pressed
    juce::Point<int> downPosition;
    bool dragMoved = false;
    float lastPlayheadX = -1.0f;
    std::optional<juce::Point<int>> dropHover;   // while files are dragged over the canvas
    TimelineRowCache rowCache;
    bool rowCaching = true;
    std::shared_ptr<PaintWorkers> paintWorkers;   // taken at the first paint that changes many rows

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimelineCanvas)
};
