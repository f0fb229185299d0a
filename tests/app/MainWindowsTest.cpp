#include "FrameworkTexts.h"
#include "JackServer.h"
#include "ShellTestSupport.h"
#include "TestBuilders.h"
#include "OrvanBinaryData.h"
#include "model/Identifiers.h"
#include "model/ProjectFile.h"
#include "model/ProjectTree.h"
#include "model/SessionTestSupport.h"
#include "tools/ActionList.h"
#include "ui/commands/CommandIds.h"
#include "ui/MenuHelp.h"
#include "ui/OrvanLookAndFeel.h"
#include "ui/Palette.h"
#include "ui/TextFormats.h"
#include "ui/UndoHistoryMenu.h"
#include "app/OrvanTooltipWindow.h"

using shelltest::ShellRig;
using shelltest::entry;
using shelltest::texts;

namespace
{
int countWindowsNamed (const juce::String& name)
{
    int found = 0;
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        found += juce::TopLevelWindow::getTopLevelWindow (i)->getName() == name ? 1 : 0;
    return found;
}

using orvantest::itemsOf;

// Decaying 1 kHz clicks over silence, mono, two seconds.
void writeClicks (const juce::File& file, const std::vector<double>& times)
{
    constexpr double rate = 44100.0;
    juce::AudioBuffer<float> buffer (1, (int) (2.0 * rate));
    buffer.clear();
    for (auto t : times)
        for (int n = 0; n < (int) (0.08 * rate); ++n)
        {
            const auto since = n / rate;
            buffer.setSample (0, (int) (t * rate) + n,
                              0.8f * (float) (std::exp (-since / 0.015) * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * since)));
        }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), rate, 1, 24, {}, 0));
    ASSERT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

// A track "Bateria" and a WAV of clicks at 0.25, 0.6 and 1.1 s for its
// two-second items.
struct ClickTrack
{
    explicit ClickTrack (ShellRig& rig) : track (rig.session.addTrack ("Bateria")), file (rig.folder.child ("cliques.wav"))
    {
        writeClicks (file, { 0.25, 0.6, 1.1 });
    }

    juce::ValueTree add (double start)
    {
        auto item = createItem (file.getFullPathName(), start, 2.0);
        track.appendChild (item, nullptr);
        return item;
    }

    // Four pieces from `first` on, cut at the clicks of an item at `start`.
    void expectCutAtClicks (int first, double start) const
    {
        const auto pieces = itemsOf (track);
        ASSERT_GE (pieces.size(), first + 4);
        const double offsets[] { 0.0, 0.25, 0.6, 1.1 };
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR ((double) pieces[first + i][IDs::start], start + offsets[i], 0.006) << i;
    }

    juce::ValueTree track;
    juce::File file;
};

// The main component in a real window, drawn in the program's look.
struct WindowedShell
{
    struct DefaultLook
    {
        OrvanLookAndFeel look;
        DefaultLook()  { juce::LookAndFeel::setDefaultLookAndFeel (&look); }
        ~DefaultLook() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
    } look;
    ShellRig rig;
    juce::DocumentWindow window { "Orvan", juce::Colours::black, juce::DocumentWindow::allButtons };

    WindowedShell()
    {
        window.setContentNonOwned (&rig.main, true);
        window.setVisible (true);
    }
    ~WindowedShell() { window.clearContentComponent(); }
};

// A UDP port nobody listens on just now.
int freeUdpPort()
{
    juce::DatagramSocket probe;
    probe.bindToPort (0, "127.0.0.1");
    return probe.getBoundPort();
}
} // namespace

