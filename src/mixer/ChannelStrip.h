#pragma once

#include "OrvanJuce.h"
#include "engine/LiveState.h"
#include "mixer/SendRow.h"
#include "mixer/StripLayout.h"
#include "ui/IconButton.h"
#include "ui/Meter.h"
#include "ui/TcpButton.h"

#include <functional>
#include <memory>

class EditState;
class Session;

// One vertical strip of the mixer, bound to a TRACK or the MASTER node: pan,
// volume fader with a typed readout, mute, solo, effects, automation mode,
// output side, monitoring, arming, the sends and (master) mono and loudness,
// with a peak meter and a peak-hold readout. Every edit is one named undo
// step; the strip follows its node (the whole subtree) by listening and reads
// only the meter values of its TrackState, 10 times a second. Message thread.
class ChannelStrip : public juce::Component,
                     private juce::ValueTree::Listener,
                     private juce::Timer
{
public:
    // Set by the mixer on the master strip only: the master loudness text.
    std::function<juce::String()> getLoudnessText;

    ChannelStrip (Session& session, EditState& editState, juce::ValueTree track, std::shared_ptr<TrackState> state);
    ~ChannelStrip() override;

    enum class Control { mute, solo, effects, allEffects, automation, masterMono, outputSide, loudnessInfo,
                         routing, monitor, arm };

    // Sets every control from the tree, without notifications.
    void refresh();
    // One hidden row per SEND child (none on the master); the layout shows them.
    void rebuildSends();
    // The routing and sends menu; its entries hold their own copies of the trees.
    juce::PopupMenu buildMenu();
    void showMenu (const juce::PopupMenu::Options& where);
    // Applies a text typed into the volume readout as one undo step "Volume".
    void applyTypedVolume (const juce::String& text);

    bool isMaster() const noexcept                  { return master; }
    const juce::ValueTree& getTrack() const         { return track; }
    const std::shared_ptr<TrackState>& getState() const { return state; }
    juce::Button& getButton (Control control);
    juce::Slider& getFader()                        { return fader; }
    juce::Slider& getPanKnob()                      { return pan; }
    juce::Label& getReadout()                       { return readout; }
    int getNumSendRows() const                      { return sends.size(); }
    SendRow* getSendRow (int index) const           { return sends[index]; }
    const StripLayout& getLayout() const            { return layout; }
    float getPeakHold() const noexcept              { return peakHold; }
    bool isSelected() const;
    // The track's position among all tracks (hidden ones too), from 1;
    // padded to two digits when asked.
    juce::String getNumberText (bool padded) const;

    // One meter poll as the timer does it; true when it asked for a repaint
    // of the peak box (or, on the master, of the loudness line).
    bool pollMeter();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void parentHierarchyChanged() override;

private:
    void timerCallback() override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int) override;
    void toggleProperty (const juce::Identifier& property, const juce::String& transaction);
    void paintClassic (juce::Graphics&);
    void paintThemed (juce::Graphics&);
    void paintMasterScale (juce::Graphics&, juce::Colour colour);
    void paintCaptions (juce::Graphics&, juce::Colour colour);
    juce::String masterPanText() const;

    Session& session;
    EditState& editState;
    juce::ValueTree track;
    bool master;
    std::shared_ptr<TrackState> state;

    TcpButton muteButton, soloButton, fxButton, allFxButton, autoButton, monoButton, sideButton, infoButton;
    Icons::IconButton routingButton, monitorButton, armButton;
    juce::OwnedArray<SendRow> sends;
    juce::Slider pan { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };
    juce::Slider fader { juce::Slider::LinearVertical, juce::Slider::NoTextBox };
    juce::Label readout;
    Meter meter;
    StripLayout layout;
    float peakHold = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (ChannelStrip)
};
