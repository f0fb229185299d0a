/*
 * Checks the commands that work on a time range or on the selected items and tracks: copy, cut,
 * trim, split, join, lock, nudge, group, normalise, duplicate, reverse and glue. A test sets the
 * range through the loop points and the items through select, runs the command, then compares the
 * start and end times left on a track. Refusals are read from the fixture's message list, and undo
 * steps from its transaction count and last name. The clipboard is shared with the edit commands,
 * so what one copies the other can paste.
 */
#include "CommandTestSupport.h"
#include "model/ItemOps.h"
#include "ui/commands/EditCommands.h"
#include "ui/commands/TimeSelectionCommands.h"

using commandtest::CommandFixture;
using commandtest::Spans;

namespace
{
// Both command objects are given the same clipboard, which belongs to the base fixture and is
// therefore built before them.
struct TimeFixture : CommandFixture
{
    TimeSelectionCommands commands { context(), clipboard };
    EditCommands editing { context(), clipboard };

    // The time selection is the loop range of the edit state, so setting these two values is the
    // same as dragging on the ruler.
    void selection (double a, double b)
    {
        edit.loopA = a;
        edit.loopB = b;
    }
};

const juce::String noTimeSelection = juce::String::fromUTF8 ("Defina a seleção de tempo arrastando na régua.");
const juce::String noJoin = juce::String::fromUTF8 (
    "Nenhuma divisão contínua entre os itens selecionados (mesmo arquivo, lado a lado).");
} // namespace

TEST (TimeSelectionCommands, CopyKeepsThePartInsideTheSelectionForAPasteAtTheCursor)
{
    TimeFixture f;
    auto t = f.track();
    auto x = CommandFixture::item (t, 3.0, 7.0);   // [3, 10)
    x.setProperty (IDs::rate, 2.0, nullptr);
    x.setProperty (IDs::offset, 1.0, nullptr);
    x.setProperty (IDs::fadeIn, 0.5, nullptr);
    x.setProperty (IDs::fadeOut, 0.5, nullptr);
    f.select ({ x });
    f.selection (4.0, 6.0);

    f.commands.cutCopyTimeSelection (false);
    // A copy leaves the project alone, so it must not open an undo step.
    EXPECT_EQ (f.numTransactions(), 0);
    ASSERT_EQ (f.clipboard.size(), 1u);
    const auto& entry = f.clipboard[0];
    EXPECT_DOUBLE_EQ ((double) entry.item[IDs::start], 4.0);
    EXPECT_DOUBLE_EQ ((double) entry.item[IDs::length], 2.0);
    // Moving the start from 3.0 to 4.0 skips 1 s of the item, which at rate 2 is 2 s of media: 1.0
    // + 1.0 * 2.0 = 3.0.
    EXPECT_DOUBLE_EQ ((double) entry.item[IDs::offset], 3.0);
    // Both edges of the copy are cuts inside the item, so neither the fade at its start nor the
    // one at its end belongs to it.
    EXPECT_DOUBLE_EQ ((double) entry.item[IDs::fadeIn], 0.0);
    EXPECT_DOUBLE_EQ ((double) entry.item[IDs::fadeOut], 0.0);
    // Measured from the start of the selection: the copied part begins right at 4.0.
    EXPECT_DOUBLE_EQ (entry.timeOffset, 0.0);
    EXPECT_EQ (CommandFixture::spans (t), (Spans { { 3.0, 10.0 } }));

    // Paste takes its time from the cursor and its track from selTrack. The 2 s part with offset 0
    // lands on [20, 22).
    f.edit.cursor = 20.0;
    f.edit.selTrack = CommandFixture::id (t);
    f.editing.pasteItems();
    EXPECT_EQ (CommandFixture::spans (t), (Spans { { 3.0, 10.0 }, { 20.0, 22.0 } }));
}

TEST (TimeSelectionCommands, CopySourcesAndWhatStopsIt)
{
    TimeFixture f;
    auto a = f.track ("A");
    auto b = f.track ("B");
    CommandFixture::item (a, 0.0, 1.0);   // outside the selection
    CommandFixture::item (a, 4.5, 1.0);
    // This item also overlaps the range, but its track is not the selected one, so it must stay
    // out of the copy below.
    CommandFixture::item (b, 4.0, 1.0);

    f.commands.cutCopyTimeSelection (false);   // no time selection
    EXPECT_EQ (f.messages, juce::StringArray (noTimeSelection));

    f.selection (4.0, 6.0);
    f.commands.cutCopyTimeSelection (false);   // no item and no track selected
    EXPECT_TRUE (f.clipboard.empty());

    f.edit.selTrack = CommandFixture::id (a);
    f.commands.cutCopyTimeSelection (false);   // the selected track's overlapping items
    ASSERT_EQ (f.clipboard.size(), 1u);
    // The item starts at 4.5 in a range that starts at 4.0, and a paste has to keep that half
    // second of silence.
    EXPECT_DOUBLE_EQ (f.clipboard[0].timeOffset, 0.5);
    // Still the message of the first call: having nothing to copy is passed over in silence.
    EXPECT_EQ (f.messages.size(), 1);
}

