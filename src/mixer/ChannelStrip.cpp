/*
 * Builds a mixer strip's controls and keeps them in step with one tree node. Property edits go to
 * the node through the session's undo manager; the tree's listener callbacks then bring the
 * controls up to date through refresh(), which sets values without notifications, so the loop ends
 * there. A change in the list of sends also rebuilds the rows and lays the strip out again. The
 * popup menu is built anew from the tree on each request. Meter values take a separate way: a
 * timer polls the shared track state and repaints just the boxes that show it.
 */
#include "mixer/ChannelStrip.h"

#include "ui/TrackControls.h"
#include "ui/VolumeSlider.h"
#include "model/Identifiers.h"
#include "model/ProjectTree.h"
#include "model/Session.h"
#include "ui/EditState.h"
#include "ui/Fonts.h"
#include "ui/OutputSide.h"
#include "ui/Palette.h"
#include "ui/PanelTexts.h"
#include "ui/SliderSteps.h"
#include "ui/Questions.h"
#include "ui/TextFormats.h"

#include <cmath>

namespace
{
// Opens a new transaction so that the writes after it undo apart from earlier ones. Without an
// undo manager nothing is opened, and the callers then pass null to the tree, which makes the
// change without undo.
void beginStep (Session& session, const juce::String& name)
{
    if (auto* undo = session.getUndoManager())
        undo->beginNewTransaction (name);
}

// Makes an action that flips a boolean property as one undo step. The fallback is the value a
// missing property stands for: with true, the first run on a node without the property reads true
// and writes false. The session is held by reference and must outlive the action; the node is a
// handle that keeps the tree data alive.
std::function<void()> toggleAction (Session& session, juce::ValueTree node, juce::Identifier property,
                                    juce::String transaction, bool fallback = false)
{
    return [&session, node, property, transaction, fallback]() mutable
    {
        beginStep (session, transaction);
        // The value is read when the action runs, not when it is made, so a menu that was open for
        // a while still flips the current state.
        node.setProperty (property, ! (bool) node.getProperty (property, fallback), session.getUndoManager());
    };
}

TcpButton& lit (TcpButton& b, int icon)
{
    b.icon = icon;
    b.lightStyle = true;
    return b;
}
} // namespace

