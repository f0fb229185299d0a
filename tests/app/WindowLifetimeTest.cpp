// Menus and windows of the main component that stay on screen while what
// they were opened for goes away. The faults these catch are use-after-free
// and show reliably only in the AddressSanitizer build.
#include "ShellTestSupport.h"
#include "mixer/FxChainWindow.h"
#include "editors/PianoRollWindow.h"
#include "TestBuilders.h"
#include "arrange/TimelineCanvas.h"
#include "engine/FxInstance.h"
#include "editors/ItemProperties.h"
#include "model/Identifiers.h"

using shelltest::ShellRig;

namespace
{
juce::Component::SafePointer<juce::Component> waitForMenu()
{
    orvantest::runMessageLoopUntil ([] { return juce::Component::getCurrentlyModalComponent() != nullptr; });
    return juce::Component::getCurrentlyModalComponent();
}

void drainMessages()
{
    bool reached = false;
    juce::MessageManager::callAsync ([&reached] { reached = true; });
    orvantest::runMessageLoopUntil ([&reached] { return reached; });
}

void chooseEntry (juce::Component::SafePointer<juce::Component> menu, int position)
{
    for (int i = 0; i < position && menu != nullptr; ++i)
        menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    if (menu != nullptr)
        menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    juce::PopupMenu::dismissAllActiveMenus();
    drainMessages();
}
} // namespace

// An item menu keeps the item's tree and its tab's undo history. Commands that
// arrive over OSC still run while the menu is open; one that closes the tab
// frees that history, and a choice made afterwards would write into it.
TEST (WindowLifetime, AnItemMenuOpenWhileItsTabClosesChoosesNothing)
{
    ShellRig rig;
    auto track = orvantest::addTrack (rig.session, "Voz", false);
    auto item = orvantest::midiItem (1.0, 2.0);
    track.appendChild (item, nullptr);
    rig.main.getEditState().cursor = 2.0;

    // "Propriedades...", "Editar notas", then "Dividir no cursor": the third entry.
    const int split = 3;

    // The keys reach the split while the tab is there...
    rig.main.getTimeline().showItemMenu (item);
    chooseEntry (waitForMenu(), split);
    ASSERT_EQ (track.getNumChildren(), 2);

    // ... and nothing once it has gone.
    rig.main.getTimeline().showItemMenu (item);
    auto menu = waitForMenu();
    ASSERT_NE (menu, nullptr);
    ASSERT_GE (rig.main.addProjectTab ({}, "Outra") ? 1 : 0, 1);
    rig.session.closeTab (0);
    drainMessages();

    chooseEntry (menu, split);
    EXPECT_EQ (track.getNumChildren(), 2);
    EXPECT_FALSE (rig.session.getUndoManager()->canUndo());
}

namespace
{
enum class Kind { fxChain, pianoRoll, itemProperties };
enum class Event { deleted, creationUndone, tabSwitched };

const char* nameOf (Kind kind)
{
    return kind == Kind::fxChain ? "effect chain" : kind == Kind::pianoRoll ? "piano roll" : "item properties";
}

const char* nameOf (Event event)
{
    return event == Event::deleted ? "deleted" : event == Event::creationUndone ? "creation undone" : "tab switched";
}

// The window of that kind the main component keeps for the node, or null.
juce::Component* windowFor (ShellRig& rig, Kind kind, const juce::ValueTree& node)
{
    const auto id = node[IDs::id].toString();
    if (kind == Kind::fxChain)
        return rig.main.getWindows().getFxChainWindow (id);
    if (kind == Kind::pianoRoll)
        return rig.main.getWindows().getPianoRollWindow (id);
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::Desktop::getInstance().getComponent (i)))
            if (dialog->getName() == "Propriedades do item" && dialog->isVisible())
                return dialog;
    return nullptr;
}
} // namespace