TEST (TimeSelectionCommands, CutRemovesOnlyWhatLiesInsideTheSelection)
{
    TimeFixture f;
    auto a = f.track ("A");
    auto b = f.track ("B");
    const auto x = CommandFixture::item (a, 3.0, 7.0);   // [3, 10)
    const auto y = CommandFixture::item (b, 5.0, 2.0);   // [5, 7)
    const auto z = CommandFixture::item (a, 12.0, 1.0);  // selected, outside
    f.select ({ x, y, z });
    f.selection (4.0, 6.0);

    f.commands.cutCopyTimeSelection (true);

    // The long item straddles the range, so it loses its middle and leaves [3, 4) and [6, 10). The
    // selected item at 12 is outside and stays whole.
    EXPECT_EQ (CommandFixture::spans (a), (Spans { { 3.0, 4.0 }, { 6.0, 10.0 }, { 12.0, 13.0 } }));
    EXPECT_EQ (CommandFixture::spans (b), (Spans { { 6.0, 7.0 } }));
    EXPECT_TRUE (f.edit.selectedItemIds.isEmpty());
    // One entry for each item that overlaps the range; the item outside adds none. Its place
    // relative to the first track is kept, so the part from track B has offset 1.
    EXPECT_EQ (f.clipboard.size(), 2u);
    EXPECT_EQ (f.clipboard[1].trackOffset, 1);
    EXPECT_EQ (f.lastTransaction(), juce::String::fromUTF8 ("Recortar seleção de tempo"));
    EXPECT_EQ (f.numTransactions(), 1);
}

TEST (TimeSelectionCommands, CutLeavesAnItemWholeWhenItsEdgeIsWithinTheSplitTolerance)
{
    TimeFixture f;
    auto t = f.track();
    // This item overlaps the range by half a microsecond. Cutting it there would leave a useless
    // sliver, so an edge this close counts as lying on the border.
    const auto grazed = CommandFixture::item (t, 3.0, 1.0000005);   // ends 0.5 us after A
    const auto after = CommandFixture::item (t, 6.0000004, 2.0);    // starts 0.4 us after B
    const auto inside = CommandFixture::item (t, 4.5, 1.0);
    f.select ({ grazed, after, inside });
    f.selection (4.0, 6.0);

    f.commands.cutCopyTimeSelection (true);

    const auto spans = CommandFixture::spans (t);
    // Just the item wholly inside is gone. The other two keep their exact edges and are not
    // rounded to 4.0 and 6.0.
    ASSERT_EQ (spans.size(), 2u);
    EXPECT_DOUBLE_EQ (spans[0].first, 3.0);
    EXPECT_NEAR (spans[0].second, 4.0000005, 1e-9);
    EXPECT_NEAR (spans[1].first, 6.0000004, 1e-9);
}

TEST (TimeSelectionCommands, TrimOrSplitAtTheSelection)
{
    // The same two items go through both modes. One crosses the range at both ends, the other lies
    // past it.
    for (const bool trim : { true, false })
    {
        TimeFixture f;
        auto t = f.track();
        const auto x = CommandFixture::item (t, 0.0, 10.0);
        const auto y = CommandFixture::item (t, 20.0, 10.0);
        f.select ({ x, y });
        f.selection (5.0, 8.0);

        f.commands.trimOrSplitAtTimeSelection (trim);

        // Trimming also removes the selected item that has no part in the range, whereas splitting
        // leaves it untouched at [20, 30).
        if (trim)
            EXPECT_EQ (CommandFixture::spans (t), (Spans { { 5.0, 8.0 } }));
        else
            EXPECT_EQ (CommandFixture::spans (t), (Spans { { 0.0, 5.0 }, { 5.0, 8.0 }, { 8.0, 10.0 }, { 20.0, 30.0 } }));

        // In both modes the piece inside the range ends up as the whole selection, ready for the
        // next command.
        ASSERT_EQ (f.edit.selectedItemIds.size(), 1);
        const auto middle = findById (t, f.edit.selectedItemIds[0]);
        EXPECT_DOUBLE_EQ ((double) middle[IDs::start], 5.0);
        EXPECT_EQ (f.lastTransaction(), juce::String::fromUTF8 (trim ? "Aparar à seleção de tempo"
                                                                     : "Dividir na seleção de tempo"));
        EXPECT_EQ (f.numTransactions(), 1);
    }
}