// The members are initialised in the order of their declaration, so state is ready before meter,
// which takes the member because st has been moved from. Whether the strip is the master is
// settled here once, from the node's type.
ChannelStrip::ChannelStrip (Session& s, EditState& e, juce::ValueTree t, std::shared_ptr<TrackState> st)
    : session (s), editState (e), track (t), master (t.hasType (IDs::MASTER)), state (std::move (st)),
      muteButton ("M", juce::Colour (0xffe05050), juce::Colour (0xffd04545)),
      soloButton ("S", juce::Colour (0xffe8c547), juce::Colour (0xffe8c547)),
      fxButton ("FX", juce::Colour (0xffd0d0d0), themedLook ? Palette::accent.darker (0.15f) : juce::Colour (0xff3f8f6a)),
      allFxButton ({}, juce::Colour (0xff303030), juce::Colour (0xffd05050)),
      autoButton ({}, juce::Colour (0xff303030), juce::Colour (0xffe8c547)),
      monoButton ({}, juce::Colour (0xff303030), juce::Colour (0xffe8c547)),
      sideButton ("LR", juce::Colour (0xff303030), juce::Colour (0xff4f9fd8)),
      infoButton ("i", juce::Colour (0xffd0d0d0), themedLook ? Palette::accent.darker (0.15f) : juce::Colour (0xff3f8f6a)),
      routingButton (Icons::logo, "Roteamento e envios", true),   // lit while the track sends
      monitorButton (Icons::speaker, "Monitorar entrada", true),
      armButton (Icons::record, utf8 ("Armar para gravação"), false),
      meter (state, false)
{
    lit (allFxButton, Icons::power);
    lit (autoButton, Icons::automation);
    lit (monoButton, Icons::mono);
    sideButton.lightStyle = true;
    monitorButton.onColour = Palette::warning;
    armButton.circular = true;
    armButton.baseColour = juce::Colour (0xff8e3a45);
    armButton.dimRecordWhenOff = true;

    muteButton.setTooltip ("Mudo");
    soloButton.setTooltip ("Solo");
    fxButton.setTooltip ("Efeitos");
    allFxButton.setTooltip ("Ligar/desligar todos os efeitos");
    autoButton.setTooltip (utf8 ("Modo de automação"));
    monoButton.setTooltip ("Master em mono (conferir compatibilidade)");
    infoButton.setTooltip ("Loudness do master");

    // The click handlers write to the tree and leave the button's lit state alone; refresh() sets
    // that once the tree reports the change, and the same way serves undo.
    muteButton.onClick = [this] { toggleProperty (IDs::mute, "Mudo"); };
    soloButton.onClick = [this] { toggleProperty (IDs::solo, "Solo"); };
    // The callback is tested first, because calling an empty std::function throws.
    fxButton.onClick = [this] { if (editState.onShowFxChain) editState.onShowFxChain (track); };
    allFxButton.onClick = [this] { TrackControls::toggleAllEffects (session, track); };
    autoButton.onClick = [this] { TrackControls::showAutomationModeMenu (session, track, autoButton); };
    monoButton.onClick = [this] { toggleProperty (IDs::mono, "Master mono"); };
    sideButton.onClick = [this] { TrackControls::showOutputSideMenu (session, track, sideButton); };
    // getLoudnessText is assigned after construction, so it is looked up at the click; while it is
    // unset the message is empty.
    infoButton.onClick = [this]
    {
        Questions::current().showMessage ("Master", getLoudnessText ? getLoudnessText() : juce::String(),
                                          Questions::Icon::info);
    };
    routingButton.onClick = [this] { showMenu (juce::PopupMenu::Options().withTargetComponent (&routingButton)); };
    monitorButton.onClick = [this] { toggleProperty (IDs::monitor, "Monitorar entrada"); };
    armButton.onClick = [this] { toggleProperty (IDs::armed, "Armar trilha"); };

    juce::Component* common[] = { &muteButton, &soloButton, &fxButton, &allFxButton, &autoButton, &routingButton,
                                  &pan, &fader, &readout, &meter };
    for (auto* c : common)
        addAndMakeVisible (c);
    // addChildComponent leaves visibility alone, unlike addAndMakeVisible, so the strip's kind
    // decides here which buttons show. The comma keeps both calls in the loop body.
    for (auto* c : { (juce::Component*) &monoButton, (juce::Component*) &infoButton })
        addChildComponent (c, -1), c->setVisible (master);
    for (auto* c : { (juce::Component*) &sideButton, (juce::Component*) &monitorButton, (juce::Component*) &armButton })
        addChildComponent (c, -1), c->setVisible (! master);
    // Solo stays in view on the master but can't be clicked.
    soloButton.setEnabled (! master);

    pan.setRange (-1.0, 1.0, 0.01);
    pan.setDoubleClickReturnValue (true, 0.0);
    pan.setPopupDisplayEnabled (true, true, nullptr, 2000);
    pan.textFromValueFunction = [] (double v) { return panText (v); };
    pan.setTooltip ("Pan da trilha");
    // The reader returns a void var when the node has no pan property, where refresh() would use
    // 0.0.
    SliderSteps::attach (
        pan, session, "Pan", [this] (double p) { track.setProperty (IDs::pan, p, session.getUndoManager()); },
        [this] { return track.getProperty (IDs::pan); });

    VolumeSlider::setUp (fader, session, "Volume", [node = track] { return node; }, IDs::volume);
    fader.setTooltip ("Fader de volume");

    readout.setJustificationType (juce::Justification::centred);
    readout.setFont (orvanFont (11.0f));
    readout.setColour (juce::Label::textColourId,
                       withContrast (juce::Colour (0xffb0b0b0), themedLook ? Palette::trackPanel : Palette::stripBackground, 4.5));
    readout.setBorderSize (juce::BorderSize<int> (0));
    // A single click does nothing, a double click opens the editor, and losing the focus keeps the
    // typed text instead of dropping it.
    readout.setEditable (false, true, false);
    readout.setTooltip ("Volume (duplo clique para digitar)");
    // Runs for text the user typed; refresh() writes the label without notification and so doesn't
    // come back here.
    readout.onTextChange = [this] { applyTypedVolume (readout.getText()); };

    // Listening begins once the controls are set up, and the first fill is done by hand because
    // adding a listener reports nothing about the present state.
    track.addListener (this);
    rebuildSends();
    refresh();
    startTimerHz (10);
}

