#include "JackServer.h"
#include "MenuTestSupport.h"
#include "ShellTestSupport.h"
#include "app/About.h"
#include "app/BigClockWindow.h"
#include "app/Terms.h"
#include "engine/EngineIdentifiers.h"
#include "model/Identifiers.h"
#include "model/ProjectTree.h"
#include "ui/commands/CommandIds.h"
#include "ui/Palette.h"
#include "ui/TextFormats.h"

using shelltest::ShellRig;
using Answer = shelltest::ScriptedQuestions::FormAnswer;

namespace
{
// Sets the mobile layout while it lives.
struct MobileMode
{
    MobileMode()  { mobileMode = true; }
    ~MobileMode() { mobileMode = false; }
};
} // namespace

TEST (ProjectSettings, FieldsShowTheProjectAndTheAnswerAppliesOnlyValidValues)
{
    for (const auto& [bpm, text] : std::vector<std::pair<double, const char*>> {
             { 120.0, "120" }, { 97.5, "97.5" }, { 128.25, "128.25" }, { 60.004, "60" } })
        EXPECT_EQ (MainComponent::bpmFieldText (bpm), text) << bpm;

    ShellRig rig;
    auto project = rig.session.getProject();
    project.setProperty (IDs::bpm, 97.5, nullptr);
    project.setProperty ("notes", utf8 ("refrão"), nullptr);

    rig.commands.invokeDirectly (cmdProjectSettings, false);
    rig.questions.settle();   // no answer given: cancelled
    ASSERT_EQ (rig.questions.forms.size(), 1u);
    const auto& form = rig.questions.forms[0];
    EXPECT_EQ (form.title, utf8 ("Configurações do projeto"));
    EXPECT_EQ (form.message, utf8 ("Projeto ainda não salvo"));
    ASSERT_EQ (form.fields.size(), 3u);
    EXPECT_EQ (form.fields[0].text, "97.5");
    EXPECT_EQ (form.fields[0].label, "Andamento inicial (BPM)");
    EXPECT_EQ (form.fields[1].text, "4/4");
    EXPECT_EQ (form.fields[2].text, utf8 ("refrão"));
    // No device is open here: the engine's own rate is no device's.
    EXPECT_EQ (form.textBlock, utf8 ("Taxa de amostragem do dispositivo: nenhum dispositivo de áudio aberto\n"
                                     "Duração do projeto: 0:00.000"));
    EXPECT_EQ (form.buttons, juce::StringArray ({ "OK", "Cancelar" }));
    EXPECT_DOUBLE_EQ ((double) project.getProperty (IDs::bpm), 97.5);

    struct Case { const char* bpm; const char* sig; double bpmAfter; int num, den; };
    const Case cases[] = {
        { "95,5", "7/8", 95.5, 7, 8 },
        { "500", "3/5", 95.5, 7, 8 },
        { "abc", "0/4", 95.5, 7, 8 },
        { "19.9", "33/4", 95.5, 7, 8 },
        { " 400 ", "6/8 ", 400.0, 6, 8 },
        { "20", "5", 20.0, 6, 8 },
    };
    for (const auto& c : cases)
    {
        rig.questions.formAnswers = { Answer { 0, { { "bpm", c.bpm }, { "sig", c.sig }, { "notes", c.bpm } } } };
        rig.main.showProjectSettings();
        rig.questions.settle();
        EXPECT_DOUBLE_EQ ((double) project.getProperty (IDs::bpm), c.bpmAfter) << c.bpm;
        EXPECT_EQ ((int) project.getProperty (IDs::timeSigNum), c.num) << c.sig;
        EXPECT_EQ ((int) project.getProperty (IDs::timeSigDen), c.den) << c.sig;
        EXPECT_EQ (project.getProperty ("notes").toString(), c.bpm);   // always applied
    }

    // One answer is one undo step.
    rig.session.getUndoManager()->undo();
    EXPECT_DOUBLE_EQ ((double) project.getProperty (IDs::bpm), 400.0);
    EXPECT_EQ (project.getProperty ("notes").toString(), " 400 ");
    EXPECT_EQ (rig.session.getUndoManager()->getRedoDescription(), utf8 ("Configurações do projeto"));
}