TEST (TimeSelectionCommands, JoinsOnlyPiecesThatContinueEachOther)
{
    // Each case alters the second half of a fresh split before the join; the text names the case
    // in a failure.
    struct Case
    {
        const char* what;
        std::function<void (juce::ValueTree&)> changeSecond;
        bool joined;
    };
    // The cases sit on either side of the limits. The split at 4.0 of an item that starts at 1.0
    // puts the second piece 3 s into the media, so an offset of 3.1 is a jump. Starts of 4.00009
    // and 4.00011 lie just below and just above the allowed gap.
    const Case cases[] = {
        { "pieces of one split", [] (juce::ValueTree&) {}, true },
        { "another file", [] (juce::ValueTree& p) { p.setProperty (IDs::file, "/nada/b.wav", nullptr); }, false },
        { "a gap over 1e-4 s", [] (juce::ValueTree& p) { p.setProperty (IDs::start, 4.00011, nullptr); }, false },
        { "a gap below 1e-4 s", [] (juce::ValueTree& p) { p.setProperty (IDs::start, 4.00009, nullptr); }, true },
        { "a jump in the media", [] (juce::ValueTree& p) { p.setProperty (IDs::offset, 3.1, nullptr); }, false },
        { "another rate", [] (juce::ValueTree& p) { p.setProperty (IDs::rate, 1.5, nullptr); }, false },
    };

    for (const auto& c : cases)
    {
        TimeFixture f;
        auto t = f.track();
        auto whole = CommandFixture::item (t, 1.0, 6.0);
        // Set before the split, so the fade belongs to the end of the whole item and has to be
        // there again after a join.
        whole.setProperty (IDs::fadeOut, 0.25, nullptr);
        auto second = splitItem (whole, 4.0, nullptr);
        ASSERT_TRUE (second.isValid());
        c.changeSecond (second);
        // The later piece is passed first. The join still has to keep the earlier one, whose id is
        // checked below.
        f.select ({ second, whole });

        f.commands.joinItemSplits();

        if (c.joined)
        {
            EXPECT_EQ (f.lastTransaction(), juce::String::fromUTF8 ("Juntar divisões")) << c.what;
            ASSERT_EQ (CommandFixture::spans (t).size(), 1u) << c.what;
            // The margin lets in the case with the small gap, where the joined length may differ
            // by 0.00009 s.
            EXPECT_NEAR ((double) whole[IDs::length], 6.0, 1e-3) << c.what;
            EXPECT_DOUBLE_EQ ((double) whole[IDs::fadeOut], 0.25) << c.what;
            EXPECT_EQ (f.edit.selectedItemIds, juce::StringArray (CommandFixture::id (whole))) << c.what;
            EXPECT_TRUE (f.messages.isEmpty()) << c.what;
        }
        else
        {
            EXPECT_EQ (CommandFixture::spans (t).size(), 2u) << c.what;
            // A refusal leaves both pieces in place and selected, and tells the user why.
            EXPECT_EQ (f.messages, juce::StringArray (noJoin)) << c.what;
            EXPECT_EQ (f.edit.selectedItemIds.size(), 2) << c.what;
        }
    }

    // MIDI pieces never join.
    TimeFixture f;
    auto t = f.track();
    auto first = f.session.createMidiItem (t, 0.0, 4.0);
    auto second = splitItem (first, 2.0, nullptr);
    f.select ({ first, second });
    f.commands.joinItemSplits();
    EXPECT_EQ (CommandFixture::spans (t).size(), 2u);
    EXPECT_EQ (f.messages, juce::StringArray (noJoin));
}

