/*
 * Checks that the effect-chain component, its add menu and its window stay in step with the
 * session's project tree. Effects are added through the session or straight into the tree, the
 * component is driven by direct calls, and the results are read back from the tree, the undo
 * history and what the component shows: selected row, editor, label and painted dot. Edits also
 * arrive from outside the component, and it has to follow them. Weak pointers watch effect
 * instances, because an editor must go before the processor it shows, and a removed effect must
 * leave no instance behind.
 */
#include "MixerTestSupport.h"
#include "HeldQuestions.h"
#include "engine/PluginHost.h"
#include "mixer/FxChainComponent.h"
#include "mixer/FxChainWindow.h"
#include "effects/BuiltinFactory.h"
#include "effects/Convolution.h"
#include "ui/Questions.h"
#include "ui/TextFormats.h"

namespace
{
// Each test gets a new fixture with one track. The helpers read the project tree again on every
// call, so their results follow undo and edits made elsewhere.
struct FxChainFixture : MixerFixture
{
    // Initialised after the MixerFixture base is constructed, so track() can rely on what the base
    // has set up.
    juce::ValueTree trackNode = track ("Baixo");

    // Asks for the chain without creating it, so the result may be an invalid tree when the track
    // has none.
    juce::ValueTree chainOf() const { return getFxChain (trackNode, false, nullptr); }

    // The effect ids in chain order. Iterating an invalid tree visits nothing, so a track without
    // a chain gives an empty array.
    juce::StringArray ids() const
    {
        juce::StringArray result;
        for (auto fx : chainOf())
            result.add (fx[IDs::id].toString());
        return result;
    }
};

// Names the entries that open a submenu, in menu order. The iterator does not descend, so deeper
// levels and plain entries are left out.
juce::StringArray subMenuNames (juce::PopupMenu& menu)
{
    juce::StringArray names;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().subMenu != nullptr)
            names.add (it.getItem().text);
    return names;
}

// Returns null both when no entry has this text and when the entry opens no submenu. The pointer
// belongs to the menu's item, so it must be looked up again once the menu is replaced.
juce::PopupMenu* findSubMenu (juce::PopupMenu& menu, const juce::String& text)
{
    auto* item = MixerFixture::MixerFixture::findItem (menu, text);
    return item != nullptr ? item->subMenu.get() : nullptr;
}
} // namespace

TEST_F (FxChainFixture, InsertGoesAfterTheSelectedRowOrToTheEnd)
{
    for (int i = 0; i < 3; ++i)
        addEffect (trackNode, false);
    const auto before = ids();

    FxChainComponent chain (session, trackNode, {});
    EXPECT_EQ (chain.getSelectedRow(), 0);   // the first effect is shown on opening

    // With row 1 of three selected, the new effect lands at index 2, and the selection and editor
    // move to it.
    chain.selectRow (1);
    chain.insertBuiltin ("delay");
    ASSERT_EQ (chainOf().getNumChildren(), 4);
    EXPECT_EQ (chainOf().getChild (2)[IDs::type].toString(), "delay");
    EXPECT_EQ (chain.getSelectedRow(), 2);
    EXPECT_EQ (chain.getEditorFxId(), chainOf().getChild (2)[IDs::id].toString());
    EXPECT_NE (chain.getEditor(), nullptr);

    // One undo step takes the insertion back.
    undo()->undo();
    EXPECT_EQ (ids(), before);

    // Undo has brought the chain back to three effects. With no row selected the insertion
    // appends, so the new one is at index 3.
    chain.selectRow (-1);
    chain.insertBuiltin ("eq");
    EXPECT_EQ (chainOf().getChild (3)[IDs::type].toString(), "eq");
    EXPECT_EQ (chain.getSelectedRow(), 3);
}

