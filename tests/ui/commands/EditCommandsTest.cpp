/*
 * Runs the editing commands on small projects and checks the resulting times, selection, cursor,
 * messages and undo steps. Each test builds its content directly in the project, sets the
 * selection, cursor, loop or ripple mode in the edit state, and then calls one command or a short
 * chain of them. Content made this way leaves no undo step, so a transaction count shows what the
 * commands themselves recorded. Times are in seconds, and at the fixture's 120 bpm in 4/4 a beat
 * lasts 0.5 s and a bar 2 s.
 */
#include "CommandTestSupport.h"
#include "ui/commands/EditCommands.h"

using commandtest::CommandFixture;
using commandtest::Spans;

namespace
{
// The base class is complete before its derived members are built, so the context and the
// clipboard are ready when the commands receive them.
struct EditFixture : CommandFixture
{
    EditCommands commands { context(), clipboard };
};
} // namespace

TEST (EditCommands, RippleDeleteClosesTheGapsOnTheTrackOrEverywhere)
{
    // Mode 0 moves nothing, 1 closes up the track of the deleted items, and 2 closes up all tracks
    // and the markers.
    for (const int mode : { 0, 1, 2 })
    {
        EditFixture f;
        auto a = f.track ("A");
        auto b = f.track ("B");
        const auto i1 = CommandFixture::item (a, 0.0, 1.0);
        const auto i2 = CommandFixture::item (a, 2.0, 1.0);
        const auto i3 = CommandFixture::item (a, 4.0, 2.0);
        CommandFixture::item (a, 7.0, 1.0);
        CommandFixture::item (b, 8.0, 1.0);
        f.session.addMarker (9.0, {});
        f.edit.rippleMode = mode;
        f.select ({ i2, i3, i1 });   // selection order does not matter
        // Drops whatever adding the marker recorded, so the count of one below belongs to the
        // deletion alone.
        f.undo().clearUndoHistory();

        f.commands.deleteSelection();

        EXPECT_TRUE (f.edit.selectedItemIds.isEmpty());
        EXPECT_EQ (f.lastTransaction(), "Excluir itens");
        EXPECT_EQ (f.numTransactions(), 1);
        const auto marker = getMarkers (f.project()).getChildWithName (IDs::MARKER);

        switch (mode)
        {
            case 0:
                // The three selected items go and the last one stays where it was.
                EXPECT_EQ (CommandFixture::spans (a), (Spans { { 7.0, 8.0 } }));
                EXPECT_EQ (CommandFixture::spans (b), (Spans { { 8.0, 9.0 } }));
                break;
            case 1:
                // The deleted items lasted 1, 1 and 2 s, so the item at 7 moves back by 4 s to 3.
                // Only the time of the items is taken out: the three empty seconds between them
                // remain in front of it.
                EXPECT_EQ (CommandFixture::spans (a), (Spans { { 3.0, 4.0 } }));
                EXPECT_EQ (CommandFixture::spans (b), (Spans { { 8.0, 9.0 } }));
                EXPECT_DOUBLE_EQ ((double) marker[IDs::time], 9.0);
                break;
            default:
                EXPECT_EQ (CommandFixture::spans (a), (Spans { { 3.0, 4.0 } }));
                // The other track and the marker move by the same 4 s, from 8 to 4 and from 9 to
                // 5.
                EXPECT_EQ (CommandFixture::spans (b), (Spans { { 4.0, 5.0 } }));
                EXPECT_DOUBLE_EQ ((double) marker[IDs::time], 5.0);
                break;
        }
    }

    // Without items the selected track goes; with neither nothing happens.
    EditFixture f;
    auto t = f.track();
    f.edit.selTrack = CommandFixture::id (t);
    f.commands.deleteSelection();
    EXPECT_EQ (f.numTracks(), 0);
    EXPECT_TRUE (f.edit.selTrack.isEmpty());
    EXPECT_EQ (f.lastTransaction(), "Excluir trilha");
    // With neither items nor a track selected the call must not even open a transaction, so the
    // count stays at one.
    f.commands.deleteSelection();
    EXPECT_EQ (f.numTransactions(), 1);
}

