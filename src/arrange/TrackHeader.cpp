/*
 * Shows one track's controls and writes the user's edits into the track's tree. The way back runs
 * through the tree: a property change calls refresh, which copies the track's state into the
 * controls, and then resized, which uses the depth and folder state refresh has just set. resized
 * also stores the rectangles that paint draws into. Selection lives in the shared edit state; the
 * header remembers which state its labels were last coloured for, so that a change message costs a
 * repaint only when that differs.
 */
#include "arrange/TrackHeader.h"

#include "arrange/TrackHeaderMenus.h"
#include "model/Identifiers.h"
#include "model/ProjectTree.h"
#include "model/Session.h"
#include "ui/EditState.h"
#include "ui/OutputSide.h"
#include "ui/Palette.h"
#include "ui/PanelTexts.h"
#include "ui/SliderSteps.h"
#include "ui/TextFormats.h"
#include "ui/TrackControls.h"
#include "ui/VolumeSlider.h"
#include "ui/Questions.h"

namespace
{
// Shared by paint and mouseDown, so that a click finds the lane drawn there. The box drawn in a
// lane is 53 high, which leaves a gap of 3.
constexpr int envelopeLaneHeight = 56;

// Places c at the right end of left .. right, at most width wide, and moves
// right past it and the gap.
void takeFromRight (juce::Component& c, int left, int& right, int width, int gap, int y, int height)
{
    // With left 0 and right 40, a width of 28 and gap of 6 takes 12 to 40 and leaves right at 6.
    // The next component, 22 wide, shrinks to 6, and one after that gets width 0.
    const int w = juce::jlimit (0, width, juce::jmax (0, right - left));
    c.setBounds (right - w, y, w, height);
    right = juce::jmax (left, right - w - gap);
}
}

