#include "arrange/ArrangeView.h"

#include "arrange/TimelineDrops.h"
#include "model/Identifiers.h"
#include "model/ProjectTree.h"
#include "model/Session.h"
#include "ui/EditState.h"
#include "ui/Icons.h"
#include "ui/KeptComponents.h"
#include "ui/Palette.h"

#include <cmath>

namespace
{
constexpr int topBand = 78;   // the toolbar over the headers, the ruler over the canvas
constexpr int edge = 14;      // the scroll bars and their buttons

// The page shows nothing of the master (its strip is in the mixer), so an
// edit there, a fader drag say, repaints nothing here.
bool isUnderMaster (juce::ValueTree tree)
{
    for (; tree.isValid(); tree = tree.getParent())
        if (tree.hasType (IDs::MASTER))
            return true;
    return false;
}
} // namespace

ArrangeView::ArrangeView (Session& s, EditState& e, juce::ApplicationCommandManager& commands)
    : session (s), editState (e), toolbar (e, commands), canvas (s, e)
{
    setUp();
}

ArrangeView::ArrangeView (Session& s, EditState& e)
    : session (s), editState (e), ownCommands (std::make_unique<juce::ApplicationCommandManager>()),
      toolbar (e, *ownCommands), canvas (s, e)
{
    setUp();
}

void ArrangeView::setUp()
{
    addAndMakeVisible (headerArea);
    addAndMakeVisible (toolbar);
    const std::pair<juce::TextButton*, const char*> buttons[] = {
        { &zoomOutButton, "Afastar (-)" }, { &zoomInButton, "Aproximar (+)" },
        { &lowerButton, "Trilhas mais baixas" }, { &tallerButton, "Trilhas mais altas" } };
    for (const auto& [button, tip] : buttons)
    {
        button->setTooltip (tip);
        button->setWantsKeyboardFocus (false);
        button->setColour (juce::TextButton::buttonColourId, Palette::windowBackground);
        addAndMakeVisible (*button);
    }
    zoomOutButton.onClick = [this] { zoom (false); };
    zoomInButton.onClick = [this] { zoom (true); };
    lowerButton.onClick = [this] { scaleTrackHeights (0.8); };
    tallerButton.onClick = [this] { scaleTrackHeights (1.25); };

    addAndMakeVisible (canvas);
    for (auto* bar : { &horizontalBar, &verticalBar })
    {
        bar->setAutoHide (false);
        bar->addListener (this);
        addAndMakeVisible (*bar);
    }
    editState.addChangeListener (this);
    session.changes.addChangeListener (this);
    session.installs.addChangeListener (this);
    rebuildHeaders();
}

ArrangeView::~ArrangeView()
{
    project.removeListener (this);
    session.installs.removeChangeListener (this);
    session.changes.removeChangeListener (this);
    editState.removeChangeListener (this);
}

void ArrangeView::rebuildHeaders()
{
    if (project != session.getProject())
    {
        project.removeListener (this);
        project = session.getProject();
        project.addListener (this);
        projectLength = -1.0;
    }
    // Headers of tracks that are still there are kept, so adding one track to
    // a long project makes one header, not hundreds; menus never hold a
    // header, so none of them minds which header object shows its track.
    juce::Array<TrackHeader*> previous;
    for (auto* header : headers)
        previous.add (header);
    headers.clearQuick (false);

    int hint = 0;
    for (const auto& track : getTracks (project))
    {
        auto* header = takeKept (previous, hint, [&track] (const TrackHeader& h) { return h.getTrack() == track; });
        if (header != nullptr)
        {
            header->refreshFolderLevel();
        }
        else
        {
            // Added hidden: layoutHeaders lays it out, then shows it if it is
            // in view, so it never moves or resizes while showing.
            header = new TrackHeader (session, editState, track);
            header->setVisible (false);
            headerArea.addChildComponent (header);
        }
        headers.add (header);
    }
    for (auto* gone : previous)
    {
        // Out of the window first, so taking it apart asks the display
        // server nothing.
        headerArea.removeChildComponent (gone);
        delete gone;
    }
    layoutHeaders();
    updateScrollBars();
    canvas.repaint();
}

