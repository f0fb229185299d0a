#include "MenuTestSupport.h"
#include "NameAnswers.h"
#include "TestBuilders.h"
#include "TestSupport.h"
#include "arrange/ArrangeView.h"
#include "arrange/TrackHeaderMenus.h"
#include "model/Identifiers.h"
#include "model/ProjectFile.h"
#include "model/ProjectTree.h"
#include "model/Session.h"
#include "ui/EditState.h"
#include "ui/TemplateMenus.h"

using TrackHeaderMenus::Devices;
using namespace menutest;

namespace
{
juce::String u (const char* text) { return juce::String::fromUTF8 (text); }

// The submenu at the path, or an empty menu.
juce::PopupMenu pathSub (const juce::PopupMenu& menu, const juce::String& path)
{
    const auto* item = find (menu, path);
    return item != nullptr && item->subMenu != nullptr ? *item->subMenu : juce::PopupMenu();
}

struct MenuFixture : ::testing::Test
{
    MenuFixture()  { templatesFolder().deleteRecursively(); }
    ~MenuFixture() override { templatesFolder().deleteRecursively(); }

    Session session { nullptr, nullptr };
    EditState edit;
    Devices devices;
    NameAnswers answers;

    juce::UndoManager* undo() const { return session.getUndoManager(); }

    juce::ValueTree track (const juce::String& name)
    {
        auto t = orvantest::addTrack (session, name, false);
        undo()->clearUndoHistory();
        return t;
    }

    juce::PopupMenu menu (juce::ValueTree t) { return TrackHeaderMenus::contextMenu (session, edit, t, devices, {}); }

    // The number of undo steps there are now.
    int steps() const
    {
        int n = 0;
        for (; undo()->canUndo(); ++n)
            undo()->undo();
        for (int i = 0; i < n; ++i)
            undo()->redo();
        return n;
    }
};
} // namespace

// Each input channel has a mono entry; whole pairs have a stereo one; no
// names fall back to "Entrada 1".
TEST (TrackHeaderInputs, MonoPerChannelAndStereoPerWholePair)
{
    struct Case { juce::StringArray names; juce::StringArray expected; };
    const Case cases[] = {
        { {}, { "Mono: Entrada 1" } },
        { { "In 1" }, { "Mono: In 1" } },
        { { "In 1", "In 2", "In 3" }, { "Mono: In 1", "Mono: In 2", "Mono: In 3", u ("Estéreo: In 1 / In 2") } },
        { { "A", "B", "C", "D" }, { "Mono: A", "Mono: B", "Mono: C", "Mono: D", u ("Estéreo: A / B"), u ("Estéreo: C / D") } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.names.joinIntoString (","));
        juce::StringArray got;
        for (const auto& choice : TrackHeaderMenus::inputChoices (c.names))
            got.add (choice.text);
        EXPECT_EQ (got, c.expected);
    }
    const auto four = TrackHeaderMenus::inputChoices ({ "A", "B", "C", "D" });
    EXPECT_EQ (four.back().channel, 2);
    EXPECT_TRUE (four.back().stereo);
}

// Choosing an input writes channel and stereo together as one step, and the
// menu built afterwards ticks that entry alone.
TEST_F (MenuFixture, InputEntryIsOneStepAndTicksItself)
{
    auto t = track ("Voz");
    devices.inputs = { "In 1", "In 2", "In 3" };
    const auto first = menu (t);
    EXPECT_EQ (texts (pathSub (first, u ("Entrada de gravação"))),
               strings ({ "Mono: In 1", "Mono: In 2", "Mono: In 3", "-", u ("Estéreo: In 1 / In 2") }));
    EXPECT_TRUE (ticked (first, u ("Entrada de gravação|Mono: In 1")));

    choose (first, u ("Entrada de gravação|Estéreo: In 1 / In 2"));
    EXPECT_EQ ((int) t[IDs::input], 0);
    EXPECT_TRUE ((bool) t[IDs::inputStereo]);
    EXPECT_EQ (undo()->getUndoDescription(), "Entrada da trilha");
    const auto after = menu (t);
    EXPECT_FALSE (ticked (after, u ("Entrada de gravação|Mono: In 1")));
    EXPECT_TRUE (ticked (after, u ("Entrada de gravação|Estéreo: In 1 / In 2")));

    choose (after, u ("Entrada de gravação|Mono: In 3"));
    EXPECT_EQ ((int) t[IDs::input], 2);
    EXPECT_FALSE ((bool) t[IDs::inputStereo]);
    undo()->undo();
    EXPECT_EQ ((int) t[IDs::input], 0);
    EXPECT_TRUE ((bool) t[IDs::inputStereo]);
}

