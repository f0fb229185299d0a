#pragma once

#include "OrvanJuce.h"

#include <cstdint>
#include <optional>
#include <vector>

// Finished pictures of whole track rows of the timeline (row colour, grid,
// loop tint, items and the row's bottom line), so that a repaint that changes
// nothing in a row copies its pixels instead of drawing its items again.
//
// A row's picture is used only while nothing it shows can have changed:
// - the cache listens to the whole project tree; a change under a track drops
//   that track's picture, one under the master or the markers or of a
//   project property other than the tempo drops none, any other change
//   (tempo, the track list itself, ...) drops every picture;
// - everything the row reads from outside the project (view, grid and loop
//   settings, theme colours, the media cache's contents) makes up the
//   FrameState; a paint whose FrameState differs from the last one drops every
//   picture;
// - an item that enters or leaves the selection drops the row of its track;
// - the row's own geometry and state (heights, stripe, selected track) is its
//   RowKey, compared for each row.
// Only the rows the last paint asked for are kept, so memory stays within
// what the canvas shows. Message thread only.
class TimelineRowCache : private juce::ValueTree::Listener
{
public:
    TimelineRowCache() = default;
    ~TimelineRowCache() override;

    struct FrameState
    {
        int width = 0;
        float scale = 1.0f;   // display pixels per canvas pixel
        double pps = 0.0, viewStart = 0.0;
        bool showGrid = false, snapToGrid = false;
        double gridBeats = 0.0;
        double loopA = 0.0, loopB = 0.0;
        bool loopOn = false;
        std::uint64_t mediaGeneration = 0;
        bool themed = false;
        std::vector<juce::uint32> colours;   // every colour of the palette

        bool operator== (const FrameState&) const;
    };

    // Built from the process-wide theme switch and palette.
    static std::vector<juce::uint32> paletteColours();

    struct RowKey
    {
        int rowHeight = 0, itemLaneHeight = 0;
        bool odd = false, selectedTrack = false;

        bool operator== (const RowKey& o) const noexcept
        {
            return rowHeight == o.rowHeight && itemLaneHeight == o.itemLaneHeight && odd == o.odd
                   && selectedTrack == o.selectedTrack;
        }
    };

    // Starts a paint of the project's rows: follows another project tree
    // (dropping everything) and drops everything when the state differs from
    // the last paint's.
    void beginFrame (const juce::ValueTree& project, FrameState state);

    // Drops the rows of the tracks holding an item that entered or left the
    // selection since the last paint; called after beginFrame, before find.
    void followSelection (const juce::StringArray& selectedItemIds);

    // What is kept for the track's row under the key: null when nothing is
    // (or it was made under another key), else an image of the row, or a null
    // image when the row must be painted directly each time. Marks the row
    // as still shown.
    const juce::Image* find (const juce::ValueTree& track, const RowKey& key);

    // Keeps the row's picture (a null image: paint it directly) until
    // something it shows changes.
    void store (const juce::ValueTree& track, const RowKey& key, juce::Image image);

    // An RGB image of the size to draw a row into: the pixels of a row
    // dropped since the last paint when one has that size (a zoom step drops
    // every row and draws them all again), else new ones. Its contents are
    // left as they were.
    juce::Image takePicture (int width, int height);

    // Ends the paint: drops the rows it did not ask for, and the pictures of
    // dropped rows that no row took.
    void endFrame();

    // Drops everything and stops listening.
    void clear();

    // Rows kept, and the bytes of their pixels.
    int getNumRows() const noexcept                  { return (int) rows.size(); }
    // Pictures stored since the cache was made: the rows drawn afresh.
    int getNumDrawn() const noexcept                 { return numDrawn; }
    size_t getPixelBytes() const noexcept;

private:
    struct Row
    {
        juce::ValueTree track;
        RowKey key;
        juce::Image image;
        bool shown = true;
    };

    juce::ValueTree project;
    std::optional<FrameState> lastFrame;
    juce::StringArray lastSelection;
    std::vector<Row> rows;
    std::vector<juce::Image> spare;   // of rows dropped since the last paint
    size_t hint = 0;   // rows are asked for in order, so the next one is usually next
    int numDrawn = 0;

    Row* rowOf (const juce::ValueTree& track);
    template <typename Predicate>
    void dropRows (Predicate&&);
    void changedUnder (const juce::ValueTree& tree);

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int, int) override;
    void valueTreeRedirected (juce::ValueTree&) override;

    JUCE_DECLARE_NON_COPYABLE (TimelineRowCache)
};
