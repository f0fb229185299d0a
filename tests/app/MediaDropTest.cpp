#include "ShellTestSupport.h"
#include "arrange/TimelineCanvas.h"
#include "model/Identifiers.h"
#include "model/ProjectTree.h"
#include "model/SessionTestSupport.h"
#include "tools/MediaExplorerWindow.h"
#include "ui/CommandIds.h"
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
    ShellRig rig;
    rig.session.addTrack ("Baixo");
    auto voice = rig.session.addTrack ("Voz");
    sessiontest::drainMessages();
    const auto wav = rig.folder.child ("tambor.wav");
    ASSERT_TRUE (orvantest::writeSineWav (wav, 48000.0, 2, 2.0));

    rig.commands.invokeDirectly (cmdMediaExplorer, false);
    auto* window = rig.main.getMediaExplorerWindow();
    ASSERT_NE (window, nullptr);
    auto& explorer = window->getExplorer();
    explorer.setFolder (rig.folder.get());
    auto* tree = treeOf (explorer);
    ASSERT_NE (tree, nullptr);
    ASSERT_TRUE (orvantest::runMessageLoopUntil ([&]
    {
        for (int i = 0; i < tree->getNumRowsInTree(); ++i)
            if (auto* row = tree->getItemOnRow (i); row != nullptr && row->getUniqueName() == wav.getFullPathName())
                row->setSelected (true, true);
        return tree->getSelectedFile() == wav;
    }));

    // Over the second track's row at 2 s, snapped to the grid (0.5 s at 120 bpm).
    rig.main.setVisible (true);   // as the main window shows it
    auto& canvas = rig.main.getTimeline();
    auto& edit = rig.main.getEditState();
    edit.snapToGrid = true;
    edit.gridBeats = 1.0;
    const int y = TimelineGeometry::trackTop (rig.session, voice, edit.scrollY) + 20;
    const juce::Point<int> local (juce::roundToInt ((2.1 - edit.viewStart) * edit.pps), y);
    ASSERT_LT (local.x, canvas.getWidth());
    const juce::DragAndDropTarget::SourceDetails details (tree->getDragAndDropDescription(), tree, local);

    auto* target = targetAt (rig.main, rig.main.getLocalPoint (&canvas, local), details);
    ASSERT_EQ (target, static_cast<juce::DragAndDropTarget*> (&canvas));
    target->itemDragEnter (details);
    target->itemDropped (details);

    const auto item = voice.getChildWithName (IDs::ITEM);
    ASSERT_TRUE (item.isValid());
    EXPECT_EQ (item[IDs::file].toString(), wav.getFullPathName());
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