TEST (EditCommands, CutAndPasteKeepTimesAndTrackDistancesAndAddMissingTracks)
{
    EditFixture f;
    auto a = f.track ("A");
    auto b = f.track ("B");
    auto c = f.track ("C");
    const auto x = CommandFixture::item (a, 2.0, 1.0);
    const auto y = CommandFixture::item (c, 3.5, 2.0);
    // Selected in reverse, to show that the clipboard's times and track distances do not depend on
    // the order of selection.
    f.select ({ y, x });

    f.commands.copyItems (true);
    EXPECT_EQ (f.lastTransaction(), "Recortar");
    EXPECT_TRUE (CommandFixture::spans (a).empty());
    EXPECT_TRUE (CommandFixture::spans (c).empty());
    ASSERT_EQ (f.clipboard.size(), 2u);

    // Pasted on the second track: the items two tracks apart land on B and a
    // new fourth track.
    f.edit.selTrack = CommandFixture::id (b);
    f.edit.cursor = 10.0;
    f.commands.pasteItems();
    EXPECT_EQ (f.lastTransaction(), "Colar");
    ASSERT_EQ (f.numTracks(), 4);
    // The earliest item goes to the cursor and the other keeps its distance: it began 1.5 s later,
    // so it starts at 11.5 and ends at 13.5. The cursor then moves to that last end.
    EXPECT_EQ (CommandFixture::spans (b), (Spans { { 10.0, 11.0 } }));
    EXPECT_EQ (CommandFixture::spans (f.trackAt (3)), (Spans { { 11.5, 13.5 } }));
    EXPECT_DOUBLE_EQ (f.edit.cursor, 13.5);
    EXPECT_EQ (f.edit.selectedItemIds.size(), 2);
    EXPECT_FALSE (f.edit.selectedItemIds.contains (CommandFixture::id (x)));   // fresh ids

    // A second paste follows the first.
    f.commands.pasteItems();
    // The selected track is still B and the cursor is at 13.5, so the copies start at 13.5 and 15.
    // The fourth track already exists and is used again instead of adding a fifth.
    EXPECT_EQ (CommandFixture::spans (b), (Spans { { 10.0, 11.0 }, { 13.5, 14.5 } }));
    EXPECT_EQ (CommandFixture::spans (f.trackAt (3)), (Spans { { 11.5, 13.5 }, { 15.0, 17.0 } }));
    EXPECT_DOUBLE_EQ (f.edit.cursor, 17.0);

    // One undo step each.
    f.undo().undo();
    f.undo().undo();
    // Undoing the first paste also removes the track it had to add, since both belong to one
    // transaction.
    EXPECT_EQ (f.numTracks(), 3);
    f.undo().undo();
    EXPECT_EQ (CommandFixture::spans (a), (Spans { { 2.0, 3.0 } }));
}

TEST (EditCommands, PasteInRippleModeMakesRoomFirst)
{
    EditFixture f;
    auto a = f.track ("A");
    auto b = f.track ("B");
    const auto x = CommandFixture::item (a, 0.0, 2.0);
    CommandFixture::item (a, 5.0, 1.0);
    CommandFixture::item (b, 5.0, 1.0);
    f.select ({ x });
    f.commands.copyItems (false);
    EXPECT_EQ (f.numTransactions(), 0);   // a copy changes nothing

    f.edit.rippleMode = 1;
    f.edit.selTrack = CommandFixture::id (a);
    f.edit.cursor = 4.0;
    f.commands.pasteItems();
    // The pasted item needs 2 s at the cursor, so the item at 5 moves to 7. The one that ends at
    // 2, before the cursor, stays, and so does the other track in mode 1.
    EXPECT_EQ (CommandFixture::spans (a), (Spans { { 0.0, 2.0 }, { 4.0, 6.0 }, { 7.0, 8.0 } }));
    EXPECT_EQ (CommandFixture::spans (b), (Spans { { 5.0, 6.0 } }));
}

