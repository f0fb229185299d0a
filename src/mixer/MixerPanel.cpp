/*
 * Shows a channel strip for each track not hidden from the mixer, in a viewport that scrolls
 * sideways, with the master strip fixed to its left. rebuild matches the strips to the project
 * tree and resized then places them by index. Tree changes post one asynchronous rebuild, which
 * the strip getters run at once if it is still pending, while a newly loaded project is rebuilt
 * directly. Strips outside the visible area exist but are hidden.
 */
#include "mixer/MixerPanel.h"

#include "model/Identifiers.h"
#include "model/ProjectTree.h"
#include "model/Session.h"
#include "ui/EditState.h"
#include "ui/Fonts.h"
#include "ui/KeptComponents.h"
#include "ui/Palette.h"

MixerPanel::MixerPanel (Session& s, EditState& e) : session (s), editState (e)
{
    viewport.onScroll = [this] { showStripsInView(); };
    viewport.setScrollBarsShown (false, true, false, false);
    // The content is a member, so the viewport must not delete it.
    viewport.setViewedComponent (&content, false);
    addAndMakeVisible (viewport);
    session.changes.addChangeListener (this);
    session.installs.addChangeListener (this);
    editState.addChangeListener (this);
    // The project tree is still invalid here, so this first rebuild also attaches the tree
    // listener.
    rebuild();
}

MixerPanel::~MixerPanel()
{
    // Listeners come off first, so no callback can reach a half-destroyed panel. The strips then
    // go while their parent component still exists.
    project.removeListener (this);
    session.installs.removeChangeListener (this);
    session.changes.removeChangeListener (this);
    editState.removeChangeListener (this);
    masterStrip.reset();
    strips.clear();
}

void MixerPanel::rebuild()
{
    ++numRebuilds;
    // ValueTree compares by node, not by content, so this is true just when another project has
    // been loaded; the listener then moves with it.
    if (project != session.getProject())
    {
        project.removeListener (this);
        project = session.getProject();
        project.addListener (this);
    }

    // This pass covers whatever change had asked for an update.
    cancelPendingUpdate();

    // A strip is kept while its track and the live record it meters stay the
    // same, so one track added or removed makes or deletes one strip, and no
    // rebuild loses a peak hold.
    juce::Array<ChannelStrip*> previous;
    for (auto* strip : strips)
        previous.add (strip);
    // Empties the array without deleting: the strips now belong to previous, until each is taken
    // back or deleted below.
    strips.clearQuick (false);

    int hint = 0;
    for (const auto& track : getTracks (project))
    {
        // A hidden track gets no strip, so a strip's index can differ from its track's place in
        // the project.
        if (! track.hasType (IDs::TRACK) || (bool) track.getProperty (IDs::hideMixer, false))
            continue;
        auto state = session.getTrackState (track[IDs::id].toString());
        auto* strip = takeKept (previous, hint, [&] (const ChannelStrip& s)
                                { return s.getTrack() == track && s.getState() == state; });
        if (strip == nullptr)
        {
            // Laid out before it joins the panel, where it would be showing.
            strip = new ChannelStrip (session, editState, track, state);
            strip->setVisible (false);
            // The strip has not been added yet, so size() is the index it will get: the third
            // strip is placed at index 2.
            strip->setBounds (stripBounds (strips.size()));
            content.addChildComponent (strip);
        }
        else
        {
            strip->repaint(); // its number may have changed
        }
        strips.add (strip);
    }
    // What is left matched no track, because the track was removed, hidden or given a new state.
    for (auto* gone : previous)
    {
        content.removeChildComponent (gone);
        delete gone;
    }

    const auto master = getMaster (project);
    // The master strip follows the same rule and keeps its peak hold unless its tree or state was
    // replaced.
    if (masterStrip == nullptr || masterStrip->getTrack() != master || masterStrip->getState() != session.getMasterState())
    {
        masterStrip = std::make_unique<ChannelStrip> (session, editState, master, session.getMasterState());
        // Looks up the panel's callback at each call, so it can be set or changed after the strip
        // was made.
        masterStrip->getLoudnessText = [this] { return getLoudnessText ? getLoudnessText() : juce::String(); };
        addAndMakeVisible (*masterStrip);
    }
    // The number of strips may have changed while the panel kept its size, so no resize would come
    // by itself.
    resized();
}

