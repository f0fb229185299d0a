/*
 * Builds the popup menus for a track and for an automation envelope. Each builder reads the tree's
 * present values to tick entries and hands every choice a closure that writes the result back
 * later, so ticks and toggled values describe the moment the menu was built. The context menu
 * combines a device snapshot, the smaller builders here and the automation menu. Undoable actions
 * first open a transaction through beginStep, then write with the undo manager or call the
 * session; view-only writes pass a null undo manager. The captured trees are handles to shared
 * data, so writing through a copy changes the project itself.
 */
#include "arrange/TrackHeaderMenus.h"

#include "engine/EngineLink.h"
#include "model/Identifiers.h"
#include "model/ProjectTree.h"
#include "model/Session.h"
#include "ui/EditState.h"
#include "ui/OutputSide.h"
#include "ui/Questions.h"
#include "ui/TemplateMenus.h"
#include "ui/TextFormats.h"

namespace
{
// Upper limit on entries in one effect's submenu: an effect with 500 parameters offers indices 0
// to 127 here.
constexpr int maxAutomatedParameters = 128;

// Opens the named undo step; the edits that follow go through the returned
// undo manager.
juce::UndoManager* beginStep (Session& session, const juce::String& name)
{
    // Without an undo manager the null is handed on, and ValueTree accepts it as a plain write
    // that cannot be undone.
    auto* undo = session.getUndoManager();
    if (undo != nullptr)
        undo->beginNewTransaction (name);
    return undo;
}

// An action that writes one property of the tree as a named undo step.
std::function<void()> setter (Session& session, juce::ValueTree tree, const juce::Identifier& property,
                              juce::var value, const juce::String& step)
{
    // The closure outlives this call, so everything but the session is captured by value. It is
    // mutable because setProperty is not const and a captured copy otherwise would be. The value
    // is fixed now: a toggle passes the already inverted value.
    return [&session, tree, property, value, step]() mutable
    {
        // beginStep runs while the arguments are evaluated, so the new transaction is open before
        // the write reaches the undo manager. Choosing the value already stored adds no change to
        // it.
        tree.setProperty (property, value, beginStep (session, step));
    };
}

// Gives the device and channel entries of both MIDI directions the same undo step name.
std::function<void()> midiSetter (Session& session, juce::ValueTree track, const juce::Identifier& property,
                                  juce::var value)
{
    return setter (session, track, property, std::move (value), "MIDI da trilha");
}

// "Canal": the first entry for 0, then 1 ... 16.
juce::PopupMenu channelMenu (Session& session, juce::ValueTree track, const juce::Identifier& property,
                             const juce::String& zeroText)
{
    juce::PopupMenu menu;
    // A missing property reads as 0 and ticks the first entry. A stored number outside 0 to 16
    // leaves the whole submenu unticked.
    const int current = track.getProperty (property, 0);
    for (int channel = 0; channel <= 16; ++channel)
        menu.addItem (channel == 0 ? zeroText : juce::String (channel), true, current == channel,
                      midiSetter (session, track, property, channel));
    return menu;
}

// "none" first, then one entry per device, ticked by its identifier; a
// separator and the channel submenu close it.
juce::PopupMenu midiDeviceMenu (Session& session, juce::ValueTree track, const juce::Identifier& deviceProperty,
                                const juce::Identifier& channelProperty, const juce::Array<juce::MidiDeviceInfo>& devices,
                                const juce::String& noneText, const juce::String& allChannelsText)
{
    juce::PopupMenu menu;
    const auto current = track.getProperty (deviceProperty).toString();
    // A missing property converts to an empty string, so this entry is ticked for a track that
    // never had a device set. Choosing it stores an empty string instead of removing the property.
    menu.addItem (noneText, true, current.isEmpty(), midiSetter (session, track, deviceProperty, juce::String()));
    // Names are shown but identifiers are compared and stored. If the stored device is not in the
    // list, nothing is ticked, and its identifier stays in the track until another entry is
    // chosen.
    for (const auto& device : devices)
        menu.addItem (device.name, true, current == device.identifier,
                      midiSetter (session, track, deviceProperty, device.identifier));
    menu.addSeparator();
    menu.addSubMenu ("Canal", channelMenu (session, track, channelProperty, allChannelsText));
    return menu;
}

// Position of the track under its tree parent, or -1 when it is detached. The insert actions call
// this when they run, not when the menu is built, so they see the present order: a track at 2
// gives 3 as the place below it, while -1 is passed on as -1.
int indexAmongSiblings (const juce::ValueTree& track)
{
    const auto parent = track.getParent();
    return parent.isValid() ? parent.indexOf (track) : -1;
}

void warn (const juce::String& title, const juce::String& text)
{
    Questions::current().showMessage (title, text, Questions::Icon::warning);
}

// Returns an action that asks for a name, starting from the track's own, and saves in the
// callback. That callback holds its own copy of the track handle, so it does not depend on this
// closure still existing.
std::function<void()> saveAsTemplate (Session& session, juce::ValueTree track)
{
    return [&session, track]
    {
        TemplateMenus::askName (nullptr, "Salvar template de trilha", track[IDs::name].toString(),
                                [&session, track] (const juce::String& name, bool withItems)
        {
            if (! TemplateMenus::saveTrackTemplate (session, track, name, withItems))
                warn ("Orvan", utf8 ("Não foi possível salvar o template."));
        });
    };
}

// The saved track templates; a chosen one arrives right below the track.
juce::PopupMenu trackTemplateList (Session& session, EditState& editState, juce::ValueTree track)
{
    const auto insert = [&session, track] (const juce::File& file)
    {
        const int index = indexAmongSiblings (track);
        juce::String error;
        // A warning needs both an empty result and an error text; an empty result without a text
        // ends silently.
        if (TemplateMenus::insertTrackTemplate (session, file, index < 0 ? -1 : index + 1, error).isEmpty()
            && error.isNotEmpty())
            warn ("Orvan", error);
    };
    return TemplateMenus::listMenu (TemplateMenus::trackTemplatesFolder(), "*.orvantrack", insert,
                                    [&editState] (const juce::File& folder)
                                    {
                                        if (editState.onOpenFolder)
                                            editState.onOpenFolder (folder);
                                    });
}
} // namespace

