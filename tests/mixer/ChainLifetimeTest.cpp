// Windows and menus of the mixer layer that outlive, or are outlived by, the
// components they were opened from. The faults these catch are use-after-free
// and show reliably only in the AddressSanitizer build.
#include "MixerTestSupport.h"
#include "mixer/FxChainWindow.h"

namespace
{
struct ViewLifetime : MixerFixture
{
    // Runs the message loop until a popup menu is the modal component.
    static juce::Component::SafePointer<juce::Component> waitForMenu()
    {
        orvantest::runMessageLoopUntil ([] { return juce::Component::getCurrentlyModalComponent() != nullptr; });
        return juce::Component::getCurrentlyModalComponent();
    }

    // Lets every message posted so far run.
    static void drainMessages()
    {
        bool reached = false;
        juce::MessageManager::callAsync ([&reached] { reached = true; });
        orvantest::runMessageLoopUntil ([&reached] { return reached; });
    }

    static juce::MouseEvent rightClickOn (juce::Component& c)
    {
        const auto now = juce::Time::getCurrentTime();
        const juce::Point<float> p (10.0f, 10.0f);
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p,
                                 juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &c, &c, now, p, now, 1, false);
    }
};
} // namespace

// The chain window goes when the project changes under it (a tab switch, or a
// command arriving over OSC while the menu is open); a row menu still on screen
// must then choose nothing instead of calling into the freed chain.
TEST_F (ViewLifetime, ARowMenuChosenAfterItsChainWindowWentRunsNothing)
{
    auto bass = track ("Baixo");
    auto kept = addEffect (bass, false);
    auto removed = addEffect (bass, false);

    // "Bypass", "Remover": the second entry, chosen from the keyboard.
    const auto openMenuAndChooseRemove = [this] (FxChainWindow* window, int row, bool closeFirst)
    {
        std::unique_ptr<FxChainWindow> owned (window);
        auto& list = owned->getChain().getList();
        list.getModel()->listBoxItemClicked (row, rightClickOn (list));

        auto menu = waitForMenu();
        ASSERT_NE (menu, nullptr);
        if (closeFirst)
            owned.reset();

        menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        juce::PopupMenu::dismissAllActiveMenus();
        drainMessages();
    };

    // The keys reach "Remover" while the window is there...
    openMenuAndChooseRemove (new FxChainWindow (session, bass, {}), 1, false);
    EXPECT_FALSE (removed.getParent().isValid());

    // ... and reach nothing once it has gone.
    openMenuAndChooseRemove (new FxChainWindow (session, bass, {}), 0, true);
    EXPECT_TRUE (kept.getParent().isValid());
    EXPECT_FALSE ((bool) kept.getProperty (IDs::bypass, false));
}

// The chain changes while a row menu is open: its entries act on the effect
// that was clicked, not on whatever stands in that row by then.
TEST_F (ViewLifetime, ARowMenuActsOnTheClickedEffectAfterTheChainChanged)
{
    struct Case { const char* what; bool removeClicked; };
    for (const auto& c : { Case { "an effect above it removed", false }, Case { "the clicked effect removed", true } })
    {
        SCOPED_TRACE (c.what);
        auto bass = track (juce::String ("Baixo ") + c.what);
        auto above = addEffect (bass, false);
        auto clicked = addEffect (bass, false);
        auto below = addEffect (bass, false);

        FxChainWindow window (session, bass, {});
        auto& list = window.getChain().getList();
        list.getModel()->listBoxItemClicked (1, rightClickOn (list));
        auto menu = waitForMenu();
        ASSERT_NE (menu, nullptr);

        session.removeEffect (c.removeClicked ? clicked : above);

        // "Bypass", "Remover": the second entry.
        menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        juce::PopupMenu::dismissAllActiveMenus();
        drainMessages();

        EXPECT_FALSE (clicked.getParent().isValid());
        EXPECT_TRUE (below.getParent().isValid());
        EXPECT_EQ (above.getParent().isValid(), c.removeClicked);
    }
}
