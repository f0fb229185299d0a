/*
 * Checks the marker and track tables of the manager against a session that runs on a fake engine.
 * Changes to the project tree reach the tables through posted messages, so the tests drain the
 * queue before they read rows or cells. In the other direction, buttons, toggles and keys in the
 * tables change the tree in named steps that can be undone.
 */
#include "tools/ManagerWindow.h"
#include "tools/ToggleCell.h"

#include "model/Identifiers.h"
#include "model/ProjectTree.h"
#include "model/SessionTestSupport.h"
#include "ui/EditState.h"
#include "ui/TextFormats.h"

namespace
{
using Table = ManagerComponent::MarkerTable;

struct ManagerFixture : ::testing::Test
{
    // The session keeps working with this engine by pointer, so the engine is declared first and
    // destroyed last.
    sessiontest::FakeEngine engine;
    Session session { &engine, nullptr };
    EditState edit;
    std::unique_ptr<ManagerComponent> manager;

    void SetUp() override
    {
        manager = std::make_unique<ManagerComponent> (session, edit);
        // The tables create cell components only for rows on screen, so without a size the toggles
        // could not be fetched.
        manager->setBounds (0, 0, 760, 460);
        // Lets anything posted during construction finish, so that later refresh counts start from
        // a settled state.
        sessiontest::drainMessages();
    }
    // Removes the manager while the session and the edit state it was built on are still alive.
    void TearDown() override { manager.reset(); }

    juce::UndoManager& undo() { return *session.getUndoManager(); }
    // Asks for the current project on every call, because the tree is a different one after a
    // change of tab.
    juce::ValueTree markers() { return getMarkers (session.getProject()); }

    // Adds a marker or region without an undo manager, so test data leaves no step in the history.
    // A marker keeps its position under time, a region under start and end.
    void addNode (const juce::Identifier& type, double start, double end = 0.0)
    {
        juce::ValueTree node (type);
        node.setProperty (type == IDs::MARKER ? IDs::time : IDs::start, start, nullptr);
        if (type == IDs::REGION)
            node.setProperty (IDs::end, end, nullptr);
        // Appended only once its properties are set, so listeners see one complete node and not a
        // half-filled one.
        markers().appendChild (node, nullptr);
    }
};
} // namespace

TEST (ManagerMarkerSnap, CursorGoesToTheBarWithinAnEighthElseToTheGrid)
{
    // 120 bpm in 4/4: a bar lasts 2 s, a sixteenth 0.125 s, an eighth of a bar 0.25 s.
    const auto project = createEmptyProject();
    struct Case
    {
        bool snap;
        double cursor, gridBeats, pps, expected;
    };
    // The window around a bar is the larger of an eighth of the bar and 12 pixels. At 60 pixels
    // per second, 12 pixels are 0.2 s, so the eighth, 0.25 s, decides: 2.3 is 0.3 s from the bar
    // and goes to 2.25, which is nearer than 2.375. At 20 pixels per second the window is 0.6 s
    // and the same cursor reaches the bar at 2.0.
    const Case cases[] = {
        { true, 2.1, 0.25, 60.0, 2.0 },     // near the bar: the bar, not the sixteenth at 2.125
        { true, 2.3, 0.25, 60.0, 2.25 },    // beyond the window: the nearest sixteenth
        { true, 2.3, 0.25, 20.0, 2.0 },     // zoomed out, 12 px = 0.6 s widens the window
        { true, 1.9, 0.25, 60.0, 2.0 },     // the bar ahead counts as well
        { false, 12.34, 0.25, 60.0, 12.34 },
        { false, -1.0, 0.25, 60.0, 0.0 },   // never negative
    };
    for (auto& c : cases)
    {
        EditState edit;
        edit.snapToGrid = c.snap;
        edit.cursor = c.cursor;
        edit.gridBeats = c.gridBeats;
        edit.pps = c.pps;
        EXPECT_NEAR (Table::markerTimeAtCursor (project, edit), c.expected, 1e-9) << c.cursor << " at " << c.pps;
    }
}

