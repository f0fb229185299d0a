#include "ShellTestSupport.h"
#include "arrange/ArrangeView.h"
#include "mixer/MixerPanel.h"
#include "model/Identifiers.h"
#include "model/ProjectTree.h"
#include "ui/Palette.h"
#include "ui/TextFormats.h"

using shelltest::ShellRig;

TEST (MainComponent, LaysOutTheViewsBelowTheStrip)
{
    ShellRig rig;
    rig.main.setSize (1800, 1040);
    EXPECT_EQ (rig.main.getProjectTabs().getBounds(), juce::Rectangle<int> (132, 0, 1800 - 138 - 1026, 54));
    EXPECT_EQ (rig.main.getTransportArea(), juce::Rectangle<int> (768, 0, 1026, 54));

    const auto arrange = rig.main.getArrangeArea();
    const auto mixer = rig.main.getMixerArea();
    EXPECT_EQ (arrange.getPosition(), juce::Point<int> (6, 54));
    EXPECT_EQ (arrange.getWidth(), 1788);
    EXPECT_EQ (rig.main.getResizerBarArea().getHeight(), 6);
    EXPECT_EQ (mixer.getBottom(), 1034);
    EXPECT_EQ (arrange.getHeight() + 6 + mixer.getHeight(), 980);
    EXPECT_GE (mixer.getHeight(), 160);

    rig.main.getEditState().mixerVisible = false;
    rig.main.resized();
    EXPECT_EQ (rig.main.getArrangeArea(), juce::Rectangle<int> (6, 54, 1788, 980));
    EXPECT_TRUE (rig.main.getMixerArea().isEmpty());
    EXPECT_TRUE (rig.main.getResizerBarArea().isEmpty());
}

TEST (MainComponent, EveryEditStateChangeSendsTheLoopToTheEngine)
{
    ShellRig rig;
    auto& edit = rig.main.getEditState();
    edit.loopOn = true;
    edit.loopA = 2.0;
    edit.loopB = 6.0;
    edit.sendChangeMessage();
    rig.questions.settle();
    EXPECT_TRUE (rig.engine.isLoopOn());
    EXPECT_DOUBLE_EQ (rig.engine.getLoopStartSeconds(), 2.0);
    EXPECT_DOUBLE_EQ (rig.engine.getLoopEndSeconds(), 6.0);

    // The engine's loop changed elsewhere; the next edit-state change (a
    // cursor move) puts the window's loop back.
    rig.engine.setLoop (false, 0.0, 0.0);
    edit.cursor = 3.0;
    edit.sendChangeMessage();
    rig.questions.settle();
    EXPECT_TRUE (rig.engine.isLoopOn());
}

TEST (MainComponent, TabSwitchParksTheViewAndClosesTreeWindows)
{
    ShellRig rig;
    rig.main.setSize (1400, 860);
    auto& edit = rig.main.getEditState();
    edit.cursor = 12.5;
    edit.pps = 300.0;
    edit.loopOn = true;
    edit.loopA = 4.0;
    edit.loopB = 8.0;
    edit.selectedItemIds.add ("item-1");

    ASSERT_TRUE (rig.main.addProjectTab ({}, "Segundo"));
    rig.main.getWindows().addTreeBoundWindow (std::make_unique<juce::Component>());
    rig.questions.settle();

    // The new tab has no stored view: everything reset and zoomed to fit.
    EXPECT_EQ (rig.session.getActiveTab(), 1);
    EXPECT_DOUBLE_EQ (edit.cursor, 0.0);
    EXPECT_FALSE (edit.loopOn);
    EXPECT_TRUE (edit.selectedItemIds.isEmpty());
    EXPECT_DOUBLE_EQ (edit.pps, (double) rig.main.getTimeline().getWidth() / 10.0);

    rig.main.selectProjectTab (0);
    rig.questions.settle();
    EXPECT_EQ (rig.main.getWindows().getNumTreeBoundWindows(), 0);
    EXPECT_DOUBLE_EQ (edit.cursor, 12.5);
    EXPECT_DOUBLE_EQ (edit.pps, 300.0);
    EXPECT_DOUBLE_EQ (rig.engine.getPositionSeconds(), 12.5);
    EXPECT_TRUE (rig.engine.isLoopOn());
    EXPECT_DOUBLE_EQ (rig.engine.getLoopEndSeconds(), 8.0);
}

