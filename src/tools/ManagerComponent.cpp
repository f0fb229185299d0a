/*
 * Shows the project's markers, regions and tracks in two tabbed tables and lets the user edit them
 * there. Edits go into the project tree or through the session, each after opening an undo
 * transaction, and handleAsyncUpdate then brings both tables up to date. The marker table keeps
 * its own time-sorted list of nodes between refreshes, while the track table looks its rows up in
 * the tree at each call. Cursor, loop and selected track are kept in the shared EditState, whose
 * change message is sent after its fields are set.
 */
#include "tools/ManagerComponent.h"

#include "engine/EngineLink.h"
#include "engine/TempoMap.h"
#include "model/Identifiers.h"
#include "model/ProjectTree.h"
#include "model/Session.h"
#include "tools/EditableCell.h"
#include "tools/ToggleCell.h"
#include "ui/EditState.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/TextFormats.h"

namespace
{
void beginTransaction (Session& session, const juce::String& name)
{
    // Writes that follow belong to this transaction until the next one begins, so they are undone
    // together. Without an undo manager there is nothing to open, and property writes given a null
    // manager still apply.
    if (auto* undo = session.getUndoManager())
        undo->beginNewTransaction (name);
}

void styleTable (juce::TableListBox& table)
{
    table.setRowHeight (mobileMode ? 36 : 24);
    table.setColour (juce::ListBox::backgroundColourId, Palette::windowBackground);
    auto& header = table.getHeader();
    header.setColour (juce::TableHeaderComponent::backgroundColourId, Palette::controlBackground);
    header.setColour (juce::TableHeaderComponent::textColourId, Palette::text);
    header.setColour (juce::TableHeaderComponent::outlineColourId, Palette::outline);
    header.setColour (juce::TableHeaderComponent::highlightColourId, Palette::accent.withAlpha (0.3f));
}

void addColumns (juce::TableListBox& table, std::initializer_list<std::pair<const char*, int>> columns)
{
    // Ids count from 1 in listing order, and cellText, paintCell and refreshComponentForCell
    // compare against these numbers. A column inserted in the middle shifts the ones after it, and
    // those methods must follow.
    int id = 1;
    for (auto& [title, width] : columns)
        table.getHeader().addColumn (utf8 (title), id++, width, 30);
}

void paintRow (juce::Graphics& g, int row, bool selected)
{
    if (selected)
        g.fillAll (Palette::accent.withAlpha (0.25f));
    else
        g.fillAll (row % 2 == 1 ? Palette::trackRowOdd : Palette::trackRowEven);
}

int buttonRowHeight()
{
    return mobileMode ? 40 : 28;
}

// The position a row is sorted by and jumps to: a marker's time, or the start for a node of
// another type.
double nodeTime (const juce::ValueTree& node)
{
    return node.hasType (IDs::MARKER) ? (double) node[IDs::time] : (double) node[IDs::start];
}
} // namespace

//==============================================================================
ManagerComponent::ManagerComponent (Session& s, EditState& e) : session (s), edit (e)
{
    // The tabs take ownership through the last argument of addTab, so the destructor deletes
    // neither table. The plain pointers are usable as long as the tabs exist.
    markers = new MarkerTable (session, edit);
    tracks = new TrackTable (session, edit);
    tabs.setTabBarDepth (mobileMode ? 40 : 30);
    tabs.addTab (utf8 ("Marcadores e regiões"), Palette::panelBackground, markers, true);
    tabs.addTab ("Trilhas", Palette::panelBackground, tracks, true);
    addAndMakeVisible (tabs);

    session.changes.addChangeListener (this);
    // A ValueTree listener is tied to the ValueTree object it was added to, not to the data behind
    // it. The member must therefore stay, and removal must go through it.
    project = session.getProject();
    project.addListener (this);
    // The first fill of the tables also goes through the async update, after construction.
    triggerAsyncUpdate();
    setSize (760, 460);
}

ManagerComponent::~ManagerComponent()
{
    // Drops a refresh that is still queued, so it cannot reach an object being destroyed.
    cancelPendingUpdate();
    session.changes.removeChangeListener (this);
    project.removeListener (this);
}

void ManagerComponent::showPage (int page)
{
    // Page 0 holds the markers and page 1 the tracks; -3 becomes 0 and 7 becomes 1.
    tabs.setCurrentTabIndex (juce::jlimit (0, 1, page));
}

int ManagerComponent::getCurrentPage() const
{
    return tabs.getCurrentTabIndex();
}

