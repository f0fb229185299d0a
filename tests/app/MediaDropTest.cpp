#include "ShellTestSupport.h"
#include "arrange/TimelineCanvas.h"
#include "model/Identifiers.h"
#include "model/ProjectTree.h"
#include "model/SessionTestSupport.h"
#include "tools/MediaExplorerWindow.h"
#include "ui/commands/CommandIds.h"
#include "ui/EditState.h"

using shelltest::ShellRig;

namespace
{
juce::FileTreeComponent* treeOf (MediaExplorer& explorer)
{
    for (auto* child : explorer.getChildren())
        if (auto* tree = dynamic_cast<juce::FileTreeComponent*> (child))
            return tree;
    return nullptr;
}

// The main window with two tracks, and its media explorer window showing a
// folder with one 2-second WAV.
struct ExplorerRig : ShellRig
{
    juce::ValueTree voice;
    juce::File wav = folder.child ("tambor.wav");
    MediaExplorerWindow* window = nullptr;
    juce::FileTreeComponent* tree = nullptr;

    ExplorerRig()
    {
        session.addTrack ("Baixo");
        voice = session.addTrack ("Voz");
        sessiontest::drainMessages();
        EXPECT_TRUE (orvantest::writeSineWav (wav, 48000.0, 2, 2.0));
        commands.invokeDirectly (cmdMediaExplorer, false);
        window = main.getWindows().getMediaExplorerWindow();
        if (window != nullptr)
        {
            window->getExplorer().setFolder (folder.get());
            tree = treeOf (window->getExplorer());
        }
    }

    // The WAV's row once the folder scan has listed it, or null.
    juce::TreeViewItem* wavRow()
    {
        juce::TreeViewItem* found = nullptr;
        orvantest::runMessageLoopUntil ([&]
        {
            for (int i = 0; i < tree->getNumRowsInTree() && found == nullptr; ++i)
                if (auto* r = tree->getItemOnRow (i); r != nullptr && r->getUniqueName() == wav.getFullPathName())
                    found = r;
            return found != nullptr;
        });
        return found;
    }
};

// The drop target JUCE's drag container finds under a point of the main
// window: the innermost component there that takes the drag, or null.
juce::DragAndDropTarget* targetAt (juce::Component& top, juce::Point<int> point,
                                   const juce::DragAndDropTarget::SourceDetails& details)
{
    for (auto* hit = top.getComponentAt (point); hit != nullptr; hit = hit->getParentComponent())
        if (auto* target = dynamic_cast<juce::DragAndDropTarget*> (hit); target != nullptr
                                                                            && target->isInterestedInDragSource (details))
            return target;
    return nullptr;
}
} // namespace

TEST (MediaDrop, AFileDraggedFromTheMediaExplorerLandsOnTheTimelineTrackUnderTheDrop)
{
    ExplorerRig rig;
    auto* tree = rig.tree;
    ASSERT_NE (tree, nullptr);
    auto* row = rig.wavRow();
    ASSERT_NE (row, nullptr);
    row->setSelected (true, true);
    ASSERT_EQ (tree->getSelectedFile(), rig.wav);

    // Over the second track's row at 2 s, snapped to the grid (0.5 s at 120 bpm).
    rig.main.setVisible (true);   // as the main window shows it
    auto& canvas = rig.main.getTimeline();
    auto& edit = rig.main.getEditState();
    edit.snapToGrid = true;
    edit.gridBeats = 1.0;
    const int y = TimelineGeometry::trackTop (rig.session, rig.voice, edit.scrollY) + 20;
    const juce::Point<int> local (juce::roundToInt ((2.1 - edit.viewStart) * edit.pps), y);
    ASSERT_LT (local.x, canvas.getWidth());
    const juce::DragAndDropTarget::SourceDetails details (tree->getDragAndDropDescription(), tree, local);

    auto* target = targetAt (rig.main, rig.main.getLocalPoint (&canvas, local), details);
    ASSERT_EQ (target, static_cast<juce::DragAndDropTarget*> (&canvas));
    target->itemDragEnter (details);
    target->itemDropped (details);

    const auto item = rig.voice.getChildWithName (IDs::ITEM);
    ASSERT_TRUE (item.isValid());
    EXPECT_EQ (item[IDs::file].toString(), rig.wav.getFullPathName());
    EXPECT_DOUBLE_EQ ((double) item[IDs::start], 2.0);
    EXPECT_NEAR ((double) item[IDs::length], 2.0, 1.0e-9);
    EXPECT_EQ (edit.selectedItemIds, juce::StringArray (item[IDs::id].toString()));
    EXPECT_TRUE (rig.questions.messages.isEmpty()) << rig.questions.messages.joinIntoString ("\n");
}