// The extra hardware output exists only with an engine; with two outputs it
// offers the one pair and the hint to enable more.
TEST_F (MenuFixture, HardwareOutputsComeInPairsWithAHintForTwo)
{
    auto t = track ("Voz");
    const auto name = u ("Saída de hardware extra");
    EXPECT_EQ (find (menu (t), name), nullptr);

    devices.hasEngine = true;
    devices.outputs = { "Out 1", "Out 2" };
    const auto hint = u ("(ative mais saídas em Opções > Dispositivo de áudio)");
    const auto two = menu (t);
    EXPECT_EQ (texts (pathSub (two, name)), strings ({ "Nenhuma", "Out 1 / Out 2", hint }));
    EXPECT_FALSE (find (two, name + "|" + hint)->isEnabled);
    EXPECT_TRUE (ticked (two, name + "|Nenhuma"));

    devices.outputs = { "Out 1", "Out 2", "Out 3", "Out 4", "Out 5" };
    const auto five = menu (t);
    EXPECT_EQ (texts (pathSub (five, name)), juce::StringArray ({ "Nenhuma", "Out 1 / Out 2", "Out 3 / Out 4" }));
    choose (five, name + "|Out 3 / Out 4");
    EXPECT_EQ ((int) t[IDs::hwOut], 2);
    EXPECT_EQ (undo()->getUndoDescription(), u ("Saída de hardware"));
    EXPECT_TRUE (ticked (menu (t), name + "|Out 3 / Out 4"));
    EXPECT_FALSE (ticked (menu (t), name + "|Nenhuma"));
}