TrackHeaderMenus::Devices TrackHeaderMenus::Devices::of (Session& session)
{
    Devices devices;
    devices.hasEngine = session.getEngine() != nullptr;
    if (auto* engine = session.getEngine())
    {
        devices.inputs = engine->getInputChannelNames();
        devices.outputs = engine->getOutputChannelNames();
        devices.midiInputs = engine->getMidiInputDevices();
    }
    devices.midiOutputs = juce::MidiOutput::getAvailableDevices();
    return devices;
}

// Mono entries come first, which lets contextMenu put one separator before the stereo block. Three
// names A, B, C give mono 0, 1, 2 and one stereo entry A / B at channel 0; C has no partner and
// stays mono only.
std::vector<TrackHeaderMenus::InputChoice> TrackHeaderMenus::inputChoices (const juce::StringArray& inputNames)
{
    const auto names = inputNames.isEmpty() ? juce::StringArray ("Entrada 1") : inputNames;
    std::vector<InputChoice> choices;
    for (int j = 0; j < names.size(); ++j)
        choices.push_back ({ "Mono: " + names[j], j, false });
    if (names.size() > 1)
        for (int j = 0; j + 1 < names.size(); j += 2)
            choices.push_back ({ utf8 ("Estéreo: ") + names[j] + " / " + names[j + 1], j, true });
    return choices;
}

std::vector<TrackHeaderMenus::OutputChoice> TrackHeaderMenus::hardwareOutputChoices (const juce::StringArray& outputNames)
{
    std::vector<OutputChoice> choices { { "Nenhuma", -1 } };
    // The bound j + 1 < size drops an unpaired last output: five names give pairs at 0 and 2, and
    // fewer than two leave just "Nenhuma".
    for (int j = 0; j + 1 < outputNames.size(); j += 2)
        choices.push_back ({ outputNames[j] + " / " + outputNames[j + 1], j });
    return choices;
}

void TrackHeaderMenus::showAutomationLane (Session& session, juce::ValueTree track, const juce::String& param)
{
    // The returned undo manager is not needed, but the transaction must be open before
    // getEnvelope, which may create the envelope.
    beginStep (session, utf8 ("Mostrar automação"));
    auto envelope = session.getEnvelope (track, param, true);
    if (envelope.isValid())
        envelope.setProperty (IDs::visible, true, nullptr);
}