// The frame painted right after another project is installed, before its
// change message has gone round the message loop, shows the new tracks'
// headers beside their items and the mixer's strips for them, never the
// items beside the headers and strips of the project that was shown.
TEST (MainComponent, TheFirstFrameOfAnotherProjectShowsItsHeadersAndStrips)
{
    ShellRig rig;
    rig.main.setSize (1800, 1040);
    rig.makeActiveDirty();
    rig.questions.settle();

    auto tree = createEmptyProject();
    for (int i = 0; i < 3; ++i)
        getTracks (tree).appendChild (createTrack ("Outra " + juce::String (i + 1), colourForTrack (i)), nullptr);
    ASSERT_TRUE (rig.main.addProjectTab (tree, "Outro"));

    auto* page = dynamic_cast<ArrangeView*> (rig.main.getTimeline().getParentComponent());
    ASSERT_NE (page, nullptr);
    ASSERT_EQ (page->getHeaders().size(), 3);
    for (auto* header : page->getHeaders())
        EXPECT_EQ (header->getTrack().getRoot(), rig.session.getProject());
    auto* strips = rig.main.getMixerPanel().getViewport().getViewedComponent();
    ASSERT_NE (strips, nullptr);
    EXPECT_EQ (strips->getNumChildComponents(), 3);
}

TEST (MainComponent, AFifthTabIsRefused)
{
    ShellRig rig;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (rig.main.addProjectTab ({}, {}));
    EXPECT_FALSE (rig.main.addProjectTab ({}, {}));
    EXPECT_EQ (rig.session.getNumTabs(), 4);
    ASSERT_EQ (rig.questions.messages.size(), 1);
    EXPECT_EQ (rig.questions.messages[0],
               utf8 ("Já há 4 projetos abertos. Feche uma aba para abrir outro."));
}

TEST (MainComponent, ClosingTheOnlyTabLeavesAnUntitledOne)
{
    ShellRig rig;
    rig.makeActiveDirty();
    rig.questions.answers = { 1 };   // "Não salvar"
    rig.main.closeProjectTab (0);
    rig.questions.settle();

    EXPECT_EQ (rig.questions.asked.size(), 1);
    EXPECT_EQ (rig.session.getNumTabs(), 1);
    EXPECT_FALSE (rig.session.isDirty());
    EXPECT_EQ (rig.session.getTabName (0), utf8 ("Sem título"));
}

TEST (MainComponent, ClosingTabsAsksOnlyAboutModifiedOnes)
{
    ShellRig rig;
    rig.main.addProjectTab ({}, "B");
    rig.makeActiveDirty();
    rig.main.addProjectTab ({}, "C");
    rig.main.selectProjectTab (0);

    // An inactive clean tab goes at once, without becoming active.
    rig.main.closeProjectTab (2);
    EXPECT_TRUE (rig.questions.asked.isEmpty());
    EXPECT_EQ (rig.session.getNumTabs(), 2);
    EXPECT_EQ (rig.session.getActiveTab(), 0);

    // An inactive dirty one is shown first, then asked about; "Cancelar" keeps it.
    rig.questions.answers = { 2 };
    rig.main.closeProjectTab (1);
    rig.questions.settle();
    EXPECT_EQ (rig.questions.asked.size(), 1);
    EXPECT_EQ (rig.session.getActiveTab(), 1);
    EXPECT_EQ (rig.session.getNumTabs(), 2);
}