TEST_F (FxChainFixture, RemovingSelectsTheNextLastRowAndEmptyShowsTheLabel)
{
    addEffect (trackNode, false);
    addEffect (trackNode, false);
    FxChainComponent chain (session, trackNode, {});

    chain.selectRow (1);
    ASSERT_NE (chain.getEditor(), nullptr);
    // Row 1 was the last of two, so no effect follows it and the selection falls back to row 0.
    chain.removeRow (1);
    EXPECT_EQ (chainOf().getNumChildren(), 1);
    EXPECT_EQ (chain.getSelectedRow(), 0);
    EXPECT_EQ (chain.getEditorFxId(), chainOf().getChild (0)[IDs::id].toString());

    chain.removeRow (0);
    EXPECT_EQ (chainOf().getNumChildren(), 0);
    EXPECT_EQ (chain.getSelectedRow(), -1);
    EXPECT_EQ (chain.getEditor(), nullptr);
    EXPECT_TRUE (chain.getLabel().isVisible());
    EXPECT_TRUE (chain.getLabel().getText().startsWith ("Nenhum efeito."));
    EXPECT_FALSE (chain.getBypassButton().isEnabled());

    // Removing nothing does nothing.
    const auto actions = undo()->getNumActionsInCurrentTransaction();
    // The chain is empty, so row 0 no longer exists. Counting the actions of the open transaction
    // would reveal even an edit that started no new undo step.
    chain.removeRow (0);
    EXPECT_EQ (undo()->getNumActionsInCurrentTransaction(), actions);
}

TEST_F (FxChainFixture, MovesAtTheEndsAddNoUndoStep)
{
    addEffect (trackNode, false);
    addEffect (trackNode, false);
    const auto before = ids();
    FxChainComponent chain (session, trackNode, {});

    // Up from row 0 and down from row 1 of two both have nowhere to go. canUndo() stays false only
    // if neither the setup nor these moves recorded anything.
    chain.selectRow (0);
    chain.moveSelectedUp();
    chain.selectRow (1);
    chain.moveSelectedDown();
    EXPECT_FALSE (undo()->canUndo());
    EXPECT_EQ (ids(), before);

    // Row 1 is still selected from the edge check above, so this swaps the two effects and the
    // selection follows the moved one to row 0.
    chain.moveSelectedUp();
    EXPECT_EQ (ids()[0], before[1]);
    EXPECT_EQ (ids()[1], before[0]);
    EXPECT_EQ (chain.getSelectedRow(), 0);
    EXPECT_EQ (chain.getEditorFxId(), before[1]);   // the editor follows the effect
    EXPECT_EQ (undo()->getUndoDescription(), "Mover efeito");

    chain.moveSelectedDown();
    EXPECT_EQ (ids(), before);
    EXPECT_EQ (chain.getSelectedRow(), 1);
}

TEST_F (FxChainFixture, UndoingARemovalRestoresTheEffectWithItsSettings)
{
    addEffect (trackNode, false);
    auto fx = addEffect (trackNode, false);
    const auto id = fx[IDs::id].toString();
    // Set before the removal, so finding 0.8 after the undo shows that the removal kept the live
    // parameter value.
    sessiontest::setFxParameter (session, fx, 0, 0.8f);

    FxChainComponent chain (session, trackNode, {});
    chain.selectRow (1);
    // A shared pointer here would keep the instance alive by itself, and the expiry check below
    // could not succeed.
    std::weak_ptr<FxInstance> shown = session.getFx (id);
    chain.removeRow (1);
    EXPECT_EQ (chain.getEditorFxId(), ids()[0]);
    EXPECT_TRUE (shown.expired());   // the old editor let its processor go

    undo()->undo();
    ASSERT_EQ (ids()[1], id);
    EXPECT_NEAR (sessiontest::getFxParameter (session, chainOf().getChild (1), 0), 0.8f, 1.0e-4);

    // The instance shown earlier has expired, so this editor has to be built on a new one carrying
    // the same id.
    chain.selectRow (1);
    ASSERT_NE (chain.getEditor(), nullptr);
    EXPECT_EQ (chain.getEditorFxId(), id);
}