TEST (SmallDialogs, TextPromptsGoThroughTheQuestionsAndRunOnlyOnOk)
{
    ShellRig rig;
    const auto tracks = [&] { return getTracks (rig.session.getProject()).getNumChildren(); };

    rig.questions.formAnswers = { Answer { 0, { { "v", "3" } } } };
    rig.commands.invokeDirectly (cmdInsertTracks, false);
    rig.questions.settle();
    ASSERT_EQ (rig.questions.forms.size(), 1u);
    EXPECT_EQ (rig.questions.forms[0].title, utf8 ("Inserir várias trilhas"));
    EXPECT_EQ (rig.questions.forms[0].message, "Quantas trilhas?");
    EXPECT_EQ (rig.questions.forms[0].fields[0].text, "4");
    EXPECT_EQ (rig.questions.forms[0].owner, &rig.main);
    EXPECT_EQ (tracks(), 3);

    rig.questions.formAnswers = { Answer { 1, { { "v", "5" } } } };   // "Cancelar"
    rig.commands.invokeDirectly (cmdInsertTracks, false);
    rig.questions.settle();
    EXPECT_EQ (tracks(), 3);
}

TEST (SmallDialogs, CustomColoursApplyLiveToWhatWasSelected)
{
    ShellRig rig;
    auto track = rig.session.addTrack ("A");
    auto other = rig.session.addTrack ("B");
    track.setProperty (IDs::colour, juce::Colours::green.toString(), nullptr);
    auto a = createItem ("/x/a.wav", 0.0, 1.0), b = createItem ("/x/b.wav", 1.0, 1.0), c = createItem ("/x/c.wav", 2.0, 1.0);
    for (auto item : { a, b, c })
        track.appendChild (item, nullptr);
    auto& edit = rig.main.getEditState();
    edit.selectedItemIds = { a.getProperty (IDs::id).toString(), b.getProperty (IDs::id).toString() };
    edit.selTrack = track.getProperty (IDs::id).toString();

    rig.commands.invokeDirectly (cmdCustomItemColour, false);
    ASSERT_EQ (rig.questions.coloursAsked, 1);
    EXPECT_EQ (rig.questions.colourShown, Palette::accent);
    // The user's next edits join the step the chooser opened.
    track.setProperty (IDs::name, "A2", rig.session.getUndoManager());
    EXPECT_EQ (rig.session.getUndoManager()->getUndoDescription(), "Cor dos itens");

    edit.selectedItemIds = { c.getProperty (IDs::id).toString() };   // later selections do not matter
    rig.questions.pickColour (juce::Colours::orange);
    EXPECT_EQ (a.getProperty (IDs::colour).toString(), juce::Colours::orange.toString());
    EXPECT_EQ (b.getProperty (IDs::colour).toString(), juce::Colours::orange.toString());
    EXPECT_FALSE (c.hasProperty (IDs::colour));

    rig.commands.invokeDirectly (cmdCustomTrackColour, false);
    EXPECT_EQ (rig.questions.colourShown, juce::Colours::green);
    edit.selTrack = other.getProperty (IDs::id).toString();
    rig.questions.pickColour (juce::Colours::blue);
    EXPECT_EQ (track.getProperty (IDs::colour).toString(), juce::Colours::blue.toString());
    EXPECT_NE (other.getProperty (IDs::colour).toString(), juce::Colours::blue.toString());

    // The removed track is skipped, not recreated.
    rig.session.getProject().getChildWithName (IDs::TRACKS).removeChild (track, nullptr);
    rig.questions.pickColour (juce::Colours::red);
    EXPECT_EQ (track.getProperty (IDs::colour).toString(), juce::Colours::blue.toString());
}