TEST (MainWindows, KeyMappingsIsOneDialogAtATimeAlsoFromTheActionList)
{
    ShellRig rig;
    const juce::String title ("Atalhos de teclado");
    ASSERT_TRUE (rig.commands.invokeDirectly (cmdKeyMappings, false));
    auto* dialog = rig.main.getWindows().getKeyMappingsDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), title);
    auto* editor = dynamic_cast<juce::KeyMappingEditorComponent*> (dialog->getContentComponent());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (&editor->getMappings(), rig.commands.getKeyMappings());
    // At least its own size: without a window manager the frame the window
    // expected to get is added to the content.
    EXPECT_GE (editor->getWidth(), 640);
    EXPECT_GE (editor->getHeight(), 560);

    // "Editar atalhos..." of the action list raises the same dialog.
    rig.main.getWindows().showActionList();
    auto* list = dynamic_cast<ActionList*> (rig.main.getWindows().getActionListDialog()->getContentComponent());
    ASSERT_NE (list, nullptr);
    ASSERT_TRUE (list->onEditShortcuts != nullptr);
    list->onEditShortcuts();
    rig.commands.invokeDirectly (cmdKeyMappings, false);
    EXPECT_EQ (rig.main.getWindows().getKeyMappingsDialog(), dialog);
    EXPECT_EQ (countWindowsNamed (title), 1);

    // Closed, it goes; the next call makes a fresh one.
    dialog->closeButtonPressed();
    ASSERT_TRUE (orvantest::runMessageLoopUntil ([&rig] { return rig.main.getWindows().getKeyMappingsDialog() == nullptr; }));
    rig.main.getWindows().showKeyMappings();
    EXPECT_NE (rig.main.getWindows().getKeyMappingsDialog(), nullptr);
    EXPECT_EQ (countWindowsNamed (title), 1);
}

// The editor reads in Portuguese, its key buttons as the menus write keys.
TEST (MainWindows, TheKeyMappingEditorReadsInPortuguese)
{
    orvantest::ScopedTranslation portuguese;
    ShellRig rig;
    rig.main.getWindows().showKeyMappings();
    auto* editor = dynamic_cast<juce::KeyMappingEditorComponent*> (rig.main.getWindows().getKeyMappingsDialog()->getContentComponent());
    ASSERT_NE (editor, nullptr);

    auto* tree = orvantest::findInside<juce::TreeView> (*editor);
    ASSERT_NE (tree, nullptr);
    ASSERT_NE (tree->getRootItem(), nullptr);
    for (int i = 0; i < tree->getRootItem()->getNumSubItems(); ++i)
        tree->getRootItem()->getSubItem (i)->setOpen (true);
    // Tall enough that every row has its component.
    editor->setSize (640, 40000);

    juce::StringArray shown;
    ASSERT_TRUE (orvantest::runMessageLoopUntil ([&]
    {
        shown = orvantest::shownTexts (*editor);
        return shown.contains ("Ctrl+Alt+N");
    })) << shown.joinIntoString (" | ");

    for (const char* text : { "Alt+Enter", "Insert", "Alt+Seta para a esquerda", "Ctrl+F4", "Espaço",
                              "restaurar padrões" })
        EXPECT_TRUE (shown.contains (utf8 (text))) << text << " in " << shown.joinIntoString (" | ");
    for (const auto& text : shown)
        EXPECT_FALSE (text.contains (" + ") || text.contains ("ctrl") || text.contains ("cursor")) << text;
    EXPECT_EQ (orvantest::leftInEnglish (shown).joinIntoString (" | "), juce::String());
}

// The editor's own texts, its questions included, reach the user through the
// program's translation; names with a command in them keep its place.
TEST (MainWindows, KeyMappingEditorTextsAreTranslated)
{
    const juce::LocalisedStrings portuguese (juce::String::fromUTF8 (OrvanBinaryData::translation_ptbr_txt,
                                                                      OrvanBinaryData::translation_ptbr_txtSize),
                                             false);
    for (const char* text : { "reset to defaults", "Reset to defaults", "Reset", "Adds a new key-mapping",
                              "Click to change this key-mapping", "Change this key-mapping",
                              "Remove this key-mapping", "New key-mapping", "Please press a key combination now...",
                              "Key", "Change key-mapping", "Do you want to re-assign it to this new command instead?",
                              "Re-assign", "Are you sure you want to reset all the key-mappings to their default state?" })
        EXPECT_NE (portuguese.translate (text), text);

    for (const char* text : { "Currently assigned to \"CMDN\"", "This key is already assigned to the command \"CMDN\"" })
    {
        const auto translated = portuguese.translate (text);
        EXPECT_NE (translated, text);
        EXPECT_TRUE (translated.contains ("\"CMDN\"")) << translated;
    }
}

