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
// It rebuilds its row of strips when tracks are added, removed, reordered or
// hidden, and when the Session installs another project tree: once per turn
// of the message loop however many tracks changed, keeping the strips (and
// their peak holds) of tracks that are still there. Message thread.
class MixerPanel : public juce::Component,
                   private juce::ValueTree::Listener,
                   private juce::ChangeListener,
                   private juce::AsyncUpdater
{
public:
    // Set by the owner: called from the tab's close zone.
    std::function<void()> onHide;
    // Set by the owner: the master loudness text (short-term line, then the
    // integrated line).
    std::function<juce::String()> getLoudnessText;

    MixerPanel (Session& session, EditState& editState);
    ~MixerPanel() override;

    // Brings the strips in line with the Session's active tree now: one strip
    // per track not hidden in the mixer, in track order, those of tracks that
    // had one kept, and the master strip.
    void rebuild();

    // The strips as they are once a pending rebuild has run.
    int getNumTrackStrips();
    ChannelStrip* getTrackStrip (int index);
    ChannelStrip* getMasterStrip();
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
    void handleAsyncUpdate() override;

    // Strips scrolled out of view are hidden: a component that is showing
    // asks the display server on every move, resize and removal, hundreds of
    // times per rebuild of a long row.
    void showStripsInView();
    int stripHeight() const;
    juce::Rectangle<int> stripBounds (int index) const;

    struct StripViewport : juce::Viewport
    {
        std::function<void()> onScroll;
        void visibleAreaChanged (const juce::Rectangle<int>&) override
        {
            if (onScroll)
                onScroll();
        }
    };

    Session& session;
    EditState& editState;
    juce::ValueTree project;
    juce::Rectangle<int> hideArea;
    StripViewport viewport;
    juce::Component content;
    juce::OwnedArray<ChannelStrip> strips;
    std::unique_ptr<ChannelStrip> masterStrip;
    int numRebuilds = 0;
    juce::String selectionShown;   // the selected track as the strips last showed it

    JUCE_DECLARE_NON_COPYABLE (MixerPanel)
};
