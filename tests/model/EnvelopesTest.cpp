/*
 * Checks automation envelopes at two levels: addEnvelopePoint placing points in a bare tree, and
 * Session finding or creating a track's lane for a parameter. The Session test is one sequence on
 * one track, where later checks rely on the lanes made before them.
 */
#include "SessionTestSupport.h"
#include "model/Envelopes.h"

namespace
{
// One decimal hides float rounding: 0.1f widened to double still prints as 0.1.
juce::String timesOf (const juce::ValueTree& envelope)
{
    juce::StringArray parts;
    for (const auto& p : envelope)
        parts.add (juce::String ((double) p[IDs::time], 1) + "=" + juce::String ((double) p[IDs::value], 1));
    return parts.joinIntoString (" ");
}
} // namespace

TEST (Envelopes, PointsGoInTimeOrderAfterEqualTimes)
{
    juce::ValueTree envelope (IDs::ENVELOPE);
    addEnvelopePoint (envelope, 1.0, 0.1f, nullptr);
    addEnvelopePoint (envelope, 2.0, 0.2f, nullptr);
    const auto same = addEnvelopePoint (envelope, 1.0, 0.3f, nullptr);
    EXPECT_EQ (envelope.indexOf (same), 1);
    EXPECT_EQ (timesOf (envelope), "1.0=0.1 1.0=0.3 2.0=0.2");

    addEnvelopePoint (envelope, 0.0, 0.4f, nullptr);
    // The place is found with -3.0 and only the stored time is raised to 0. Clamped first, the
    // point would follow the equal time and land at index 1.
    const auto early = addEnvelopePoint (envelope, -3.0, 0.5f, nullptr);
    EXPECT_EQ (envelope.indexOf (early), 0);
    EXPECT_EQ ((double) early[IDs::time], 0.0);
    EXPECT_EQ (timesOf (envelope), "0.0=0.5 0.0=0.4 1.0=0.1 1.0=0.3 2.0=0.2");

    juce::UndoManager undo;
    addEnvelopePoint (envelope, 5.0, 1.0f, &undo);
    EXPECT_EQ (envelope.getNumChildren(), 6);
    undo.undo();
    EXPECT_EQ (envelope.getNumChildren(), 5);
}

TEST (Envelopes, SessionFindsOrCreatesALaneAtTheCurrentValue)
{
    sessiontest::FakeEngine engine;
    Session session (&engine, nullptr);
    auto track = sessiontest::addTrack (session, "A");
    track.setProperty (IDs::pan, -0.5, nullptr);
    auto* undo = session.getUndoManager();

    EXPECT_FALSE (session.getEnvelope (track, "pan", false).isValid());
    EXPECT_FALSE (track.getChildWithName (IDs::ENVELOPES).isValid());

    // Both lanes below are created in this transaction, so a single undo takes them away together.
    undo->beginNewTransaction();
    const auto pan = session.getEnvelope (track, "pan", true);
    ASSERT_TRUE (pan.isValid());
    EXPECT_EQ (pan.getParent(), track.getChildWithName (IDs::ENVELOPES));
    EXPECT_EQ (pan[IDs::param].toString(), "pan");
    EXPECT_EQ (pan[IDs::id].toString().length(), 13);
    EXPECT_TRUE ((bool) pan[IDs::visible]);
    EXPECT_TRUE ((bool) pan[IDs::active]);
    EXPECT_EQ (timesOf (pan), "0.0=-0.5");

    // ValueTree equality means the same node, so this rules out a second lane with equal contents.
    EXPECT_EQ (session.getEnvelope (track, "pan", true), pan);
    EXPECT_FALSE (session.getEnvelope (track, "Pan", false).isValid());

    // A volume lane of a track without a volume starts at unity.
    const auto volume = session.getEnvelope (track, "volume", true);
    EXPECT_EQ (timesOf (volume), "0.0=1.0");
    // The copy refers to the same node, which gets round the const and hides the lane itself.
    juce::ValueTree (volume).setProperty (IDs::visible, false, nullptr);

    const auto visible = session.getVisibleEnvelopes (track);
    ASSERT_EQ (visible.size(), 1);
    EXPECT_EQ (visible[0], pan);

    // Undo of the step removes the lanes and the ENVELOPES node made with them.
    undo->beginNewTransaction();
    // No edit follows beginNewTransaction, so undo reaches the step that made the lanes.
    ASSERT_TRUE (undo->undo());
    EXPECT_FALSE (track.getChildWithName (IDs::ENVELOPES).isValid());
    EXPECT_TRUE (session.getVisibleEnvelopes (track).isEmpty());
}