TEST_F (ManagerFixture, MarkersAndRegionsAppearInTimeOrderWithTheirTimes)
{
    // Added out of time order, and with a marker at the same start as the region, to make the
    // table do the sorting.
    addNode (IDs::REGION, 4.0, 6.5);
    addNode (IDs::MARKER, 4.0);
    addNode (IDs::MARKER, 1.0);
    sessiontest::drainMessages();

    auto& table = manager->getMarkerTable();
    ASSERT_EQ (table.getRows().size(), 3);
    // At 120 bpm one second is two beats, so the position is the third beat of bar 1.
    EXPECT_EQ (table.cellText (0, 4), "0:01.000  (1.3.00)");
    EXPECT_EQ (table.cellText (0, 2), "Marcador");
    EXPECT_EQ (table.cellText (0, 5), "");
    EXPECT_EQ (table.cellText (0, 6), "");

    // Region and marker both start at 4.0 and their order is left open, so the row is looked up by
    // type.
    const int regionRow = table.getRows()[1].hasType (IDs::REGION) ? 1 : 2;
    EXPECT_EQ (table.cellText (regionRow, 2), utf8 ("Região"));
    // The end at 6.5 s is 13 beats, three full bars and one beat, which gives bar 4, beat 2. The
    // next cell is the length, 6.5 - 4.0 = 2.5 s.
    EXPECT_EQ (table.cellText (regionRow, 5), "0:06.500  (4.2.00)");
    EXPECT_EQ (table.cellText (regionRow, 6), "0:02.500");
    // Row 3 is one past the last, and the answer is an empty text.
    EXPECT_EQ (table.cellText (3, 4), "");
}

TEST_F (ManagerFixture, DeleteKeyRemovesEverySelectedRowInOneStep)
{
    for (double t : { 1.0, 2.0, 3.0, 4.0 })
        addNode (IDs::MARKER, t);
    sessiontest::drainMessages();
    auto& table = manager->getMarkerTable().getTable();
    table.selectRow (0);
    // The last argument keeps the rows already selected; by default the new row would replace
    // them.
    table.selectRow (1, false, false);
    // Leaves a gap at row 2, the marker at 3.0. Deleting by row number while the rows move up
    // would remove the wrong markers.
    table.selectRow (3, false, false);
    table.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey));
    sessiontest::drainMessages();
    // A second pass takes in whatever the first one posted.
    sessiontest::drainMessages();

    ASSERT_EQ (markers().getNumChildren(), 1);
    EXPECT_DOUBLE_EQ ((double) markers().getChild (0)[IDs::time], 3.0);
    EXPECT_EQ (undo().getUndoDescription(), "Excluir marcadores");
    // One undo brings all three back, so the deletions form a single step.
    undo().undo();
    EXPECT_EQ (markers().getNumChildren(), 4);
}

TEST_F (ManagerFixture, ActionsOnAnEmptySelectionOrTimeSelectionDoNothing)
{
    auto& table = manager->getMarkerTable();
    table.deleteSelected();
    table.getButton ("Ir para").triggerClick();
    table.getButton (utf8 ("+ Região (loop)")).triggerClick();
    sessiontest::drainMessages();
    EXPECT_EQ (markers().getNumChildren(), 0);
    // Doing nothing also means leaving no empty step in the history.
    EXPECT_FALSE (undo().canUndo());

    // Gives the time selection a length, after which the same button inserts one region.
    edit.loopA = 1.0;
    edit.loopB = 3.0;
    table.getButton (utf8 ("+ Região (loop)")).triggerClick();
    sessiontest::drainMessages();
    ASSERT_EQ (markers().getNumChildren(), 1);
    EXPECT_EQ (undo().getUndoDescription(), utf8 ("Inserir região"));
}

TEST_F (ManagerFixture, TrackTogglesAndShowAllAreUndoableSteps)
{
    auto track = session.addTrack ("Baixo");
    sessiontest::drainMessages();
    // Forgets the step that added the track, so the history holds only what the toggles do.
    undo().clearUndoHistory();

    auto& table = manager->getTrackTable().getTable();
    // The arguments are the column id and then the row. The cell is null when that row is not on
    // screen, hence the checks below.
    auto* timeline = dynamic_cast<ToggleCell*> (table.getCellComponent (3, 0));
    auto* mute = dynamic_cast<ToggleCell*> (table.getCellComponent (5, 0));
    ASSERT_NE (timeline, nullptr);
    ASSERT_NE (mute, nullptr);
    EXPECT_TRUE (timeline->toggle.getToggleState());   // shown
    EXPECT_FALSE (mute->toggle.getToggleState());

    // The toggle shows the opposite of what is stored: on means visible, so clicking it off sets
    // hideTcp to true.
    timeline->toggle.triggerClick();
    mute->toggle.triggerClick();
    sessiontest::drainMessages();
    EXPECT_TRUE ((bool) track[IDs::hideTcp]);
    EXPECT_TRUE ((bool) track[IDs::mute]);
    EXPECT_EQ (undo().getUndoDescription(), "Trilha");

    // Set without an undo manager, so it adds no step of its own and only prepares a second hidden
    // flag for showAll to clear.
    track.setProperty (IDs::hideMixer, true, nullptr);
    manager->getTrackTable().showAll();
    EXPECT_FALSE ((bool) track[IDs::hideTcp]);
    EXPECT_FALSE ((bool) track[IDs::hideMixer]);
    EXPECT_EQ (undo().getUndoDescription(), "Mostrar todas as trilhas");
    // Takes back showAll alone, so the track is hidden in the timeline again as the toggle had
    // left it.
    undo().undo();
    EXPECT_TRUE ((bool) track[IDs::hideTcp]);
    EXPECT_TRUE ((bool) track[IDs::mute]);   // the earlier step stays
}