TEST (EditCommands, SplitAtTheCursorOnlyInsideItems)
{
    EditFixture f;
    auto a = f.track ("A");
    auto b = f.track ("B");
    CommandFixture::item (a, 0.0, 4.0);
    CommandFixture::item (a, 4.0, 2.0);   // starts at the cursor
    CommandFixture::item (b, 2.0, 4.0);   // on a track not selected
    f.edit.selTrack = CommandFixture::id (a);
    // The cursor is at once the end of the first item and the start of the second. A cut there
    // would leave a piece without length, so neither counts as being under the cursor.
    f.edit.cursor = 4.0;

    f.commands.splitItemsAtCursor();   // on the ends only: nothing to split
    EXPECT_EQ (CommandFixture::spans (a), (Spans { { 0.0, 4.0 }, { 4.0, 6.0 } }));
    EXPECT_TRUE (f.edit.selectedItemIds.isEmpty());

    f.edit.cursor = 5.0;
    f.commands.splitItemsAtCursor();
    EXPECT_EQ (CommandFixture::spans (a), (Spans { { 0.0, 4.0 }, { 4.0, 5.0 }, { 5.0, 6.0 } }));
    // This item also lies across the cursor at 5, but with no items selected only the selected
    // track is split.
    EXPECT_EQ (CommandFixture::spans (b), (Spans { { 2.0, 6.0 } }));
    ASSERT_EQ (f.edit.selectedItemIds.size(), 1);
    // The part to the right of the cut becomes the selection.
    EXPECT_DOUBLE_EQ ((double) findById (a, f.edit.selectedItemIds[0])[IDs::start], 5.0);
    EXPECT_EQ (f.lastTransaction(), "Dividir itens");
}

TEST (EditCommands, SelectAllTakesOnlyItems)
{
    EditFixture f;
    auto a = f.track ("A");
    auto b = f.track ("B");
    const auto x = CommandFixture::item (a, 0.0, 1.0);
    const auto y = CommandFixture::item (b, 0.0, 1.0);
    // An effect, an envelope and a send give the track children that are not items; none of them
    // may enter the selection.
    f.session.addBuiltinEffect (a, "eq", 0);
    f.session.getEnvelope (a, "volume", true);
    f.session.addSend (a, b);

    f.commands.selectAllItems();
    // The ids come in track order, whatever was selected before.
    EXPECT_EQ (f.edit.selectedItemIds, juce::StringArray (CommandFixture::id (x), CommandFixture::id (y)));

    // Delete then removes exactly the items, and copy holds them.
    f.commands.copyItems (false);
    EXPECT_EQ (f.clipboard.size(), 2u);
    f.commands.deleteSelection();
    EXPECT_TRUE (CommandFixture::spans (a).empty());
    // Deleting what was selected leaves the effect chain on the track.
    EXPECT_TRUE (a.getChildWithName (IDs::FXCHAIN).isValid());
}

TEST (EditCommands, MarkerJumpsSkipWhatLiesWithinAMillisecond)
{
    EditFixture f;
    auto t = f.track();
    // Its end at 20 s becomes the end of the project, which is the last place a forward jump can
    // reach.
    CommandFixture::item (t, 0.0, 20.0);
    f.session.addMarker (5.0, {});
    // A region gives two places to stop at, its start and its end.
    f.session.addRegion (8.0, 12.0, {});

    struct Case { double from; bool next; double expected; };
    // The stops are 0, 5, 8, 12 and 20. From 4.9995 the marker at 5 is too near to count as a
    // move, so the jump goes on to 8; without this tolerance a tiny rounding difference could hold
    // the cursor at the same marker.
    const Case cases[] = {
        { 4.9995, true, 8.0 },    // the marker 0.5 ms ahead is passed over
        { 4.0, true, 5.0 },
        { 8.0, true, 12.0 },
        { 12.0, true, 20.0 },     // the project end
        { 20.0, true, 20.0 },     // nothing after: stays
        { 5.0005, false, 0.0 },   // the marker 0.5 ms behind is passed over
        { 9.0, false, 8.0 },
        { 0.0, false, 0.0 },
    };

    for (const auto& c : cases)
    {
        f.edit.cursor = c.from;
        f.commands.jumpToMarker (c.next);
        EXPECT_DOUBLE_EQ (f.edit.cursor, c.expected) << c.from << (c.next ? " next" : " previous");
        // The engine is moved together with the cursor, also while it is stopped.
        EXPECT_DOUBLE_EQ (f.transport.position, c.expected);
    }

    // While playing the jump starts from the play position.
    f.transport.playing = true;
    // From 6 the next stop is 8. Starting from the cursor at 0 would give 5, so the result shows
    // which position was used.
    f.transport.position = 6.0;
    f.edit.cursor = 0.0;
    f.commands.jumpToMarker (true);
    EXPECT_DOUBLE_EQ (f.edit.cursor, 8.0);
}