// The entries that write one property: each writes its value, under its own
// undo step or (view-only) without one, and is ticked afterwards.
TEST_F (MenuFixture, PropertyEntriesWriteTheirValue)
{
    devices.midiInputs.add ({ "Teclado", "kbd-id" });
    devices.midiOutputs.add ({ "Sintetizador", "out-id" });
    struct Case { const char* path; juce::Identifier property; juce::var value; const char* step; bool tickedAfter; };
    const Case cases[] = {
        { "Cor|Cor 3", IDs::colour, colourForTrack (2).toString(), "Cor da trilha", false },
        { "Monitorar entrada", IDs::monitor, true, "Monitorar entrada", true },
        { "Altura|120 px", IDs::height, 120, nullptr, false },
        { "Entrada MIDI|Teclado", IDs::midiInDevice, "kbd-id", "MIDI da trilha", true },
        { "Entrada MIDI|Canal|16", IDs::midiInChannel, 16, "MIDI da trilha", true },
        { "Saída MIDI (hardware)|Sintetizador", IDs::midiOutDevice, "out-id", "MIDI da trilha", true },
        { "Saída MIDI (hardware)|Canal|1", IDs::midiOutChannel, 1, "MIDI da trilha", true },
        { "Grupo (volume, mudo e solo juntos)|Grupo 8", IDs::trackGroup, 8, "Grupo de trilhas", true },
        { "Enviar para o master", IDs::masterSend, false, "Envio ao master", false },
        { "Automação|Modo: Trava (latch)", IDs::automode, "latch", "Modo de automação", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        auto t = track ("T");
        const auto path = u (c.path);
        const auto before = menu (t);
        if (c.tickedAfter)
        {
            EXPECT_FALSE (ticked (before, path));
        }
        choose (before, path);
        EXPECT_EQ (t[c.property], c.value);
        if (c.step == nullptr)
            EXPECT_FALSE (undo()->canUndo());
        else
        {
            EXPECT_EQ (undo()->getUndoDescription(), u (c.step));
            EXPECT_EQ (steps(), 1);
        }
        EXPECT_EQ (ticked (menu (t), path), c.tickedAfter);
    }

    // "Todos os teclados" and "Nenhuma" clear the device again.
    auto t = track ("U");
    t.setProperty (IDs::midiInDevice, "kbd-id", nullptr);
    t.setProperty (IDs::midiOutDevice, "out-id", nullptr);
    choose (menu (t), "Entrada MIDI|Todos os teclados");
    choose (menu (t), u ("Saída MIDI (hardware)|Nenhuma"));
    EXPECT_EQ (t[IDs::midiInDevice].toString(), "");
    EXPECT_EQ (t[IDs::midiOutDevice].toString(), "");
}

// A MIDI input on a track without an instrument puts the synthesiser first
// in its chain within the same step; a track with one gets no second.
TEST_F (MenuFixture, MidiInputAddsTheSynthFirstInOneStep)
{
    auto t = track ("Teclas");
    session.addBuiltinEffect (t, "eq", -1);
    undo()->clearUndoHistory();

    choose (menu (t), "Tipo de entrada|MIDI (todos os teclados)");
    EXPECT_EQ (t[IDs::inputType].toString(), "midi");
    auto chain = getFxChain (t, false, nullptr);
    ASSERT_EQ (chain.getNumChildren(), 2);
    EXPECT_EQ (chain.getChild (0)[IDs::type].toString(), "synth");
    EXPECT_TRUE (session.trackHasInstrument (t));
    EXPECT_EQ (undo()->getUndoDescription(), "Tipo de entrada");
    EXPECT_EQ (steps(), 1);
    EXPECT_TRUE (ticked (menu (t), "Tipo de entrada|MIDI (todos os teclados)"));

    undo()->undo();
    EXPECT_EQ (t.getProperty (IDs::inputType, "audio").toString(), "audio");
    ASSERT_EQ (chain.getNumChildren(), 1);
    EXPECT_EQ (chain.getChild (0)[IDs::type].toString(), "eq");

    undo()->redo();
    choose (menu (t), u ("Tipo de entrada|Áudio"));
    choose (menu (t), "Tipo de entrada|MIDI (todos os teclados)");
    EXPECT_EQ (chain.getNumChildren(), 2) << "the instrument there is kept, no second one";
}

// Outdent is greyed out at the top level; indent and outdent are one named
// step each.
TEST_F (MenuFixture, IndentAndOutdentFollowTheFolder)
{
    auto folder = track ("Pasta");
    auto t = track ("Baixo");
    const auto outdent = u ("Tirar da pasta (avançar)");
    EXPECT_FALSE (find (menu (t), outdent)->isEnabled);

    choose (menu (t), "Colocar na pasta acima (recuar)");
    EXPECT_EQ (t[IDs::parent].toString(), folder[IDs::id].toString());
    EXPECT_EQ (undo()->getUndoDescription(), "Recuar trilha");

    choose (menu (t), outdent);
    EXPECT_TRUE (t[IDs::parent].toString().isEmpty());
    EXPECT_EQ (undo()->getUndoDescription(), u ("Avançar trilha"));
    EXPECT_EQ (steps(), 2);

    // The first track has nothing above it: indenting adds no step.
    choose (menu (folder), "Colocar na pasta acima (recuar)");
    EXPECT_EQ (steps(), 2);
}

// "Volume" creates the envelope with its first point at the current volume
// and shows it; choosing it again after hiding only shows it.
TEST_F (MenuFixture, VolumeLaneIsCreatedOnceAndShownAgain)
{
    auto t = track ("Voz");
    t.setProperty (IDs::volume, 0.5, nullptr);
    const auto automation = u ("Automação");
    EXPECT_FALSE (ticked (menu (t), automation + "|Volume"));

    choose (menu (t), automation + "|Volume");
    auto envelope = session.getEnvelope (t, "volume", false);
    ASSERT_TRUE (envelope.isValid());
    ASSERT_EQ (envelope.getNumChildren(), 1);
    EXPECT_EQ ((double) envelope.getChild (0)[IDs::time], 0.0);
    EXPECT_NEAR ((double) envelope.getChild (0)[IDs::value], 0.5, 1e-6);
    EXPECT_EQ (session.getVisibleEnvelopes (t), juce::Array<juce::ValueTree> { envelope });
    EXPECT_EQ (undo()->getUndoDescription(), u ("Mostrar automação"));
    EXPECT_TRUE (ticked (menu (t), automation + "|Volume"));

    // Hidden from the lane's own menu, then shown again: still one envelope.
    choose (TrackHeaderMenus::envelopeLaneMenu (session, envelope), "Ocultar");
    EXPECT_TRUE (session.getVisibleEnvelopes (t).isEmpty());
    choose (menu (t), automation + "|Volume");
    EXPECT_EQ (t.getChildWithName (IDs::ENVELOPES).getNumChildren(), 1);
    EXPECT_EQ (session.getVisibleEnvelopes (t).size(), 1);
    EXPECT_EQ (steps(), 1);

    // "Pan" adds a second lane; hiding and showing all acts on both.
    choose (menu (t), automation + "|Pan");
    EXPECT_EQ (session.getVisibleEnvelopes (t).size(), 2);
    choose (menu (t), automation + "|Ocultar todas");
    EXPECT_TRUE (session.getVisibleEnvelopes (t).isEmpty());
    choose (menu (t), automation + "|Mostrar todas");
    EXPECT_EQ (session.getVisibleEnvelopes (t).size(), 2);
}

// The lane menu: "Ativo" toggles as one step, "Excluir envelope" removes it
// as one step.
TEST_F (MenuFixture, LaneMenuSwitchesAndDeletesItsEnvelope)
{
    auto t = track ("Voz");
    auto envelope = session.getEnvelope (t, "pan", true);
    undo()->clearUndoHistory();

    const auto lane = TrackHeaderMenus::envelopeLaneMenu (session, envelope);
    EXPECT_EQ (texts (lane), juce::StringArray ({ "Ativo", "Ocultar", "Excluir envelope" }));
    EXPECT_TRUE (ticked (lane, "Ativo"));
    choose (lane, "Ativo");
    EXPECT_FALSE ((bool) envelope[IDs::active]);
    EXPECT_EQ (undo()->getUndoDescription(), "Envelope ativo");
    EXPECT_FALSE (ticked (TrackHeaderMenus::envelopeLaneMenu (session, envelope), "Ativo"));

    choose (TrackHeaderMenus::envelopeLaneMenu (session, envelope), "Excluir envelope");
    EXPECT_FALSE (session.getEnvelope (t, "pan", false).isValid());
    EXPECT_EQ (undo()->getUndoDescription(), "Excluir envelope");
    undo()->undo();
    EXPECT_TRUE (session.getEnvelope (t, "pan", false).isValid());
}

// Each live effect gets a submenu of its parameters as lanes, each send an
// entry named after its destination.
TEST_F (MenuFixture, EffectParametersAndSendsAreLanes)
{
    auto t = track ("Voz");
    auto bus = track ("Reverb");
    auto fx = session.addBuiltinEffect (t, "eq", -1);
    auto send = session.addSend (t, bus);
    ASSERT_TRUE (send.isValid());
    const auto instance = session.getFx (fx[IDs::id].toString());
    ASSERT_TRUE (instance != nullptr && instance->processor != nullptr);
    const auto& parameters = instance->processor->getParameters();

    const auto automation = u ("Automação");
    const auto effects = texts (pathSub (menu (t), automation + "|" + fx[IDs::name].toString()));
    ASSERT_EQ (effects.size(), juce::jmin (parameters.size(), 128));
    EXPECT_EQ (effects[1], parameters[1]->getName (40));

    choose (menu (t), automation + "|" + fx[IDs::name].toString() + "|" + effects[1]);
    EXPECT_TRUE (session.getEnvelope (t, "fx:" + fx[IDs::id].toString() + ":1", false).isValid());

    const auto sendText = session.getParamLabel (t, "send:" + send[IDs::id].toString());
    EXPECT_TRUE (sendText.contains ("Reverb")) << sendText;
    choose (menu (t), automation + "|" + sendText);
    EXPECT_TRUE (session.getEnvelope (t, "send:" + send[IDs::id].toString(), false).isValid());
}

// Freezing a track with nothing to render shows the reason in a box titled
// "Congelar trilha" and adds no step.
TEST_F (MenuFixture, FreezeFailureIsShown)
{
    auto t = track ("Vazia");
    choose (menu (t), "Congelar trilha (renderiza itens + efeitos)");
    ASSERT_EQ (answers.messages.size(), 1);
    EXPECT_EQ (answers.messageTitles[0], "Congelar trilha");
    EXPECT_TRUE (answers.messages[0].isNotEmpty());
    EXPECT_FALSE (undo()->canUndo());
    EXPECT_EQ (find (menu (t), "Descongelar trilha"), nullptr);
}

// A track saved as a template from its menu is listed there and inserted
// right below the track as one step; a broken template shows its error.
TEST_F (MenuFixture, TrackTemplatesAreSavedAndInsertedBelow)
{
    auto first = track ("Voz");
    track ("Baixo");
    session.addBuiltinEffect (first, "eq", -1);
    undo()->clearUndoHistory();

    answers.text = " Minha/voz ";
    choose (menu (first), "Salvar como template de trilha...");
    EXPECT_EQ (answers.askedTitle, "Salvar template de trilha");
    EXPECT_EQ (answers.offeredText, "Voz");
    const auto saved = TemplateMenus::trackTemplatesFolder().getChildFile ("Minhavoz.orvantrack");
    ASSERT_TRUE (saved.existsAsFile());
    EXPECT_FALSE (undo()->canUndo());

    const auto list = pathSub (menu (first), "Inserir trilha de template");
    EXPECT_EQ (texts (list), juce::StringArray ({ "Minhavoz", "-", "Abrir pasta de templates" }));
    choose (list, "Minhavoz");
    const auto tracks = getTracks (session.getProject());
    ASSERT_EQ (tracks.getNumChildren(), 3);
    EXPECT_EQ (tracks.getChild (1)[IDs::name].toString(), "Voz");
    EXPECT_NE (tracks.getChild (1)[IDs::id], first[IDs::id]);
    EXPECT_EQ (getFxChain (tracks.getChild (1), false, nullptr).getNumChildren(), 1);
    EXPECT_EQ (undo()->getUndoDescription(), "Inserir trilha de template");
    EXPECT_EQ (steps(), 1);

    ASSERT_TRUE (TemplateMenus::trackTemplatesFolder().getChildFile ("Quebrado.orvantrack").replaceWithText ("<nada/>"));
    choose (menu (first), "Inserir trilha de template|Quebrado");
    EXPECT_EQ (tracks.getNumChildren(), 3);
    ASSERT_EQ (answers.messages.size(), 1);
    EXPECT_EQ (answers.messageTitles[0], "Orvan");
    EXPECT_TRUE (answers.messages[0].contains ("Quebrado.orvantrack")) << answers.messages[0];

    // The folder entry goes to the window's opener.
    juce::Array<juce::File> opened;
    edit.onOpenFolder = [&] (const juce::File& f) { opened.add (f); };
    choose (menu (first), "Inserir trilha de template|Abrir pasta de templates");
    EXPECT_EQ (opened, juce::Array<juce::File> { TemplateMenus::trackTemplatesFolder() });
}

// "Inserir trilha abaixo" selects the new track once the header column has
// its header; "Excluir trilha" removes the track, and with it the header whose
// menu it came from, as one step.
TEST_F (MenuFixture, InsertBelowSelectsTheNewTrackAfterTheHeadersAreRebuilt)
{
    track ("A");
    track ("B");
    ArrangeView view (session, edit);
    view.setSize (1200, 500);
    ASSERT_EQ (view.getHeaders().size(), 2);
    juce::Component::SafePointer<TrackHeader> opener (view.getHeaders()[0]);

    choose (opener->buildMenu(), "Inserir trilha abaixo");
    const auto tracks = getTracks (session.getProject());
    ASSERT_EQ (tracks.getNumChildren(), 3);
    const auto added = tracks.getChild (1);
    EXPECT_EQ (edit.selTrack, added[IDs::id].toString());
    ASSERT_EQ (view.getHeaders().size(), 3);
    EXPECT_EQ (view.getHeaders()[1]->getTrack(), added);
    EXPECT_EQ (undo()->getUndoDescription(), "Inserir trilha");

    // The header that opened the menu goes with its track while the entry runs.
    juce::Component::SafePointer<TrackHeader> doomed (view.getHeaders()[1]);
    choose (doomed->buildMenu(), "Excluir trilha");
    EXPECT_EQ (doomed.getComponent(), nullptr) << "the deleted track's header is gone";
    EXPECT_EQ (tracks.getNumChildren(), 2);
    EXPECT_EQ (view.getHeaders().size(), 2);
    EXPECT_EQ (undo()->getUndoDescription(), "Excluir trilha");
}

// A right-click on the header or its name selects the track and opens the
// context menu, whose "Renomear" starts the name editor; a click on a lane
// box opens that lane's menu.
TEST_F (MenuFixture, HeaderOpensItsMenusFromTheMouse)
{
    auto t = track ("Voz");
    session.getEnvelope (t, "volume", true);
    TrackHeader header (session, edit, t);
    header.setSize (350, session.getLaneHeight (t));
    header.addToDesktop (0);
    header.setVisible (true);

    // The header hears its name label's presses as a listener: the event
    // names the label then.
    const auto press = [&header] (juce::Component& on, juce::Point<int> at, juce::ModifierKeys mods)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        header.mouseDown (juce::MouseEvent (source, at.toFloat(), mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &on, &on, now,
                                            at.toFloat(), now, 1, false));
    };
    // Whether a menu was open; it is closed and gone afterwards.
    const auto closeMenus = []
    {
        const bool open = juce::PopupMenu::dismissAllActiveMenus();
        orvantest::runMessageLoopUntil ([] { return ! juce::PopupMenu::dismissAllActiveMenus(); }, 2000);
        return open;
    };
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::popupMenuClickModifier);
    const int L = session.getItemLaneHeight (t);

    for (auto* target : { (juce::Component*) &header, (juce::Component*) &header.nameLabel })
    {
        edit.selTrack.clear();
        press (*target, { 5, 5 }, right);
        EXPECT_EQ (edit.selTrack, t[IDs::id].toString());
        EXPECT_TRUE (closeMenus());
    }

    edit.selTrack.clear();
    press (header, { 40, L + 20 }, juce::ModifierKeys::leftButtonModifier);
    EXPECT_TRUE (edit.selTrack.isEmpty()) << "a lane click does not select";
    EXPECT_TRUE (closeMenus());
    press (header, { 40, L + 70 }, juce::ModifierKeys::leftButtonModifier);
    EXPECT_FALSE (closeMenus()) << "no second lane";

    choose (header.buildMenu(), "Renomear");
    EXPECT_TRUE (header.nameLabel.isBeingEdited());
    header.nameLabel.hideEditor (true);
}