TrackHeader::TrackHeader (Session& s, EditState& e, juce::ValueTree t)
    : armButton (Icons::record, utf8 ("Armar para gravação"), false),
      muteButton ("M", juce::Colour (0xffe05050), juce::Colour (0xffd04545)),
      soloButton ("S", juce::Colour (0xffe8c547), juce::Colour (0xffe8c547)),
      fxButton ("FX", juce::Colour (0xffd0d0d0), Palette::accent),
      bypassAllButton ({}, juce::Colour (0xff303030), juce::Colour (0xffd05050)),
      automationButton ({}, juce::Colour (0xff303030), juce::Colour (0xffe8c547)),
      outputSideButton ({}, juce::Colour (0xff303030), juce::Colour (0xff4f9fd8)),
      meter (s.getTrackState (t[IDs::id].toString()), true),
      session (s), editState (e), track (t)
{
    nameLabel.setFont (juce::Font (13.5f, juce::Font::bold));
    // Editing starts on a double click, and losing the focus keeps the typed text.
    nameLabel.setEditable (false, true, false);
    nameLabel.setTooltip ("Nome da trilha");
    nameLabel.onTextChange = [this]
    {
        const auto text = nameLabel.getText();
        // Returning here keeps an edit that changed nothing from opening an undo transaction.
        if (text == track[IDs::name].toString())
            return;
        if (auto* undo = session.getUndoManager())
            undo->beginNewTransaction ("Renomear trilha");
        track.setProperty (IDs::name, text, session.getUndoManager());
    };
    // The label would otherwise swallow presses on the name. They now reach this header too, but
    // with the label as eventComponent and in its coordinates, which is why the mouse handlers
    // test eventComponent before using e.y.
    nameLabel.addMouseListener (this, false);
    addAndMakeVisible (nameLabel);

    armButton.circular = true;
    armButton.baseColour = juce::Colour (0xff8e3a45);
    armButton.dimRecordWhenOff = true;
    armButton.onClick = [this] { toggle (IDs::armed, "Armar trilha"); };
    addAndMakeVisible (armButton);

    muteButton.setTooltip ("Mudo");
    muteButton.onClick = [this] { toggle (IDs::mute, "Mudo"); };
    soloButton.setTooltip ("Solo");
    soloButton.onClick = [this] { toggle (IDs::solo, "Solo"); };
    fxButton.onClick = [this]
    {
        if (editState.onShowFxChain)
            editState.onShowFxChain (track);
    };
    bypassAllButton.icon = Icons::power;
    bypassAllButton.lightStyle = true;
    bypassAllButton.setTooltip ("Ligar/desligar todos os efeitos da trilha");
    bypassAllButton.onClick = [this] { TrackControls::toggleAllEffects (session, track); };
    automationButton.icon = Icons::automation;
    automationButton.lightStyle = true;
    automationButton.setTooltip (utf8 ("Envelopes e modo de automação"));
    automationButton.onClick = [this]
    {
        buildAutomationMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&automationButton));
    };
    outputSideButton.lightStyle = true;
    outputSideButton.onClick = [this] { TrackControls::showOutputSideMenu (session, track, *this); };
    for (auto* button : { &muteButton, &soloButton, &fxButton, &bypassAllButton, &automationButton, &outputSideButton })
        addAndMakeVisible (*button);

    folderButton.setWantsKeyboardFocus (false);
    folderButton.setTooltip ("Recolher / expandir pasta");
    folderButton.onClick = [this]
    {
        // Passing no undo manager keeps folding out of the undo history.
        track.setProperty (IDs::collapsed, ! (bool) track.getProperty (IDs::collapsed, false), nullptr);
    };
    addChildComponent (folderButton);

    inputLabel.setFont (juce::Font (11.0f));
    inputLabel.setTooltip (utf8 ("Entrada de gravação da trilha"));
    // Lets clicks on the text fall through to the header, where they select the track.
    inputLabel.setInterceptsMouseClicks (false, false);
    addChildComponent (inputLabel);

    VolumeSlider::setUp (volumeSlider, session, "Volume", [this] { return track; }, IDs::volume);
    volumeSlider.setTooltip ("Volume da trilha");
    addAndMakeVisible (volumeSlider);

    panSlider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    panSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    panSlider.setRange (-1.0, 1.0, 0.01);
    panSlider.setDoubleClickReturnValue (true, 0.0);
    panSlider.setPopupDisplayEnabled (true, true, nullptr, 2000);
    panSlider.textFromValueFunction = [] (double p) { return panText (p); };
    panSlider.setTooltip ("Pan da trilha");
    SliderSteps::attach (
        panSlider, session, "Pan", [this] (double p) { track.setProperty (IDs::pan, p, session.getUndoManager()); },
        [this] { return track.getProperty (IDs::pan); });
    addAndMakeVisible (panSlider);

    addAndMakeVisible (meter);

    // ValueTree listeners belong to the ValueTree object they were added to, so the destructor has
    // to remove this one from the same member.
    track.addListener (this);
    editState.addChangeListener (this);
    refresh();
}

TrackHeader::~TrackHeader()
{
    editState.removeChangeListener (this);
    track.removeListener (this);
    for (auto& target : sendTargets)
        target.removeListener (this);
}

// Listens to the tracks that this track's sends name, so that renaming one repaints the label of
// its send lane. The track itself is left out because it already has this listener, and a target
// named by two sends is added once.
void TrackHeader::watchSendTargets()
{
    juce::Array<juce::ValueTree> targets;
    for (const auto& send : track.getChildWithName (IDs::SENDS))
    {
        const auto target = session.findTrackById (send.getProperty (IDs::target).toString());
        if (target.isValid() && target != track)
            targets.addIfNotAlreadyThere (target);
    }
    // refresh calls this at each update, and an unchanged list keeps its registrations.
    if (targets == sendTargets)
        return;
    for (auto& old : sendTargets)
        old.removeListener (this);
    // Copied ValueTrees carry no listeners, so the old elements are released before this
    // assignment and the listener is added to the new elements in place, not to the local ones.
    sendTargets = targets;
    for (auto& target : sendTargets)
        target.addListener (this);
}