TEST (SmallDialogs, AboutAndTermsOpenTheirContent)
{
    ShellRig rig;
    rig.commands.invokeDirectly (cmdAbout, false);
    const auto help = rig.main.getMenuForIndex (8, "Ajuda");
    const auto* terms = menutest::entry (help, "Termos de uso");
    ASSERT_NE (terms, nullptr);
    ASSERT_TRUE (terms->action != nullptr);
    terms->action();

    ASSERT_EQ (rig.questions.dialogTitles, juce::StringArray ({ "Sobre o Orvan", "Termos de uso do Orvan" }));
    auto* about = dynamic_cast<About*> (rig.questions.dialogContents[0].get());
    ASSERT_NE (about, nullptr);
    EXPECT_EQ (about->getBounds(), juce::Rectangle<int> (0, 0, 440, 220));
    const auto image = about->createComponentSnapshot (about->getLocalBounds(), true, 1.0f);
    const juce::Colour background (About::background);
    EXPECT_EQ (image.getPixelAt (5, 5), background);
    EXPECT_NE (image.getPixelAt (85, 110), background);   // the logo in the left column
    int white = 0;                                         // the title "Orvan"
    for (int x = 166; x < 300; ++x)
        for (int y = 36; y < 80; ++y)
            white += image.getPixelAt (x, y).getBrightness() > 0.9f ? 1 : 0;
    EXPECT_GT (white, 50);

    auto* shown = dynamic_cast<Terms*> (rig.questions.dialogContents[1].get());
    ASSERT_NE (shown, nullptr);
    EXPECT_TRUE (shown->getEditor().getText().startsWith ("TERMOS DE USO DO ORVAN\n"));
    EXPECT_FALSE (shown->getEditor().getText().contains ("\r"));
    EXPECT_TRUE (shown->getEditor().isReadOnly());
    EXPECT_EQ (shown->getCloseButton().getBounds(), juce::Rectangle<int> (546, 576, 120, 30));
    EXPECT_EQ (shown->getEditor().getBounds(), juce::Rectangle<int> (14, 14, 652, 552));

    const juce::String marked = juce::String::fromUTF8 ("﻿Linha 1\r\nLinha 2");
    EXPECT_EQ (Terms::textFrom (marked.toRawUTF8(), (int) marked.getNumBytesAsUTF8()), "Linha 1\nLinha 2");
    EXPECT_EQ (Terms::textFrom ("", 0), utf8 ("Os Termos de Uso estão disponíveis no site do Orvan."));
}

TEST (SmallDialogs, RecentActionsListTheLastCommandsNewestFirst)
{
    ShellRig rig;
    rig.commands.invokeDirectly (cmdRecentActions, false);
    ASSERT_EQ (rig.questions.menusShown, 1);
    // The menu command itself is recorded only after it ran.
    ASSERT_EQ (menutest::texts (rig.questions.menuShown), juce::StringArray (utf8 ("(nenhuma ação ainda)")));
    EXPECT_FALSE (menutest::entry (rig.questions.menuShown, utf8 ("(nenhuma ação ainda)"))->isEnabled);

    rig.commands.invokeDirectly (cmdToggleGrid, false);
    rig.commands.invokeDirectly (cmdInsertTrackLast, false);
    rig.commands.invokeDirectly (cmdToggleGrid, false);
    const auto menu = rig.main.recentActionsMenu();
    EXPECT_EQ (menutest::texts (menu), juce::StringArray (juce::String ("Mostrar grade"), juce::String ("Inserir nova trilha no fim da lista"),
                                                        utf8 ("Ações recentes...")));

    const auto grid = rig.main.getEditState().showGrid;
    menutest::entry (menu, "Mostrar grade")->action();
    EXPECT_NE (rig.main.getEditState().showGrid, grid);
}

TEST (SmallDialogs, BigClockIsOneWindowShowingCursorTexts)
{
    ShellRig rig;
    rig.commands.invokeDirectly (cmdBigClock, false);
    auto* clock = rig.main.getWindows().getBigClockWindow();
    ASSERT_NE (clock, nullptr);
    EXPECT_TRUE (clock->isVisible());
    EXPECT_EQ (clock->getName(), utf8 ("Relógio grande"));

    clock->update();
    EXPECT_EQ (clock->getFace().barsBeats, "1.1.00");
    EXPECT_EQ (clock->getFace().minutesSeconds, "0:00.000");

    rig.main.getEditState().cursor = 3.0;   // 120 bpm: bar 2, beat 3
    clock->update();
    EXPECT_EQ (clock->getFace().barsBeats, "2.3.00");
    EXPECT_EQ (clock->getFace().minutesSeconds, "0:03.000");

    clock->closeButtonPressed();
    EXPECT_FALSE (clock->isVisible());
    rig.commands.invokeDirectly (cmdBigClock, false);
    EXPECT_EQ (rig.main.getWindows().getBigClockWindow(), clock);
    EXPECT_TRUE (clock->isVisible());
}

// Hidden, the clock does no work at all; shown again, it is right at once.
TEST (SmallDialogs, AHiddenBigClockDoesNothingUntilShownAgain)
{
    ShellRig rig;
    rig.commands.invokeDirectly (cmdBigClock, false);
    auto* clock = rig.main.getWindows().getBigClockWindow();
    ASSERT_NE (clock, nullptr);
    EXPECT_EQ (clock->getFace().minutesSeconds, "0:00.000");   // up to date as it opens

    clock->closeButtonPressed();
    rig.main.getEditState().cursor = 3.0;
    clock->update();   // a tick of its timer, however long the machine holds the process
    EXPECT_EQ (clock->getFace().minutesSeconds, "0:00.000");

    rig.commands.invokeDirectly (cmdBigClock, false);
    EXPECT_EQ (clock->getFace().minutesSeconds, "0:03.000");
    EXPECT_EQ (clock->getFace().barsBeats, "2.3.00");
}

