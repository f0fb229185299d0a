#pragma once

#include "OrvanJuce.h"
#include "mixer/ChannelStrip.h"

#include <functional>
#include <memory>

class EditState;
class Session;

// The mixer of the main window: the master strip fixed at the left, a
// horizontally scrolling row of strips for every track not hidden in the
// mixer, and the "Mixer" tab at the bottom whose left end hides the panel.
// It rebuilds every strip when tracks are added, removed, reordered or
// hidden, and when the Session installs another project tree. Message thread.
class MixerPanel : public juce::Component,
                   private juce::ValueTree::Listener,
                   private juce::ChangeListener
{
public:
    // Set by the owner: called from the tab's close zone.
    std::function<void()> onHide;
    // Set by the owner: the master loudness text (short-term line, then the
    // integrated line).
    std::function<juce::String()> getLoudnessText;

    MixerPanel (Session& session, EditState& editState);
    ~MixerPanel() override;

    // Deletes and re-creates every strip, following the Session's active tree.
    void rebuild();

    int getNumTrackStrips() const                   { return strips.size(); }
    ChannelStrip* getTrackStrip (int index) const   { return strips[index]; }
    ChannelStrip* getMasterStrip() const            { return masterStrip.get(); }
    juce::Rectangle<int> getHideArea() const        { return hideArea; }
    juce::Viewport& getViewport()                   { return viewport; }
    // How many rebuilds have run since construction (the first included).
    int getNumRebuilds() const noexcept             { return numRebuilds; }

    // The master loudness text from LUFS values: "LUFS-S " and the short-term
    // value, a line break, "LUFS integrado: " and the integrated value; one
    // decimal each, "-inf" at or below -99.
    static juce::String loudnessText (double shortTerm, double integrated);

    // The press that hides the mixer: inside the tab, in its first 24 pixels.
    static bool isHidePress (juce::Rectangle<int> hideArea, juce::Point<int> position);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;

    Session& session;
    EditState& editState;
    juce::ValueTree project;
    juce::Rectangle<int> hideArea;
    juce::Viewport viewport;
    juce::Component content;
    juce::OwnedArray<ChannelStrip> strips;
    std::unique_ptr<ChannelStrip> masterStrip;
    int numRebuilds = 0;

    JUCE_DECLARE_NON_COPYABLE (MixerPanel)
};
