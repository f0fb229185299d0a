/*
 * Builds the context menu for a timeline item, flattens it into a list of entries, looks them up
 * by their visible text and runs their actions directly, with no menu on screen. The effects are
 * then read from the item's tree, the selection, the undo manager or the canvas callbacks. A menu
 * reflects the state at the moment it is built, so the tests set that state up first and build
 * again after changing it. The last test instead sends right clicks to the canvas and checks where
 * real menus open.
 */
#include "MenuTestSupport.h"
#include "TimelineTestSupport.h"
#include "model/ItemOps.h"
#include "ui/TextFormats.h"

using timelinetest::CanvasRig;

namespace
{
// The entries of a menu and its submenus, by text.
struct MenuEntries
{
    std::vector<juce::PopupMenu::Item> items;

    // The iterator is told to descend into submenus, so a nested entry is found by its text alone.
    // Items are copied, which lets callers pass a temporary menu.
    explicit MenuEntries (const juce::PopupMenu& menu)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            items.push_back (it.getItem());
    }

    // Returns the first match in menu order, or null. The pointer refers into this object's vector
    // and is good only while the object lives.
    const juce::PopupMenu::Item* find (const juce::String& text) const
    {
        for (const auto& item : items)
            if (item.text == text)
                return &item;
        return nullptr;
    }

    bool has (const juce::String& text) const { return find (text) != nullptr; }
    // An absent entry also counts as not enabled, so a false result does not prove that the entry
    // is there.
    bool enabled (const juce::String& text) const { return find (text) != nullptr && find (text)->isEnabled; }

    void invoke (const juce::String& text) const
    {
        const auto* item = find (text);
        // A failed assertion leaves only this function; the calling test carries on with its next
        // line.
        ASSERT_NE (item, nullptr) << text;
        ASSERT_TRUE (item->action != nullptr) << text;
        item->action();
    }
};

// Appends a take without making it the active one. The tree is a shared handle, so the caller's
// item changes, and the null undo manager keeps this setup out of the undo history.
juce::ValueTree addTake (juce::ValueTree item, const juce::String& name)
{
    juce::ValueTree take (IDs::TAKE);
    take.setProperty (IDs::name, name, nullptr);
    take.setProperty (IDs::file, "/media/" + name + ".wav", nullptr);
    item.appendChild (take, nullptr);
    return take;
}
} // namespace

TEST (ItemMenu, MidiAndAudioItemsOfferTheirOwnEntries)
{
    CanvasRig rig;
    auto track = rig.track ("A");
    auto audio = rig.item (track, 0.0, 1.0), midi = rig.item (track, 2.0, 1.0);
    midi.setProperty (IDs::kind, "midi", nullptr);
    juce::StringArray commands;
    juce::Array<juce::ValueTree> edited;
    // Set before the menus are built, because the selection commands are offered only when this
    // callback exists.
    rig.canvas.onItemCommand = [&] (const juce::String& c) { commands.add (c); };
    rig.canvas.onEditNotes = [&] (juce::ValueTree item) { edited.add (item); };

    const MenuEntries forMidi (rig.canvas.buildItemMenu (midi));
    EXPECT_TRUE (forMidi.has ("Editar notas (piano roll)"));
    EXPECT_FALSE (forMidi.has ("Dividir nos ataques (transientes)..."));
    EXPECT_FALSE (forMidi.enabled ("Colar (glue) selecionados em um item"));
    EXPECT_FALSE (forMidi.enabled (utf8 ("Inverter (tocar de trás para frente)")));
    forMidi.invoke ("Editar notas (piano roll)");
    EXPECT_EQ (edited, juce::Array<juce::ValueTree> { midi });

    // With this property present the reverse entry takes its undo wording, yet the command it
    // sends is still "reverse".
    audio.setProperty (IDs::reversedFrom, "/media/a.wav", nullptr);
    const MenuEntries forAudio (rig.canvas.buildItemMenu (audio));
    EXPECT_FALSE (forAudio.has ("Editar notas (piano roll)"));
    EXPECT_TRUE (forAudio.has ("Dividir nos ataques (transientes)..."));
    // An item with no takes gets no takes submenu, not an empty one.
    EXPECT_FALSE (forAudio.has ("Tomadas (0)"));
    EXPECT_FALSE (forAudio.enabled ("Agrupar selecionados (Ctrl+G)"));   // one item selected at most
    forAudio.invoke (utf8 ("Desfazer inversão"));
    EXPECT_EQ (commands, juce::StringArray ("reverse"));

    // Without a receiver the four selection commands are left out.
    rig.canvas.onItemCommand = nullptr;
    const MenuEntries bare (rig.canvas.buildItemMenu (audio));
    for (const auto* text : { "Agrupar selecionados (Ctrl+G)", "Desagrupar (Ctrl+Shift+G)",
                              "Colar (glue) selecionados em um item" })
        EXPECT_FALSE (bare.has (text)) << text;
    EXPECT_FALSE (bare.has (utf8 ("Desfazer inversão")));
}