void TrackHeader::toggle (const juce::Identifier& property, const juce::String& transaction)
{
    auto* undo = session.getUndoManager();
    if (undo != nullptr)
        undo->beginNewTransaction (transaction);
    // A missing property counts as false, so the first toggle stores true. Without an undo manager
    // the value is still set.
    track.setProperty (property, ! (bool) track.getProperty (property, false), undo);
}

bool TrackHeader::isSelected() const
{
    // An empty selection matches no track, not even one whose id is empty.
    return editState.selTrack.isNotEmpty() && editState.selTrack == track[IDs::id].toString();
}

int TrackHeader::itemLaneHeight() const
{
    return juce::jmax (session.getItemLaneHeight (track), 0);
}

void TrackHeader::applySelectionColours()
{
    setSelectionColours();
    repaint();
}

// Sets the colours without asking for a repaint, so that paint can call it; applySelectionColours
// adds the repaint for the other callers.
void TrackHeader::setSelectionColours()
{
    const bool selected = isSelected();
    selectionShown = selected;
    nameLabel.setColour (juce::Label::textColourId,
                         readableTextColour (selected ? Palette::trackNameFieldSelected : Palette::trackNameField,
                                             juce::Colour (selected ? 0xff202020 : 0xffe0e0e0)));
    inputLabel.setColour (juce::Label::textColourId,
                          readableTextColour (selected ? Palette::trackPanelSelected : Palette::trackPanel,
                                              juce::Colour (0xff1c1c1c)));
}

void TrackHeader::refreshFolderLevel()
{
    // The folder button's visibility doubles as the remembered folder state. A change of either
    // value moves controls, hence the new layout.
    if (session.getTrackDepth (track) != depth || session.isFolder (track) != folderButton.isVisible())
    {
        refresh();
        resized();
    }
    // Needed even when level and folder state stay the same, because the number drawn is the
    // track's position among its siblings.
    repaint();
}

void TrackHeader::refresh()
{
    // Comes along with each refresh, so sends added or removed since the last one are picked up.
    watchSendTargets();
    nameLabel.setText (track[IDs::name].toString(), juce::dontSendNotification);
    applySelectionColours();

    const auto chain = getFxChain (track, false, nullptr);
    int effects = 0;
    bool anyOn = false;
    if (chain.isValid())
        for (const auto& fx : chain)
            if (fx.hasType (IDs::FX))
            {
                ++effects;
                anyOn = anyOn || ! (bool) fx.getProperty (IDs::bypass, false);
            }
    fxButton.setToggleState (effects > 0, juce::dontSendNotification);
    // Lit only when there are effects and each is bypassed: two effects with one bypassed leave it
    // off, both bypassed light it, and an empty chain leaves it off.
    bypassAllButton.setToggleState (effects > 0 && ! anyOn, juce::dontSendNotification);

    const auto mode = track.getProperty (IDs::automode, "read").toString();
    automationButton.setButtonText (mode == "touch" ? "TOUCH" : mode == "latch" ? "LATCH"
                                    : mode == "write" ? "WRITE" : "LER");
    automationButton.setToggleState (mode != "read", juce::dontSendNotification);

    OutputSide::showOn (outputSideButton, track);

    const bool frozen = track.getChildWithName (IDs::FROZEN).isValid();
    // Freezing changes only the colour and tooltip; whether the button is lit still depends on the
    // number of effects.
    fxButton.onColour = frozen ? juce::Colour (0xff3d7fb8)
                               : (themedLook ? Palette::accent.darker (0.15f) : juce::Colour (0xff3f8f6a));
    fxButton.setTooltip (frozen ? utf8 ("Trilha congelada (botão direito > Descongelar)") : juce::String ("Efeitos"));

    // Kept for resized and paint, which indent by it, so refresh has to run before resized when
    // the level changes.
    depth = session.getTrackDepth (track);
    folderButton.setVisible (session.isFolder (track));
    folderButton.setButtonText ((bool) track.getProperty (IDs::collapsed, false) ? "+" : "-");

    const bool armed = track.getProperty (IDs::armed, false);
    armButton.setToggleState (armed, juce::dontSendNotification);

    juce::String input;
    if (track.getProperty (IDs::inputType, "audio").toString() == "midi")
        input = "MIDI: todos";
    else
    {
        // The stored input counts from 0: input 2 reads "Entrada 3", or "Entrada 3/4" in stereo.
        const int first = track.getProperty (IDs::input, 0);
        input = "Entrada " + juce::String (first + 1);
        if ((bool) track.getProperty (IDs::inputStereo, false))
            input << "/" << (first + 2);
    }
    if ((bool) track.getProperty (IDs::monitor, false))
        input << utf8 ("  · monitor");
    inputLabel.setText (input, juce::dontSendNotification);
    inputLabel.setVisible (armed);

    muteButton.setToggleState (track.getProperty (IDs::mute, false), juce::dontSendNotification);
    soloButton.setToggleState (track.getProperty (IDs::solo, false), juce::dontSendNotification);

    // The track stores a gain while the slider works in dB; a missing volume counts as gain 1.
    // Setting without notification keeps refresh from writing the value back to the track as if
    // the user had moved the slider.
    volumeSlider.setValue (VolumeSlider::gainToSliderDb (track.getProperty (IDs::volume, 1.0)), juce::dontSendNotification);
    panSlider.setValue (track.getProperty (IDs::pan, 0.0), juce::dontSendNotification);
    repaint();
}

