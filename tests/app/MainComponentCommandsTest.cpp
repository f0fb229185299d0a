/*
 * Runs commands on a whole shell and checks what they do to the project, the undo history, the
 * edit state and the engine. Most go through run, which calls the command manager directly; others
 * go by name through the command router, which also keeps the recent ones. Project edits start
 * from buildProject and are compared as text through projectText. Where a command asks something
 * or posts a change, the test settles the questions before it checks the outcome.
 */
#include "ShellTestSupport.h"
#include "model/Identifiers.h"
#include "model/ProjectTree.h"
#include "ui/commands/CommandIds.h"
#include "ui/commands/CommandTable.h"

using shelltest::ShellRig;

namespace
{
bool run (ShellRig& rig, juce::CommandID id)
{
    // The false makes the call synchronous: the command has finished when this returns. The result
    // is false if the command is inactive or nobody handles it.
    return rig.commands.invokeDirectly (id, false);
}

juce::ApplicationCommandInfo infoOf (ShellRig& rig, juce::CommandID id)
{
    juce::ApplicationCommandInfo info (id);
    rig.main.getCommandInfo (id, info);
    return info;
}

// Two tracks, two items on the first (selected, as is the track), the
// cursor inside the first item and a time selection over both; none of it
// in the undo history.
void buildProject (ShellRig& rig)
{
    auto tracks = getTracks (rig.session.getProject());
    auto a = createTrack ("A", colourForTrack (0));
    auto b = createTrack ("B", colourForTrack (1));
    tracks.appendChild (a, nullptr);
    tracks.appendChild (b, nullptr);
    auto x = createItem ("/nada/a.wav", 1.0, 2.0);
    auto y = createItem ("/nada/a.wav", 4.0, 2.0);
    a.appendChild (x, nullptr);
    a.appendChild (y, nullptr);

    auto& edit = rig.main.getEditState();
    edit.selectedItemIds = juce::StringArray (x[IDs::id].toString(), y[IDs::id].toString());
    edit.selTrack = a[IDs::id].toString();
    edit.cursor = 2.0;
    edit.loopA = 1.0;
    // The first item spans 1 to 3 and the second 4 to 6, so the selection from 1 to 5 covers the
    // first whole and ends in the middle of the second.
    edit.loopB = 5.0;
    // With the history empty, the undo step counted after a command can only be that command's.
    rig.session.getUndoManager()->clearUndoHistory();
}

// The project as text, without the effect states that a re-created effect
// writes on its own.
juce::String projectText (ShellRig& rig)
{
    auto copy = rig.session.getProject().createCopy();
    // The lambda calls itself, so it needs a named std::function captured by reference. The node
    // is passed by value but still refers to the same data, so the property really leaves the
    // copy, while the project keeps its own.
    std::function<void (juce::ValueTree)> strip = [&strip] (juce::ValueTree node)
    {
        node.removeProperty (IDs::state, nullptr);
        for (auto child : node)
            strip (child);
    };
    strip (copy);
    return copy.toXmlString();
}
} // namespace

TEST (MainComponentCommands, ListsTheCommandTableInItsOrder)
{
    ShellRig rig;
    juce::Array<juce::CommandID> listed, core;
    rig.main.getAllCommands (listed);
    CommandTable::appendIds (core);
    ASSERT_GE (listed.size(), core.size());
    for (int i = 0; i < core.size(); ++i)
        EXPECT_EQ (listed[i], core[i]);

    // Registered with the command manager, keys included.
    EXPECT_EQ (rig.commands.getNameOfCommand (cmdPlayStop), "Tocar / parar");
    EXPECT_EQ (rig.commands.getKeyMappings()->findCommandForKeyPress (juce::KeyPress (juce::KeyPress::spaceKey)),
               cmdPlayStop);
    EXPECT_FALSE (rig.main.perform (juce::ApplicationCommandTarget::InvocationInfo (0x503E)));
}