void ManagerComponent::paint (juce::Graphics& g)
{
    g.fillAll (Palette::panelBackground);
}

void ManagerComponent::resized()
{
    tabs.setBounds (getLocalBounds());
}

void ManagerComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Trees compare by the data object they share, not by content, so this lets through a swap of
    // the project and ignores other session changes.
    if (session.getProject() == project)
        return;
    // Unhooked before the assignment, because assigning to a ValueTree that has listeners reports
    // a redirection to them.
    project.removeListener (this);
    project = session.getProject();
    project.addListener (this);
    triggerAsyncUpdate();
}

void ManagerComponent::handleAsyncUpdate()
{
    // Triggers that arrive before the message loop gets here are merged, so a burst of changes
    // counts as one refresh.
    ++refreshes;
    markers->refresh();
    tracks->refresh();
}

//==============================================================================
ManagerComponent::MarkerTable::MarkerTable (Session& s, EditState& e) : session (s), edit (e)
{
    addColumns (table, { { "#", 40 }, { "Tipo", 70 }, { "Nome", 220 }, { "Início", 110 }, { "Fim", 110 },
                         { "Duração", 90 } });
    styleTable (table);
    // Deleting acts on the whole selection; going to a row by button and turning a region into the
    // loop use the first selected row.
    table.setMultipleSelectionEnabled (true);
    table.setModel (this);
    addAndMakeVisible (table);

    const std::pair<juce::TextButton*, const char*> buttons[] = { { &goToButton, "Ir para" },
                                                                  { &loopButton, "Região → loop" },
                                                                  { &markerButton, "+ Marcador" },
                                                                  { &regionButton, "+ Região (loop)" },
                                                                  { &deleteButton, "Excluir" } };
    for (auto& [button, text] : buttons)
    {
        button->setButtonText (utf8 (text));
        addAndMakeVisible (*button);
    }
    goToButton.onClick = [this] { goTo (table.getSelectedRow (0)); };
    loopButton.onClick = [this] { regionToLoop(); };
    markerButton.onClick = [this] { addMarker(); };
    regionButton.onClick = [this] { addRegion(); };
    deleteButton.onClick = [this] { deleteSelected(); };
}

ManagerComponent::MarkerTable::~MarkerTable()
{
    // The table is destroyed after this body, so it must drop its pointer to this model now.
    table.setModel (nullptr);
}

// Finds a button by its exact caption. An unknown caption asserts in debug builds, and goToButton
// is returned because a reference has to refer to something.
juce::TextButton& ManagerComponent::MarkerTable::getButton (const juce::String& text)
{
    for (auto* b : { &goToButton, &loopButton, &markerButton, &regionButton, &deleteButton })
        if (b->getButtonText() == text)
            return *b;
    jassertfalse;
    return goToButton;
}

void ManagerComponent::MarkerTable::refresh()
{
    // The rows are handles to the project's own nodes: writing through one changes the project,
    // while sorting them leaves the project's order alone. Row numbers hold until the next
    // refresh.
    rows.clearQuick();
    for (auto node : getMarkers (session.getProject()))
        rows.add (node);
    // A region from 4 to 8 comes after a marker at 2. Nodes with equal times may come out in
    // either order.
    std::sort (rows.begin(), rows.end(),
               [] (const juce::ValueTree& a, const juce::ValueTree& b) { return nodeTime (a) < nodeTime (b); });
    table.updateContent();
    repaint();
}

double ManagerComponent::MarkerTable::markerTimeAtCursor (const juce::ValueTree& project, const EditState& edit)
{
    const double t = edit.cursor;
    double result = t;
    if (edit.snapToGrid)
    {
        const auto map = TempoMap::fromProject (project);
        const double grid = map.snap (t, edit.gridBeats);
        const double bar = map.snap (t, 0.0);
        const auto& segment = map.segmentAt (t);
        const double eighthOfBar = segment.beatsPerBar() * segment.secondsPerBeat() * 0.125;
        // The bar wins over the grid when it lies within the larger of two distances. With 4 beats
        // per bar and 0.5 s per beat, an eighth of a bar is 0.25 s; at pps 100 the other term is
        // 0.12 s, so the window is 0.25 s and a cursor at 1.8 snaps to a bar at 2.0. At pps 20 the
        // term is 0.6 s and takes over.
        const double window = juce::jmax (eighthOfBar, 12.0 / edit.pps);
        result = std::abs (bar - t) <= window ? bar : grid;
    }
    // Keeps a marker from landing before the start of the project, with or without snapping.
    return juce::jmax (0.0, result);
}