TEST (MainComponent, ConfirmWalkFollowsTheAnswers)
{
    // Tabs A (dirty), B (clean), C (dirty), C active.
    struct Case
    {
        std::deque<int> answers;
        int questions;
        bool continued;
        int activeAfter;
        bool aDirtyAfter;
    };
    const Case cases[] = {
        { { 1, 1 }, 2, true, 2, true },    // "Não salvar" twice: the walk ends, both stay dirty
        { { 1, 2 }, 2, false, 2, true },   // "Cancelar" at C keeps all three, C active
        { { 2 }, 1, false, 0, true },      // "Cancelar" at A stops at A
    };

    for (const auto& c : cases)
    {
        ShellRig rig;
        rig.makeActiveDirty();
        rig.main.addProjectTab ({}, "B");
        rig.main.addProjectTab ({}, "C");
        rig.makeActiveDirty();
        rig.questions.answers = c.answers;

        bool continued = false;
        rig.main.confirmCloseAllTabs ([&] { continued = true; });
        rig.questions.settle();

        EXPECT_EQ (rig.questions.asked.size(), c.questions);
        EXPECT_EQ (continued, c.continued);
        EXPECT_EQ (rig.session.getNumTabs(), 3);
        EXPECT_EQ (rig.session.getActiveTab(), c.activeAfter);
        EXPECT_EQ (rig.session.isTabDirty (0), c.aDirtyAfter);
    }
}

TEST (MainComponent, SavingFromTheQuestionRunsTheContinuationOnlyAfterASave)
{
    ShellRig rig;
    rig.makeActiveDirty();

    // "Salvar" on an untitled project asks for a file; a cancelled chooser ends the chain.
    rig.questions.answers = { 0 };
    bool continued = false;
    rig.main.confirmDiscardChanges ([&] { continued = true; });
    rig.questions.settle();
    EXPECT_FALSE (continued);
    EXPECT_TRUE (rig.session.isDirty());

    rig.questions.answers = { 0 };
    rig.questions.fileToSave = rig.folder.child ("gravado");
    rig.main.confirmDiscardChanges ([&] { continued = true; });
    rig.questions.settle();
    EXPECT_TRUE (continued);
    EXPECT_TRUE (rig.folder.child ("gravado.orvan").existsAsFile());
    EXPECT_FALSE (rig.session.isDirty());
}

TEST (MainComponent, TitleFollowsTheActiveProject)
{
    ShellRig rig;
    juce::String title;
    rig.main.onTitleChanged = [&] (const juce::String& t) { title = t; };
    rig.main.updateTitle();
    EXPECT_EQ (title, utf8 ("Sem título - Orvan"));

    rig.makeActiveDirty();
    rig.questions.settle();
    EXPECT_EQ (title, utf8 ("Sem título * - Orvan"));
}

TEST (MainComponent, CloseOthersKeepsTheChosenTabAndStopsAtCancel)
{
    ShellRig rig;
    rig.main.addProjectTab ({}, "B");
    rig.makeActiveDirty();
    rig.main.addProjectTab ({}, "C");
    rig.main.addProjectTab ({}, "D");
    rig.makeActiveDirty();
    const auto kept = rig.session.tabAt (2).tree;

    // Keep C: A goes silently, B is asked about ("Não salvar"), D too ("Cancelar").
    rig.questions.answers = { 1, 2 };
    rig.main.closeOtherProjectTabs (2);
    rig.questions.settle();
    EXPECT_EQ (rig.questions.asked.size(), 2);
    ASSERT_EQ (rig.session.getNumTabs(), 2);
    EXPECT_EQ (rig.session.getTabName (0), "C");
    EXPECT_EQ (rig.session.getTabName (1), "D");
    EXPECT_EQ (rig.session.getActiveTab(), 1);   // cancelled with the victim shown

    rig.questions.answers = { 1 };
    rig.main.closeOtherProjectTabs (0);
    rig.questions.settle();
    ASSERT_EQ (rig.session.getNumTabs(), 1);
    EXPECT_EQ (rig.session.getProject(), kept);
}