// A window that edits a track, an item or an effect goes when its node leaves
// the project (deleted, or the step that made it undone) and when another
// project becomes current; its going writes nothing into any undo history,
// and the history the event left is kept whole (the redo steps too).
TEST (WindowLifetime, AWindowClosesWhenItsNodeLeavesTheProject)
{
    for (auto kind : { Kind::fxChain, Kind::pianoRoll, Kind::itemProperties })
        for (auto event : { Event::deleted, Event::creationUndone, Event::tabSwitched })
        {
            SCOPED_TRACE (juce::String (nameOf (kind)) + ", " + nameOf (event));
            ShellRig rig;
            ASSERT_TRUE (rig.main.addProjectTab ({}, "Outra"));
            rig.main.selectProjectTab (0);
            auto* undo = rig.session.getUndoManager();
            auto base = rig.session.addTrack ("Base");

            // The node, made in an undo step of its own.
            undo->beginNewTransaction ("Criar");
            juce::ValueTree node;
            if (kind == Kind::fxChain)
            {
                node = rig.session.addTrack ("Voz");
                rig.session.addBuiltinEffect (node, "eq", -1);
            }
            else
            {
                node = rig.session.createMidiItem (base, 0.0, 4.0);
            }
            undo->beginNewTransaction();

            if (kind == Kind::fxChain)
                rig.main.getWindows().showFxChain (node);
            else if (kind == Kind::pianoRoll)
                rig.main.getWindows().showPianoRoll (node);
            else
                rig.main.getWindows().showItemProperties (node);
            drainMessages();
            juce::Component::SafePointer<juce::Component> window (windowFor (rig, kind, node));
            ASSERT_NE (window, nullptr);
            ASSERT_TRUE (window->isVisible());

            // A name typed and not yet committed: the focus it loses as the
            // window goes would commit it.
            if (kind == Kind::itemProperties)
            {
                auto* dialog = dynamic_cast<juce::DialogWindow*> (window.getComponent());
                auto* properties = dynamic_cast<ItemProperties*> (dialog->getContentComponent());
                ASSERT_NE (properties, nullptr);
                properties->getNameEditor().grabKeyboardFocus();
                properties->getNameEditor().setText ("Renomeado", false);
            }

            auto& edit = rig.main.getEditState();
            edit.selectedItemIds.clear();
            if (event == Event::deleted)
            {
                if (kind == Kind::fxChain)
                    edit.selTrack = node[IDs::id].toString();
                else
                    edit.selectedItemIds.add (node[IDs::id].toString());
                rig.main.getEditCommands().deleteSelection();
                ASSERT_FALSE (node.getParent().isValid());
            }
            else if (event == Event::creationUndone)
            {
                ASSERT_TRUE (undo->undo());
            }
            else
            {
                rig.main.getOscControl().oscMessageReceived (
                    juce::OSCMessage ("/action", juce::String::fromUTF8 ("Próxima aba de projeto")));
                ASSERT_EQ (rig.session.getActiveTab(), 1);
            }

            auto* current = rig.session.getUndoManager();
            const auto undoSteps = current->getUndoDescriptions();
            const auto redoSteps = current->getRedoDescriptions();
            rig.questions.settle();
            drainMessages();

            EXPECT_EQ (windowFor (rig, kind, node), nullptr);
            EXPECT_TRUE (window == nullptr || ! window->isVisible());
            EXPECT_EQ (current->getUndoDescriptions(), undoSteps);
            EXPECT_EQ (current->getRedoDescriptions(), redoSteps);
            EXPECT_NE (node[IDs::name].toString(), "Renomeado");
        }
}

// A track deleted with its effect chain open and brought back by an undo has
// a live effect again; the chain shown for it then edits that one, not the
// processor retired with the deletion.
TEST (WindowLifetime, TheChainOfATrackBroughtBackByAnUndoEditsItsLiveEffect)
{
    ShellRig rig;
    auto track = rig.session.addTrack ("Voz");
    const auto fx = rig.session.addBuiltinEffect (track, "eq", -1);
    const auto fxId = fx[IDs::id].toString();
    rig.main.getWindows().showFxChain (track);

    rig.session.getUndoManager()->beginNewTransaction ("Apagar trilha");
    rig.main.getEditState().selTrack = track[IDs::id].toString();
    rig.main.getEditCommands().deleteSelection();
    drainMessages();
    ASSERT_TRUE (rig.session.getUndoManager()->undo());
    drainMessages();
    ASSERT_TRUE (track.isAChildOf (rig.session.getProject()));

    rig.main.getWindows().showFxChain (track);
    auto* window = rig.main.getWindows().getFxChainWindow (track[IDs::id].toString());
    ASSERT_NE (window, nullptr);
    auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (window->getChain().getEditor());
    ASSERT_NE (editor, nullptr);
    ASSERT_NE (rig.session.getFx (fxId), nullptr);
    EXPECT_EQ (editor->getAudioProcessor(), rig.session.getFx (fxId)->processor.get());
}