TEST (TimeSelectionCommands, LockFollowsTheFirstItemAndNudgeClampsAndSkipsLockedItems)
{
    TimeFixture f;
    auto t = f.track();
    auto x = CommandFixture::item (t, 3.0, 1.0);
    auto y = CommandFixture::item (t, 6.0, 1.0);
    auto z = CommandFixture::item (t, 9.0, 1.0);
    // A mixed selection: the first and third are locked, the second is not. Toggling each item by
    // itself would lock the second, which the check below rules out.
    x.setProperty (IDs::locked, true, nullptr);
    z.setProperty (IDs::locked, true, nullptr);
    f.select ({ x, y, z });

    f.commands.applyItemCommand ("lock");   // the first is locked: all unlock
    for (const auto& i : { x, y, z })
        EXPECT_FALSE ((bool) i[IDs::locked]);
    EXPECT_EQ (f.lastTransaction(), "Travar itens");

    // Every start is clamped on its own, so items at 3, 6 and 9 all land on 0 and the distances
    // between them are lost.
    f.commands.nudgeItems (-10.0);
    EXPECT_EQ (CommandFixture::spans (t), (Spans { { 0.0, 1.0 }, { 0.0, 1.0 }, { 0.0, 1.0 } }));
    EXPECT_EQ (f.lastTransaction(), "Mover itens");

    // Now the first item is unlocked, so the same command locks them all. The second is then
    // unlocked by hand to get a mixed pair again.
    f.commands.applyItemCommand ("lock");
    f.select ({ y });
    y.setProperty (IDs::locked, false, nullptr);
    f.select ({ x, y });
    f.commands.nudgeItems (2.0);   // x is locked and item locking is on
    EXPECT_DOUBLE_EQ ((double) x[IDs::start], 0.0);
    EXPECT_DOUBLE_EQ ((double) y[IDs::start], 2.0);

    // With item locking off the lock flag is ignored, so the locked item moves from 0 to 1.
    f.edit.itemLocking = false;
    f.commands.nudgeItems (1.0);
    EXPECT_DOUBLE_EQ ((double) x[IDs::start], 1.0);

    // A nudge by zero, an unknown command name and an empty selection must all return before an
    // undo step is opened; otherwise the user would have to undo steps that did nothing.
    const auto before = f.numTransactions();
    f.commands.nudgeItems (0.0);
    f.commands.applyItemCommand ("xyz");
    f.edit.selectedItemIds.clear();
    f.commands.applyItemCommand ("lock");
    f.commands.nudgeItems (1.0);
    EXPECT_EQ (f.numTransactions(), before);
}

TEST (TimeSelectionCommands, GroupAndUngroupTheSelection)
{
    TimeFixture f;
    auto t = f.track();
    auto x = CommandFixture::item (t, 0.0, 1.0);
    auto y = CommandFixture::item (t, 2.0, 1.0);
    f.select ({ x, y });

    f.commands.applyItemCommand ("group");
    EXPECT_EQ (f.lastTransaction(), "Agrupar itens");
    // The default of 0 stands for no group, so grouping has to give both items one shared number
    // other than 0.
    EXPECT_NE ((int) x.getProperty (IDs::group, 0), 0);
    EXPECT_EQ (x[IDs::group], y[IDs::group]);

    f.commands.applyItemCommand ("ungroup");
    EXPECT_EQ (f.lastTransaction(), "Desagrupar itens");
    // Reads as 0 whether the property was removed or set to zero.
    EXPECT_EQ ((int) x.getProperty (IDs::group, 0), 0);
}

TEST (TimeSelectionCommands, NormaliseToTheLoudestSampleInTheItemsWindow)
{
    orvantest::TempFolder folder;
    const auto loud = folder.child ("loud.wav"), silent = folder.child ("silent.wav");
    // The peak of this tone is 0.5, so a gain of 2.0 brings it to full scale. The file lasts 1 s
    // and the item uses half of it.
    ASSERT_TRUE (orvantest::writeSineWav (loud, 48000.0, 2, 1.0, 1000.0, 0.5f));
    ASSERT_TRUE (orvantest::writeSineWav (silent, 48000.0, 1, 1.0, 1000.0, 0.0f));

    TimeFixture f;
    auto t = f.track();
    auto x = CommandFixture::item (t, 0.0, 0.5, loud.getFullPathName());
    auto y = CommandFixture::item (t, 1.0, 0.5, silent.getFullPathName());
    auto gone = CommandFixture::item (t, 2.0, 0.5, folder.child ("falta.wav").getFullPathName());
    // Gains other than 1 make it visible if the command touches the silent item or the one whose
    // file is missing.
    y.setProperty (IDs::gain, 0.7, nullptr);
    gone.setProperty (IDs::gain, 0.6, nullptr);
    f.select ({ x, y, gone });

    f.commands.normalizeItems();
    EXPECT_NEAR ((double) x[IDs::gain], 2.0, 2.0 * 1e-3);
    // Silence has a peak of zero, from which no gain can be worked out, so the old value stays. An
    // item whose file cannot be read keeps its own as well, and neither stops the first from being
    // normalised.
    EXPECT_DOUBLE_EQ ((double) y[IDs::gain], 0.7);
    EXPECT_DOUBLE_EQ ((double) gone[IDs::gain], 0.6);
    EXPECT_EQ (f.lastTransaction(), "Normalizar itens");
}