TEST (MainWindows, SplitAtAttacksCutsEachRightHandPieceUnderOneUndoStep)
{
    ShellRig rig;
    ClickTrack clicks (rig);
    auto track = clicks.track;
    auto item = clicks.add (10.0);
    auto& edit = rig.main.getEditState();
    auto& asked = rig.questions.forms;

    // Nothing selected: no box.
    edit.selectedItemIds.clear();
    ASSERT_TRUE (rig.commands.invokeDirectly (cmdSplitAtTransients, false));
    EXPECT_TRUE (asked.empty());

    edit.selectedItemIds = { item[IDs::id].toString() };
    ASSERT_TRUE (rig.commands.invokeDirectly (cmdSplitAtTransients, false));
    ASSERT_EQ (asked.size(), 1u);
    const auto& box = asked.back();
    EXPECT_EQ (box.title, "Dividir nos ataques");
    EXPECT_EQ (box.buttons, juce::StringArray ("Dividir", "Cancelar"));
    const auto* sensitivity = box.find ("sens");
    ASSERT_NE (sensitivity, nullptr);
    EXPECT_EQ (sensitivity->choices.size(), 4);
    EXPECT_EQ (sensitivity->choices[sensitivity->chosen], utf8 ("Média"));
    ASSERT_NE (box.find ("gap"), nullptr);
    EXPECT_EQ (box.find ("gap")->text, "60");

    // "Cancelar" leaves the item whole.
    rig.questions.settle();
    EXPECT_EQ (itemsOf (track).size(), 1);

    rig.questions.formAnswers = { { 0, {} } };
    rig.main.showDynamicSplit ({ item });
    rig.questions.settle();
    EXPECT_EQ (itemsOf (track).size(), 4);
    clicks.expectCutAtClicks (0, 10.0);
    EXPECT_TRUE (rig.questions.messages.isEmpty());
    EXPECT_EQ (rig.session.getUndoManager()->getUndoDescription(), "Dividir nos ataques");
    rig.session.getUndoManager()->undo();
    EXPECT_EQ (itemsOf (track).size(), 1);
    EXPECT_NEAR ((double) item[IDs::length], 2.0, 1e-9);

    // Silence has no attack: a message, and the item stays as it was.
    const auto quiet = rig.folder.child ("silencio.wav");
    writeClicks (quiet, {});
    auto silent = createItem (quiet.getFullPathName(), 20.0, 2.0);
    track.appendChild (silent, nullptr);
    rig.questions.formAnswers = { { 0, {} } };
    rig.main.showDynamicSplit ({ silent });
    rig.questions.settle();
    EXPECT_EQ (rig.questions.messages, juce::StringArray ("Nenhum ataque encontrado com essa sensibilidade."));
    EXPECT_EQ (itemsOf (track).size(), 2);
}

TEST (MainWindows, TheItemMenuSplitsTheClickedItemAtItsAttacks)
{
    ShellRig rig;
    ClickTrack clicks (rig);
    auto selected = clicks.add (0.0);
    auto clicked = clicks.add (10.0);
    // The entry acts on the item under the pointer, not on the selection.
    rig.main.getEditState().selectedItemIds = { selected[IDs::id].toString() };

    rig.questions.formAnswers = { { 0, {} } };
    menutest::choose (rig.main.getTimeline().buildItemMenu (clicked), "Dividir nos ataques (transientes)...");
    ASSERT_EQ (rig.questions.forms.size(), 1u);
    EXPECT_EQ (rig.questions.forms.back().title, "Dividir nos ataques");
    rig.questions.settle();

    const auto pieces = itemsOf (clicks.track);
    ASSERT_EQ (pieces.size(), 5);
    EXPECT_EQ (pieces[0], selected);
    EXPECT_NEAR ((double) selected[IDs::length], 2.0, 1e-9);
    clicks.expectCutAtClicks (1, 10.0);
}