// Lays out by lane height L: the meter shows from 24, the second row of controls from 54 and the
// folder icon from 56. A narrow header shrinks widths to 0 instead of letting them go negative. In
// the examples below the header is 300 wide, L is 70 and the depth is 0, which gives a panel at 5,
// 2 of size 290 x 66.
void TrackHeader::resized()
{
    const int L = itemLaneHeight();
    const int W = getWidth();
    panelArea = { 5, 2, juce::jmax (0, W - 10), juce::jmax (0, L - 4) };
    const int px = panelArea.getX(), py = panelArea.getY(), pw = panelArea.getWidth(), ph = panelArea.getHeight();

    const int m = juce::jmin (pw, 14);
    meterStripArea = { px + pw - m, py, m, ph };
    meter.setBounds (px + pw - m + 2, py + 7, m > 4 ? m - 6 : 0, juce::jmax (0, ph - 14));
    meter.setVisible (L >= 24);

    const int n = juce::jmin (pw - m, 30);
    numberArea = { px + 8, py, juce::jmax (0, n - 8), ph };
    // Centres the icon under the number: n is 30, so x is 7 + 11 = 18 and the middle 24, the same
    // as that of the number area from 13 to 35.
    folderIconArea = L >= 56 ? juce::Rectangle<int> (7 + juce::jmax (n - 8, 0) / 2, py + ph - 18, 12, 12)
                             : juce::Rectangle<int>();

    // Each folder level moves the left edge by 12 and takes the same 12 off the width, so the
    // right edge stays where it is: cx is 35 at depth 0 and 59 at depth 2.
    const int cx = px + n + 12 * depth;
    const int cw = pw - m - n - 12 * depth;
    const int cwi = cw <= 0 ? 0 : juce::jmax (0, cw - 4);
    // Centres the 22 px row in a low panel and stops 6 px from the top in a taller one: L 34 gives
    // a panel height of 30 and t = 2 + 4 = 6, L 70 gives t = 8.
    const int t = py + juce::jlimit (1, 6, (ph - 22) / 2);

    armButton.setBounds (cx, t, juce::jmin (cwi, 22), 22);
    int left = cx + juce::jmin (cwi, 22) + 4;
    int right = cx + cwi;
    struct Slot { juce::Component* c; int width, gap; };
    // Placed from the right edge inwards, so the mute button is the first to shrink when space
    // runs out. In the example right goes from 277 to 254, 220, 195 and 167, which leaves 61 to
    // 167 for the name.
    for (const auto& slot : { Slot { &bypassAllButton, 20, 3 }, Slot { &fxButton, 28, 6 }, Slot { &soloButton, 22, 3 },
                              Slot { &muteButton, 22, 6 } })
        takeFromRight (*slot.c, left, right, slot.width, slot.gap, t + 1, 20);
    if (folderButton.isVisible())
    {
        folderButton.setBounds (left, t + 3, 16, 16);
        left += 18;
    }
    nameFieldArea = { left, t, juce::jmax (0, right - left), 22 };

    const bool full = L >= 54;
    if (full)
    {
        volumeSlider.setSliderStyle (juce::Slider::LinearHorizontal);
        nameLabel.setBounds (nameFieldArea.getX() + 4, t, juce::jmax (0, nameFieldArea.getWidth() - 4), 22);
    }
    else
    {
        // A low lane has no second row, so the volume becomes a knob at the right end of the name
        // field and the label gives up that width.
        volumeSlider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        const int k = juce::jmin (nameFieldArea.getWidth(), 24);
        volumeSlider.setBounds (nameFieldArea.getRight() - k - 1, t - 1, k + 2, 24);
        nameLabel.setBounds (nameFieldArea.getX() + 4, t, juce::jmax (0, nameFieldArea.getWidth() - k - 4), 22);
    }

    automationButton.setVisible (full);
    panSlider.setVisible (full);
    outputSideButton.setVisible (full);
    if (full)
    {
        int r = cx + cwi;
        // The volume slider takes what these three leave: r goes from 277 to 247, 193 and 165, so
        // the slider runs from 61 to 165.
        for (const auto& slot : { Slot { &outputSideButton, 26, 4 }, Slot { &automationButton, 48, 6 },
                                  Slot { &panSlider, 20, 8 } })
            takeFromRight (*slot.c, cx, r, slot.width, slot.gap, t + 28, 18);
        volumeSlider.setBounds (cx + 26, t + 28, juce::jmax (0, r - (cx + 26)), 18);
    }

    // The label ends at t + 63 and must stay 2 px inside the panel, which first holds at L 75.
    // Below that its width is 0; its visibility is left alone because refresh ties that to the
    // armed state.
    if (py + ph - 2 >= t + 63)
        inputLabel.setBounds (cx + 26, t + 49, juce::jmax (0, cwi - 26), 14);
    else
        inputLabel.setBounds (cx + 26, t + 49, 0, 14);
}