void ArrangeView::layoutHeaders()
{
    // Headers out of view are hidden: a showing component asks the display
    // server on every move and resize, of itself and of each of its controls.
    // One leaving the view is hidden before it moves, one entering it shown
    // after, so only headers in view move while showing.
    // The column is repainted only when something in it moved: the page
    // lays it out again on every change of the edit state, a zoom or scroll
    // step too.
    int y = topBand - editState.scrollY;
    laidOutScrollY = editState.scrollY;
    bool moved = false;
    for (auto* header : headers)
    {
        const int h = session.getLaneHeight (header->getTrack());
        const juce::Rectangle<int> bounds (0, y, headerArea.getWidth(), juce::jmax (h, 0));
        const bool shown = h > 0 && bounds.getBottom() > 0 && bounds.getY() < headerArea.getHeight();
        moved = moved || shown != header->isVisible() || (shown && bounds != header->getBounds());
        if (! shown)
            header->setVisible (false);
        header->setBounds (bounds);
        if (shown)
            header->setVisible (true);
        y += juce::jmax (h, 0);
    }
    contentHeight = y - (topBand - editState.scrollY);
    const juce::Rectangle<int> addArea (5, juce::jmax (y, topBand) + 8, juce::jmax (0, headerArea.getWidth() - 10), 32);
    if (moved || addArea != headerArea.addArea)
    {
        headerArea.addArea = addArea;
        headerArea.repaint();
    }
}

void ArrangeView::updateScrollBars()
{
    const juce::ScopedValueSetter<bool> guard (updating, true);
    const double visible = canvas.getWidth() / editState.pps;
    // Measured again only after an edit that can change it: every zoom and
    // scroll step comes here, and the walk over every item showed.
    if (projectLength < 0.0)
        projectLength = getProjectLength (project);
    horizontalBar.setRangeLimits (0.0, juce::jmax (60.0, editState.viewStart + visible,
                                                   projectLength + visible / 2.0),
                                  juce::sendNotificationAsync);
    horizontalBar.setCurrentRange (editState.viewStart, visible, juce::sendNotificationAsync);

    // The rows' heights as the last layout summed them: every change of
    // them lays the headers out before it comes here.
    const int content = 40 + contentHeight;
    const double shown = juce::jmax (0, canvas.getHeight() - topBand);
    verticalBar.setRangeLimits (0.0, juce::jmax ((double) content,
                                                 (double) (canvas.getHeight() + editState.scrollY - topBand)),
                                juce::sendNotificationAsync);
    verticalBar.setCurrentRange (editState.scrollY, shown, juce::sendNotificationAsync);
}

void ArrangeView::scrollBarMoved (juce::ScrollBar* bar, double start)
{
    if (updating)
        return;
    if (bar == &horizontalBar)
        editState.viewStart = juce::jmax (start, 0.0);
    else
        editState.scrollY = juce::jmax (0, juce::roundToInt (start));
    editState.sendChangeMessage();
}

void ArrangeView::addTrack()
{
    if (auto* undo = session.getUndoManager())
        undo->beginNewTransaction ("Nova trilha");
    auto track = session.addTrack ({}, -1);
    editState.selTrack = track[IDs::id].toString();
    editState.sendChangeMessage();
}

void ArrangeView::zoom (bool in)
{
    const double p = editState.pps;
    const double next = juce::jlimit (EditState::minPps, EditState::maxPps, in ? p * 1.4 : p * 5.0 / 7.0);
    const float x = (float) ((editState.cursor - editState.viewStart) * p);
    editState.viewStart = juce::jmax (0.0, editState.cursor - x / next);
    editState.pps = next;
    editState.sendChangeMessage();
}

void ArrangeView::scaleTrackHeights (double factor)
{
    for (auto track : getTracks (project))
    {
        const double scaled = std::nearbyint ((double) track.getProperty (IDs::height, 82) * factor);
        track.setProperty (IDs::height, juce::jlimit (34, 400, (int) scaled), nullptr);
    }
}

void ArrangeView::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &session.changes || source == &session.installs)
    {
        if (project != session.getProject())
            rebuildHeaders();
        return;
    }
    // Edits of heights lay the headers out when they happen; of the edit
    // state, only the vertical scroll moves them.
    if (editState.scrollY != laidOutScrollY)
        layoutHeaders();
    updateScrollBars();
    canvas.repaint();
}

void ArrangeView::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (isUnderMaster (tree))
        return;
    if (property == IDs::parent)
        rebuildHeaders();
    else if (property == IDs::height || property == IDs::collapsed || property == IDs::hideTcp
             || (property == IDs::visible && tree.hasType (IDs::ENVELOPE)))
    {
        layoutHeaders();
        for (auto* header : headers)
            header->repaint();
        updateScrollBars();
    }
    else if (tree.hasType (IDs::ITEM) && (property == IDs::start || property == IDs::length))
    {
        projectLength = -1.0;
        updateScrollBars();
    }
    canvas.repaint();
}

void ArrangeView::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (isUnderMaster (parent))
        return;
    projectLength = -1.0;
    if (child.hasType (IDs::ENVELOPE) || child.hasType (IDs::ENVELOPES))
        layoutHeaders();
    if (child.hasType (IDs::TRACK))
        rebuildHeaders();
    else if (parent.hasType (IDs::TRACK))
        updateScrollBars();
    canvas.repaint();
}