TEST (MainWindows, OscPortsOutsideOneTo65535AreRefusedAndTheOldSettingsKept)
{
    ShellRig rig;
    auto* user = rig.settings.getUserSettings();
    user->setValue ("oscPort", 8000);
    user->setValue ("oscSendPort", 9000);
    user->setValue ("oscSendHost", "127.0.0.1");

    // The box's buttons in order: "Ativar", "Desativar", "Cancelar". Empty
    // texts keep the ones the box offered.
    enum { activate, deactivate, cancel };
    const auto answer = [&rig] (int button, const juce::StringArray& texts = {})
    {
        rig.questions.textAnswers.push_back ({ button, texts });
        rig.main.showOscSettings();
        rig.questions.settle();
    };
    const auto fields = [] (const juce::String& port, const juce::String& host, const juce::String& sendPort)
    {
        return juce::StringArray { port, host, sendPort };
    };

    struct Case { const char* port; const char* sendPort; const char* refused; };
    const Case cases[] = {
        { "0", "9000", "A porta de entrada" },      { "abc", "9000", "A porta de entrada" },
        { "", "9000", "A porta de entrada" },       { "-1", "9000", "A porta de entrada" },
        { "65536", "9000", "A porta de entrada" },  { "8000.5", "9000", "A porta de entrada" },
        { "80a", "9000", "A porta de entrada" },    { "8123", "0", "A porta de retorno" },
        { "8123", "x", "A porta de retorno" },      { "8123", "99999", "A porta de retorno" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.port) + " / " + c.sendPort);
        rig.questions.messages.clear();
        answer (activate, fields (c.port, "10.0.0.9", c.sendPort));
        ASSERT_EQ (rig.questions.messages.size(), 1);
        EXPECT_TRUE (rig.questions.messages[0].startsWith (c.refused)) << rig.questions.messages[0];
        EXPECT_TRUE (rig.questions.messages[0].contains ("65535"));
        EXPECT_FALSE (user->getBoolValue ("oscEnabled", false));
        EXPECT_EQ (user->getValue ("oscPort"), "8000");
        EXPECT_EQ (user->getValue ("oscSendPort"), "9000");
        EXPECT_EQ (user->getValue ("oscSendHost"), "127.0.0.1");
        EXPECT_FALSE (rig.main.getOscControl().isListening());
    }

    // A good port is stored and listened on, with the host trimmed. The box
    // opens from the command with the stored settings and leaves no window.
    const auto port = freeUdpPort();
    ASSERT_GT (port, 0);
    rig.questions.messages.clear();
    rig.questions.textAnswers.push_back ({ activate, fields (" " + juce::String (port) + " ", " 127.0.0.1 ", "9001") });
    ASSERT_TRUE (rig.commands.invokeDirectly (cmdOscSettings, false));
    EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), 0);
    rig.questions.settle();
    EXPECT_EQ (rig.questions.formTitles().strings.getLast(), "Controle OSC");
    EXPECT_EQ (rig.questions.offeredTexts, fields ("8000", "127.0.0.1", "9000"));
    EXPECT_TRUE (rig.main.getOscControl().isListening());
    EXPECT_TRUE (user->getBoolValue ("oscEnabled", false));
    EXPECT_EQ (user->getIntValue ("oscPort"), port);
    EXPECT_EQ (user->getValue ("oscSendHost"), "127.0.0.1");
    EXPECT_EQ (user->getIntValue ("oscSendPort"), 9001);
    EXPECT_EQ (rig.questions.messages, juce::StringArray ("OSC ativo na porta " + juce::String (port) + "."));

    // "Cancelar" changes nothing; "Desativar" stops without a word.
    answer (cancel, fields ("1", "", "1"));
    EXPECT_TRUE (rig.main.getOscControl().isListening());
    EXPECT_EQ (user->getIntValue ("oscPort"), port);

    rig.questions.messages.clear();
    answer (deactivate);
    EXPECT_FALSE (rig.main.getOscControl().isListening());
    EXPECT_FALSE (user->getBoolValue ("oscEnabled", true));
    EXPECT_EQ (user->getIntValue ("oscPort"), port);
    EXPECT_TRUE (rig.questions.messages.isEmpty());

    // "Desativar" with a bad port still switches off but keeps the port.
    user->setValue ("oscEnabled", true);
    rig.main.applyOscSettings();
    ASSERT_TRUE (rig.main.getOscControl().isListening());
    answer (deactivate, fields ("0", "127.0.0.1", "9001"));
    EXPECT_FALSE (rig.main.getOscControl().isListening());
    EXPECT_FALSE (user->getBoolValue ("oscEnabled", true));
    EXPECT_EQ (user->getIntValue ("oscPort"), port);
    EXPECT_EQ (rig.questions.messages.size(), 1);

    // A port another program holds: its error alone, never "OSC ativo".
    juce::DatagramSocket holder;
    ASSERT_TRUE (holder.bindToPort (0, "127.0.0.1"));
    rig.questions.messages.clear();
    answer (activate, fields (juce::String (holder.getBoundPort()), "127.0.0.1", "9001"));
    EXPECT_FALSE (rig.main.getOscControl().isListening());
    ASSERT_EQ (rig.questions.messages.size(), 1);
    EXPECT_TRUE (rig.questions.messages[0].contains ("(em uso?)")) << rig.questions.messages[0];

    // A settings file edited by hand does not bind a port the system picks.
    rig.questions.messages.clear();
    user->setValue ("oscEnabled", true);
    user->setValue ("oscPort", "0");
    rig.main.applyOscSettings();
    EXPECT_FALSE (rig.main.getOscControl().isListening());
    EXPECT_EQ (rig.questions.messages.size(), 1);
}