juce::String ManagerComponent::MarkerTable::timeText (const juce::ValueTree& project, double seconds)
{
    return formatMinutesSeconds (seconds) + "  (" + TempoMap::fromProject (project).formatBarsBeats (seconds) + ")";
}

juce::String ManagerComponent::MarkerTable::cellText (int row, int columnId) const
{
    if (! juce::isPositiveAndBelow (row, rows.size()))
        return {};
    const auto& node = rows.getReference (row);
    const bool isMarker = node.hasType (IDs::MARKER);
    const auto project = session.getProject();
    switch (columnId)
    {
        // Numbers follow the sorted rows, so moving a marker in time can change its number.
        case 1: return juce::String (row + 1);
        case 2: return isMarker ? juce::String ("Marcador") : utf8 ("Região");
        case 4: return timeText (project, nodeTime (node));
        case 5: return isMarker ? juce::String() : timeText (project, node[IDs::end]);
        case 6: return isMarker ? juce::String() : formatMinutesSeconds ((double) node[IDs::end] - (double) node[IDs::start]);
        // Column 3 ends up here too: its text belongs to the EditableCell made in
        // refreshComponentForCell.
        default: return {};
    }
}

int ManagerComponent::MarkerTable::getNumRows()
{
    return rows.size();
}

void ManagerComponent::MarkerTable::paintRowBackground (juce::Graphics& g, int row, int, int, bool selected)
{
    paintRow (g, row, selected);
}

void ManagerComponent::MarkerTable::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool)
{
    if (! juce::isPositiveAndBelow (row, rows.size()) || columnId == 3)
        return;
    int x = 4;
    if (columnId == 2)
    {
        const auto& node = rows.getReference (row);
        const auto colourText = node[IDs::colour].toString();
        const auto fallback = juce::Colour (node.hasType (IDs::MARKER) ? 0xffe0844au : 0xff8e7ae0u);
        g.setColour (colourText.isNotEmpty() ? juce::Colour::fromString (colourText) : fallback);
        // The swatch covers 4 to 12 and is centred in the row, at y 8 for a height of 24. The text
        // then starts at 16.
        g.fillRoundedRectangle (4.0f, (height - 8) * 0.5f, 8.0f, 8.0f, 2.0f);
        x = 16;
    }
    g.setColour (Palette::text);
    g.setFont (orvanFont (12.0f));
    g.drawText (cellText (row, columnId), x, 0, width - (columnId == 2 ? 20 : 8), height,
                juce::Justification::centredLeft, true);
}

// The table passes in the component it has for the cell and keeps the one returned. Whatever is
// not returned must be deleted here, or it leaks.
juce::Component* ManagerComponent::MarkerTable::refreshComponentForCell (int row, int columnId, bool,
                                                                         juce::Component* existing)
{
    if (columnId != 3 || ! juce::isPositiveAndBelow (row, rows.size()))
    {
        delete existing;
        return nullptr;
    }
    auto* cell = dynamic_cast<EditableCell*> (existing);
    if (cell == nullptr)
    {
        delete existing;
        cell = new EditableCell();
    }
    // The callback keeps the node itself rather than the row number, so a rename still reaches the
    // right node if the rows are sorted again while the user types. Reused cells get new callbacks
    // here, since they may now stand for another row.
    auto node = rows[row];
    cell->setText (node[IDs::name].toString(), juce::dontSendNotification);
    cell->onTextEdited = [this, node] (const juce::String& text) mutable {
        beginTransaction (session, "Renomear");
        node.setProperty (IDs::name, text, session.getUndoManager());
    };
    // The cell covers its part of the row and takes the press, so the row has to be selected from
    // here.
    cell->onMouseDown = [this, row] { table.selectRow (row); };
    return cell;
}

// A double-click on a name goes to its EditableCell and starts an edit instead of jumping.
void ManagerComponent::MarkerTable::cellDoubleClicked (int row, int, const juce::MouseEvent&)
{
    goTo (row);
}

void ManagerComponent::MarkerTable::deleteKeyPressed (int)
{
    // The click is posted, not run at once, so the rows are deleted after the table has finished
    // with the key.
    deleteButton.triggerClick();
}