ChannelStrip::~ChannelStrip()
{
    // JUCE keeps listeners per ValueTree object, not per node, so removal has to go through the
    // same member that was used for adding.
    track.removeListener (this);
}

juce::Button& ChannelStrip::getButton (Control control)
{
    // The switch has no default, so a compiler can point out a new Control value that has no case.
    // The arm case leaves the switch for the return below, which gives every path a result.
    switch (control)
    {
        case Control::mute:         return muteButton;
        case Control::solo:         return soloButton;
        case Control::effects:      return fxButton;
        case Control::allEffects:   return allFxButton;
        case Control::automation:   return autoButton;
        case Control::masterMono:   return monoButton;
        case Control::outputSide:   return sideButton;
        case Control::loudnessInfo: return infoButton;
        case Control::routing:      return routingButton;
        case Control::monitor:      return monitorButton;
        case Control::arm:          break;
    }
    return armButton;
}

bool ChannelStrip::isSelected() const
{
    // The test for an empty selection keeps a track without an id from matching when nothing is
    // selected.
    return ! master && editState.selTrack.isNotEmpty() && editState.selTrack == track[IDs::id].toString();
}

void ChannelStrip::toggleProperty (const juce::Identifier& property, const juce::String& transaction)
{
    // Runs the same action the menu entries use, at once and with the fallback false: a missing
    // property counts as off and is switched on.
    toggleAction (session, track, property, transaction)();
}

void ChannelStrip::refresh()
{
    // The tree holds linear gain while the fader works in dB, hence the conversion. A missing
    // volume counts as unity gain.
    const double gain = track.getProperty (IDs::volume, 1.0);
    fader.setValue (VolumeSlider::gainToSliderDb (gain), juce::dontSendNotification);
    pan.setValue ((double) track.getProperty (IDs::pan, 0.0), juce::dontSendNotification);

    muteButton.setToggleState (track.getProperty (IDs::mute, false), juce::dontSendNotification);
    soloButton.setToggleState (track.getProperty (IDs::solo, false), juce::dontSendNotification);
    readout.setText (gainToDbText (gain) + (master ? "dB" : ""), juce::dontSendNotification);

    const auto chain = getFxChain (track, false, nullptr);
    const int numFx = chain.isValid() ? chain.getNumChildren() : 0;
    // Starts false for an empty or missing chain, so the button isn't lit when there is nothing to
    // bypass. With two effects and one bypassed it ends false; both must be bypassed to light it.
    bool allBypassed = numFx > 0;
    for (int i = 0; i < numFx; ++i)
        allBypassed = allBypassed && (bool) chain.getChild (i).getProperty (IDs::bypass, false);
    fxButton.setToggleState (numFx > 0, juce::dontSendNotification);
    allFxButton.setToggleState (allBypassed, juce::dontSendNotification);

    // A missing mode counts as "read", which is the unlit state; another mode lights the button,
    // except on the master.
    autoButton.setToggleState (! master && track.getProperty (IDs::automode, "read").toString() != "read",
                               juce::dontSendNotification);
    monoButton.setToggleState (track.getProperty (IDs::mono, false), juce::dontSendNotification);

    OutputSide::showOn (sideButton, track);

    monitorButton.setToggleState (track.getProperty (IDs::monitor, false), juce::dontSendNotification);
    armButton.setToggleState (track.getProperty (IDs::armed, false), juce::dontSendNotification);
    // A track without a SENDS child yields an invalid tree here, whose child count is 0.
    routingButton.setToggleState (track.getChildWithName (IDs::SENDS).getNumChildren() > 0,
                                  juce::dontSendNotification);
    repaint();
}

void ChannelStrip::rebuildSends()
{
    // The array owns the rows, so this deletes them, and each leaves the strip in its destructor.
    // Pointers got from getSendRow() are dangling after this.
    sends.clear();
    if (master)
        return;
    for (const auto& send : track.getChildWithName (IDs::SENDS))
        if (send.hasType (IDs::SEND))
            addChildComponent (sends.add (new SendRow (session, send)));
    // Called directly because the strip's size hasn't changed, though the layout depends on the
    // number of rows. It also gives the new rows, still hidden, their bounds and visibility.
    resized();
}

