// Menus and windows of the main component that stay on screen while what
// they were opened for goes away. The faults these catch are use-after-free
// and show reliably only in the AddressSanitizer build.
#include "ShellTestSupport.h"
#include "TestBuilders.h"
#include "arrange/TimelineCanvas.h"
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