TEST (EditCommands, MarkersSnapToTheNearBarLineOrElseTheGrid)
{
    struct Case { bool snap; double at; double expected; };
    // 120 bpm 4/4 at 60 px/s: a bar is 2 s, so within 0.25 s of a bar line
    // the marker takes the bar line; otherwise the beat grid (0.5 s).
    const Case cases[] = {
        { false, 4.3, 4.3 }, { true, 4.2, 4.0 }, { true, 4.3, 4.5 }, { true, 5.1, 5.0 }, { true, 5.8, 6.0 },
    };

    for (const auto& c : cases)
    {
        // A new fixture for each case makes the marker the first in its project, so it is named
        // "1" and is the one found below.
        EditFixture f;
        f.edit.snapToGrid = c.snap;
        f.edit.cursor = c.at;
        f.commands.insertMarker();
        const auto marker = getMarkers (f.project()).getChildWithName (IDs::MARKER);
        EXPECT_NEAR ((double) marker[IDs::time], c.expected, 1e-9) << c.at;
        EXPECT_EQ (marker[IDs::name].toString(), "1");
        EXPECT_EQ (f.lastTransaction(), "Inserir marcador");
    }
}

TEST (EditCommands, RegionFromTheLoopOrTheSelectedItems)
{
    EditFixture f;
    auto t = f.track();
    const auto x = CommandFixture::item (t, 1.0, 2.0);
    const auto y = CommandFixture::item (t, 6.0, 1.0);

    f.commands.insertRegionFromLoop();   // neither: nothing, no transaction
    EXPECT_EQ (f.numTransactions(), 0);

    f.select ({ y, x });
    f.commands.insertRegionFromLoop();
    auto region = getMarkers (f.project()).getChildWithName (IDs::REGION);
    // The region runs from the earliest start to the latest end, 1 to 7, and takes in the empty
    // time between the two items.
    EXPECT_DOUBLE_EQ ((double) region[IDs::start], 1.0);
    EXPECT_DOUBLE_EQ ((double) region[IDs::end], 7.0);

    f.edit.loopA = 10.0;
    f.edit.loopB = 12.0;
    f.commands.insertRegionFromLoop();
    // Takes the last child because a search by type would find the first region again.
    region = getMarkers (f.project()).getChild (getMarkers (f.project()).getNumChildren() - 1);
    EXPECT_DOUBLE_EQ ((double) region[IDs::start], 10.0);
    EXPECT_EQ (f.lastTransaction(), juce::String::fromUTF8 ("Inserir região"));
}

TEST (EditCommands, EmptyMidiItemOnANewMidiTrackWithTheSynth)
{
    EditFixture f;
    f.edit.cursor = 5.0;   // in the bar from 4 s
    f.commands.insertEmptyMidiItem();

    ASSERT_EQ (f.numTracks(), 1);
    const auto track = f.trackAt (0);
    EXPECT_EQ (track[IDs::name].toString(), "MIDI");
    EXPECT_EQ (track[IDs::inputType].toString(), "midi");
    const auto chain = track.getChildWithName (IDs::FXCHAIN);
    ASSERT_TRUE (chain.isValid());
    EXPECT_EQ (chain.getChild (0)[IDs::type].toString(), "synth");

    ASSERT_EQ (f.edit.selectedItemIds.size(), 1);
    const auto item = findById (track, f.edit.selectedItemIds[0]);
    EXPECT_EQ (item[IDs::kind].toString(), "midi");
    // The item starts at the bar line before the cursor, so 5 goes back to 4, and it lasts four
    // bars of 2 s.
    EXPECT_DOUBLE_EQ ((double) item[IDs::start], 4.0);
    EXPECT_DOUBLE_EQ ((double) item[IDs::length], 8.0);
    EXPECT_EQ (f.edit.selTrack, CommandFixture::id (track));
    // Comparing two trees asks whether they are the same node, so the piano roll must have
    // received the very item that is in the project, not a copy.
    EXPECT_EQ (f.pianoRoll, item);
    EXPECT_EQ (f.numTransactions(), 1);

    // A selected track that already plays an instrument gets no second one.
    f.edit.cursor = 13.0;
    f.commands.insertEmptyMidiItem();
    EXPECT_EQ (f.numTracks(), 1);
    EXPECT_EQ (track.getChildWithName (IDs::FXCHAIN).getNumChildren(), 1);
    // The cursor at 13 lies in the bar from 12, on the track that the first call created and
    // selected.
    EXPECT_DOUBLE_EQ ((double) findById (track, f.edit.selectedItemIds[0])[IDs::start], 12.0);
    f.undo().undo();
    // The undo takes back the second item alone; the first call was a step of its own.
    EXPECT_EQ (CommandFixture::spans (track).size(), 1u);
}

