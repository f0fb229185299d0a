/*
 * Opens the tool windows through their commands, as a menu or shortcut would, and checks how many
 * exist and whether they are reused. The action list is a dialog that goes away once a command is
 * chosen, and the next call makes a new one. The manager and media explorer windows are only
 * hidden on closing, so the same object comes back.
 */
#include "ShellTestSupport.h"
#include "model/SessionTestSupport.h"
#include "tools/ActionList.h"
#include "tools/ManagerWindow.h"
#include "tools/MediaExplorerWindow.h"
#include "ui/commands/CommandIds.h"
#include "model/ProjectTree.h"
#include "ui/TextFormats.h"

using shelltest::ShellRig;

TEST (ToolWindows, TheActionListIsOneDialogAtATimeAndRunsTheChosenCommand)
{
    ShellRig rig;
    // Passing false runs the command before the call returns, so the dialog can be looked up at
    // once.
    rig.commands.invokeDirectly (cmdActionList, false);
    rig.commands.invokeDirectly (cmdActionList, false);
    auto* dialog = rig.main.getWindows().getActionListDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), utf8 ("Ações"));
    // Counting the top-level windows by name also finds a second dialog that the lookup above
    // would not return.
    int dialogs = 0;
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        dialogs += juce::TopLevelWindow::getTopLevelWindow (i)->getName() == utf8 ("Ações") ? 1 : 0;
    EXPECT_EQ (dialogs, 1);

    // Choosing "Inserir nova trilha como primeira" closes the dialog, then adds the track.
    auto* list = dynamic_cast<ActionList*> (dialog->getContentComponent());
    ASSERT_NE (list, nullptr);
    // The list must be narrowed to a single command before runSelected, so that the command run is
    // known.
    list->getSearchBox().setText ("nova trilha como primeira", true);
    sessiontest::drainMessages();
    ASSERT_EQ (list->getVisibleCommands().size(), 1);
    list->runSelected();
    // The dialog has to be gone first; the messages drained next let the chosen command add its
    // track.
    ASSERT_TRUE (orvantest::runMessageLoopUntil ([&] { return rig.main.getWindows().getActionListDialog() == nullptr; }));
    sessiontest::drainMessages();
    EXPECT_EQ (getTracks (rig.session.getProject()).getNumChildren(), 1);

    rig.commands.invokeDirectly (cmdActionList, false);
    EXPECT_NE (rig.main.getWindows().getActionListDialog(), nullptr);   // a fresh one
}

TEST (ToolWindows, ManagerCommandsShowOneWindowOnTheirPages)
{
    ShellRig rig;
    rig.commands.invokeDirectly (cmdTrackManager, false);
    auto* window = rig.main.getWindows().getManagerWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (window->getManager().getCurrentPage(), 1);

    // Closing keeps the window alive, so the pointer can be compared after another command shows
    // it on page 0 instead of 1.
    window->closeButtonPressed();
    rig.commands.invokeDirectly (cmdMarkerManager, false);
    EXPECT_EQ (rig.main.getWindows().getManagerWindow(), window);
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (window->getManager().getCurrentPage(), 0);
}

TEST (ToolWindows, TheMediaExplorerIsMadeOnceAndShownAgain)
{
    ShellRig rig;
    rig.commands.invokeDirectly (cmdMediaExplorer, false);
    auto* window = rig.main.getWindows().getMediaExplorerWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isVisible());
    // The window is hidden but not deleted, so the pointer stays valid for the checks below.
    window->closeButtonPressed();
    EXPECT_FALSE (window->isVisible());
    rig.commands.invokeDirectly (cmdMediaExplorer, false);
    EXPECT_EQ (rig.main.getWindows().getMediaExplorerWindow(), window);
    EXPECT_TRUE (window->isVisible());
}