juce::PopupMenu TrackHeaderMenus::automationMenu (Session& session, juce::ValueTree track)
{
    juce::PopupMenu menu;
    // Adds one lane entry. The lookup passes false so that building the menu creates no envelope.
    // Choosing a ticked entry shows its lane again; it neither hides nor deletes it.
    const auto lane = [&session, track] (juce::PopupMenu& into, const juce::String& text, const juce::String& param)
    {
        into.addItem (text, true, session.getEnvelope (track, param, false).isValid(),
                      [&session, track, param] { showAutomationLane (session, track, param); });
    };

    lane (menu, "Volume", "volume");
    lane (menu, "Pan", "pan");
    // Without a SENDS child getChildWithName returns an invalid tree, which has no children, so
    // the loop does nothing. The "send:" prefix plus the send's id forms the key under which the
    // envelope is looked up.
    for (const auto& send : track.getChildWithName (IDs::SENDS))
        if (send.hasType (IDs::SEND))
        {
            const auto param = "send:" + send[IDs::id].toString();
            lane (menu, session.getParamLabel (track, param), param);
        }

    for (const auto& fx : track.getChildWithName (IDs::FXCHAIN))
    {
        if (! fx.hasType (IDs::FX))
            continue;
        // Parameter names come from the live processor, so an effect without a loaded instance
        // gets no submenu.
        const auto instance = session.getFx (fx[IDs::id].toString());
        if (instance == nullptr || instance->processor == nullptr)
            continue;
        juce::PopupMenu parameters;
        const auto& all = instance->processor->getParameters();
        // The key joins the effect id and the parameter's index: index 3 of an effect with id "ab"
        // becomes "fx:ab:3". It therefore depends on the processor's parameter order, not on the
        // name, which is cut to 40 characters for display.
        for (int i = 0; i < juce::jmin (all.size(), maxAutomatedParameters); ++i)
            lane (parameters, all[i]->getName (40), "fx:" + fx[IDs::id].toString() + ":" + juce::String (i));
        menu.addSubMenu (fx[IDs::name].toString(), parameters);
    }

    // Makes the action for one of the two entries below. It walks the envelopes when chosen, so it
    // reaches those present by then, and it creates none: "Mostrar todas" reveals existing
    // envelopes only.
    const auto setAllVisible = [track] (bool visible)
    {
        return [track, visible]
        {
            for (auto envelope : track.getChildWithName (IDs::ENVELOPES))
                if (envelope.hasType (IDs::ENVELOPE))
                    envelope.setProperty (IDs::visible, visible, nullptr);
        };
    };
    menu.addSeparator();
    menu.addItem ("Mostrar todas", setAllVisible (true));
    menu.addItem ("Ocultar todas", setAllVisible (false));

    menu.addSeparator();
    struct Mode { const char* text; const char* value; };
    const Mode modes[] = { { "Ler", "read" }, { "Toque (touch)", "touch" }, { "Trava (latch)", "latch" },
                           { "Escrever (write)", "write" } };
    // A track without the property counts as "read". The stored strings are the second column of
    // the table; the first is display text.
    const auto current = track.getProperty (IDs::automode, "read").toString();
    for (const auto& mode : modes)
        menu.addItem (juce::String ("Modo: ") + mode.text, true, current == mode.value,
                      setter (session, track, IDs::automode, juce::String (mode.value), utf8 ("Modo de automação")));
    return menu;
}

juce::PopupMenu TrackHeaderMenus::envelopeLaneMenu (Session& session, juce::ValueTree envelope)
{
    juce::PopupMenu menu;
    // A missing property means active, so the first choice on such an envelope writes false.
    const bool active = envelope.getProperty (IDs::active, true);
    menu.addItem ("Ativo", true, active, setter (session, envelope, IDs::active, ! active, "Envelope ativo"));
    menu.addItem ("Ocultar", [envelope]() mutable { envelope.setProperty (IDs::visible, false, nullptr); });
    menu.addItem ("Excluir envelope", [&session, envelope]() mutable
    {
        // The parent is looked up when the entry is chosen. If the envelope has been removed by
        // then, nothing happens and no empty undo step is opened.
        auto parent = envelope.getParent();
        if (parent.isValid())
            parent.removeChild (envelope, beginStep (session, "Excluir envelope"));
    });
    return menu;
}

