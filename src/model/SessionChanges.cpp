/*
 * Listens to the project's value tree and carries each change over to the engine. A property
 * change is classified by node type and property, then either copied into the live state records,
 * answered with a rebuild request, or left at marking the project modified. Adding or removing
 * nodes also drops cached clips, creates or retires effect instances and records the media files
 * named. Order matters within the handlers: a grouped track's change reaches its group before its
 * own live record is overwritten, and effect instances exist before their state is synced.
 */
#include "model/Session.h"

#include "model/MediaReferences.h"
#include "model/ProjectTree.h"

namespace
{
enum class Consequence
{
    sync,
    // Kept apart from sync for its order: propagateToGroup needs the old volume, which syncState
    // overwrites.
    groupThenSync,
    ignore,
    rebuild
};

// Takes pointers because an initializer_list of Identifier values would copy each one.
bool isOneOf (const juce::Identifier& property, std::initializer_list<const juce::Identifier*> ids)
{
    for (auto* id : ids)
        if (property == *id)
            return true;

    return false;
}

// What a property change means for the engine; the first matching rule wins.
Consequence consequenceOf (const juce::ValueTree& node, const juce::Identifier& property)
{
    const auto isTrack = node.hasType (IDs::TRACK);
    const auto isMaster = node.hasType (IDs::MASTER);

    if (isTrack || isMaster)
    {
        if (isOneOf (property, { &IDs::phaseInvert, &IDs::mono, &IDs::outSide }))
            return Consequence::sync;

        if (isTrack && isOneOf (property, { &IDs::volume, &IDs::mute, &IDs::solo }))
            return Consequence::groupThenSync;

        if (isTrack && property == IDs::pan)
            return Consequence::sync;

        if (isMaster && isOneOf (property, { &IDs::volume, &IDs::pan, &IDs::mute, &IDs::solo }))
            return Consequence::sync;

        if (isOneOf (property, { &IDs::name, &IDs::colour, &IDs::height, &IDs::collapsed, &IDs::hideTcp,
                                 &IDs::hideMixer, &IDs::automode, &IDs::trackGroup }))
            return Consequence::ignore;

        // An armed track plays its input only while it monitors.
        if (property == IDs::armed && ! (bool) node.getProperty (IDs::monitor, false))
            return Consequence::ignore;

        // Anything not listed above lands here, such as monitor itself, or armed while the track
        // monitors.
        return Consequence::rebuild;
    }

    if (node.hasType (IDs::SEND) && isOneOf (property, { &IDs::volume, &IDs::pan, &IDs::mute }))
        return Consequence::sync;

    // Writes to an effect's state property, as removeEffect makes, end up here and are ignored:
    // the text was read from the running instance, so the engine has nothing to take over.
    if (node.hasType (IDs::FX))
        return property == IDs::bypass ? Consequence::sync : Consequence::ignore;

    if (node.hasType (IDs::ITEM) && property == IDs::name)
        return Consequence::ignore;

    if (node.hasType (IDs::ENVELOPE) && property == IDs::visible)
        return Consequence::ignore;

    if (node.hasType (IDs::MARKER) || node.hasType (IDs::REGION) || node.hasType (IDs::MARKERS))
        return Consequence::ignore;

    if (node.hasType (IDs::PROJECT) && isOneOf (property, { &IDs::metronome, &IDs::recordFolder }))
        return Consequence::ignore;

    // An unlisted property costs a rebuild instead of going unnoticed, so a new one needs a rule
    // only if a rebuild is too much for it.
    return Consequence::rebuild;
}
} // namespace

//==============================================================================
void Session::markDirty()
{
    // Only the first change after a save sends a message; saveProject clears the flag and sends
    // its own.
    if (dirty)
        return;

    dirty = true;
    changes.sendChangeMessage();
}

// Only adds to the set, so a path stays known after the node that named it has gone. Paths are
// worked out against the project file's folder.
void Session::noteMedia (const juce::ValueTree& subtree, bool withEffects)
{
    for (const auto& path : mediaNamedBy (subtree, projectFile.getParentDirectory(), withEffects))
        mediaEverNamed.insert (path);
}

juce::StringArray Session::getMediaEverNamed() const
{
    juce::StringArray paths;
    for (const auto& path : mediaEverNamed)
        paths.add (path);
    return paths;
}

void Session::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    markDirty();

    // A relative path is skipped here, since juce::File must be built from an absolute one.
    if (property == IDs::file || property == IDs::reversedFrom)
        if (const auto path = node.getProperty (property).toString(); juce::File::isAbsolutePath (path))
            mediaEverNamed.insert (juce::File (path).getFullPathName());

    if (node.hasType (IDs::ITEM))
        clipCache.forget (node);

    // A track's own properties do not change what its items play.
    if (! node.hasType (IDs::TRACK))
        trackClips.forgetTrackOf (node);

    switch (consequenceOf (node, property))
    {
        case Consequence::groupThenSync:
            propagateToGroup (node, property);
            syncState (node);
            break;

        case Consequence::sync:
            syncState (node);
            break;

        case Consequence::rebuild:
            requestRebuild();
            break;

        case Consequence::ignore:
            break;
    }
}

// createFxInstances must come before syncStates, because syncState passes over an effect that has
// no instance yet. The rebuild is requested last, once instances and live records match the new
// nodes.
void Session::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    markDirty();
    trackClips.forgetTrackOf (parent);
    noteMedia (child, false);
    clipCache.noteAdded (child);
    createFxInstances (child);
    syncStates (child);
    requestRebuild();
}