void TrackHeader::paint (juce::Graphics& g)
{
    // The selection may have changed without a change message yet (a tab
    // switch, a removed track); the labels paint after this, so giving them
    // the colours of the current selection here keeps the name readable on
    // whichever field is drawn. Unchanged colours cost no repaint.
    setSelectionColours();
    const bool selected = isSelected();
    const int L = itemLaneHeight();
    const auto trackColour = juce::Colour::fromString (track[IDs::colour].toString());
    const auto panelColour = selected ? Palette::trackPanelSelected : Palette::trackPanel;

    g.fillAll (Palette::panelBackground);
    // A header too small for a panel gets the background alone, without envelope lanes.
    if (panelArea.isEmpty())
        return;

    const auto panel = panelArea.toFloat();
    g.setColour (panelColour);
    g.fillRoundedRectangle (panel, 8.0f);
    g.setColour (selected ? Palette::accent.withAlpha (0.55f) : juce::Colours::white.withAlpha (0.035f));
    g.drawRoundedRectangle (panel.reduced (0.5f), 8.0f, 1.0f);
    const float sh = juce::jmax (panel.getHeight() - 12.0f, 4.0f);
    g.setColour (trackColour.withAlpha (0.18f));
    g.fillRoundedRectangle ({ panel.getX() + 2.5f, panel.getY() + 5.0f, 9.0f, sh + 2.0f }, 4.0f);
    g.setColour (trackColour);
    g.fillRoundedRectangle ({ panel.getX() + 5.0f, panel.getY() + 6.0f, 4.0f, sh }, 2.0f);

    const int index = track.getParent().indexOf (track);
    // Puts the number level with the name row: a 66 high panel gives 19, the middle of the row
    // from 8 to 30, and a 30 high one gives 17, the middle of 6 to 28.
    const int ty = panelArea.getY() + juce::jmin (panelArea.getHeight() / 2, 17);
    g.setColour (selected ? Palette::accent : Palette::textDim);
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    g.drawText (juce::String (index + 1).paddedLeft ('0', 2), numberArea.getX(), ty - 8, numberArea.getWidth(), 16,
                juce::Justification::centred, true);

    if (! folderIconArea.isEmpty())
        Icons::draw (g, Icons::folder, folderIconArea.toFloat(),
                     session.isFolder (track) ? Palette::accent : Palette::textDim.withAlpha (0.35f), 1.6f);

    g.setColour (selected ? Palette::trackNameFieldSelected : Palette::trackNameField);
    g.fillRoundedRectangle (nameFieldArea.toFloat(), 6.0f);

    if (depth > 0)
    {
        g.setColour (Palette::textDim.withAlpha (0.25f));
        for (int k = 0; k < depth; ++k)
        {
            // One guide line per level, inside the indent that resized left free: at depth 2 they
            // stand at 39 and 51, before the arm button at 59.
            const float x = (float) (numberArea.getRight() + 4 + 12 * k);
            g.drawLine (x, (float) panelArea.getY() + 4.0f, x, (float) panelArea.getBottom() - 4.0f);
        }
    }

    const int group = track.getProperty (IDs::trackGroup, 0);
    if (group > 0)
    {
        g.setColour (colourForTrack (group + 3));
        g.setFont (juce::Font (9.0f, juce::Font::bold));
        g.drawText ("G" + juce::String (group), numberArea.getX(), ty + 8, numberArea.getWidth(), 12,
                    juce::Justification::centred, true);
    }

    int lane = 0;
    for (const auto& envelope : session.getVisibleEnvelopes (track))
    {
        // Lanes start just below the item lane: with L 70 the first box is at 71 and the second at
        // 127.
        const int y = L + 1 + envelopeLaneHeight * lane++;
        const juce::Rectangle<float> box ((float) panelArea.getX() + 14.0f, (float) y,
                                          (float) panelArea.getWidth() - 14.0f, 53.0f);
        g.setColour (panelColour.darker (0.25f));
        g.fillRoundedRectangle (box, 6.0f);
        const bool active = envelope.getProperty (IDs::active, true);
        g.setColour (active ? trackColour.brighter (0.4f) : Palette::textDim.withAlpha (0.5f));
        g.fillEllipse (box.getX() + 7.5f, (float) y + 8.5f, 5.0f, 5.0f);
        auto label = session.getParamLabel (track, envelope.getProperty (IDs::param).toString());
        if (! active)
            label << " (inativo)";
        g.setColour (active ? Palette::text.withAlpha (0.85f) : Palette::textDim);
        g.setFont (juce::Font (11.5f));
        g.drawText (label, juce::roundToInt (box.getX()) + 20, y + 4, juce::jmax ((int) box.getWidth() - 22, 0), 45,
                    juce::Justification::topLeft, true);
    }
}