TEST_F (FxChainFixture, TheEditorOutlivesNoProcessorWhenTheEffectGoesElsewhere)
{
    auto fx = addEffect (trackNode, false);
    FxChainComponent chain (session, trackNode, {});
    ASSERT_NE (chain.getEditor(), nullptr);

    // Removed by someone else (a script, the strip, undo): the editor goes
    // at once and the processor is released with it, not before.
    std::weak_ptr<FxInstance> live = session.getFx (fx[IDs::id].toString());
    // Goes through the session, not the component. No message loop runs before the checks, so the
    // editor has to be dropped during this call.
    session.removeEffect (fx);
    EXPECT_EQ (chain.getEditor(), nullptr);
    EXPECT_TRUE (chain.getEditorFxId().isEmpty());
    EXPECT_TRUE (live.expired());
}

TEST_F (FxChainFixture, BypassFromToggleRowAndElsewhere)
{
    auto fx = addEffect (trackNode, false);
    FxChainComponent chain (session, trackNode, {});

    // The synchronous notification runs the button's listeners before the call returns, so the
    // property can be checked on the next line.
    chain.getBypassButton().setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE ((bool) fx[IDs::bypass]);
    EXPECT_EQ (undo()->getUndoDescription(), "Bypass");

    chain.toggleBypass (0);
    EXPECT_FALSE ((bool) fx[IDs::bypass]);

    // A change from the strip shows here at once.
    fx.setProperty (IDs::bypass, true, nullptr);
    EXPECT_TRUE (chain.getBypassButton().getToggleState());

    // The dot of a bypassed effect is dim, of a live one accent.
    chain.setSize (660, 360);
    // Renders the list into an image without needing a window on screen. The sampled pixel (12,
    // 13) lies in the first row's dot.
    auto image = chain.getList().createComponentSnapshot (chain.getList().getLocalBounds(), false);
    EXPECT_EQ (image.getPixelAt (12, 13), Palette::textDim);
    fx.setProperty (IDs::bypass, false, nullptr);
    image = chain.getList().createComponentSnapshot (chain.getList().getLocalBounds(), false);
    EXPECT_EQ (image.getPixelAt (12, 13), Palette::accent);
}