void ChannelStrip::applyTypedVolume (const juce::String& text)
{
    beginStep (session, "Volume");
    track.setProperty (IDs::volume, typedVolumeToGain (text), session.getUndoManager());
    // Needed even though the tree is listened to: when the typed text gives the gain already
    // stored, no change is reported and the label would keep the raw text.
    refresh();
}

juce::PopupMenu ChannelStrip::buildMenu()
{
    juce::PopupMenu menu;
    // The entries capture these locals instead of this, since the menu is shown asynchronously and
    // the strip may be deleted before a choice is made. The session and the edit state have to
    // outlive the menu.
    auto& s = session;
    auto& edit = editState;
    const auto node = track;

    menu.addItem ("Efeitos (FX)...", [&edit, node] { if (edit.onShowFxChain) edit.onShowFxChain (node); });
    if (master)
    {
        menu.addItem ("Mono (conferir compatibilidade)", true, track.getProperty (IDs::mono, false),
                      toggleAction (s, node, IDs::mono, "Master mono"));
        return menu;
    }
    menu.addItem ("Inverter polaridade (fase)", true, track.getProperty (IDs::phaseInvert, false),
                  toggleAction (s, node, IDs::phaseInvert, "Polaridade"));
    menu.addSubMenu (utf8 ("Lado da saída (L / R)"), OutputSide::menu (s, node));
    menu.addSeparator();
    menu.addSectionHeader ("Envios");

    for (const auto& send : track.getChildWithName (IDs::SENDS))
    {
        if (! send.hasType (IDs::SEND))
            continue;
        juce::PopupMenu sub;
        // A level is ticked when it lies within 0.05 dB of the current one, as gain and dB don't
        // convert back exactly: -6.02 ticks the -6 entry, -6.1 ticks none.
        const double current = VolumeSlider::gainToSliderDb (send.getProperty (IDs::volume, 1.0));
        for (const int level : { 0, -3, -6, -12, -18, -24 })
            sub.addItem (juce::String (level) + " dB", true, std::abs (current - level) <= 0.05,
                         [&s, node = juce::ValueTree (send), level]() mutable
                         {
                             beginStep (s, "Volume do send");
                             // Dividing by 20.0 keeps the fraction: -6 gives 10 to the power -0.3,
                             // about 0.501, where an integer division would give 0 and so a gain
                             // of 1.
                             node.setProperty (IDs::volume, std::pow (10.0, level / 20.0), s.getUndoManager());
                         });
        sub.addSeparator();
        sub.addItem (utf8 ("Pré-fader"), true, send.getProperty (IDs::pre, false),
                     toggleAction (s, send, IDs::pre, "Send pre/pos"));
        sub.addItem ("Mudo", true, send.getProperty (IDs::mute, false), toggleAction (s, send, IDs::mute, "Send mudo"));
        sub.addItem ("Remover", [&s, node = juce::ValueTree (send)]
        {
            beginStep (s, "Remover send");
            // The send may have been removed while the menu was open. The captured handle is then
            // still valid but has no parent, and there is nothing left to remove.
            auto parent = node.getParent();
            if (parent.isValid())
                parent.removeChild (node, s.getUndoManager());
        });
        // A send whose target id matches no track is listed as "?", so it can still be changed or
        // removed.
        const auto target = s.findTrackById (send[IDs::target].toString());
        menu.addSubMenu (utf8 ("→ ") + (target.isValid() ? target[IDs::name].toString() : juce::String ("?")),
                         sub);
    }

    juce::PopupMenu add;
    int numTargets = 0;
    for (const auto& other : getTracks (session.getProject()))
    {
        if (! other.hasType (IDs::TRACK) || other == track)
            continue;
        // Counts the tracks that would close a cycle too. They are listed but disabled, so the
        // submenu opens even when none of its entries can be chosen.
        ++numTargets;
        add.addItem (other[IDs::name].toString(), ! s.wouldCreateCycle (track, other), false,
                     [&s, node, other]() mutable
                     {
                         beginStep (s, "Adicionar send");
                         s.addSend (node, other);
                     });
    }
    menu.addSubMenu ("Adicionar envio para", add, numTargets > 0);
    menu.addItem ("Novo bus de efeito (com reverb)", [&s, node] { TrackControls::createEffectBus (s, node); });
    menu.addSeparator();
    menu.addItem ("Enviar para o master", true, track.getProperty (IDs::masterSend, true),
                  toggleAction (s, node, IDs::masterSend, "Envio ao master", true));
    return menu;
}