void TrackHeader::mouseMove (const juce::MouseEvent& e)
{
    const int L = itemLaneHeight();
    // The same band as in mouseDown, so the resize cursor shows where a press starts a height
    // drag.
    const bool onEdge = e.eventComponent == this && e.y >= L - 5 && e.y <= L;
    setMouseCursor (onEdge ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);
}

void TrackHeader::mouseDown (const juce::MouseEvent& e)
{
    const int L = itemLaneHeight();
    if (e.eventComponent == this)
    {
        // Tested before the lanes because the band includes y == L, which is also the first pixel
        // of lane 0. A right click skips the drag.
        if (e.y >= L - 5 && e.y <= L && ! e.mods.isPopupMenu())
        {
            heightDragging = true;
            dragStartHeight = L;
            return;
        }
        if (e.y >= L)
        {
            const auto lanes = session.getVisibleEnvelopes (track);
            // With L 70 a press at y 130 gives 60 / 56 = 1, the second lane. A press below the
            // last lane does nothing, and none of these presses selects the track.
            const int lane = (e.y - L) / envelopeLaneHeight;
            if (lane < lanes.size())
                TrackHeaderMenus::envelopeLaneMenu (session, lanes[lane]).showMenuAsync (Questions::atPointer (e));
            return;
        }
    }
    // Reached by presses on the panel and on the name label. The track is selected before its menu
    // opens.
    editState.selTrack = track[IDs::id].toString();
    editState.sendChangeMessage();
    if (e.mods.isPopupMenu())
        showMenu (Questions::atPointer (e));
}