TEST (ItemMenu, DeletingTheActiveTakePutsTheOneBeforeInPlay)
{
    CanvasRig rig;
    auto track = rig.track ("A");
    auto item = rig.item (track, 0.0, 1.0);

    addTake (item, "um");
    // A single take cannot be deleted through the menu.
    EXPECT_FALSE (MenuEntries (rig.canvas.buildItemMenu (item)).enabled ("Excluir tomada ativa"));

    addTake (item, "dois");
    addTake (item, "tres");
    // Take indices start at 0, so 2 is "tres". Deleting it leaves index 1, and the item takes over
    // the name of that take, "dois".
    selectTake (item, 2, nullptr);
    const MenuEntries three (rig.canvas.buildItemMenu (item));
    ASSERT_TRUE (three.has ("Tomadas (3)"));
    EXPECT_TRUE (three.find ("tres")->isTicked);
    three.invoke ("Excluir tomada ativa");
    EXPECT_EQ (getNumTakes (item), 2);
    EXPECT_EQ ((int) item.getProperty (IDs::take), 1);
    EXPECT_EQ (item.getProperty (IDs::name).toString(), "dois");

    // Deleting take 0 puts the former take 1, now take 0, in play.
    selectTake (item, 0, nullptr);
    // Index 0 has no take before it, so the index stays 0 instead of dropping to -1.
    MenuEntries (rig.canvas.buildItemMenu (item)).invoke ("Excluir tomada ativa");
    EXPECT_EQ (getNumTakes (item), 1);
    EXPECT_EQ ((int) item.getProperty (IDs::take), 0);
    EXPECT_EQ (item.getProperty (IDs::name).toString(), "dois");

    // One undo step brings the take back.
    rig.session.getUndoManager()->undo();
    // Two takes, not three: each deletion is its own undo step, so only the latest one is
    // reverted.
    EXPECT_EQ (getNumTakes (item), 2);
}

TEST (ItemMenu, GainTitleShowsTheCurrentGainAndEntriesSetIt)
{
    CanvasRig rig;
    auto track = rig.track ("A");
    auto item = rig.item (track, 0.0, 1.0);

    EXPECT_TRUE (MenuEntries (rig.canvas.buildItemMenu (item)).has ("Ganho do item (atual 0.0 dB)"));
    // Gain is stored as a linear factor, and 0 has no finite value in decibels.
    item.setProperty (IDs::gain, 0.0, nullptr);
    const MenuEntries silent (rig.canvas.buildItemMenu (item));
    EXPECT_TRUE (silent.has ("Ganho do item (atual -inf dB)"));
    for (const auto* text : { "+6 dB", "+3 dB", "0 dB", "-3 dB", "-6 dB", "-12 dB" })
        EXPECT_TRUE (silent.has (text)) << text;

    silent.invoke ("+6 dB");
    // +6 dB is 10^(6/20) = 10^0.3, about 1.995. The entry sets the gain outright; scaling the
    // current 0 would have left it at 0.
    EXPECT_NEAR ((double) item.getProperty (IDs::gain), std::pow (10.0, 0.3), 1.0e-12);
    EXPECT_TRUE (MenuEntries (rig.canvas.buildItemMenu (item)).has ("Ganho do item (atual +6.0 dB)"));
}