TEST (MainWindows, UndoHistoryStepsToTheChosenEntry)
{
    ShellRig rig;
    const auto fresh = rig.main.getUndoHistoryMenu();
    EXPECT_EQ (texts (fresh), juce::StringArray (UndoHistoryMenu::currentStateText()));
    const auto* present = entry (fresh, "> Estado atual");
    ASSERT_NE (present, nullptr);
    EXPECT_FALSE (present->isEnabled);
    EXPECT_TRUE (present->isTicked);

    auto* undo = rig.session.getUndoManager();
    for (const auto* name : { "A", "B", "C", "D" })
    {
        undo->beginNewTransaction (name);
        rig.session.addTrack (name);
    }
    undo->undo();
    const auto tracks = [&rig] { return getTracks (rig.session.getProject()).getNumChildren(); };
    ASSERT_EQ (tracks(), 3);

    auto menu = rig.main.getUndoHistoryMenu();
    EXPECT_EQ (texts (menu), juce::StringArray ({ "  D  (refazer)", "> Estado atual", "  C", "  B", "  A" }));

    // "  A" is the third step back: the project loses all three tracks.
    juce::ChangeBroadcaster& state = rig.main.getEditState();
    sessiontest::ChangeCounter changes (state);
    entry (menu, "  A")->action();
    EXPECT_EQ (tracks(), 0);
    sessiontest::drainMessages();
    EXPECT_GE (changes.count, 1);

    menu = rig.main.getUndoHistoryMenu();
    EXPECT_EQ (texts (menu), juce::StringArray ({ "  D  (refazer)", "  C  (refazer)", "  B  (refazer)",
                                                  "  A  (refazer)", "> Estado atual" }));
    entry (menu, "  C  (refazer)")->action();
    EXPECT_EQ (tracks(), 3);
    EXPECT_EQ (undo->getUndoDescription(), "C");
}

TEST (MainWindows, MobileMenuHoldsEveryMenuOfTheMenuBar)
{
    ShellRig rig;
    const auto menu = rig.main.getMobileMenu();
    const auto names = rig.main.getMenuBarNames();
    EXPECT_EQ (texts (menu), names);

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        SCOPED_TRACE (it.getItem().text);
        ASSERT_NE (it.getItem().subMenu, nullptr);
        const auto index = names.indexOf (it.getItem().text);
        EXPECT_EQ (texts (*it.getItem().subMenu), texts (rig.main.getMenuForIndex (index, names[index])));
    }
}