void ArrangeView::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (isUnderMaster (parent))
        return;
    projectLength = -1.0;
    if (child.hasType (IDs::TRACK))
    {
        if (editState.selTrack == child[IDs::id].toString())
            editState.selTrack = {};
        rebuildHeaders();
        return;
    }
    if (child.hasType (IDs::ENVELOPE) || child.hasType (IDs::ENVELOPES))
    {
        layoutHeaders();
        updateScrollBars();
    }
    canvas.repaint();
}

void ArrangeView::resized()
{
    const auto area = getLocalBounds();
    headerWidth = getWidth() < 700 ? 170 : 350;
    const int x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    const int columnX = x + w - edge;
    const int buttonsTop = y + h - edge - 2 * edge;
    lowerButton.setBounds (columnX, y + h - 2 * edge, edge, edge);
    tallerButton.setBounds (columnX, y + h - 3 * edge, edge, edge);
    verticalBar.setBounds (columnX, y + topBand, edge, juce::jmax (0, buttonsTop - (y + topBand)));

    headerArea.setBounds (x, y, headerWidth, h);
    toolbar.setBounds (x, y, headerWidth, topBand);
    canvas.setBounds (x + headerWidth + 6, y, juce::jmax (0, w - edge - headerWidth - 6), juce::jmax (0, h - edge));

    const int stripLeft = x + headerWidth + 14, stripRight = x + w - 3;
    zoomInButton.setBounds (stripRight - edge, y + h - edge, edge, edge);
    zoomOutButton.setBounds (stripRight - 2 * edge, y + h - edge, edge, edge);
    horizontalBar.setBounds (stripLeft, y + h - edge, juce::jmax (0, stripRight - 2 * edge - stripLeft), edge);

    layoutHeaders();
    updateScrollBars();
}

void ArrangeView::paint (juce::Graphics& g)
{
    g.fillAll (Palette::windowBackground);
    g.setColour (Palette::panelBackground);
    g.fillRect (headerWidth + 6, 0, getWidth() - headerWidth - 6, getHeight());
}

void ArrangeView::paintOverChildren (juce::Graphics& g)
{
    maskCorners (g, headerArea.getBounds(), 10.0f);
    maskCorners (g, { headerWidth + 6, 0, getWidth() - headerWidth - 6, getHeight() }, 10.0f);
}

void ArrangeView::maskCorners (juce::Graphics& g, juce::Rectangle<int> area, float radius)
{
    const auto r = area.toFloat();
    juce::Path mask;
    mask.setUsingNonZeroWinding (false);
    mask.addRectangle (r.expanded (1.0f));
    mask.addRoundedRectangle (r, radius);
    g.setColour (Palette::windowBackground);
    g.fillPath (mask);
    g.setColour (juce::Colours::white.withAlpha (0.045f));
    g.drawRoundedRectangle (r.reduced (0.5f), radius, 1.0f);
}

void ArrangeView::HeaderArea::mouseDown (const juce::MouseEvent& e)
{
    if (addArea.expanded (4).contains (e.getPosition()))
        owner.addTrack();
}

void ArrangeView::HeaderArea::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! addArea.expanded (4).contains (e.getPosition()))
        owner.addTrack();
}

void ArrangeView::HeaderArea::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    owner.canvas.mouseWheelMove (e.getEventRelativeTo (&owner.canvas), wheel);
}

void ArrangeView::HeaderArea::paint (juce::Graphics& g)
{
    g.fillAll (Palette::panelBackground);
    if (addArea.isEmpty())
        return;
    g.setColour (juce::Colours::white.withAlpha (0.05f));
    g.fillRoundedRectangle (addArea.toFloat(), 8.0f);
    Icons::draw (g, Icons::addTrack, addArea.reduced (8).toFloat(), Palette::textDim, 1.6f);
}

void ArrangeView::HeaderArea::paintOverChildren (juce::Graphics& g)
{
    const int band = juce::jmin (getHeight(), topBand);
    g.setColour (Palette::panelBackground);
    g.fillRect (0, 0, getWidth(), band);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillRect (0, band - 1, getWidth(), 1);
}

//==============================================================================
bool ArrangeView::isInterestedInFileDrag (const juce::StringArray& files)
{
    return canvas.isInterestedInFileDrag (files);
}

void ArrangeView::filesDropped (const juce::StringArray& files, int, int y)
{
    const auto paths = TimelineDrops::absolutePaths (files);

    if (! paths.isEmpty() && ! canvas.openFirstProjectFile (paths))
        canvas.importFilesAt (paths, editState.cursor, y - canvas.getY());
}