TEST (ItemMenu, DuplicateLandsRightAfterItsSourceAndIsTheOnlySelection)
{
    CanvasRig rig;
    auto track = rig.track ("A");
    auto source = rig.item (track, 1.0, 2.0);
    // Spans 3.5 to 4.5, inside the copy's range: the copy starts at 1.0 + 2.0 = 3.0 and ends at
    // 5.0.
    auto next = rig.item (track, 3.5, 1.0);
    source.setProperty (IDs::group, 4, nullptr);
    // Both are selected to show that only the clicked item is duplicated and that the old
    // selection is replaced.
    rig.edit.selectedItemIds = { rig.id (source), rig.id (next) };

    MenuEntries (rig.canvas.buildItemMenu (source)).invoke ("Duplicar");

    ASSERT_EQ (track.getNumChildren(), 3);
    // The copy is appended as the last child; children are not kept in time order.
    const auto copy = track.getChild (2);
    EXPECT_NE (rig.id (copy), rig.id (source));
    EXPECT_DOUBLE_EQ ((double) copy.getProperty (IDs::start), 3.0);   // overlapping `next` is allowed
    EXPECT_EQ ((int) copy.getProperty (IDs::group), 4);              // joins the source's group
    EXPECT_EQ (rig.edit.selectedItemIds, juce::StringArray (rig.id (copy)));
}

TEST (ItemMenu, DeleteSplitLockAndFadeEntriesTouchOnlyThisItem)
{
    CanvasRig rig;
    auto track = rig.track ("A");
    auto a = rig.item (track, 0.0, 2.0), b = rig.item (track, 3.0, 1.0);
    // Selecting both items proves that the entries ignore the selection: b must still be on the
    // track at the end.
    rig.edit.selectedItemIds = { rig.id (a), rig.id (b) };

    // The cursor does not cross the item: nothing is split.
    rig.edit.cursor = 2.5;
    MenuEntries (rig.canvas.buildItemMenu (a)).invoke ("Dividir no cursor");
    EXPECT_EQ (track.getNumChildren(), 2);
    // Now inside the item, which spans 0 to 2, so it becomes two pieces and the track holds three
    // items.
    rig.edit.cursor = 1.0;
    MenuEntries (rig.canvas.buildItemMenu (a)).invoke ("Dividir no cursor");
    EXPECT_EQ (track.getNumChildren(), 3);

    // Set before building, since the tick on the matching curve is decided then.
    a.setProperty (IDs::fadeInShape, 3, nullptr);
    const MenuEntries menu (rig.canvas.buildItemMenu (a));
    EXPECT_TRUE (menu.find ("Curva S")->isTicked);
    menu.invoke ("Travar item");
    EXPECT_TRUE ((bool) a.getProperty (IDs::locked));
    // The lock set just before does not keep this entry from removing the item.
    menu.invoke ("Excluir");
    EXPECT_FALSE (a.getParent().isValid());
    EXPECT_EQ (b.getParent(), track);
}

// Every context menu of the timeline opens at the pointer: on an item, on an
// envelope lane, on a marker and in the tempo lane.
TEST (TimelineContextMenus, OpenAtThePointer)
{
    CanvasRig rig;
    auto a = rig.track ("A");
    rig.item (a, 1.0, 2.0);
    rig.session.getEnvelope (a, "volume", true);
    rig.session.addMarker (5.0, "M");
    menutest::OnScreen screen (rig.canvas);

    struct Case { const char* what; juce::Point<int> at; };
    // The positions are fixed canvas pixels, so they hit their targets only at the rig's own zoom
    // and scroll. The envelope lane is reached by going down from the middle of the track's item
    // row.
    const Case cases[] = {
        { "item", { 150, rig.middleOf (a) } },
        { "envelope lane", { 420, rig.middleOf (a) + 40 + 28 } },
        { "marker", { 503, 10 } },
        { "tempo lane", { 640, 70 } },
    };
    for (const auto& c : cases)
    {
        // The mouse event takes the canvas point, while the desktop and the menu check work in
        // screen coordinates.
        const auto pointer = rig.canvas.localPointToGlobal (c.at);
        juce::Desktop::setMousePosition (pointer);   // for menus that ask the desktop where it is
        rig.canvas.mouseDown (rig.event (c.at, juce::ModifierKeys::rightButtonModifier));
        EXPECT_TRUE (menutest::openedAt (pointer)) << c.what;
        rig.canvas.mouseUp (rig.event (c.at, {}));
        // Closed before the next case, so that a leftover menu cannot be mistaken for the new one.
        orvantest::closeOpenMenus();
    }
}