TEST (MainWindows, FoldersOpenThroughTheLauncherWithThePathAsOneArgument)
{
    ShellRig rig;
    auto launcher = std::make_shared<shelltest::RecordingLauncher>();
    rig.main.getProjectFiles().setLauncher (launcher);
    const auto names = rig.main.getMenuBarNames();

    struct Case { const char* menu; const char* entry; juce::File folder; };
    const Case cases[] = {
        { "Opções", "Mostrar pasta de dados do Orvan...", rig.settings.getUserSettings()->getFile().getParentDirectory() },
        { "Arquivo", "Mostrar pasta de templates de projeto", templatesFolder().getChildFile ("Projetos") },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.entry);
        launcher->launched.clear();
        const auto menu = rig.main.getMenuForIndex (names.indexOf (utf8 (c.menu)), {});
        const auto* item = entry (menu, utf8 (c.entry));
        ASSERT_NE (item, nullptr);
        item->action();
        ASSERT_EQ (launcher->launched.size(), 1u);
        EXPECT_EQ (launcher->launched[0].joinIntoString ("|"), "xdg-open|" + c.folder.getFullPathName());
        EXPECT_TRUE (c.folder.isDirectory());
    }
}

TEST (MainWindows, DuplicatedProjectIsADeepCopyWithTheLiveEffectStates)
{
    ShellRig rig;
    auto track = rig.session.addTrack ("Baixo");
    auto fx = rig.session.addBuiltinEffect (track, "utility", -1);
    sessiontest::setFxParameter (rig.session, fx, 0, 0.73f);
    const auto name = rig.session.getTabName (0);

    rig.main.duplicateProjectInNewTab();
    rig.questions.settle();
    ASSERT_EQ (rig.session.getNumTabs(), 2);
    EXPECT_EQ (rig.session.getActiveTab(), 1);
    EXPECT_EQ (rig.session.getTabName (1), name + utf8 (" (cópia)"));

    // The copy plays the effect as it was set, not as it was last stored.
    const auto copiedTrack = getTracks (rig.session.getProject()).getChild (0);
    ASSERT_EQ (copiedTrack[IDs::name].toString(), "Baixo");
    const auto copiedFx = findById (copiedTrack, fx[IDs::id].toString());
    ASSERT_TRUE (copiedFx.isValid());
    EXPECT_NEAR (sessiontest::getFxParameter (rig.session, copiedFx, 0), 0.73f, 1.0e-4f);

    // Editing the copy leaves the original alone.
    rig.session.addTrack ("Nova");
    rig.main.selectProjectTab (0);
    rig.questions.settle();
    EXPECT_EQ (getTracks (rig.session.getProject()).getNumChildren(), 1);
}

TEST (MainWindows, FullScreenAndAlwaysOnTopShowTheWindowState)
{
    ShellRig rig;
    juce::DocumentWindow window ("Orvan", juce::Colours::black, juce::DocumentWindow::allButtons);
    window.setContentNonOwned (&rig.main, true);
    window.setVisible (true);

    for (const auto id : { cmdFullScreen, cmdAlwaysOnTop })
    {
        SCOPED_TRACE (id);
        const auto ticked = [&rig, id]
        {
            juce::ApplicationCommandInfo info (id);
            rig.main.getCommandInfo (id, info);
            return (info.flags & juce::ApplicationCommandInfo::isTicked) != 0;
        };
        EXPECT_FALSE (ticked());
        ASSERT_TRUE (rig.commands.invokeDirectly (id, false));
        EXPECT_TRUE (ticked());
        ASSERT_TRUE (rig.commands.invokeDirectly (id, false));
        EXPECT_FALSE (ticked());
    }

    window.clearContentComponent();
}