void ManagerComponent::MarkerTable::goTo (int row)
{
    // Without a selection the button passes -1, which is stopped here.
    if (! juce::isPositiveAndBelow (row, rows.size()) || ! rows[row].isValid())
        return;
    edit.cursor = nodeTime (rows[row]);
    // A playing engine is moved along with the cursor; a stopped one is left alone, and just the
    // cursor changes.
    if (auto* engine = session.getEngine(); engine != nullptr && engine->isPlaying())
        engine->setPosition (edit.cursor);
    edit.sendChangeMessage();
}

void ManagerComponent::MarkerTable::addMarker()
{
    beginTransaction (session, "Inserir marcador");
    session.addMarker (markerTimeAtCursor (session.getProject(), edit), {});
}

void ManagerComponent::MarkerTable::addRegion()
{
    // Equal ends such as 0 and 0, or reversed ones, give no region and open no transaction.
    if (! (edit.loopA < edit.loopB))
        return;
    beginTransaction (session, utf8 ("Inserir região"));
    session.addRegion (edit.loopA, edit.loopB, {});
}

void ManagerComponent::MarkerTable::regionToLoop()
{
    const int row = table.getSelectedRow (0);
    // A marker has no end, so a marker row leaves the loop as it was.
    if (! juce::isPositiveAndBelow (row, rows.size()) || ! rows[row].hasType (IDs::REGION))
        return;
    const auto& node = rows.getReference (row);
    edit.loopA = node[IDs::start];
    edit.loopB = node[IDs::end];
    edit.loopOn = true;
    // The loop is stored in the edit state first, so it is kept even when there is no engine to
    // receive it.
    if (auto* engine = session.getEngine())
        engine->setLoop (true, edit.loopA, edit.loopB);
    edit.sendChangeMessage();
}

void ManagerComponent::MarkerTable::deleteSelected()
{
    // The nodes are gathered before the first removal, so the removals do not depend on row
    // numbers or on the selection.
    juce::Array<juce::ValueTree> doomed;
    const auto selected = table.getSelectedRows();
    for (int i = 0; i < selected.size(); ++i)
        if (juce::isPositiveAndBelow (selected[i], rows.size()) && rows[selected[i]].isValid())
            doomed.add (rows[selected[i]]);
    if (doomed.isEmpty())
        return;
    beginTransaction (session, "Excluir marcadores");
    for (auto& node : doomed)
    {
        auto parent = node.getParent();
        // A node taken out of the project since the last refresh has no parent any more and is
        // skipped.
        if (parent.isValid())
            parent.removeChild (node, session.getUndoManager());
    }
}

void ManagerComponent::MarkerTable::resized()
{
    auto r = getLocalBounds().reduced (6);
    const int rowHeight = buttonRowHeight();
    auto buttons = r.removeFromBottom (rowHeight);
    // Five buttons share the width up to 150 each: 748 gives slots of 149, while 1000 would give
    // 200 and is held at 150.
    const int slot = juce::jmin (r.getWidth() / 5, 150);
    for (auto* b : { &goToButton, &loopButton, &markerButton, &regionButton, &deleteButton })
        b->setBounds (buttons.removeFromLeft (slot).reduced (2, 0));
    r.removeFromBottom (6);
    table.setBounds (r);
}

//==============================================================================
ManagerComponent::TrackTable::TrackTable (Session& s, EditState& e) : session (s), edit (e)
{
    addColumns (table, { { "#", 40 }, { "Nome", 220 }, { "Timeline", 70 }, { "Mixer", 70 }, { "Mudo", 60 },
                         { "Solo", 60 }, { "Itens", 60 }, { "Efeitos", 60 } });
    styleTable (table);
    table.setModel (this);
    addAndMakeVisible (table);

    showAllButton.setButtonText ("Mostrar todas");
    showAllButton.onClick = [this] { showAll(); };
    addAndMakeVisible (showAllButton);
}

ManagerComponent::TrackTable::~TrackTable()
{
    table.setModel (nullptr);
}

void ManagerComponent::TrackTable::refresh()
{
    // No rows are stored here; the table just has to ask for the count and the cells again.
    table.updateContent();
    repaint();
}

// A row outside the tracks gives an invalid tree, which callers test before reading from it.
juce::ValueTree ManagerComponent::TrackTable::trackAt (int row) const
{
    auto tracks = getTracks (session.getProject());
    return juce::isPositiveAndBelow (row, tracks.getNumChildren()) ? tracks.getChild (row) : juce::ValueTree();
}