TEST (MainComponent, ApplyThemeStoresTheChoiceAndRecoloursWindows)
{
    ShellRig rig;
    juce::DocumentWindow window ("w", juce::Colours::red, juce::DocumentWindow::allButtons, false);
    window.setUsingNativeTitleBar (true);
    window.addToDesktop();
    rig.main.applyTheme ("Claro", juce::Colour (0xffe0609a));

    auto* user = rig.settings.getUserSettings();
    EXPECT_EQ (user->getValue ("theme"), "Claro");
    EXPECT_EQ (user->getValue ("accent"), "ffe0609a");
    EXPECT_EQ (window.getBackgroundColour(), juce::Colour (0xffe9eaee));
    EXPECT_EQ (Palette::accent, juce::Colour (0xffe0609a));

    rig.main.applyTheme ("Orvan", juce::Colour (0xffff8a3d));
}

// The bar sits in the window's transport area and its buttons reach the
// engine through the window's commands.
TEST (MainComponent, TheTransportBarDrivesTheEngine)
{
    ShellRig rig;
    rig.main.setSize (1800, 1040);
    auto& bar = rig.main.getTransportBar();
    EXPECT_EQ (bar.getBounds(), rig.main.getTransportArea());
    EXPECT_TRUE (bar.isVisible());

    bar.getButton (TransportLayout::play).onClick();
    rig.questions.settle();
    EXPECT_TRUE (rig.engine.isPlaying());

    bar.getButton (TransportLayout::stop).onClick();
    rig.questions.settle();
    EXPECT_FALSE (rig.engine.isPlaying());

    bar.getButton (TransportLayout::loop).onClick();
    rig.questions.settle();
    EXPECT_TRUE (rig.main.getEditState().loopOn);
    EXPECT_TRUE (bar.getButton (TransportLayout::loop).getToggleState());

    // Record with no armed track arms one first (the engine has no device
    // here, so the recording itself cannot start).
    bar.getButton (TransportLayout::record).onClick();
    rig.questions.settle();
    bool armed = false;
    for (const auto& track : getTracks (rig.session.getProject()))
        armed = armed || (bool) track[IDs::armed];
    EXPECT_TRUE (armed);

    // The global automation override reaches the edit state.
    ASSERT_TRUE (bar.onAutomationOverride != nullptr);
    bar.onAutomationOverride ("latch");
    EXPECT_EQ (rig.main.getEditState().automationOverride, "latch");
}

// The mixer command and the mixer's own tab show and hide the same panel.
TEST (MainComponent, TheMixerFollowsTheToggleCommandAndItsTab)
{
    ShellRig rig;
    rig.main.setSize (1800, 1040);
    auto& mixer = rig.main.getMixerPanel();
    ASSERT_TRUE (mixer.isVisible());
    EXPECT_EQ (mixer.getBounds(), rig.main.getMixerArea());

    rig.commands.invokeDirectly (cmdToggleMixer, false);
    EXPECT_FALSE (mixer.isVisible());
    EXPECT_EQ (rig.main.getArrangeArea().getHeight(), 980);

    ASSERT_TRUE (mixer.onHide != nullptr);
    rig.commands.invokeDirectly (cmdToggleMixer, false);
    ASSERT_TRUE (mixer.isVisible());
    mixer.onHide();   // delivered later, as the tab's press does
    EXPECT_TRUE (mixer.isVisible());
    EXPECT_TRUE (orvantest::runMessageLoopUntil ([&mixer] { return ! mixer.isVisible(); }));

    // Without a measured signal both loudness values read -inf.
    EXPECT_EQ (mixer.getLoudnessText ? mixer.getLoudnessText() : juce::String(), "LUFS-S -inf\nLUFS integrado: -inf");
}