TEST (MainComponentCommands, RunsCommandsByTheirRegisteredNames)
{
    ShellRig rig;
    auto& edit = rig.main.getEditState();

    // The lookup ignores case, surrounding blanks and trailing dots. The command is a toggle, so
    // the exact name then stops what this call started.
    EXPECT_TRUE (rig.main.getCommandRouter().invokeByName ("  tocar / parar...  "));
    EXPECT_TRUE (rig.engine.isPlaying());
    EXPECT_TRUE (rig.main.getCommandRouter().invokeByName ("Tocar / parar"));
    EXPECT_FALSE (rig.engine.isPlaying());

    // The undo and redo names end in a blank.
    rig.session.addTrack ("T");
    // The names without that blank match nothing, so the track just added is still there
    // afterwards.
    EXPECT_FALSE (rig.main.getCommandRouter().invokeByName ("Desfazer"));
    EXPECT_FALSE (rig.main.getCommandRouter().invokeByName ("Refazer"));
    EXPECT_EQ (getTracks (rig.session.getProject()).getNumChildren(), 1);

    // Ripple keeps the name it was registered with, whatever the mode shows.
    for (const int expected : { 1, 2, 0 })
    {
        // The mode goes from 0 to 1, 2 and back to 0, and the shown name changes with it. The
        // lookup still goes by the registered name, so the name of another mode finds nothing.
        EXPECT_TRUE (rig.main.getCommandRouter().invokeByName ("Ripple: desligado"));
        EXPECT_EQ (edit.rippleMode, expected);
        EXPECT_EQ (infoOf (rig, cmdCycleRipple).shortName, CommandTable::rippleName (expected));
    }
    EXPECT_FALSE (rig.main.getCommandRouter().invokeByName ("Ripple: por trilha"));

    const auto recent = rig.main.getCommandRouter().getRecentCommands();
    const auto xml = rig.session.getProject().toXmlString();
    EXPECT_FALSE (rig.main.getCommandRouter().invokeByName ("xyz"));
    EXPECT_EQ (rig.main.getCommandRouter().getRecentCommands(), recent);
    EXPECT_EQ (rig.session.getProject().toXmlString(), xml);
}

TEST (MainComponentCommands, RecentCommandsKeepTheLastTwentyDistinctOnes)
{
    ShellRig rig;
    const juce::CommandID harmless[] = {
        cmdRender, cmdPlugins, cmdActionList, cmdKeyMappings, cmdScripts, cmdOscSettings, cmdItemProperties,
        cmdInsertTempoChange, cmdSplitAtTransients, cmdTrackFx, cmdMasterFx, cmdUndoHistory, cmdMediaExplorer,
        cmdMarkerManager, cmdTrackManager, cmdToggleSnap, cmdToggleAutoCrossfade, cmdCycleRipple, cmdZoomIn,
        cmdZoomOut, cmdGoToStart,
    };

    // Running a command again moves it to the end instead of listing it twice: snap, zoom, snap
    // leaves zoom and then snap, oldest first.
    EXPECT_TRUE (run (rig, cmdToggleSnap));
    EXPECT_TRUE (run (rig, cmdZoomIn));
    EXPECT_TRUE (run (rig, cmdToggleSnap));
    EXPECT_EQ (rig.main.getCommandRouter().getRecentCommands(), juce::Array<juce::CommandID> ({ cmdZoomIn, cmdToggleSnap }));

    // The list already holds two of these commands, which move to the end when their turn comes.
    // So it reaches 20 entries at cmdZoomOut, and cmdGoToStart pushes out the oldest, cmdRender.
    for (const auto id : harmless)
        EXPECT_TRUE (run (rig, id)) << id;

    const auto& recent = rig.main.getCommandRouter().getRecentCommands();
    ASSERT_EQ (recent.size(), 20);
    EXPECT_EQ (recent.getFirst(), cmdPlugins);   // 21 distinct: the first one went
    EXPECT_EQ (recent.getLast(), cmdGoToStart);

    // The OSC box was asked through the questions, and the undo history's
    // menu closes again: the tests after this one in the process meet neither.
    rig.questions.settle();
    EXPECT_TRUE (rig.questions.formTitles().contains ("Controle OSC"));
    EXPECT_TRUE (orvantest::closeOpenMenus());
}

TEST (MainComponentCommands, EachProjectCommandIsOneNamedUndoStep)
{
    struct Case { juce::CommandID id; const char* transaction; };
    const Case cases[] = {
        { cmdNewTrack, "Nova trilha" },
        { cmdDeleteSelection, "Excluir itens" },
        { cmdSplitAtCursor, "Dividir itens" },
        { cmdCutItems, "Recortar" },
        { cmdPasteItems, "Colar" },
        { cmdDuplicateItems, "Duplicar" },
        { cmdMuteItems, "Silenciar item" },
        { cmdInsertMarker, "Inserir marcador" },
        { cmdInsertRegionFromLoop, "Inserir região" },
        { cmdInsertEmptyMidiItem, "Inserir item MIDI" },
        { cmdGroupItems, "Agrupar itens" },
        { cmdLockItems, "Travar itens" },
        { cmdRemoveLoopRange, "Remover tempo" },
        { cmdInsertLoopSpace, "Inserir tempo" },
    };

    for (const auto& c : cases)
    {
        ShellRig rig;
        buildProject (rig);
        if (c.id == cmdPasteItems)
        {
            // Pasting needs something copied first. The copy is made before the project text is
            // taken and adds no undo step, or the count of one below would fail.
            ASSERT_TRUE (run (rig, cmdCopyItems));
        }

        const auto before = projectText (rig);
        ASSERT_TRUE (run (rig, c.id)) << c.transaction;

        auto* undo = rig.session.getUndoManager();
        EXPECT_EQ (undo->getUndoDescriptions().size(), 1) << c.transaction;
        EXPECT_EQ (undo->getUndoDescription(), juce::String::fromUTF8 (c.transaction));
        EXPECT_EQ (infoOf (rig, cmdUndo).shortName, "Desfazer " + juce::String::fromUTF8 (c.transaction));

        const auto after = projectText (rig);
        EXPECT_NE (after, before) << c.transaction;
        ASSERT_TRUE (run (rig, cmdUndo)) << c.transaction;
        // Undo must restore the text exactly and redo must bring the edited text back, so a change
        // made outside the undo step would show up here.
        EXPECT_EQ (projectText (rig), before) << c.transaction;
        ASSERT_TRUE (run (rig, cmdRedo)) << c.transaction;
        EXPECT_EQ (projectText (rig), after) << c.transaction;
    }

    // Nothing to undo: the undo command is inactive and does not run.
    ShellRig rig;
    EXPECT_FALSE (run (rig, cmdUndo));
    EXPECT_NE (infoOf (rig, cmdUndo).flags & juce::ApplicationCommandInfo::isDisabled, 0);
}