TEST (AppFolder, MobileSaveAsksForANameAndOpenListsNewestFirst)
{
    MobileMode mobile;
    ShellRig rig;
    const auto folder = ProjectFiles::appProjectsFolder();
    folder.deleteRecursively();
    rig.makeActiveDirty();

    rig.commands.invokeDirectly (cmdOpenProject, false);   // asks to save the modified project first
    rig.questions.answers = { 2 };
    rig.questions.settle();
    ASSERT_EQ (rig.questions.menusShown, 0);               // "Cancelar"

    bool continued = false;
    rig.questions.formAnswers = { Answer { 0, { { "name", "  Minha/Faixa " } } } };
    rig.main.getProjectFiles().doSave (false, [&] { continued = true; });
    rig.questions.settle();
    ASSERT_EQ (rig.questions.forms.size(), 1u);
    EXPECT_EQ (rig.questions.forms[0].title, "Salvar projeto");
    EXPECT_EQ (rig.questions.forms[0].fields[0].text, "Projeto");
    const auto saved = folder.getChildFile (juce::File::createLegalFileName ("Minha/Faixa") + ".orvan");
    EXPECT_TRUE (saved.existsAsFile());
    EXPECT_TRUE (continued);
    EXPECT_EQ (rig.main.getProjectFiles().getRecentFiles().getFile (0), saved);

    // Another project of that name is replaced only when the user says so.
    rig.session.newProject();
    rig.makeActiveDirty();
    const auto before = saved.loadFileAsString();
    continued = false;
    rig.questions.formAnswers = { Answer { 0, { { "name", saved.getFileNameWithoutExtension() } } } };
    rig.questions.answers = { 1 };
    rig.main.getProjectFiles().doSave (false, [&] { continued = true; });
    rig.questions.settle();
    EXPECT_FALSE (continued);
    EXPECT_EQ (saved.loadFileAsString(), before);

    rig.questions.formAnswers = { Answer { 0, { { "name", "   " } } } };
    rig.main.getProjectFiles().doSave (false, {});
    rig.questions.settle();
    const auto plain = folder.getChildFile ("Projeto.orvan");
    EXPECT_TRUE (plain.existsAsFile());
    plain.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1));

    rig.main.getProjectFiles().openFromAppFolder();
    ASSERT_EQ (rig.questions.menusShown, 1);
    EXPECT_EQ (menutest::texts (rig.questions.menuShown), juce::StringArray (saved.getFileNameWithoutExtension(), juce::String ("Projeto")));
    menutest::entry (rig.questions.menuShown, "Projeto")->action();
    EXPECT_EQ (rig.session.getFile(), plain);

    folder.deleteRecursively();
    EXPECT_EQ (menutest::texts (rig.main.getProjectFiles().appFolderMenu()), juce::StringArray ("(nenhum projeto salvo)"));
}

TEST (SmallDialogs, ShortcutHelpOpensTheOneKeyMappingDialog)
{
    ShellRig rig;
    rig.commands.invokeDirectly (cmdShortcutsHelp, false);
    auto* dialog = rig.main.getWindows().getKeyMappingsDialog();
    ASSERT_NE (dialog, nullptr);
    rig.commands.invokeDirectly (cmdShortcutsHelp, false);
    EXPECT_EQ (rig.main.getWindows().getKeyMappingsDialog(), dialog);
    delete dialog;
}

// With a device running the box shows the device's own rate.
TEST (ProjectSettings, TheRateOfAnOpenDeviceShows)
{
    orvantest::JackServer jack;
    if (! jack.isRunning())
        GTEST_SKIP() << "JACK cannot start here (" << jack.problem << ")";

    ShellRig rig;
    const auto state = orvantest::JackServer::systemDeviceState();
    ASSERT_EQ (rig.engine.openDevice (&state), juce::String());

    rig.commands.invokeDirectly (cmdProjectSettings, false);
    rig.questions.settle();
    ASSERT_EQ (rig.questions.forms.size(), 1u);
    EXPECT_TRUE (rig.questions.forms[0].textBlock.startsWith ("Taxa de amostragem do dispositivo: 48000 Hz\n"))
        << rig.questions.forms[0].textBlock;
    rig.engine.getDeviceManager().closeAudioDevice();
}
