/*
 * Runs item and track commands on a small project and checks the properties they leave on the
 * items, plus the name of the last undo transaction. A test builds its items, passes them to
 * select, fires a command and reads the same ValueTree handles again; these show the change
 * because a handle shares its node with the tree. Commands that ask for text take it from the
 * rig's answer queue, so the answer has to be queued before the call.
 */
#include "PromptRig.h"
#include "engine/TempoMap.h"
#include "model/ItemOps.h"
#include "model/ProjectTree.h"
#include "ui/commands/ItemCommands.h"
#include "ui/commands/RandomColours.h"

using commandtest::PromptRig;

TEST (ItemCommands, TakesCropDeletePreviousAndExplode)
{
    PromptRig f;
    auto t = f.track();
    auto crop = f.itemWithTakes (t, 4, 2);
    f.select ({ crop });
    f.itemCommands.cropToActiveTake();
    // Files are numbered from zero, so active take 2 of 4 is take2.wav. With the other three gone,
    // the index has to fall from 2 to 0 to point at the survivor.
    EXPECT_EQ (getNumTakes (crop), 1);
    EXPECT_EQ ((int) crop[IDs::take], 0);
    EXPECT_EQ (crop[IDs::file].toString(), "/nada/take2.wav");
    EXPECT_EQ (PromptRig::takeFiles (crop), juce::StringArray ("/nada/take2.wav"));
    EXPECT_EQ (f.lastTransaction(), "Cortar para a tomada ativa");

    // The active take is the last one: index 2 would lie past the end of the two that remain, so
    // it drops to 1.
    auto last = f.itemWithTakes (t, 3, 2);
    f.select ({ last });
    f.itemCommands.deleteActiveTake();
    EXPECT_EQ (getNumTakes (last), 2);
    EXPECT_EQ ((int) last[IDs::take], 1);
    EXPECT_EQ (last[IDs::file].toString(), "/nada/take1.wav");

    // Deleting from the middle makes the take that slides into the gap active, here take2.wav.
    auto middle = f.itemWithTakes (t, 3, 1);
    f.select ({ middle });
    f.itemCommands.deleteActiveTake();
    EXPECT_EQ (PromptRig::takeFiles (middle), juce::StringArray ("/nada/take0.wav", "/nada/take2.wav"));
    EXPECT_EQ (middle[IDs::file].toString(), "/nada/take2.wav");

    // Stepping back from take 0 of 3 wraps to index 2. The plain item in the selection must not
    // stop the other one from changing.
    auto wrap = f.itemWithTakes (t, 3, 0);
    auto single = f.item (t, 8.0, 1.0);
    f.select ({ wrap, single });
    f.itemCommands.previousTake();
    EXPECT_EQ ((int) wrap[IDs::take], 2);
    EXPECT_EQ (wrap[IDs::file].toString(), "/nada/take2.wav");
    EXPECT_EQ (f.lastTransaction(), "Trocar tomada");

    // Undo gives back every take the crop removed.
    while (f.undo().canUndo())
        f.undo().undo();
    // The takes were appended without an undo manager, so emptying the history cannot remove them
    // and the count returns to the 4 of the setup.
    EXPECT_EQ (getNumTakes (crop), 4);

    auto explode = f.itemWithTakes (t, 3, 0);
    f.select ({ explode });
    const auto before = f.numTracks();
    f.itemCommands.explodeTakes();
    EXPECT_GT (f.numTracks(), before);
    EXPECT_EQ (f.lastTransaction(), "Explodir tomadas");
}

TEST (ItemCommands, RandomColoursStayInTheirRangesAndDefaultsRemoveThem)
{
    juce::Random random (1234);
    for (int i = 0; i < 200; ++i)
    {
        // A JUCE colour holds 8-bit channels, so saturation and brightness read back slightly
        // rounded; the 1e-2 margin allows for that.
        const auto c = RandomColours::next (random);
        EXPECT_GE (c.getSaturation(), 0.45f - 1e-2f);
        EXPECT_LE (c.getSaturation(), 0.75f + 1e-2f);
        EXPECT_GE (c.getBrightness(), 0.7f - 1e-2f);
        EXPECT_LE (c.getBrightness(), 0.9f + 1e-2f);
        EXPECT_EQ (c.getAlpha(), 255);
    }

    PromptRig f;
    auto t = f.track();
    auto a = f.item (t, 0.0, 1.0);
    auto b = f.item (t, 2.0, 1.0);
    f.select ({ a, b });
    f.colours.setSeed (99);
    f.itemCommands.colourItems (true);

    // A second generator with the same seed repeats the draws. This pins one draw per item, in
    // order: the first for a, the second for b.
    juce::Random expected (99);
    EXPECT_EQ (a[IDs::colour].toString(), RandomColours::next (expected).toString());
    EXPECT_EQ (b[IDs::colour].toString(), RandomColours::next (expected).toString());
    EXPECT_EQ (f.lastTransaction(), "Cor dos itens");

    f.itemCommands.colourItems (false);
    EXPECT_FALSE (a.hasProperty (IDs::colour));
    EXPECT_FALSE (b.hasProperty (IDs::colour));

    // Track colours need a selected track and change only that one.
    auto other = f.track ("B");
    const auto otherColour = other[IDs::colour];
    f.trackCommands.colourTrack (true);
    EXPECT_EQ (other[IDs::colour], otherColour);
    f.edit.selTrack = f.id (t);
    // Black is written first so that the reset has a visible value to replace with the default for
    // track index 0.
    t.setProperty (IDs::colour, "ff000000", nullptr);
    f.trackCommands.colourTrack (false);
    EXPECT_EQ (t[IDs::colour].toString(), colourForTrack (0).toString());
    EXPECT_EQ (other[IDs::colour], otherColour);
}

TEST (ItemCommands, QuantizeAndGridNudgeUseTheGridOrOneBar)
{
    PromptRig f;
    auto t = f.track();
    auto i = f.item (t, 1.3, 1.0);
    f.select ({ i });
    f.edit.gridBeats = 1.0;
    f.itemCommands.quantizeItems();
    // A beat lasts 0.5 s here: 1.3 s is 2.6 beats, which rounds to 3, or 1.5 s.
    EXPECT_DOUBLE_EQ ((double) i[IDs::start], 1.5);

    f.edit.gridBeats = 0.0;   // one bar, 2 s
    f.itemCommands.nudgeItemsByGrid (true);
    EXPECT_DOUBLE_EQ ((double) i[IDs::start], 3.5);
    f.itemCommands.quantizeItems();
    // With a bar as the step, 3.5 s is 1.75 bars and rounds to 2 bars, or 4.0 s.
    EXPECT_DOUBLE_EQ ((double) i[IDs::start], 4.0);

    // The decimal comma has to be read as a point: 4.0 - 0.5 gives 3.5.
    f.answers.add ("-0,5");
    f.itemCommands.moveItemsByPrompt();
    EXPECT_DOUBLE_EQ ((double) i[IDs::start], 3.5);
}