TEST (EditCommands, DuplicateMuteAndNextTakeOnTheSelection)
{
    EditFixture f;
    auto t = f.track();
    auto x = CommandFixture::item (t, 1.0, 2.0);
    auto y = CommandFixture::item (t, 4.0, 1.0);
    f.select ({ x, y });

    f.commands.duplicateItems();
    // The selection is copied as one block. It runs from 1 to 5, so each copy lies 4 s after its
    // original and the gap between the items is kept.
    EXPECT_EQ (CommandFixture::spans (t), (Spans { { 1.0, 3.0 }, { 4.0, 5.0 }, { 5.0, 7.0 }, { 8.0, 9.0 } }));
    EXPECT_EQ (f.lastTransaction(), "Duplicar");

    // Selects the originals again, so the following checks do not depend on what duplicating left
    // selected.
    f.select ({ x, y });
    // Makes the two items differ. The first is not muted, so the command mutes both; switching
    // each item on its own would have unmuted this one.
    y.setProperty (IDs::itemMute, true, nullptr);
    f.commands.muteItems();   // from the first: both muted
    EXPECT_TRUE ((bool) x[IDs::itemMute]);
    EXPECT_TRUE ((bool) y[IDs::itemMute]);
    EXPECT_EQ (f.lastTransaction(), "Silenciar item");

    for (const auto* file : { "/nada/a.wav", "/nada/b.wav" })
    {
        juce::ValueTree take (IDs::TAKE);
        take.setProperty (IDs::file, file, nullptr);
        x.appendChild (take, nullptr);
    }

    f.commands.nextTake();
    // The item had no take number, which counts as 0, so the next take is 1 and its file becomes
    // the item's file.
    EXPECT_EQ ((int) x[IDs::take], 1);
    EXPECT_EQ (x[IDs::file].toString(), "/nada/b.wav");
    f.commands.nextTake();
    // After the last of the two takes the number returns to 0.
    EXPECT_EQ ((int) x[IDs::take], 0);

    f.edit.selectedItemIds.clear();
    const auto before = f.numTransactions();
    f.commands.duplicateItems();
    f.commands.muteItems();
    f.commands.nextTake();
    // Without a selection none of the three commands may leave an empty step in the undo history.
    EXPECT_EQ (f.numTransactions(), before);
}

TEST (EditCommands, LoopRangeIsRemovedOrInsertedOnlyWithASelection)
{
    EditFixture f;
    auto t = f.track();
    const auto x = CommandFixture::item (t, 6.0, 1.0);
    f.select ({ x });

    f.commands.removeLoopRange();
    ASSERT_EQ (f.messages.size(), 1);
    EXPECT_EQ (f.messages[0], juce::String::fromUTF8 ("Defina o trecho arrastando na régua (região de loop) primeiro."));
    // Without a loop range the user gets a message and the project stays as it was, even though an
    // item is selected.
    EXPECT_EQ (f.numTransactions(), 0);

    f.edit.loopA = 2.0;
    f.edit.loopB = 4.0;
    f.commands.removeLoopRange();
    // Cutting the 2 s from 2 to 4 moves the item from 6 to 4, and the selection is emptied.
    EXPECT_EQ (CommandFixture::spans (t), (Spans { { 4.0, 5.0 } }));
    EXPECT_TRUE (f.edit.selectedItemIds.isEmpty());
    EXPECT_EQ (f.lastTransaction(), "Remover tempo");

    f.commands.insertLoopSpace();
    // The loop range is still set after the removal, so inserting its 2 s brings the item back to
    // 6.
    EXPECT_EQ (CommandFixture::spans (t), (Spans { { 6.0, 7.0 } }));
    EXPECT_EQ (f.lastTransaction(), "Inserir tempo");
}