TEST (MainComponentCommands, SwitchesAndTheirTicks)
{
    ShellRig rig;
    auto& edit = rig.main.getEditState();
    const auto ticked = [&rig] (juce::CommandID id)
    { return (infoOf (rig, id).flags & juce::ApplicationCommandInfo::isTicked) != 0; };

    // The toggle also sets a range: with the cursor at 5 it becomes 4 to 12, so it starts before
    // the cursor and contains it.
    edit.cursor = 5.0;
    EXPECT_TRUE (run (rig, cmdToggleLoop));
    EXPECT_TRUE (ticked (cmdToggleLoop));
    EXPECT_DOUBLE_EQ (edit.loopA, 4.0);
    EXPECT_DOUBLE_EQ (edit.loopB, 12.0);
    rig.questions.settle();
    EXPECT_TRUE (rig.engine.isLoopOn());   // the change message sent the loop on

    EXPECT_TRUE (run (rig, cmdToggleMetronome));
    EXPECT_TRUE (ticked (cmdToggleMetronome));

    EXPECT_TRUE (ticked (cmdToggleMixer));
    EXPECT_TRUE (run (rig, cmdToggleMixer));
    EXPECT_FALSE (ticked (cmdToggleMixer));
    EXPECT_TRUE (rig.main.getMixerArea().isEmpty());

    const auto pps = edit.pps;
    EXPECT_TRUE (run (rig, cmdZoomIn));
    EXPECT_DOUBLE_EQ (edit.pps, pps * 1.5);
    EXPECT_TRUE (run (rig, cmdZoomOut));
    // Zooming in and out again goes through floating-point rounding, so the old scale is compared
    // with a tolerance.
    EXPECT_NEAR (edit.pps, pps, 1e-9);
}

TEST (MainComponentCommands, NewProjectAfterTheQuestionResetsTheEditState)
{
    ShellRig rig;
    buildProject (rig);
    rig.makeActiveDirty();
    auto& edit = rig.main.getEditState();
    edit.loopOn = true;

    rig.questions.answers = { 2 };   // "Cancelar": nothing changes
    ASSERT_TRUE (run (rig, cmdNewProject));
    rig.questions.settle();
    // Two tracks come from buildProject and the third from makeActiveDirty. Cancelling must leave
    // all three in place.
    EXPECT_EQ (getTracks (rig.session.getProject()).getNumChildren(), 3);

    rig.questions.answers = { 1 };   // "Não salvar"
    ASSERT_TRUE (run (rig, cmdNewProject));
    rig.questions.settle();
    EXPECT_EQ (getTracks (rig.session.getProject()).getNumChildren(), 0);
    EXPECT_TRUE (edit.selectedItemIds.isEmpty());
    EXPECT_TRUE (edit.selTrack.isEmpty());
    EXPECT_DOUBLE_EQ (edit.cursor, 0.0);
    EXPECT_FALSE (edit.loopOn);
    EXPECT_DOUBLE_EQ (edit.loopB, 0.0);
}

TEST (MainComponentCommands, InsertTempoChangeAsksForANewChangeAtTheEditCursor)
{
    ShellRig rig;
    rig.main.getEditState().cursor = 3.0;
    EXPECT_TRUE (run (rig, cmdInsertTempoChange));
    rig.questions.settle();
    ASSERT_EQ (rig.questions.formTitles().size(), 1);
    EXPECT_EQ (rig.questions.formTitles()[0], juce::String::fromUTF8 ("Nova mudança de andamento"));

    // At time 0 the same command asks for the initial tempo instead of a new change. The titles
    // add up over the test, so this one is at index 1.
    rig.main.getEditState().cursor = 0.0;
    EXPECT_TRUE (run (rig, cmdInsertTempoChange));
    rig.questions.settle();
    EXPECT_EQ (rig.questions.formTitles()[1], "Andamento inicial");
    // The forms were answered by the rig's questions, so no real window may be left open.
    EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), 0);
}