// The menus as the user opens them: the one-button menu with its tall rows,
// and the help bubble beside the highlighted entry of a menu-bar menu.
TEST (MainWindows, OpenedMenusHaveTallRowsAndShowHelpForTheHighlightedEntry)
{
    {
        WindowedShell shell;
        auto& rig = shell.rig;

        // An open menu closes itself as soon as another program on the
        // display takes the keyboard focus, which windows of tests running
        // beside this one do: each real menu is checked before the message
        // loop runs again.
        EXPECT_EQ (texts (rig.main.getMobileMenu()), rig.main.getMenuBarNames());
        rig.main.showMobileMenu();
        auto* mobile = juce::Component::getCurrentlyModalComponent();
        ASSERT_NE (mobile, nullptr);
        ASSERT_TRUE (mobile->isOnDesktop());
        // Nine entries of 40 px, plus the menu's borders.
        EXPECT_GE (mobile->getHeight(), 9 * 40);
        EXPECT_LT (mobile->getHeight(), 10 * 40);
        const auto image = mobile->createComponentSnapshot (mobile->getLocalBounds(), true, 1.0f);
        if (const auto keep = juce::SystemStats::getEnvironmentVariable ("ORVAN_KEEP_MENU_SNAPSHOT", {}); keep.isNotEmpty())
        {
            juce::File (keep).deleteFile();
            juce::FileOutputStream stream ((juce::File (keep)));
            juce::PNGImageFormat().writeImageToStream (image, stream);
        }
        // The menu paints its own panel colour, and text on it.
        EXPECT_EQ (image.getPixelAt (4, image.getHeight() - 4), Palette::panelBackground);
        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE (orvantest::runMessageLoopUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));

        // The entry a real menu paints highlighted is the one the help waits on.
        auto& help = MenuHelp::getInstance();
        help.shutdown();
        rig.main.getMenuForIndex (0, "Arquivo").showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&rig.main));
        auto* menu = juce::Component::getCurrentlyModalComponent();
        ASSERT_NE (menu, nullptr);
        menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        menu->createComponentSnapshot (menu->getLocalBounds());
        const auto highlighted = help.getHighlightedItem();
        EXPECT_EQ (highlighted, "Novo projeto");
        const auto menuBounds = menu->getScreenBounds();
        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE (orvantest::runMessageLoopUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
        EXPECT_TRUE (orvantest::runMessageLoopUntil ([&help] { return help.getHighlightedItem().isEmpty(); }));

        // Its help then shows in a bubble beside the menu while it stays
        // open, here a stand-in that no other program can close.
        juce::Component standIn;
        standIn.setBounds (menuBounds);
        standIn.enterModalState (false);
        help.itemHighlighted (highlighted, true);
        EXPECT_TRUE (orvantest::runMessageLoopUntil ([&help] { return help.isShowingBubble(); }));
        standIn.exitModalState (0);
        EXPECT_TRUE (orvantest::runMessageLoopUntil ([&help] { return ! help.isShowingBubble(); }));
        help.shutdown();
    }
}

// Typing right after the action list opens goes into its search box.
TEST (MainWindows, TheActionListSearchTakesTheFocusAsItOpens)
{
    ShellRig rig;
    rig.main.getWindows().showActionList();
    auto* list = dynamic_cast<ActionList*> (rig.main.getWindows().getActionListDialog()->getContentComponent());
    ASSERT_NE (list, nullptr);
    EXPECT_TRUE (orvantest::runMessageLoopUntil ([list] { return list->getSearchBox().hasKeyboardFocus (false); }, 3000));
    delete rig.main.getWindows().getActionListDialog();
}

// The undo history opens inside the main window: at the mouse when it is
// over the window, else near the window's top, never below the window.
TEST (MainWindows, UndoHistoryOpensInsideTheWindow)
{
    {
        WindowedShell shell;
        auto& rig = shell.rig;
        shell.window.setBounds (60, 40, 900, 600);
        const auto inside = rig.main.getScreenBounds();

        for (const auto mouse : { inside.getCentre(), inside.getBottomRight() + juce::Point<int> (30, 30) })
        {
            juce::Desktop::setMousePosition (mouse);
            rig.main.showUndoHistory();
            auto* menu = juce::Component::getCurrentlyModalComponent();
            ASSERT_NE (menu, nullptr);
            const auto bounds = menu->getScreenBounds();
            EXPECT_TRUE (inside.contains (bounds)) << bounds.toString() << " in " << inside.toString();
            if (inside.contains (mouse))
            {
                EXPECT_TRUE (menutest::openedAt (mouse));
            }
            orvantest::closeOpenMenus();
        }
    }
}