TEST (EditCommands, NewTrackGoesAfterTheSelectedOne)
{
    EditFixture f;
    auto a = f.track ("A");
    f.track ("B");
    f.edit.selTrack = CommandFixture::id (a);
    f.commands.newTrack();
    ASSERT_EQ (f.numTracks(), 3);
    // The new track takes index 1, right after A, pushes B to index 2 and becomes the selected
    // one.
    EXPECT_EQ (f.edit.selTrack, CommandFixture::id (f.trackAt (1)));
    EXPECT_EQ (f.lastTransaction(), "Nova trilha");

    f.edit.selTrack.clear();
    f.commands.newTrack();
    // With no track selected the new one goes to the end, at index 3 of now four tracks.
    EXPECT_EQ (f.edit.selTrack, CommandFixture::id (f.trackAt (3)));
}

TEST (EditCommands, ImportingSeveralFilesFillsConsecutiveTracks)
{
    orvantest::TempFolder folder;
    juce::Array<juce::URL> urls;

    for (const auto* name : { "um.wav", "dois.wav", "tres.wav" })
    {
        ASSERT_TRUE (orvantest::writeSineWav (folder.child (name), 48000.0, 1, 0.5));
        urls.add (juce::URL (folder.child (name)));
    }

    urls.add (juce::URL (folder.child ("falta.wav")));   // missing: an error, the others still come

    EditFixture f;
    f.track ("A");
    auto b = f.track ("B");
    f.track ("C");
    f.edit.selTrack = CommandFixture::id (b);
    f.edit.cursor = 2.0;

    f.commands.importChosenFiles (urls);

    EXPECT_EQ (f.numTransactions(), 1);
    EXPECT_EQ (f.lastTransaction(), juce::String::fromUTF8 ("Importar mídia"));
    EXPECT_TRUE (CommandFixture::spans (f.trackAt (0)).empty());
    // The first file goes to the selected B, the second to C, and the third needs a new track at
    // index 3. Each starts at the cursor rather than after the file before it.
    for (int i = 1; i <= 3; ++i)
    {
        const auto spans = CommandFixture::spans (f.trackAt (i));
        ASSERT_EQ (spans.size(), 1u) << i;
        EXPECT_DOUBLE_EQ (spans[0].first, 2.0);
    }
    EXPECT_EQ (f.numTracks(), 4);   // the missing file added none
    EXPECT_EQ (f.messages.size(), 1);
    // The selection follows the import to the last track filled, and the view is fitted once for
    // the whole import, not once for each file.
    EXPECT_EQ (f.edit.selTrack, CommandFixture::id (f.trackAt (3)));
    EXPECT_EQ (f.zoomsToFit, 1);
}

TEST (EditCommands, ARemoteFileIsSavedInsideTheMediaFolderUnderASafeName)
{
    orvantest::TempFolder folder;
    // Months count from 0 in juce::Time, so 11 is December and the expected names contain 1226.
    const auto now = juce::Time (2026, 11, 26, 19, 5, 9);

    struct Case { const char* url; const char* expected; };
    // An address whose last part is empty, has no extension or is ".." gets a name made from the
    // time. Otherwise the last part is kept without the characters a file name may not hold, so
    // "x:y*z.wav" becomes "xyz.wav".
    const Case cases[] = {
        { "https://example.invalid/sons/bumbo.wav", "bumbo.wav" },
        { "https://example.invalid/", "audio-20261226-190509.wav" },
        { "https://example.invalid/semextensao", "audio-20261226-190509.wav" },
        { "https://example.invalid/a/..", "audio-20261226-190509.wav" },
        { "content://provider/x:y*z.wav", "xyz.wav" },
    };

    for (const auto& c : cases)
    {
        const auto target = EditCommands::importTargetFor (juce::URL (c.url), folder.get(), now);
        EXPECT_EQ (target.getParentDirectory(), folder.get()) << c.url;
        EXPECT_EQ (target.getFileName(), c.expected) << c.url;
    }

    // A file of that name is never overwritten.
    ASSERT_TRUE (folder.child ("audio-20261226-190509.wav").replaceWithText ("x"));
    // The name made from this time is now taken, so the call must find another one in the same
    // folder.
    const auto next = EditCommands::importTargetFor (juce::URL ("https://example.invalid/"), folder.get(), now);
    EXPECT_FALSE (next.exists());
    EXPECT_EQ (next.getParentDirectory(), folder.get());

    // A local file is used where it is.
    EditFixture f;
    const auto local = folder.child ("local.wav");
    EXPECT_EQ (f.commands.resolveImportUrl (juce::URL (local)), local.getFullPathName());
}