void ChannelStrip::showMenu (const juce::PopupMenu::Options& where)
{
    // Returns at once; the chosen entry runs later. Building the menu here makes its ticks match
    // the tree at this moment.
    buildMenu().showMenuAsync (where);
}

void ChannelStrip::parentHierarchyChanged()
{
    // A value popup in a desktop window of its own shows as an opaque black
    // square where the windowing system draws no transparency: it goes into
    // the strip's window instead.
    auto* top = getTopLevelComponent();
    // Without a parent the strip is its own top-level component; null is passed then, which leaves
    // the popup in a desktop window.
    for (auto* slider : { &fader, &pan })
        slider->setPopupDisplayEnabled (true, true, top != this ? top : nullptr, 2000);
}

//==============================================================================
void ChannelStrip::timerCallback()
{
    pollMeter();
}

// The hold rises here and falls only by a click on its box. With a hold of 0.5, peaks of 0.4 and
// 0.7 raise it to 0.7; a following 0.6 changes nothing and asks for no repaint of the box.
bool ChannelStrip::pollMeter()
{
    if (state == nullptr)
        return false;
    // Relaxed loads are enough, as the peaks are only displayed and no other data is read on the
    // strength of them.
    const float p = juce::jmax (state->peakLeft.load (std::memory_order_relaxed),
                                state->peakRight.load (std::memory_order_relaxed));
    const bool raised = p > peakHold;
    if (raised)
    {
        peakHold = p;
        repaint (layout.peakBox);
    }
    // The loudness line is drawn in the name box and nothing announces a new text, so the master
    // redraws it at each poll.
    if (master)
        repaint (layout.name);
    return raised || master;
}

void ChannelStrip::mouseDown (const juce::MouseEvent& e)
{
    // Done before the menu opens, so a right click selects the track as well. The master never
    // becomes the selection.
    if (! master)
    {
        editState.selTrack = track[IDs::id].toString();
        editState.sendChangeMessage();
    }
    if (layout.peakBox.contains (e.getPosition()))
    {
        // The next poll brings the hold back up to the present peak, if there is one.
        peakHold = 0.0f;
        repaint();
    }
    if (e.mods.isRightButtonDown())
        showMenu (Questions::atPointer (e));
}

void ChannelStrip::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The master's title is a fixed text, so only tracks can be renamed, and only from the name
    // box.
    if (master || ! layout.name.contains (e.getPosition()))
        return;

    // The box stays centred on the screen as before; the rename holds the
    // session and the track, never this strip, which a mixer rebuild may
    // delete while the box is open.
    Questions::current().askText ("Renomear trilha", {}, track[IDs::name].toString(), nullptr,
                                  [&s = session, node = track] (const juce::String& name) mutable
                                  {
                                      beginStep (s, "Renomear trilha");
                                      node.setProperty (IDs::name, name, s.getUndoManager());
                                  });
}

//==============================================================================
void ChannelStrip::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier&)
{
    // Comparing trees tests for the same node, not equal content. FX nodes count because their
    // bypass flags light a button; a property of a SEND node is skipped, since refresh() shows
    // none of them.
    if (node == track || node.hasType (IDs::FX))
        refresh();
}

void ChannelStrip::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&)
{
    // The second test catches the SENDS node itself being added with sends already in it. Other
    // additions, such as effects, need only the refresh.
    if (parent.hasType (IDs::SENDS) || parent == track)
        rebuildSends();
    refresh();
}

void ChannelStrip::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int)
{
    // JUCE reports a removal after it has happened, so the rows and lit states are worked out from
    // what remains. Undoing an added send comes through here too.
    if (parent.hasType (IDs::SENDS) || parent == track)
        rebuildSends();
    refresh();
}