juce::PopupMenu TrackHeaderMenus::contextMenu (Session& session, EditState& editState, juce::ValueTree track,
                                               const Devices& devices, std::function<void()> rename)
{
    juce::PopupMenu menu;
    // The function is copied into the entry, and an empty one is tolerated: choosing the entry
    // then does nothing.
    menu.addItem ("Renomear", [rename] { if (rename != nullptr) rename(); });

    juce::PopupMenu colours;
    // Labels count from 1 but colourForTrack from 0, so "Cor 3" stores colourForTrack (2). The
    // colour is stored in its string form.
    for (int i = 1; i <= 8; ++i)
        colours.addItem (juce::PopupMenu::Item ("Cor " + juce::String (i))
                             .setColour (colourForTrack (i - 1))
                             .setAction (setter (session, track, IDs::colour, colourForTrack (i - 1).toString(),
                                                 "Cor da trilha")));
    menu.addSubMenu ("Cor", colours);

    juce::PopupMenu inputs;
    // Missing properties read as mono on channel 0, which ticks the first entry.
    const int input = track.getProperty (IDs::input, 0);
    const bool stereo = track.getProperty (IDs::inputStereo, false);
    bool separated = false;
    for (const auto& choice : inputChoices (devices.inputs))
    {
        // std::exchange returns the old flag and sets it, so the first stereo choice adds the
        // separator and later ones do not. Mono choices stop at the first condition and leave the
        // flag alone.
        if (choice.stereo && ! std::exchange (separated, true))
            inputs.addSeparator();
        // Both parts must match, because "Mono: a" and the pair starting at a share the same
        // channel number.
        inputs.addItem (choice.text, true, choice.channel == input && choice.stereo == stereo,
                        [&session, track, choice]() mutable
                        {
                            // One transaction covers both writes, so a single undo restores
                            // channel and stereo flag together. Opening a second one between them
                            // would let undo stop at a mixed state.
                            auto* undo = beginStep (session, "Entrada da trilha");
                            track.setProperty (IDs::input, choice.channel, undo);
                            track.setProperty (IDs::inputStereo, choice.stereo, undo);
                        });
    }
    menu.addSubMenu (utf8 ("Entrada de gravação"), inputs);

    menu.addItem ("Monitorar entrada", true, track.getProperty (IDs::monitor, false),
                  setter (session, track, IDs::monitor, ! (bool) track.getProperty (IDs::monitor, false),
                          "Monitorar entrada"));

    juce::PopupMenu heights;
    for (const int height : { 40, 60, 80, 120, 180 })
        heights.addItem (juce::String (height) + " px", [track, height]() mutable
                         {
                             track.setProperty (IDs::height, height, nullptr);
                         });
    menu.addSubMenu ("Altura", heights);
    menu.addSeparator();

    menu.addItem ("Efeitos (FX)...", [&editState, track]
    {
        if (editState.onShowFxChain)
            editState.onShowFxChain (track);
    });
    menu.addSubMenu (utf8 ("Automação"), automationMenu (session, track));

    juce::PopupMenu inputType;
    // Any stored value other than "midi" is treated as audio.
    const bool midi = track.getProperty (IDs::inputType, "audio").toString() == "midi";
    // Going back to audio writes this property alone; a synthesiser added by the MIDI entry stays
    // in the chain.
    inputType.addItem (utf8 ("Áudio"), true, ! midi, setter (session, track, IDs::inputType, "audio", "Tipo de entrada"));
    inputType.addItem ("MIDI (todos os teclados)", true, midi, [&session, track]() mutable
    {
        // A MIDI track without an instrument would play nothing: the built-in
        // synthesiser comes first in its chain within the same step.
        track.setProperty (IDs::inputType, "midi", beginStep (session, "Tipo de entrada"));
        if (! session.trackHasInstrument (track))
            session.addBuiltinEffect (track, "synth", 0);
    });
    menu.addSubMenu ("Tipo de entrada", inputType);

    menu.addSubMenu ("Entrada MIDI", midiDeviceMenu (session, track, IDs::midiInDevice, IDs::midiInChannel,
                                                     devices.midiInputs, "Todos os teclados", "Todos"));
    menu.addSubMenu (utf8 ("Saída MIDI (hardware)"),
                     midiDeviceMenu (session, track, IDs::midiOutDevice, IDs::midiOutChannel, devices.midiOutputs,
                                     "Nenhuma", "Original"));

    menu.addItem ("Colocar na pasta acima (recuar)", [&session, track]
    {
        beginStep (session, "Recuar trilha");
        session.indentTrack (track, true);
    });
    // Enabled while the track names a folder in its parent property. That property is separate
    // from the tree parent that indexAmongSiblings uses.
    menu.addItem (utf8 ("Tirar da pasta (avançar)"), track[IDs::parent].toString().isNotEmpty(), false,
                  [&session, track]
                  {
                      beginStep (session, utf8 ("Avançar trilha"));
                      session.indentTrack (track, false);
                  });

    juce::PopupMenu groups;
    const int group = track.getProperty (IDs::trackGroup, 0);
    for (int g = 0; g <= 8; ++g)
        groups.addItem (g == 0 ? juce::String ("Nenhum") : "Grupo " + juce::String (g), true, group == g,
                        setter (session, track, IDs::trackGroup, g, "Grupo de trilhas"));
    menu.addSubMenu ("Grupo (volume, mudo e solo juntos)", groups);

    if (devices.hasEngine)
    {
        juce::PopupMenu outputs;
        const int hwOut = track.getProperty (IDs::hwOut, -1);
        // Any negative stored value ticks "Nenhuma"; otherwise the first channel of a pair must
        // match exactly, so a stored 1 ticks nothing.
        for (const auto& choice : hardwareOutputChoices (devices.outputs))
            outputs.addItem (choice.text, true, choice.channel < 0 ? hwOut < 0 : hwOut == choice.channel,
                             setter (session, track, IDs::hwOut, choice.channel, utf8 ("Saída de hardware")));
        // Two or fewer outputs make at most one pair, so a disabled line tells the user where to
        // activate more.
        if (devices.outputs.size() <= 2)
            outputs.addItem (juce::PopupMenu::Item (utf8 ("(ative mais saídas em Opções > Dispositivo de áudio)"))
                                 .setEnabled (false));
        menu.addSubMenu (utf8 ("Saída de hardware extra"), outputs);
    }

    menu.addSubMenu (utf8 ("Lado da saída (L / R)"), OutputSide::menu (session, track));
    // A missing property means the track does feed the master, so the first choice writes false.
    menu.addItem ("Enviar para o master", true, track.getProperty (IDs::masterSend, true),
                  setter (session, track, IDs::masterSend, ! (bool) track.getProperty (IDs::masterSend, true),
                          "Envio ao master"));
    menu.addSeparator();

    // The FROZEN child decides which of the two opposite actions is offered, as found when the
    // menu was built.
    if (track.getChildWithName (IDs::FROZEN).isValid())
        menu.addItem ("Descongelar trilha", [&session, track]
        {
            beginStep (session, "Descongelar trilha");
            session.unfreezeTrack (track);
        });
    else
        menu.addItem ("Congelar trilha (renderiza itens + efeitos)", [&session, track]
        {
            beginStep (session, "Congelar trilha");
            juce::String error;
            // A failed freeze without an error text ends silently.
            if (! session.freezeTrack (track, error) && error.isNotEmpty())
                warn ("Congelar trilha", error);
        });
    menu.addSeparator();

    menu.addItem ("Salvar como template de trilha...", saveAsTemplate (session, track));
    menu.addSubMenu ("Inserir trilha de template", trackTemplateList (session, editState, track));

    menu.addItem ("Inserir trilha abaixo", [&session, &editState, track]
    {
        // The insertion recreates every header, the one that opened this
        // menu among them; only the kept session and edit state are used.
        beginStep (session, "Inserir trilha");
        const int index = indexAmongSiblings (track);
        const auto added = session.addTrack ({}, index < 0 ? -1 : index + 1);
        // The new id exists only after addTrack, so the selection follows it. The change message
        // is delivered later from the message loop, when this action has finished.
        editState.selTrack = added[IDs::id].toString();
        editState.sendChangeMessage();
    });
    menu.addItem ("Excluir trilha", [&session, track]
    {
        // The closure's handle keeps the track's data alive while the session removes it from the
        // project.
        beginStep (session, "Excluir trilha");
        session.deleteTrack (track);
    });
    return menu;
}