// While a menu is open no control shows its tooltip over it (a tip showing
// goes at the tooltip window's next tick, when the tip it asks for is empty).
TEST (MainWindows, NoTooltipWhileAMenuIsOpen)
{
    // Tooltips show only while the program has the focus.
    juce::Component focused;
    focused.setWantsKeyboardFocus (true);
    focused.setBounds (40, 40, 100, 60);
    focused.addToDesktop (0);
    focused.setVisible (true);
    focused.grabKeyboardFocus();
    ASSERT_TRUE (orvantest::runMessageLoopUntil ([] { return juce::Process::isForegroundProcess(); }, 3000));

    OrvanTooltipWindow tips;
    juce::TextButton button ("Gravar");
    button.setTooltip ("Gravar");
    EXPECT_TRUE (tips.getTipFor (button).startsWith ("Gravar\n"));

    // A stand-in for the menu's window: modal and temporary like it.
    juce::Component menu;
    menu.setBounds (200, 200, 150, 100);
    menu.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    menu.setVisible (true);
    menu.enterModalState (false);
    EXPECT_EQ (tips.getTipFor (button), juce::String());
    menu.exitModalState (0);
    menu.removeFromDesktop();
    EXPECT_TRUE (tips.getTipFor (button).startsWith ("Gravar\n"));
}

namespace
{
// The texts of the audio-device dialog the program opens just now, once they
// include filledWhen; the dialog is then closed.
juce::StringArray audioDeviceDialogTexts (ShellRig& rig, const char* filledWhen)
{
    rig.commands.invokeDirectly (cmdAudioDevice, false);
    juce::DocumentWindow* dialog = nullptr;
    orvantest::runMessageLoopUntil ([&]
    {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* w = dynamic_cast<juce::DocumentWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                if (w->getName() == utf8 ("Dispositivo de áudio"))
                    dialog = w;
        return dialog != nullptr;
    });
    if (dialog == nullptr)
        return {};
    // The selector fills its panels once it has looked at the devices.
    orvantest::runMessageLoopUntil ([&]
    {
        return orvantest::shownTexts (*dialog->getContentComponent()).contains (juce::String::fromUTF8 (filledWhen));
    }, 10000);
    orvantest::deliverPostedMessages();
    const auto texts = orvantest::shownTexts (*dialog->getContentComponent());
    juce::Component::SafePointer<juce::Component> gone (dialog);
    dialog->exitModalState (0);
    orvantest::runMessageLoopUntil ([&] { return gone == nullptr; });
    return texts;
}
} // namespace

// The device dialog in Portuguese, the texts JUCE builds around its
// translation included ("<< none >>" is made of "none").
TEST (MainWindows, TheAudioDeviceDialogReadsInPortuguese)
{
    orvantest::ScopedTranslation portuguese;
    {
        ShellRig rig;
        const auto texts = audioDeviceDialogTexts (rig, "Tipo de driver:");
        ASSERT_FALSE (texts.isEmpty());
        EXPECT_TRUE (texts.contains ("Tipo de driver:")) << texts.joinIntoString (" | ");
        EXPECT_EQ (orvantest::leftInEnglish (texts).joinIntoString (" | "), juce::String()) << texts.joinIntoString (" | ");
        for (const auto& text : texts)
            EXPECT_FALSE (text.contains ("none")) << text;
    }

    orvantest::JackServer jack;
    if (! jack.isRunning())
        GTEST_SKIP() << "JACK cannot start here (" << jack.problem << "); the dialog of an open device is not seen";

    ShellRig rig;
    const auto state = orvantest::JackServer::systemDeviceState();
    ASSERT_EQ (rig.engine.openDevice (&state), juce::String());

    const auto texts = audioDeviceDialogTexts (rig, "Taxa de amostragem:");
    for (const char* text : { "Testar", "Toca um tom de teste", "Taxa de amostragem:", "Tamanho do buffer:",
                              "<< nenhum >>" })
        EXPECT_TRUE (texts.contains (utf8 (text))) << text << " in " << texts.joinIntoString (" | ");
    EXPECT_EQ (orvantest::leftInEnglish (texts).joinIntoString (" | "), juce::String()) << texts.joinIntoString (" | ");
    rig.engine.getDeviceManager().closeAudioDevice();
}