// Unfreezing removes every item of a frozen track, so each command that puts
// new items on the selected track hands a frozen one's share to a new track
// right below it; the track after the frozen one keeps its own share, and
// one undo step takes the whole command back.
TEST (EditCommands, CommandsAimedAtAFrozenTrackFillANewTrackBelowIt)
{
    orvantest::TempFolder folder;
    juce::Array<juce::URL> urls;

    for (const auto* name : { "um.wav", "dois.wav" })
    {
        ASSERT_TRUE (orvantest::writeSineWav (folder.child (name), 48000.0, 1, 0.5));
        urls.add (juce::URL (folder.child (name)));
    }

    // Pairs a command with the name of its undo step and with the number of items expected on the
    // new track and on the one that followed the frozen track.
    struct Case
    {
        const char* transaction;
        std::function<void (EditFixture&)> run;
        int itemsBelowFrozen, itemsOnNext;
    };

    const Case cases[] = {
        { "Importar mídia", [&urls] (EditFixture& f) { f.commands.importChosenFiles (urls); }, 1, 1 },
        { "Colar",
          [] (EditFixture& f)
          {
              // Copied from two neighbouring tracks: one item for each.
              f.clipboard.push_back ({ createItem ("/nada/a.wav", 0.0, 1.0), 0.0, 0 });
              // This entry lies half a second and one track after the first. Distances count from
              // the frozen track, so it lands on the track that followed it, while the first entry
              // goes to the new one.
              f.clipboard.push_back ({ createItem ("/nada/b.wav", 0.0, 1.0), 0.5, 1 });
              f.commands.pasteItems();
          },
          1, 1 },
        { "Inserir item MIDI", [] (EditFixture& f) { f.commands.insertEmptyMidiItem(); }, 1, 0 },
    };

    for (const auto& c : cases)
    {
        // The names hold accented letters, so they are read as UTF-8 before they are compared.
        const auto transaction = juce::String::fromUTF8 (c.transaction);
        SCOPED_TRACE (transaction);
        EditFixture f;
        f.track ("A");
        auto frozen = f.track ("Congelada");
        const auto next = f.track ("C");
        orvantest::markFrozen (frozen);
        const auto frozenXml = frozen.toXmlString();
        // Taken once the set-up is complete, so that the undo at the end can be compared with the
        // whole project as the command found it.
        const auto before = f.project().toXmlString();
        f.edit.selTrack = CommandFixture::id (frozen);
        f.edit.cursor = 2.0;

        c.run (f);

        // The text covers the track with its properties and children, so any change to the frozen
        // track would show here.
        EXPECT_EQ (frozen.toXmlString(), frozenXml);
        EXPECT_EQ (f.numTracks(), 4);
        const auto below = f.trackAt (2);
        EXPECT_EQ (CommandFixture::spans (below).size(), (size_t) c.itemsBelowFrozen);
        // The new track sits at index 2 and pushes this one to 3. It must be the same node as
        // before, not one rebuilt with equal content.
        EXPECT_EQ (f.trackAt (3), next);
        EXPECT_EQ (CommandFixture::spans (next).size(), (size_t) c.itemsOnNext);

        EXPECT_EQ (f.numTransactions(), 1);
        EXPECT_EQ (f.lastTransaction(), transaction);
        f.undo().undo();
        // One undo must remove the added track together with all the new items.
        EXPECT_EQ (f.project().toXmlString(), before);
    }
}