void ManagerComponent::TrackTable::showAll()
{
    // One transaction for the whole loop, so a single undo hides all the affected tracks again. A
    // property that is already false adds no step to it.
    beginTransaction (session, "Mostrar todas as trilhas");
    for (auto track : getTracks (session.getProject()))
    {
        track.setProperty (IDs::hideTcp, false, session.getUndoManager());
        track.setProperty (IDs::hideMixer, false, session.getUndoManager());
    }
}

juce::String ManagerComponent::TrackTable::cellText (int row, int columnId) const
{
    const auto track = trackAt (row);
    if (! track.isValid())
        return {};
    switch (columnId)
    {
        case 1: return juce::String (row + 1);
        case 2:
        {
            // Three blanks per level show the nesting: a track at depth 2 is moved in by six.
            auto text = juce::String::repeatedString ("   ", session.getTrackDepth (track)) + track[IDs::name].toString();
            if (track.getChildWithName (IDs::FROZEN).isValid())
                text << "  (congelada)";
            return text;
        }
        case 7:
        {
            int items = 0;
            // Counts direct children of the ITEM type; other children, such as a FROZEN node, are
            // left out.
            for (auto child : track)
                items += child.hasType (IDs::ITEM) ? 1 : 0;
            return juce::String (items);
        }
        case 8: return juce::String (getFxChain (track, false, nullptr).getNumChildren());
        default: return {};
    }
}

int ManagerComponent::TrackTable::getNumRows()
{
    return getTracks (session.getProject()).getNumChildren();
}

void ManagerComponent::TrackTable::paintRowBackground (juce::Graphics& g, int row, int, int, bool selected)
{
    paintRow (g, row, selected);
}

void ManagerComponent::TrackTable::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool)
{
    const auto track = trackAt (row);
    // Columns 3 to 6 are drawn by their ToggleCell.
    if (! track.isValid() || (columnId >= 3 && columnId <= 6))
        return;
    if (columnId == 1)
    {
        g.setColour (juce::Colour::fromString (track[IDs::colour].toString()));
        g.fillRect (0, 2, 4, height - 4);
    }
    g.setColour (Palette::text);
    g.setFont (orvanFont (12.0f));
    g.drawText (cellText (row, columnId), 8, 0, width - 12, height, juce::Justification::centredLeft, true);
}

juce::Component* ManagerComponent::TrackTable::refreshComponentForCell (int row, int columnId, bool,
                                                                        juce::Component* existing)
{
    auto track = trackAt (row);
    if (columnId < 3 || columnId > 6 || ! track.isValid())
    {
        delete existing;
        return nullptr;
    }
    auto* cell = dynamic_cast<ToggleCell*> (existing);
    if (cell == nullptr)
    {
        delete existing;
        cell = new ToggleCell();
    }
    // The order must match columns 3 to 6, as the index is the column id minus 3: column 5 reads
    // entry 2, mute.
    static const juce::Identifier* const properties[] = { &IDs::hideTcp, &IDs::hideMixer, &IDs::mute, &IDs::solo };
    const auto property = *properties[columnId - 3];
    // The two visibility columns read "shown", so their tick is the negated property.
    const bool negated = columnId <= 4;
    const bool value = track[property];
    // Notifying here would act as a click and write to the project during a refresh.
    cell->toggle.setToggleState (negated ? ! value : value, juce::dontSendNotification);
    // The track is held by value, so the click reaches it whatever its row is by then. The cell
    // owns the toggle that stores this callback, so the plain pointer lasts as long as the
    // callback. In column 3, removing the tick gives state false and writes hideTcp as true.
    cell->toggle.onClick = [this, track, property, negated, cell]() mutable {
        const bool state = cell->toggle.getToggleState();
        beginTransaction (session, "Trilha");
        track.setProperty (property, negated ? ! state : state, session.getUndoManager());
    };
    return cell;
}

void ManagerComponent::TrackTable::cellClicked (int row, int, const juce::MouseEvent&)
{
    const auto track = trackAt (row);
    if (! track.isValid())
        return;
    // The selection is stored as the track's id, so it does not depend on the row order. Clicks on
    // a tick box go to the toggle and do not select the track.
    edit.selTrack = track[IDs::id].toString();
    edit.sendChangeMessage();
}

void ManagerComponent::TrackTable::resized()
{
    auto r = getLocalBounds().reduced (6);
    const int rowHeight = buttonRowHeight();
    showAllButton.setBounds (r.removeFromBottom (rowHeight).withWidth (juce::jmin (180, r.getWidth())));
    r.removeFromBottom (6);
    table.setBounds (r);
}