void Session::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    markDirty();
    // The child has already lost its parent, so the old track can't be found from it and the
    // parent is passed separately.
    trackClips.forgetTrackOf (parent);
    trackClips.forgetTrackOf (child);
    clipCache.forgetItemsUnder (child);

    // The removed node keeps each effect's settings, so that an undo that puts
    // it back restores the effect as it was. The node is detached, so these
    // writes reach no listener.
    std::function<void (juce::ValueTree)> retire = [&] (juce::ValueTree node)
    {
        if (node.hasType (IDs::FX))
        {
            const auto id = node.getProperty (IDs::id).toString();

            if (auto found = fxInstances.find (id); found != fxInstances.end())
            {
                node.setProperty (IDs::state, found->second->getStateBase64(), nullptr);
                fxInstances.erase (found);
            }
        }

        for (auto c : node)
            if (! c.hasType (IDs::ITEM))
                retire (c);
    };

    // Runs before noteMedia, so the subtree scanned there already carries the latest effect
    // states.
    retire (child);
    // What an undo can put back.
    noteMedia (child, true);
    requestRebuild();
}

void Session::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    markDirty();
    trackClips.forgetTrackOf (parent);
    requestRebuild();
}

//==============================================================================
void Session::syncState (const juce::ValueTree& node)
{
    if (node.hasType (IDs::SEND))
    {
        auto state = getSendState (node.getProperty (IDs::id).toString());
        state->volume.store ((float) (double) node.getProperty (IDs::volume, 1.0));
        state->pan.store ((float) (double) node.getProperty (IDs::pan, 0.0));
        state->mute.store ((bool) node.getProperty (IDs::mute, false));
    }
    else if (node.hasType (IDs::FX))
    {
        if (auto fx = getFx (node.getProperty (IDs::id).toString()))
            fx->bypass.store ((bool) node.getProperty (IDs::bypass, false));
    }
    else if (node.hasType (IDs::MASTER))
    {
        auto& state = *masterState;
        state.volume.store ((float) (double) node.getProperty (IDs::volume, 1.0));
        state.pan.store ((float) (double) node.getProperty (IDs::pan, 0.0));
        state.mute.store ((bool) node.getProperty (IDs::mute, false));
        state.solo.store ((bool) node.getProperty (IDs::solo, false));
        state.mono.store ((bool) node.getProperty (IDs::mono, false));
        // The master's own outSide property is not read; its record is set to both sides each
        // time.
        state.outSide.store (OutSide::both);
    }
    else if (node.hasType (IDs::TRACK))
    {
        auto state = getTrackState (node.getProperty (IDs::id).toString());
        state->volume.store ((float) (double) node.getProperty (IDs::volume, 1.0));
        state->pan.store ((float) (double) node.getProperty (IDs::pan, 0.0));
        state->mute.store ((bool) node.getProperty (IDs::mute, false));
        state->solo.store ((bool) node.getProperty (IDs::solo, false));
        state->phaseInvert.store ((bool) node.getProperty (IDs::phaseInvert, false));
        // Clamped before the cast so that a stray number still gives a valid enum value: 7 becomes
        // 2 and -1 becomes 0.
        state->outSide.store (static_cast<OutSide> (juce::jlimit (0, 2, (int) node.getProperty (IDs::outSide, 0))));
    }
}

void Session::syncStates (const juce::ValueTree& node)
{
    syncState (node);

    for (const auto& child : node)
        if (! child.hasType (IDs::ITEM))
            syncStates (child);
}

// Reached only for volume, mute and solo. Volume moves the other members by the same ratio, so
// their balance is kept; mute and solo are copied as they are.
void Session::propagateToGroup (const juce::ValueTree& track, const juce::Identifier& property)
{
    const auto group = (int) track.getProperty (IDs::trackGroup, 0);

    // Zero or less means no group. The flag stops the recursion: each setProperty below re-enters
    // valueTreePropertyChanged, which calls this method again for the other member and then syncs
    // that member's record.
    if (group <= 0 || propagatingGroup)
        return;

    // An undo or redo restores every member from its own record; the undo
    // manager would refuse (and assert on) new actions while it runs.
    if (undoManager != nullptr && undoManager->isPerformingUndoRedo())
        return;

    const auto id = track.getProperty (IDs::id).toString();

    // The live record still holds the value from before this change.
    const auto oldVolume = (double) getTrackState (id)->volume.load();
    const auto newVolume = (double) track.getProperty (IDs::volume, 1.0);
    // Going from 1.0 to 0.5 gives 0.5, so a member at 0.8 moves to 0.4. From near silence no ratio
    // can be formed, and 1.0 leaves the other members where they are.
    const auto ratio = oldVolume > 0.000001 ? newVolume / oldVolume : 1.0;

    const juce::ScopedValueSetter<bool> guard (propagatingGroup, true);

    for (auto other : getTracks (project))
    {
        if (other == track || ! other.hasType (IDs::TRACK) || (int) other.getProperty (IDs::trackGroup, 0) != group)
            continue;

        if (property == IDs::volume)
        {
            const auto volume = (double) other.getProperty (IDs::volume, 1.0) * ratio;
            // The limit can flatten the balance: a member at 3.0 with a ratio of 2 stops at 4.0.
            other.setProperty (IDs::volume, juce::jlimit (0.0, 4.0, volume), undoManager.get());
        }
        else
        {
            other.setProperty (property, track.getProperty (property), undoManager.get());
        }
    }
}