void TrackHeader::showMenu (const juce::PopupMenu::Options& where)
{
    buildMenu().showMenuAsync (where);
}

juce::PopupMenu TrackHeader::buildMenu()
{
    // The menu runs asynchronously and may outlive this header; the safe pointer is null by then,
    // and the rename choice does nothing.
    juce::Component::SafePointer<TrackHeader> safe (this);
    return TrackHeaderMenus::contextMenu (session, editState, track, TrackHeaderMenus::Devices::of (session), [safe]
    {
        if (safe != nullptr)
            safe->nameLabel.showEditor();
    });
}

juce::PopupMenu TrackHeader::buildAutomationMenu()
{
    return TrackHeaderMenus::automationMenu (session, track);
}

void TrackHeader::mouseDrag (const juce::MouseEvent& e)
{
    // Measured from the height at the press, not from the last drag event: 70 dragged down by 50
    // gives 120, held within 34 to 400. No undo manager is passed, so the drag leaves no undo
    // steps.
    if (heightDragging)
        track.setProperty (IDs::height, juce::jlimit (34, 400, dragStartHeight + e.getDistanceFromDragStartY()), nullptr);
}

void TrackHeader::mouseUp (const juce::MouseEvent&)
{
    heightDragging = false;
}

void TrackHeader::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // A send lane names the track it sends to.
    if (tree != track && ! tree.isAChildOf (track))
    {
        if (property == IDs::name && sendTargets.contains (tree))
            repaint();
        return;
    }

    // An effect switched in its chain window lights or clears bypass-all at once.
    if (tree == track || tree.hasType (IDs::ENVELOPE) || (tree.hasType (IDs::FX) && property == IDs::bypass))
    {
        refresh();
        resized();
    }
}

void TrackHeader::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&)
{
    if (parent != track && ! parent.isAChildOf (track))
        return;   // inside a track this one sends to
    if (parent == track || parent.hasType (IDs::FXCHAIN) || parent.hasType (IDs::ENVELOPES) || parent.hasType (IDs::SENDS))
        refresh();
}

void TrackHeader::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int)
{
    if (parent != track && ! parent.isAChildOf (track))
        return;
    // The removed child is already detached, so the test goes by its former parent. After a send
    // is removed, refresh stops listening to a target that no send names any more.
    if (parent == track || parent.hasType (IDs::FXCHAIN) || parent.hasType (IDs::SENDS))
        refresh();
}

void TrackHeader::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Of the edit state a header shows only whether its track is selected,
    // so a zoom or scroll step repaints no header.
    if (isSelected() != selectionShown)
        applySelectionColours();
}

void TrackHeader::lookAndFeelChanged()
{
    // The label colours are made from the palette a theme switch replaced.
    setSelectionColours();
}
