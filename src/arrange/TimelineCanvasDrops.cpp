// Files dropped on the timeline: from the file manager and from the media
// explorer's tree, with the indicator shown while they hover.
#include "arrange/TimelineCanvas.h"

#include "arrange/TimelineDrops.h"
#include "model/Identifiers.h"
#include "model/ProjectTree.h"
#include "model/Session.h"
#include "ui/EditState.h"
#include "ui/Palette.h"
#include "ui/TextFormats.h"

using namespace TimelineGeometry;

namespace
{
const juce::String mediaDragDescription ("orvan-media");

// The explorer's tree when it started the drag, else null.
juce::FileTreeComponent* mediaTree (const juce::DragAndDropTarget::SourceDetails& details)
{
    if (details.description.toString() != mediaDragDescription)
        return nullptr;
    // Also null when the source component has been deleted since the drag began, as the details
    // hold only a weak reference to it.
    return dynamic_cast<juce::FileTreeComponent*> (details.sourceComponent.get());
}
} // namespace

bool TimelineCanvas::isInterestedInFileDrag (const juce::StringArray& files)
{
    // The accepted extensions depend on the formats the media cache can read. One accepted file is
    // enough to take the whole drag.
    const auto extensions = TimelineDrops::acceptedExtensions (session.getMediaCache().getFileWildcard());

    for (const auto& path : files)
        if (TimelineDrops::isAccepted (path, extensions))
            return true;

    return false;
}

void TimelineCanvas::filesDropped (const juce::StringArray& files, int x, int y)
{
    // A drop ends the hover just as an exit does, so the indicator is cleared here too, even if no
    // path turns out usable.
    dropHover.reset();
    repaint();

    const auto paths = TimelineDrops::absolutePaths (files);

    // The import runs only when no project file was opened: "a.wav" dropped together with
    // "song.orvan" is not imported while the callback is set.
    if (! paths.isEmpty() && ! openFirstProjectFile (paths))
        importFilesAt (paths, getDropTarget (x, y).time, y);
}

bool TimelineCanvas::openFirstProjectFile (const juce::StringArray& files)
{
    if (! onOpenProjectFile)
        return false;

    for (const auto& path : files)
    {
        // juce::File expects an absolute path, and this public method may be handed a list that
        // was not filtered.
        if (! juce::File::isAbsolutePath (path))
            continue;

        if (const juce::File file (path); TimelineDrops::isProjectFile (file))
        {
            onOpenProjectFile (file);
            return true;
        }
    }

    return false;
}

TimelineCanvas::DropTarget TimelineCanvas::getDropTarget (int x, int y) const
{
    // The indicator and the drop both take their time from here, so the line shows where the files
    // will land. Passing false for Alt leaves the snap to the EditState alone.
    return { snapTime (view().xToTime (x), false), trackAt (session, y, editState.scrollY) };
}

void TimelineCanvas::importFilesAt (const juce::StringArray& files, double t, int y)
{
    auto* undo = session.getUndoManager();
    // Opened before the import so that its changes do not join the previous undo step. Without an
    // undo manager the import still runs.
    if (undo != nullptr)
        undo->beginNewTransaction (utf8 ("Importar mídia"));

    juce::Array<juce::File> toImport;
    for (const auto& path : files)
        toImport.add (juce::File (path));

    const auto imported = session.importFiles (toImport, t, trackAt (session, y, editState.scrollY));

    if (onShowMessage)
        for (const auto& error : imported.errors)
            onShowMessage (error);

    // When no audio item came in, as with MIDI files alone, the selection stays as it was.
    if (imported.lastAudioItem.isValid())
        editState.selectedItemIds = juce::StringArray (imported.lastAudioItem.getProperty (IDs::id).toString());

    editState.sendChangeMessage();
}

//==============================================================================
bool TimelineCanvas::isInterestedInDragSource (const SourceDetails& details)
{
    return mediaTree (details) != nullptr;
}

void TimelineCanvas::itemDropped (const SourceDetails& details)
{
    dropHover.reset();
    repaint();

    auto* tree = mediaTree (details);
    if (tree == nullptr)
        return;

    juce::StringArray paths;
    // Folders and files that have vanished since they were selected are skipped.
    for (int i = 0; i < tree->getNumSelectedFiles(); ++i)
        if (const auto file = tree->getSelectedFile (i); file.existsAsFile())
            paths.add (file.getFullPathName());

    // From here the explorer's files follow the same path as those of the file manager, project
    // files included.
    if (! paths.isEmpty())
        filesDropped (paths, details.localPosition.x, details.localPosition.y);
}

void TimelineCanvas::fileDragEnter (const juce::StringArray&, int x, int y)   { showDropIndicator ({ x, y }); }
void TimelineCanvas::fileDragMove (const juce::StringArray&, int x, int y)    { showDropIndicator ({ x, y }); }
void TimelineCanvas::itemDragEnter (const SourceDetails& details)             { showDropIndicator (details.localPosition); }
void TimelineCanvas::itemDragMove (const SourceDetails& details)              { showDropIndicator (details.localPosition); }

void TimelineCanvas::fileDragExit (const juce::StringArray&)
{
    dropHover.reset();
    repaint();
}

void TimelineCanvas::itemDragExit (const SourceDetails&)
{
    dropHover.reset();
    repaint();
}

void TimelineCanvas::showDropIndicator (juce::Point<int> position)
{
    // An empty hover differs from every position, so the first call always shows the indicator.
    // Repeated calls at an unmoved pointer cost no repaint.
    if (dropHover != position)
    {
        dropHover = position;
        repaint();
    }
}

// A line at the drop time, and either the row that takes the first file or
// a line where the new track will be inserted.
void TimelineCanvas::paintDropIndicator (juce::Graphics& g)
{
    if (! dropHover.has_value())
        return;

    // Only the pixel position is stored; time and track are worked out at each paint, so they stay
    // right if the view scrolls or zooms under a resting pointer.
    const auto target = getDropTarget (dropHover->x, dropHover->y);
    const int height = getHeight();
    g.setColour (Palette::accent);

    // A frozen track does not take the file, so it gets the insertion line of the other branch
    // instead of a highlight.
    if (target.track.isValid() && ! isFrozenTrack (target.track))
    {
        const juce::Rectangle<int> row (0, trackTop (session, target.track, editState.scrollY), getWidth(),
                                        session.getItemLaneHeight (target.track));
        // The translucent fill is cut at the header so that a row scrolled partly under it does
        // not tint the ruler. The full colour is then restored for the time line below.
        g.setColour (Palette::accent.withAlpha (0.14f));
        g.fillRect (row.getIntersection ({ 0, headerHeight, getWidth(), height }));
        g.setColour (Palette::accent);
    }
    else
    {
        // The line goes under the frozen track, or under the last row when the pointer is past all
        // tracks. With a header of 78, a scroll of 100 and 300 px of rows, that is y = 278.
        const int below = target.track.isValid()
                              ? trackTop (session, target.track, editState.scrollY) + session.getLaneHeight (target.track)
                              : headerHeight - editState.scrollY + getContentHeight();
        // A position scrolled up behind the header gets no line.
        if (below >= headerHeight)
            g.fillRect (0, below - 1, getWidth(), 2);
    }

    const int x = juce::roundToInt (view().timeToX (target.time));
    // The height is kept from going negative when the canvas is shorter than its header.
    g.fillRect (x - 1, headerHeight, 2, std::max (height - headerHeight, 0));
}
