/*
 * Opens the shell's effect chain, plugin manager and item properties windows and checks when they
 * are reused and how they go away. The chain and manager windows are reached through the shell's
 * window holder, which hands back the same window after a close. The item dialog appears only once
 * messages have run, so the tests that open it wait for it with waitForItemProperties, which
 * searches the process's desktop by window name.
 */
#include "ShellTestSupport.h"
#include "engine/PluginHost.h"
#include "mixer/FxChainWindow.h"
#include "editors/ItemProperties.h"
#include "mixer/PluginManagerWindow.h"
#include "model/Identifiers.h"
#include "ui/commands/CommandIds.h"

namespace
{
// The item dialog once it is on screen (launched asynchronously), with its
// window in dialog; null after a few seconds without one.
ItemProperties* waitForItemProperties (juce::Component*& dialog)
{
    // dialog is written only when a match is found, so callers set it to null before the call.
    ItemProperties* panel = nullptr;
    orvantest::runMessageLoopUntil ([&]
    {
        // The name alone is not enough: the component must be a DialogWindow whose content is an
        // ItemProperties. The list is read anew on each pass, since the window joins it late.
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* c = juce::Desktop::getInstance().getComponent (i); c->getName() == "Propriedades do item")
                if (auto* dw = dynamic_cast<juce::DialogWindow*> (c))
                    if ((panel = dynamic_cast<ItemProperties*> (dw->getContentComponent())) != nullptr)
                        dialog = dw;
        return panel != nullptr;
    });
    return panel;
}
} // namespace

// Windows are looked up by track id, with "master" as the key for the master chain. A stored
// window is reused only while the track is still the same tree.
TEST (MainComponentFx, OneChainWindowPerTrackAndMasterGoneWithTheProject)
{
    shelltest::ShellRig rig;
    auto track = rig.session.addTrack ("Bateria");
    const auto id = track[IDs::id].toString();

    // The strips and headers ask through the EditState.
    ASSERT_TRUE (rig.main.getEditState().onShowFxChain != nullptr);
    rig.main.getEditState().onShowFxChain (track);
    auto* window = rig.main.getWindows().getFxChainWindow (id);
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (window->getName(), "FX: Bateria");

    // Closing hides the window instead of destroying it, so the next show must give the same
    // pointer, visible again.
    window->closeButtonPressed();
    rig.main.getWindows().showFxChain (track);
    EXPECT_EQ (rig.main.getWindows().getFxChainWindow (id), window);
    EXPECT_TRUE (window->isVisible());

    // Another tree under the same id gets a window of its own.
    auto copy = track.createCopy();
    // The parent is fetched before the removal, because a detached tree no longer has one to
    // return.
    auto tracks = track.getParent();
    tracks.removeChild (track, nullptr);
    tracks.appendChild (copy, nullptr);
    rig.main.getWindows().showFxChain (copy);
    ASSERT_NE (rig.main.getWindows().getFxChainWindow (id), nullptr);
    // ValueTree equality compares the node and not its contents, so it tells the copy from the
    // original although both carry the same id.
    EXPECT_EQ (rig.main.getWindows().getFxChainWindow (id)->getTrack(), copy);

    ASSERT_TRUE (rig.commands.invokeDirectly (cmdMasterFx, false));
    ASSERT_NE (rig.main.getWindows().getFxChainWindow ("master"), nullptr);
    EXPECT_EQ (rig.main.getWindows().getFxChainWindow ("master")->getName(), "FX: Master");

    ASSERT_TRUE (rig.main.addProjectTab ({}, "Segundo"));
    rig.questions.settle();
    EXPECT_EQ (rig.main.getWindows().getFxChainWindow (id), nullptr);
    EXPECT_EQ (rig.main.getWindows().getFxChainWindow ("master"), nullptr);
}

TEST (MainComponentFx, PluginManagerOnlyWithAHostAndOnlyOnce)
{
    // The rig has no plugin host: the command counts as run, yet no window opens.
    shelltest::ShellRig rig;
    ASSERT_TRUE (rig.commands.invokeDirectly (cmdPlugins, false));
    EXPECT_EQ (rig.main.getWindows().getPluginManagerWindow(), nullptr);

    // Locals are destroyed in reverse order, so the shell goes first, then the session, and only
    // after it the host and engine it points at. The folder behind the settings goes last.
    orvantest::TempFolder folder;
    AudioEngine engine;
    PluginHost host;
    Session session (&engine, &host);
    shelltest::FolderSettings settings (folder.get());
    juce::ApplicationCommandManager commands;
    MainComponent main (session, commands, settings);

    ASSERT_TRUE (commands.invokeDirectly (cmdPlugins, false));
    auto* window = main.getWindows().getPluginManagerWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isVisible());
    window->closeButtonPressed();
    main.getWindows().showPluginManager();
    EXPECT_EQ (main.getWindows().getPluginManagerWindow(), window);
    EXPECT_TRUE (window->isVisible());
}

