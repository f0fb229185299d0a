/*
 * Runs the track commands on small projects and reads the tree, selection and undo history back.
 * Each test builds a fresh PromptRig, which holds the tracks, the selection and the queued prompt
 * answers. An answer has to be queued before the command that asks for it, because the prompt is
 * answered while the command runs.
 */
#include "PromptRig.h"
#include "model/ProjectTree.h"
#include "ui/commands/TrackCommands.h"

using commandtest::PromptRig;

TEST (TrackCommands, SeveralTracksAreClampedAndFollowTheSelectedTrack)
{
    struct Case { const char* answer; int added; };
    // 200 is cut to 128, while zero and text that is not a number still give one track. The space
    // in front of the 3 is ignored.
    for (const auto& c : { Case { "200", 128 }, Case { "0", 1 }, Case { "x", 1 }, Case { " 3", 3 } })
    {
        PromptRig f;
        for (int i = 0; i < 5; ++i)
            f.track ("T" + juce::String (i + 1));
        f.edit.selTrack = f.id (f.trackAt (1));
        f.answers.add (c.answer);

        f.trackCommands.insertTracks();

        ASSERT_EQ (f.numTracks(), 5 + c.added) << c.answer;
        EXPECT_EQ (f.trackAt (0)[IDs::name].toString(), "T1");
        EXPECT_EQ (f.trackAt (1)[IDs::name].toString(), "T2");
        // The new tracks go right after the selected T2, so T3 moves from index 2 to 2 + added and
        // the last new one is selected. With " 3", T3 is at 5 and the selection at 4.
        EXPECT_EQ (f.trackAt (2 + c.added)[IDs::name].toString(), "T3") << c.answer;
        EXPECT_EQ (f.edit.selTrack, f.id (f.trackAt (1 + c.added))) << c.answer;
        EXPECT_EQ (f.lastTransaction(), "Inserir trilhas");
        EXPECT_EQ (f.numTransactions(), 1);
    }

    // With nothing selected they go to the end; cancelling adds none.
    PromptRig f;
    f.track ("A");
    f.trackCommands.insertTracks();
    EXPECT_EQ (f.numTracks(), 1);
    f.answers.add ("2");
    f.trackCommands.insertTracks();
    EXPECT_EQ (f.trackAt (0)[IDs::name].toString(), "A");
    EXPECT_EQ (f.edit.selTrack, f.id (f.trackAt (2)));
}

TEST (TrackCommands, TrackHeightsFollowTheirChains)
{
    std::vector<int> taller, shorter;
    for (int h = 82; taller.size() < 12; h = TrackCommands::scaledHeight (h, 1.25))
        taller.push_back (h);
    for (int h = 82; shorter.size() < 6; h = TrackCommands::scaledHeight (h, 0.8))
        shorter.push_back (h);

    // Each step starts from the rounded height, halves going to the even number: 82 gives 102.5,
    // kept as 102, then 127.5, kept as 128. From 390 the result would be 487.5, so it stops at
    // 400.
    EXPECT_EQ (taller, (std::vector<int> { 82, 102, 128, 160, 200, 250, 312, 390, 400, 400, 400, 400 }));
    // 42 gives 33.6, kept as 34; the next step would be 27.2 and is held at 34.
    EXPECT_EQ (shorter, (std::vector<int> { 82, 66, 53, 42, 34, 34 }));

    PromptRig f;
    auto a = f.track ("A");
    auto b = f.track ("B");
    a.removeProperty (IDs::height, nullptr);   // read as the default 82
    b.setProperty (IDs::height, 200, nullptr);
    f.trackCommands.scaleTrackHeights (1.25);
    EXPECT_EQ ((int) a[IDs::height], 102);
    EXPECT_EQ ((int) b[IDs::height], 250);
    // A view property: nothing to undo.
    EXPECT_EQ (f.numTransactions(), 0);
    f.trackCommands.scaleTrackHeights (0.0);
    EXPECT_EQ ((int) a[IDs::height], 34);
    EXPECT_EQ ((int) b[IDs::height], 34);
}

TEST (TrackCommands, TrackSelectionFolderRemoveAndEnvelopes)
{
    PromptRig f;
    f.trackCommands.selectTrackStep (1);
    EXPECT_TRUE (f.edit.selTrack.isEmpty());

    auto a = f.track ("A");
    auto b = f.track ("B");
    f.trackCommands.selectTrackStep (1);
    EXPECT_EQ (f.edit.selTrack, f.id (a));   // none selected: the first
    f.trackCommands.selectTrackStep (1);
    f.trackCommands.selectTrackStep (1);
    EXPECT_EQ (f.edit.selTrack, f.id (b));   // stays on the last
    f.trackCommands.selectTrackStep (-1);
    f.trackCommands.selectTrackStep (-1);
    EXPECT_EQ (f.edit.selTrack, f.id (a));

    f.edit.selTrack = f.id (b);
    f.trackCommands.newFolderTrack();
    ASSERT_EQ (f.numTracks(), 3);
    // The folder takes B's old index and B moves to 2. B stays in the same flat list and is tied
    // to the folder only by its parent id.
    auto folder = f.trackAt (1);
    EXPECT_EQ (folder[IDs::name].toString(), "Pasta");
    EXPECT_EQ (b[IDs::parent].toString(), f.id (folder));
    EXPECT_EQ (f.edit.selTrack, f.id (folder));

    f.edit.selTrack = f.id (a);
    f.trackCommands.toggleEnvelope ("volume");
    auto volume = f.session.getEnvelope (a, "volume", false);
    ASSERT_TRUE (volume.isValid());
    // The fallback here and the one below are the opposite of what is expected, so a missing
    // property fails either check.
    EXPECT_TRUE ((bool) volume.getProperty (IDs::visible, false));
    f.trackCommands.toggleEnvelope ("volume");
    EXPECT_FALSE ((bool) volume.getProperty (IDs::visible, true));
    f.trackCommands.clearEnvelopes();
    EXPECT_EQ (a.getChildWithName (IDs::ENVELOPES).getNumChildren(), 0);
    EXPECT_EQ (f.lastTransaction(), "Limpar envelopes");

    f.trackCommands.removeTrack();
    EXPECT_EQ (f.numTracks(), 2);
    EXPECT_TRUE (f.edit.selTrack.isEmpty());
    f.trackCommands.removeTrack();
    EXPECT_EQ (f.numTracks(), 2);
}