TEST (TimeSelectionCommands, DuplicatingAFolderCopiesItsNestedTracksRightAfterIt)
{
    TimeFixture f;
    auto folder = f.track ("Pasta");
    auto one = f.track ("Um");
    auto two = f.track ("Dois");
    // A track outside the folder, placed last to show that the copies go in before it.
    f.track ("Fora");
    // Nesting is a link by id: a track names its folder in the parent property, and its place in
    // the list alone does not put it inside.
    one.setProperty (IDs::parent, CommandFixture::id (folder), nullptr);
    two.setProperty (IDs::parent, CommandFixture::id (folder), nullptr);
    f.edit.selTrack = CommandFixture::id (folder);

    f.commands.duplicateTracks();

    ASSERT_EQ (f.numTracks(), 7);
    EXPECT_EQ (f.lastTransaction(), "Duplicar trilha");
    juce::StringArray names;
    for (int i = 0; i < f.numTracks(); ++i)
        names.add (f.trackAt (i)[IDs::name].toString());
    // The copies start at index 3, after the last nested track and not straight after the folder
    // at index 0, so the original block stays in one piece.
    EXPECT_EQ (names[3], "Pasta");
    EXPECT_EQ (names[4], "Um");
    EXPECT_EQ (names[5], "Dois");
    EXPECT_EQ (names[6], "Fora");

    const auto copy = f.trackAt (3);
    EXPECT_EQ (f.edit.selTrack, CommandFixture::id (copy));
    EXPECT_NE (CommandFixture::id (copy), CommandFixture::id (folder));
    // Copied tracks have to follow the new id of the copied folder. With the parent id copied as
    // it was, they would belong to the original.
    EXPECT_EQ (f.trackAt (4)[IDs::parent].toString(), CommandFixture::id (copy));
    EXPECT_EQ (f.trackAt (5)[IDs::parent].toString(), CommandFixture::id (copy));

    // One undo takes away all three copies, from 7 tracks back to 4.
    f.undo().undo();
    EXPECT_EQ (f.numTracks(), 4);
}

TEST (TimeSelectionCommands, ReverseStopsAtTheFirstFailureAndGlueReportsEachFailedTrack)
{
    orvantest::TempFolder folder;
    const auto wav = folder.child ("tom.wav");
    ASSERT_TRUE (orvantest::writeSineWav (wav, 48000.0, 1, 1.0));

    {
        TimeFixture f;
        auto t = f.track();
        auto midi = f.session.createMidiItem (t, 0.0, 1.0);
        auto audio = CommandFixture::item (t, 2.0, 1.0, wav.getFullPathName());
        // The MIDI item comes first and cannot be reversed, so the loop ends there with one
        // message and the audio item after it keeps its file.
        f.select ({ midi, audio });
        f.undo().clearUndoHistory();

        f.commands.applyItemCommand ("reverse");
        EXPECT_EQ (f.messages.size(), 1);
        EXPECT_EQ (audio[IDs::file].toString(), wav.getFullPathName());   // never reached
    }
    {
        TimeFixture f;
        auto a = f.track ("A");
        auto b = f.track ("B");
        a.setProperty (IDs::id, "a", nullptr);
        b.setProperty (IDs::id, "b", nullptr);
        auto m1 = f.session.createMidiItem (a, 0.0, 1.0);
        auto m2 = f.session.createMidiItem (a, 2.0, 1.0);
        auto x = CommandFixture::item (b, 0.0, 0.5, wav.getFullPathName());
        auto y = CommandFixture::item (b, 0.5, 0.5, wav.getFullPathName());
        // The two tracks alternate in the selection, so glue has to gather the items by track
        // before it joins them.
        f.select ({ x, m1, y, m2 });

        f.commands.applyItemCommand ("glue");

        // Track "a" fails with its message; track "b" is still glued and its
        // new item is the whole selection.
        EXPECT_EQ (f.messages.size(), 1);
        ASSERT_EQ (f.edit.selectedItemIds.size(), 1);
        const auto glued = findById (b, f.edit.selectedItemIds[0]);
        ASSERT_TRUE (glued.isValid());
        // The two audio items touch at 0.5, so [0, 0.5) and [0.5, 1.0) become one item of 1 s.
        EXPECT_DOUBLE_EQ ((double) glued[IDs::length], 1.0);
        // The failed track keeps both of its items; a failure must not remove what it could not
        // replace.
        EXPECT_EQ (CommandFixture::spans (a).size(), 2u);
        EXPECT_EQ (f.lastTransaction(), "Colar itens");
    }
}