TEST (MainComponentFx, F2OpensThePropertiesOfTheFirstSelectedItem)
{
    shelltest::ShellRig rig;
    auto track = rig.session.addTrack ("Teclas");
    auto item = rig.session.createMidiItem (track, 0.0, 4.0);
    auto& edit = rig.main.getEditState();

    edit.selectedItemIds.clear();
    ASSERT_TRUE (rig.commands.invokeDirectly (cmdItemProperties, false));

    edit.selectedItemIds.add (item[IDs::id].toString());
    ASSERT_TRUE (rig.commands.invokeDirectly (cmdItemProperties, false));

    juce::Component* dialog = nullptr;
    auto* panel = waitForItemProperties (dialog);
    ASSERT_NE (panel, nullptr);
    EXPECT_TRUE (panel->getInfoLabel().getText().startsWith ("Item MIDI"));
    // The test deletes the dialog itself. Left on the desktop, it could be found by name in the
    // next test that waits for one.
    delete dialog;
}

TEST (MainComponentFx, TheItemMenuOpensThePropertiesOfTheClickedItem)
{
    shelltest::ShellRig rig;
    auto track = rig.session.addTrack ("Voz");
    rig.session.createMidiItem (track, 0.0, 2.0);
    auto clicked = rig.session.createMidiItem (track, 4.0, 8.0);
    clicked.setProperty (IDs::name, "Ponte", nullptr);

    const auto menu = rig.main.getTimeline().buildItemMenu (clicked);
    bool invoked = false;
    // The true makes the iterator enter submenus as well. Calling the entry's action does what a
    // click would, without putting the menu on screen.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().text.startsWith ("Propriedades") && it.getItem().action != nullptr)
        {
            it.getItem().action();
            invoked = true;
        }
    ASSERT_TRUE (invoked);

    juce::Component* dialog = nullptr;
    auto* panel = waitForItemProperties (dialog);
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getNameEditor().getText(), "Ponte");
    delete dialog;
}

// The item properties leave the rest of the program usable, and Escape closes
// them wherever the keyboard focus is inside, a text field's included.
TEST (MainComponentFx, ItemPropertiesBlockNothingAndEscapeClosesThemFromAnyControl)
{
    // Each case puts the focus somewhere and names where it is then (null:
    // anywhere in the dialog).
    using Focus = std::function<juce::Component* (ItemProperties&)>;
    const std::vector<std::pair<const char*, Focus>> cases {
        { "the dialog itself", [] (ItemProperties&) -> juce::Component* { return nullptr; } },
        { "the name field", [] (ItemProperties& p) -> juce::Component*
          {
              p.getNameEditor().grabKeyboardFocus();
              return &p.getNameEditor();
          } },
        { "the gain's value box", [] (ItemProperties& p) -> juce::Component*
          {
              // The value box is a text editor inside the slider, so the focus lands on a child.
              // That is why the wait below also accepts descendants of the target.
              p.getGainSlider().showTextBox();
              return &p.getGainSlider();
          } },
        { "the mute toggle", [] (ItemProperties& p) -> juce::Component*
          {
              p.getMuteToggle().grabKeyboardFocus();
              return &p.getMuteToggle();
          } },
    };

    for (const auto& [where, focus] : cases)
    {
        SCOPED_TRACE (where);
        shelltest::ShellRig rig;
        auto track = rig.session.addTrack ("Voz");
        juce::ValueTree item (IDs::ITEM);
        item.setProperty (IDs::id, "take-1", nullptr);
        item.setProperty (IDs::start, 0.0, nullptr);
        item.setProperty (IDs::length, 2.0, nullptr);
        track.appendChild (item, nullptr);

        rig.main.getWindows().showItemProperties (item);
        juce::Component* dialog = nullptr;
        auto* panel = waitForItemProperties (dialog);
        ASSERT_NE (panel, nullptr);
        // A SafePointer turns null when its component is deleted, so the checks after Escape work
        // whether the window was deleted or just hidden.
        juce::Component::SafePointer<juce::Component> window (dialog);
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
        EXPECT_FALSE (rig.main.isCurrentlyBlockedByAnotherModalComponent());

        dialog->toFront (true);
        auto* target = focus (*panel);
        const auto inside = [] (juce::Component* area, juce::Component* c) { return c == area || area->isParentOf (c); };
        // The display hands the window its focus when it gets to it, and the
        // window hears of the focused control through a posted notice.
        const auto focusArrived = [&]
        {
            auto* focused = juce::Component::getCurrentlyFocusedComponent();
            return focused != nullptr && inside (dialog, focused) && (target == nullptr || inside (target, focused));
        };
        ASSERT_TRUE (orvantest::runMessageLoopUntil (focusArrived, 10000)) << "nothing of the dialog has the focus";
        ASSERT_TRUE (orvantest::deliverPostedMessages());

        ASSERT_NE (dialog->getPeer(), nullptr);
        // The key enters at the window's peer, as a real one does, so it starts at the focused
        // control and has to find its way to the dialog from there.
        dialog->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
        rig.questions.settle();
        EXPECT_TRUE (window == nullptr || ! window->isVisible());
        EXPECT_TRUE (rig.main.getWindows().getItemPropertiesWindows().isEmpty());
        // This frees a window that was merely hidden; after a deletion the pointer is null and
        // delete does nothing.
        delete window.getComponent();
    }
}