// Runs a pending rebuild first, as the two getters below do, so callers see strips that match the
// tree even right after an edit.
int MixerPanel::getNumTrackStrips()
{
    handleUpdateNowIfNeeded();
    return strips.size();
}

ChannelStrip* MixerPanel::getTrackStrip (int index)
{
    handleUpdateNowIfNeeded();
    // An index out of range gives nullptr.
    return strips[index];
}

ChannelStrip* MixerPanel::getMasterStrip()
{
    handleUpdateNowIfNeeded();
    return masterStrip.get();
}

void MixerPanel::handleAsyncUpdate()
{
    rebuild();
}

juce::String MixerPanel::loudnessText (double shortTerm, double integrated)
{
    // Values of -99 or less read as "-inf": -14.23 and -100 give "LUFS-S -14.2" and, on the second
    // line, "LUFS integrado: -inf".
    const auto value = [] (double lufs) { return lufs <= -99.0 ? juce::String ("-inf") : juce::String (lufs, 1); };
    return "LUFS-S " + value (shortTerm) + "\nLUFS integrado: " + value (integrated);
}

bool MixerPanel::isHidePress (juce::Rectangle<int> area, juce::Point<int> position)
{
    // Just the left 24 pixels of the tab, where the cross is drawn, count. With the tab at x = 8
    // that is 8 to 31; a press on the title does nothing.
    return area.contains (position) && position.x < area.getX() + 24;
}

void MixerPanel::mouseDown (const juce::MouseEvent& e)
{
    if (isHidePress (hideArea, e.getPosition()) && onHide)
        onHide();
}

void MixerPanel::resized()
{
    auto r = getLocalBounds();
    if (themedLook)
        r = r.withTrimmedLeft (6).withTrimmedRight (6).withTrimmedTop (4);

    // The jmin calls keep each slice within what is left, so a tiny panel gives empty areas. At a
    // height of 300 the plain look puts the tab at y = 282, 18 high; the themed look puts it at
    // 276, 24 high.
    const int b = juce::jmin (themedLook ? 24 : 18, r.getHeight());
    hideArea = { 8, r.getBottom() - b, 78, b };
    r.removeFromBottom (b);
    r.removeFromTop (juce::jmin (2, r.getHeight()));

    if (masterStrip != nullptr)
    {
        masterStrip->setBounds (r.removeFromLeft (juce::jmin (StripLayout::masterStripWidth, r.getWidth())));
        r.removeFromLeft (juce::jmin (4, r.getWidth()));
    }

    viewport.setBounds (r);
    // Must follow the viewport's bounds, from which stripHeight is computed. The content is at
    // least as wide as the viewport, even with few strips.
    content.setSize (juce::jmax (viewport.getWidth(), StripLayout::trackStripWidth * strips.size()), stripHeight());
    showStripsInView();
}

int MixerPanel::stripHeight() const
{
    // The scroll bar's height is left free whether or not it shows, so strips do not change height
    // when it appears.
    return juce::jmax (0, viewport.getHeight() - viewport.getScrollBarThickness());
}

juce::Rectangle<int> MixerPanel::stripBounds (int index) const
{
    return { StripLayout::trackStripWidth * index, 0, StripLayout::trackStripWidth, stripHeight() };
}

void MixerPanel::showStripsInView()
{
    // The view area is in the content's coordinates, as stripBounds is, so the two can be compared
    // directly.
    const auto inView = viewport.getViewArea();
    for (int i = 0; i < strips.size(); ++i)
    {
        const auto bounds = stripBounds (i);
        const bool shown = bounds.intersects (inView);
        // A strip leaving the view is hidden before it moves and one entering
        // it is shown after, so only strips in view move while showing.
        if (! shown)
            strips[i]->setVisible (false);
        strips[i]->setBounds (bounds);
        if (shown)
            strips[i]->setVisible (true);
    }
}