TEST (FxChainSizes, EditorRoom)
{
    // The wanted size is the editor's plus 240 by 40, but at least 600 by 300. So 400x300 gives
    // 640x340, 300x200 would give 540x240 and is raised to the minimum, 360x260 meets it exactly,
    // and one pixel more each way gives 601x301.
    const struct { int w, h, wantW, wantH; } cases[] = {
        { 400, 300, 640, 340 },
        { 300, 200, 600, 300 },
        { 360, 260, 600, 300 },
        { 361, 261, 601, 301 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (FxChainComponent::preferredSizeFor (c.w, c.h), juce::Point<int> (c.wantW, c.wantH))
            << c.w << "x" << c.h;
}

TEST_F (FxChainFixture, AMissingPluginSaysSoAndKeepsItsState)
{
    juce::ValueTree fx (IDs::FX);
    fx.setProperty (IDs::id, "missing-1", nullptr);
    fx.setProperty (IDs::kind, "plugin", nullptr);
    fx.setProperty (IDs::name, "Compressor Distante", nullptr);
    fx.setProperty (IDs::desc, "<PLUGIN name=\"Compressor Distante\" format=\"VST3\" uniqueId=\"1234\"/>", nullptr);
    fx.setProperty (IDs::state, "c3RhdGUgZGUgdW0gcGx1Z2lu", nullptr);
    // Passing true creates the chain if the track has none. The node goes straight into the tree,
    // past the session's insertion calls, as no plug-in could be loaded for it.
    getFxChain (trackNode, true, nullptr).addChild (fx, -1, nullptr);
    ASSERT_EQ (session.getFx ("missing-1"), nullptr);

    FxChainComponent chain (session, trackNode, {});
    EXPECT_EQ (chain.getEditor(), nullptr);
    EXPECT_EQ (chain.getLabel().getText(), utf8 ("Efeito indisponível (plugin não encontrado neste computador)."));
    EXPECT_TRUE (chain.getLabel().isVisible());
    // Unlike with an empty chain, there is still an effect node to hold the bypass property.
    EXPECT_TRUE (chain.getBypassButton().isEnabled());

    // The row's dot is red.
    chain.setSize (660, 360);
    auto image = chain.getList().createComponentSnapshot (chain.getList().getLocalBounds(), false);
    EXPECT_EQ (image.getPixelAt (12, 13), Palette::danger);

    orvantest::TempFolder folder;
    const auto file = folder.child ("perdido.orvan");
    juce::String error;
    ASSERT_TRUE (session.saveProject (file, error)) << error;
    ASSERT_TRUE (session.openProject (file, error)) << error;
    // Depth-first search that returns an invalid tree when nothing matches. It is a std::function
    // because the lambda has to call itself by name. Searching from the reopened project avoids
    // relying on nodes obtained before the reload.
    std::function<juce::ValueTree (juce::ValueTree)> find = [&] (juce::ValueTree node)
    {
        if (node.hasType (IDs::FX) && node[IDs::id].toString() == "missing-1")
            return node;
        for (auto child : node)
            if (auto f = find (child); f.isValid())
                return f;
        return juce::ValueTree();
    };
    const auto reloaded = find (session.getProject());
    ASSERT_TRUE (reloaded.isValid());
    EXPECT_EQ (reloaded[IDs::state].toString(), "c3RhdGUgZGUgdW0gcGx1Z2lu");
}

TEST (FxChainMenu, MakersSortByCodePointAndBuiltinsAreListed)
{
    sessiontest::FakeEngine engine;
    PluginHost host;
    Session session (&engine, &host);
    auto track = orvantest::addTrack (session, "Voz", false);

    FxChainComponent chain (session, track, {});
    auto menu = chain.buildAddMenu();
    auto* plugins = findSubMenu (menu, "Plugins");
    ASSERT_NE (plugins, nullptr);
    ASSERT_NE (MixerFixture::findItem (*plugins, "(nenhum plugin encontrado)"), nullptr);
    EXPECT_FALSE (MixerFixture::findItem (*plugins, "(nenhum plugin encontrado)")->isEnabled);

    // "b" goes in before "A", yet the submenus must come out by code point: "(" is 40, "A" 65 and
    // "b" 98.
    for (auto maker : { "b", "A", "" })
    {
        juce::PluginDescription d;
        d.name = juce::String ("Efeito ") + maker;
        d.manufacturerName = maker;
        d.pluginFormatName = "VST3";
        d.fileOrIdentifier = juce::String ("/nao/existe/") + maker + ".vst3";
        // The list replaces an entry that has the same file and id, so each description needs its
        // own to stay separate.
        d.uniqueId = (int) juce::String (maker).hashCode();
        // Gives one entry the "(instrumento)" mark that is looked for below.
        d.isInstrument = juce::String (maker) == "A";
        host.knownList.addType (d);
    }

    menu = chain.buildAddMenu();
    EXPECT_EQ (subMenuNames (menu), juce::StringArray ({ "Efeitos do Orvan", "Instrumentos do Orvan", "Plugins" }));
    // The earlier pointer led into the menu just replaced, so the submenu has to be found again.
    plugins = findSubMenu (menu, "Plugins");
    ASSERT_NE (plugins, nullptr);
    EXPECT_EQ (subMenuNames (*plugins), juce::StringArray ({ "(sem fabricante)", "A", "b" }));
    ASSERT_NE (findSubMenu (*plugins, "A"), nullptr);
    EXPECT_NE (MixerFixture::findItem (*findSubMenu (*plugins, "A"), "Efeito A  (instrumento)  [VST3]"), nullptr);
    EXPECT_NE (MixerFixture::findItem (menu, "Gerenciar / procurar plugins..."), nullptr);

    // Every built-in is offered once, in its own submenu.
    int builtins = 0;
    for (auto name : { "Efeitos do Orvan", "Instrumentos do Orvan" })
        for (juce::PopupMenu::MenuItemIterator it (*findSubMenu (menu, name)); it.next();)
            ++builtins;
    EXPECT_EQ (builtins, (int) listBuiltinProcessors().size());
}

TEST_F (FxChainFixture, AFailedPluginInsertWarnsAndChangesNothing)
{
    // Collects messages as "title: text" instead of showing them, so the test can read the warning
    // without a dialog.
    struct Recorder : Questions
    {
        juce::StringArray seen;
        void showMessage (const juce::String& title, const juce::String& text, Icon) override { seen.add (title + ": " + text); }
    } questions;
    Questions::install (&questions);

    juce::PluginDescription d;
    d.name = "Fantasma";
    d.pluginFormatName = "VST3";
    d.fileOrIdentifier = "/nao/existe.vst3";
    FxChainComponent chain (session, trackNode, {});
    chain.insertPlugin (d);
    // Uninstalled before the assertions, since a failing ASSERT leaves the test at once and the
    // installed pointer would outlive this local object.
    Questions::install (nullptr);

    ASSERT_EQ (questions.seen.size(), 1);
    EXPECT_TRUE (questions.seen[0].startsWith ("Orvan: ")) << questions.seen[0];
    // "Orvan: " takes 7 characters, so a length above 10 means at least 4 characters of actual
    // message.
    EXPECT_GT (questions.seen[0].length(), 10);
    // Accepts either no chain or an empty one.
    EXPECT_FALSE (chainOf().isValid() && chainOf().getNumChildren() > 0);
}

TEST_F (FxChainFixture, TheWindowNamesItsTrackAndOnlyGrows)
{
    addEffect (trackNode, false);
    FxChainWindow window (session, trackNode, {});
    EXPECT_EQ (window.getName(), "FX: Baixo");
    EXPECT_EQ (FxChainWindow::titleFor (session.getProject().getChildWithName (IDs::MASTER)), "FX: Master");
    EXPECT_EQ (window.getContentComponent()->getWidth(), 660);
    EXPECT_EQ (window.getContentComponent()->getHeight(), 360);

    // The title keeps the name the track had when the window opened.
    trackNode.setProperty (IDs::name, "Outro nome", nullptr);
    EXPECT_EQ (window.getName(), "FX: Baixo");

    const auto width = window.getWidth();
    // A preferred size narrower than the window leaves its width alone, while the 900 by 700
    // request below enlarges it.
    window.getChain().onPreferredSize (500, 200);
    EXPECT_EQ (window.getWidth(), width);
    window.getChain().onPreferredSize (900, 700);
    EXPECT_EQ (window.getWidth(), 900);
    EXPECT_GE (window.getContentComponent()->getHeight(), 700);

    window.closeButtonPressed();
    EXPECT_FALSE (window.isVisible());
}

// An effect editor's file question goes through the program's questions.
TEST_F (FxChainFixture, AnEffectEditorAsksForItsFileThroughTheQuestions)
{
    HeldQuestions questions;
    session.addBuiltinEffect (trackNode, "convolution", -1);
    FxChainComponent chain (session, trackNode, {});
    auto* editor = dynamic_cast<ConvolutionEditor*> (chain.getEditor());
    ASSERT_NE (editor, nullptr);
    // triggerClick() posts the click instead of running it, so the message loop has to turn before
    // the question appears.
    editor->loadButton.triggerClick();
    ASSERT_TRUE (orvantest::runMessageLoopUntil ([&] { return questions.chooser.has_value(); }));
    EXPECT_EQ (questions.chooser->kind, HeldQuestions::Kind::open);
    EXPECT_EQ (questions.chooser->title, "Resposta ao impulso (IR)");
    EXPECT_EQ (questions.chooser->pattern, "*.wav;*.aif;*.aiff;*.flac");
    // Answers the pending question with no file while the editor that asked still exists.
    questions.choose ({});
}