TEST (MediaDrop, AProjectDroppedOnTheTimelineOpensInTheWindow)
{
    ShellRig rig;
    const auto file = rig.folder.child ("outro.orvan");
    {
        Session other (nullptr, nullptr);
        other.addTrack ("Guardada");
        ASSERT_TRUE (other.saveProject (file));
    }
    rig.makeActiveDirty();
    sessiontest::drainMessages();

    auto& canvas = rig.main.getTimeline();
    ASSERT_TRUE (canvas.isInterestedInFileDrag ({ file.getFullPathName() }));
    canvas.filesDropped ({ file.getFullPathName() }, 100, 120);
    rig.questions.settle();

    // The unsaved project keeps its tab; the dropped one opens beside it.
    EXPECT_EQ (rig.session.getNumTabs(), 2);
    EXPECT_EQ (rig.session.getFile(), file);
    EXPECT_EQ (getTracks (rig.session.getProject()).getChild (0)[IDs::name].toString(), "Guardada");
}

// The whole way a user drags: a press on the file's row in the explorer
// window, a drag across into the main window's timeline and a release there,
// as the windowing system reports them, through JUCE's own drag container.
TEST (MediaDrop, ARealDragFromTheExplorerWindowDropsOnTheMainWindowsTimeline)
{
    // A dialog left open by an earlier test in this process would take the mouse.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    ExplorerRig rig;
    auto* window = rig.window;
    auto* tree = rig.tree;
    ASSERT_NE (tree, nullptr);
    rig.main.setTopLeftPosition (0, 0);
    rig.main.addToDesktop (0);
    rig.main.setVisible (true);
    window->setTopLeftPosition (760, 100);
    auto* row = rig.wavRow();
    ASSERT_NE (row, nullptr);
    ASSERT_TRUE (window->getPeer() != nullptr && rig.main.getPeer() != nullptr);
    // The display's late notices of a window mapped or moved, handled while
    // the message loop waited for the row, reorder the windows; a press on
    // the row lands on the main window wherever that is above the explorer.
    // The drag below runs no message loop, so this order holds through it.
    rig.main.toFront (false);   // over any window an earlier test left behind
    window->toFront (false);

    auto& canvas = rig.main.getTimeline();
    auto& edit = rig.main.getEditState();
    edit.snapToGrid = false;
    const auto rowScreen = tree->localPointToGlobal (row->getItemPosition (true).getCentre());
    const auto dropScreen = canvas.localPointToGlobal (
        juce::Point<int> (juce::roundToInt ((2.0 - edit.viewStart) * edit.pps),
                          TimelineGeometry::trackTop (rig.session, rig.voice, edit.scrollY) + 20));
    ASSERT_FALSE (window->getScreenBounds().contains (dropScreen));

    auto* peer = window->getPeer();
    const auto send = [&] (juce::Point<int> screen, juce::ModifierKeys mods)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peer->globalToLocal (screen.toFloat()),
                                mods, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    };
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier), none;

    send (rowScreen, none);
    juce::ModifierKeys::currentModifiers = left;
    send (rowScreen, left);
    for (int step = 1; step <= 8; ++step)
        send (rowScreen + (dropScreen - rowScreen) * step / 8, left);
    juce::ModifierKeys::currentModifiers = none;
    send (dropScreen, none);
    // The drag image fades out on the desktop; it must be gone before the display.
    EXPECT_TRUE (orvantest::runMessageLoopUntil ([] { return ! juce::Desktop::getInstance().getAnimator().isAnimating(); }));

    const auto item = rig.voice.getChildWithName (IDs::ITEM);
    ASSERT_TRUE (item.isValid());
    EXPECT_EQ (item[IDs::file].toString(), rig.wav.getFullPathName());
    EXPECT_NEAR ((double) item[IDs::start], 2.0, 1.0 / edit.pps);
}
