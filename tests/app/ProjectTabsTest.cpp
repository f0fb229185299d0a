/*
 * Checks the strip of project tabs at three levels: pure layout arithmetic, title shortening, and
 * mouse input on the component inside a full shell. The layout tests need no component, and the
 * pixel positions they establish for a 600 by 54 strip with three tabs are the ones the mouse
 * tests click and drag at. Clicks are checked through recording callbacks, while the drag is
 * checked through its effect on the session.
 */
#include "ShellTestSupport.h"
#include "app/ProjectTabs.h"
#include "ui/Fonts.h"
#include "ui/TextFormats.h"

TEST (ProjectTabs, StripGeometry)
{
    // Tab i starts at 2 + i * 185 and is 4 px narrower than the pitch, so tab 1 covers 187 to 368.
    // The "+" takes the next place, 2 + 3 * 185 = 557. The title ends at 159, where the close box
    // begins, so the two never overlap.
    const auto three = ProjectTabs::geometry (600, 54, 3);
    EXPECT_EQ (three.pitch, 185);
    EXPECT_EQ (three.tab (1), juce::Rectangle<int> (187, 11, 181, 32));
    EXPECT_EQ (three.plusButton(), juce::Rectangle<int> (557, 11, 32, 32));
    EXPECT_EQ (three.closeBox (0), juce::Rectangle<int> (159, 18, 18, 18));
    EXPECT_EQ (three.title (0), juce::Rectangle<int> (26, 11, 133, 32));

    // At the same width a fourth tab shrinks the pitch to 139 and the "+" gives way: its rectangle
    // is empty, so no point can hit it.
    const auto four = ProjectTabs::geometry (600, 54, 4);
    EXPECT_EQ (four.pitch, 139);
    EXPECT_TRUE (four.plusButton().isEmpty());

    // One tab in a very wide strip does not stretch to fill it; the pitch stops at 460.
    const auto wide = ProjectTabs::geometry (3000, 33, 1);
    EXPECT_EQ (wide.pitch, 460);
    EXPECT_EQ (wide.tab (0).getWidth(), 456);
    EXPECT_EQ (wide.height, 33);

    const auto low = ProjectTabs::geometry (600, 20, 2);
    EXPECT_EQ (low.inset, 0);
    EXPECT_EQ (low.height, 20);

    EXPECT_EQ (three.tabAt ({ 200, 20 }), 1);
    EXPECT_EQ (three.tabAt ({ 1, 20 }), -1);   // the gap before the first tab
    // 560 lies beyond the third tab's place, which ends at 557, so the plain quotient would be
    // slot 3.
    EXPECT_EQ (three.slotFor (560), 2);        // clamped to the last tab
    EXPECT_EQ (three.slotFor (-50), 0);
}

TEST (ProjectTabs, LongTitlesAreShortenedInTheMiddle)
{
    const auto font = orvanFont (13.5f);
    const juce::String ellipsis = juce::String::charToString ((juce::juce_wchar) 0x2026);
    const juce::String title ("Grande projeto de gravacao da banda");

    EXPECT_EQ (ProjectTabs::shortenTitle (title, font, 1000), title);

    const auto shortened = ProjectTabs::shortenTitle (title, font, 120);
    // Measured with the same font that did the shortening; another font or size would make the
    // limit meaningless.
    EXPECT_LE (font.getStringWidthFloat (shortened), 120.0f);
    EXPECT_TRUE (shortened.startsWith ("Grande"));
    EXPECT_TRUE (shortened.endsWith ("banda"));
    EXPECT_TRUE (shortened.contains (ellipsis));

    // With no room for even one letter the result is still the ellipsis, never an empty string, so
    // at width 0 it is wider than the space given.
    EXPECT_EQ (ProjectTabs::shortenTitle (title, font, 3), ellipsis);
    EXPECT_EQ (ProjectTabs::shortenTitle (title, font, 0), ellipsis);
}

TEST (ProjectTabs, ClicksReachTheCallbacks)
{
    shelltest::ShellRig rig;
    rig.session.addTab ({}, "B");
    rig.session.addTab ({}, "C");
    rig.session.switchToTab (0);

    ProjectTabs& tabs = rig.main.getProjectTabs();
    tabs.setSize (600, 54);
    juce::StringArray calls;
    // These callbacks only record, so the session does not switch and tab 0 stays active through
    // the whole sequence. The last click depends on that.
    tabs.onSelect = [&] (int i) { calls.add ("select " + juce::String (i)); };
    tabs.onClose = [&] (int i) { calls.add ("close " + juce::String (i)); };
    tabs.onNewTab = [&] { calls.add ("new"); };
    tabs.onMenu = [&] (int i, juce::Point<int>) { calls.add ("menu " + juce::String (i)); };

    const auto click = [&] (juce::Point<int> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::MouseEvent e (source, at.toFloat(), mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &tabs, &tabs,
                                  juce::Time::getCurrentTime(), at.toFloat(), juce::Time::getCurrentTime(), 1, false);
        tabs.mouseDown (e);
    };

    click ({ 250, 27 });                     // tab 1
    // Tab 2's close box spans 529 to 547, two pitches right of the first one at 159, and 530 falls
    // inside it. Only a close is recorded, no select.
    click ({ 160 + 185 * 2, 27 });           // tab 2's close box
    click ({ 570, 27 });                     // "+"
    click ({ 250, 27 }, juce::ModifierKeys::rightButtonModifier);
    click ({ 60, 27 });                      // the active tab: no select
    EXPECT_EQ (calls.joinIntoString (", "), "select 1, close 2, new, menu 1");
}

TEST (ProjectTabs, DraggingTheActiveTabMovesItAndKeepsItActive)
{
    shelltest::ShellRig rig;
    rig.session.addTab ({}, "B");
    rig.session.addTab ({}, "C");
    rig.session.switchToTab (0);
    const auto first = rig.session.getProject();

    ProjectTabs& tabs = rig.main.getProjectTabs();
    tabs.setSize (600, 54);
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    // The events share one mouse-down position, (60, 27) in tab 0, and differ only in where the
    // pointer is now.
    const auto event = [&] (juce::Point<int> at)
    {
        return juce::MouseEvent (source, at.toFloat(), juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &tabs, &tabs, juce::Time::getCurrentTime(), juce::Point<float> (60.0f, 27.0f),
                                 juce::Time::getCurrentTime(), 1, true);
    };

    tabs.mouseDown (event ({ 60, 27 }));
    tabs.mouseDrag (event ({ 63, 27 }));      // under 6 px: nothing yet
    EXPECT_EQ (rig.session.getTabName (0), utf8 ("Sem título"));
    // (420 - 2) / 185 is 2.26, hence slot 2. The order B, C, first project is reached while still
    // dragging; no mouse up is sent.
    tabs.mouseDrag (event ({ 420, 27 }));     // slot 2

    EXPECT_EQ (rig.session.getActiveTab(), 2);
    // ValueTree equality means the same underlying tree, so this proves the active project moved
    // along with its tab rather than another one becoming active.
    EXPECT_EQ (rig.session.getProject(), first);
    EXPECT_EQ (rig.session.getTabName (0), "B");
}