TEST_F (ManagerFixture, TrackNamesShowDepthAndFreezeAndCounts)
{
    auto outer = session.addTrack ("Pasta");
    auto inner = session.addTrack ("Sub");
    auto leaf = session.addTrack ("Voz");
    // A folder is a link by id from child to parent, not nesting in the tree. Voz points to Sub
    // and Sub to Pasta, giving depths 2, 1 and 0.
    inner.setProperty (IDs::parent, outer[IDs::id], nullptr);
    leaf.setProperty (IDs::parent, inner[IDs::id], nullptr);
    leaf.appendChild (juce::ValueTree (IDs::FROZEN), nullptr);
    leaf.appendChild (juce::ValueTree (IDs::ITEM), nullptr);
    leaf.appendChild (juce::ValueTree (IDs::ITEM), nullptr);
    getFxChain (leaf, true, nullptr).appendChild (juce::ValueTree ("FX"), nullptr);
    sessiontest::drainMessages();

    auto& table = manager->getTrackTable();
    EXPECT_EQ (table.cellText (0, 2), "Pasta");
    EXPECT_EQ (table.cellText (1, 2), "   Sub");
    // Three blanks for each level, so six at depth 2. The suffix comes from the FROZEN child.
    EXPECT_EQ (table.cellText (2, 2), "      Voz  (congelada)");
    // Voz has two ITEM children; the FROZEN node beside them must not be counted as a third.
    EXPECT_EQ (table.cellText (2, 7), "2");
    EXPECT_EQ (table.cellText (2, 8), "1");
    EXPECT_EQ (table.cellText (0, 8), "0");
}

TEST_F (ManagerFixture, SwitchingProjectRefillsBothTables)
{
    addNode (IDs::MARKER, 1.0);
    session.addTrack ("A");
    sessiontest::drainMessages();
    ASSERT_EQ (manager->getMarkerTable().getRows().size(), 1);

    // Opening the tab also makes its project the current one, so the tables have to drop the rows
    // of the old one.
    ASSERT_GE (session.addTab ({}, "Outro"), 0);
    sessiontest::drainMessages();
    sessiontest::drainMessages();
    EXPECT_EQ (manager->getMarkerTable().getRows().size(), 0);
    EXPECT_EQ (manager->getTrackTable().getTable().getNumRows(), 0);

    // The new tree is the one followed from now on.
    addNode (IDs::MARKER, 2.0);
    sessiontest::drainMessages();
    // One row and not two: the marker went to the new project, and the old project's marker has
    // not come back.
    EXPECT_EQ (manager->getMarkerTable().getRows().size(), 1);
}

TEST_F (ManagerFixture, ManyEditsInOnePassRefreshOnce)
{
    // Taken as a starting value, because the setup may already have caused refreshes.
    const int before = manager->getRefreshCount();
    for (int i = 0; i < 20; ++i)
        addNode (IDs::MARKER, i * 0.5);
    session.addTrack ("A");
    sessiontest::drainMessages();
    // Twenty markers and a track are 21 changes to the tree, but they all come before the drain
    // and share one refresh.
    EXPECT_EQ (manager->getRefreshCount(), before + 1);
    EXPECT_EQ (manager->getMarkerTable().getRows().size(), 20);
}

TEST_F (ManagerFixture, WindowHidesOnCloseAndSelectsPages)
{
    // This window brings its own manager, separate from the one in the fixture, on the same
    // session and edit state.
    ManagerWindow window (session, edit);
    window.getManager().showPage (1);
    EXPECT_EQ (window.getManager().getCurrentPage(), 1);
    // Shown first, so that the last check proves that closing is what hid it. The window object
    // itself lives on until the end of the test.
    window.setVisible (true);
    window.closeButtonPressed();
    EXPECT_FALSE (window.isVisible());
}