void MixerPanel::paint (juce::Graphics& g)
{
    const auto h = hideArea.toFloat();
    if (themedLook)
    {
        g.fillAll (Palette::panelBackground);
        const juce::Rectangle<float> pill (h.getX(), h.getY() + 2.0f, h.getWidth(), juce::jmax (0.0f, h.getHeight() - 4.0f));
        g.setColour (juce::Colours::white.withAlpha (0.05f));
        g.fillRoundedRectangle (pill, pill.getHeight() / 2.0f);

        g.setColour (Palette::textDim);
        // The cross spans 9 to 17 pixels from the tab's left edge, inside the 24 that isHidePress
        // accepts.
        const float cx = h.getX() + 9.0f, cy = pill.getCentreY() - 4.0f;
        g.drawLine (cx, cy, cx + 8.0f, cy + 8.0f, 1.4f);
        g.drawLine (cx + 8.0f, cy, cx, cy + 8.0f, 1.4f);

        g.setColour (Palette::text);
        g.setFont (orvanFont (12.0f, juce::Font::bold));
        g.drawText ("Mixer", juce::Rectangle<float> (h.getX() + 24.0f, pill.getY(), h.getWidth() - 24.0f, pill.getHeight()),
                    juce::Justification::centredLeft, true);
        return;
    }

    g.fillAll (Palette::windowBackground);
    g.setColour (Palette::windowBackground.darker (0.45f));
    g.fillRect (getLocalBounds().removeFromBottom (hideArea.getHeight()));

    juce::Path tab;
    tab.startNewSubPath (h.getX(), h.getBottom());
    tab.lineTo (h.getX() + 6.0f, h.getY());
    tab.lineTo (h.getRight() - 6.0f, h.getY());
    tab.lineTo (h.getRight(), h.getBottom());
    tab.closeSubPath();
    g.setColour (Palette::windowBackground.brighter (0.05f));
    g.fillPath (tab);

    g.setColour (Palette::text);
    // The integer division keeps the box on whole pixels: for a tab 18 high it starts 9 - 5 = 4
    // below the top.
    const juce::Rectangle<float> box (h.getX() + 11.0f, h.getY() + (float) (hideArea.getHeight() / 2) - 5.0f, 10.0f, 10.0f);
    g.drawRect (box, 1.0f);
    const auto cross = box.reduced (2.0f);
    g.drawLine (cross.getX(), cross.getY(), cross.getRight(), cross.getBottom(), 1.0f);
    g.drawLine (cross.getRight(), cross.getY(), cross.getX(), cross.getBottom(), 1.0f);

    g.setFont (orvanFont (12.0f, juce::Font::bold));
    g.drawText ("Mixer", juce::Rectangle<float> (h.getX() + 26.0f, h.getY(), h.getWidth() - 26.0f, h.getHeight()),
                juce::Justification::centredLeft, true);
}

void MixerPanel::paintOverChildren (juce::Graphics& g)
{
    if (! themedLook)
        return;
    const auto bounds = getLocalBounds().toFloat();
    juce::Path corners;
    corners.addRectangle (bounds.expanded (1.0f));
    corners.addRoundedRectangle (bounds, 10.0f);
    // With the even-odd rule the area inside both shapes is left out, so just the four corners are
    // filled. This hides the square corners of the strips below and makes the panel look rounded.
    corners.setUsingNonZeroWinding (false);
    g.setColour (Palette::windowBackground);
    g.fillPath (corners);
    g.setColour (juce::Colours::white.withAlpha (0.045f));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 10.0f, 1.0f);
}

void MixerPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &editState)
    {
        // Of the edit state the strips show only the selected track, so a
        // zoom or scroll step repaints none of them.
        if (editState.selTrack != selectionShown)
        {
            selectionShown = editState.selTrack;
            for (auto* strip : strips)
                strip->repaint();
        }
        return;
    }
    // The other broadcasters matter here just when the project itself was replaced; edits within
    // it arrive through the tree callbacks.
    if (session.getProject() != project)
        rebuild();
}

void MixerPanel::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    // Of a track's properties, this one decides whether it has a strip.
    if (node.hasType (IDs::TRACK) && property == IDs::hideMixer)
        triggerAsyncUpdate();
}

void MixerPanel::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    // Several tracks added in one go lead to a single rebuild, since repeated triggers merge until
    // the update runs.
    if (child.hasType (IDs::TRACK))
        triggerAsyncUpdate();
}

void MixerPanel::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    if (child.hasType (IDs::TRACK))
        triggerAsyncUpdate();
}

void MixerPanel::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    // The strips are matched to their tracks again in the new order and moved, not made anew.
    if (parent.hasType (IDs::TRACKS))
        triggerAsyncUpdate();
}
