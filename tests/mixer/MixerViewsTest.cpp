/*
 * Drives send rows, channel strips and the whole mixer panel without a user. The tests change the
 * session's value tree or call menu actions, slider callbacks and mouse handlers directly, then
 * read back the tree, the undo description, component state or painted pixels. Tests that count
 * panel rebuilds after an edit drain the message queue first, so that work posted for later has
 * run. Menu entries and undo steps are matched by their exact displayed text, so a change of
 * wording in the mixer breaks these tests.
 */
#include "MixerTestSupport.h"
#include "HeldQuestions.h"
#include "MenuTestSupport.h"
#include "ui/PanelTexts.h"
#include "mixer/ChannelStrip.h"
#include "mixer/MixerPanel.h"
#include "mixer/SendRow.h"
#include "ui/Palette.h"
#include "ui/TextFormats.h"

namespace
{
using Control = ChannelStrip::Control;

struct SendRowTest : MixerFixture
{
    // The member order matters: both tracks must exist before the send that joins them. The
    // session lives in the base class and is therefore ready first, and the last helper call
    // leaves an empty undo history for the test body.
    juce::ValueTree source = track ("Voz");
    juce::ValueTree bus = track ("Bus");
    juce::ValueTree sendNode = send (source, bus);
};

struct ChannelStripTest : MixerFixture
{
    std::unique_ptr<ChannelStrip> strip (juce::ValueTree node)
    {
        // The master's meter state has its own accessor; a track's state is looked up by the id
        // stored in its node.
        auto state = node.hasType (IDs::MASTER) ? session.getMasterState() : session.getTrackState (node[IDs::id].toString());
        auto s = std::make_unique<ChannelStrip> (session, editState, node, state);
        // 88 is the distance between neighbouring track strips in the panel. Tests of the master
        // strip widen it to 128 where the width matters.
        s->setSize (88, 600);
        return s;
    }
};

struct MixerPanelTest : MixerFixture
{
    // A press as the mouse would deliver it.
    static void press (juce::Component& target, juce::Point<int> where)
    {
        const auto now = juce::Time::getCurrentTime();
        // The event goes straight to the target's own handler, with no hit test, so a child lying
        // at that point cannot take the press. The position is in the target's coordinates.
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), where.toFloat(),
                                  juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f,
                                  0.0f, &target, &target, now, where.toFloat(), now, 1, false);
        target.mouseDown (e);
    }
};
} // namespace

TEST_F (SendRowTest, LabelShowsMarksAndAMissingTarget)
{
    // One row is kept for the whole test and its text is read again after each edit, so the label
    // has to follow the current tree instead of what was there when the row was made.
    SendRow row (session, sendNode);
    EXPECT_EQ (row.getLabelText(), "Bus");
    sendNode.setProperty (IDs::pre, true, nullptr);
    sendNode.setProperty (IDs::sidechain, true, nullptr);
    EXPECT_EQ (row.getLabelText(), "pre SC Bus");

    // Deleting the bus leaves the row with a send whose target can't be found. The name becomes
    // "?" while the marks before it stay.
    session.deleteTrack (bus);
    EXPECT_EQ (row.getLabelText(), "pre SC ?");
}

TEST_F (SendRowTest, EachMenuEntryIsOneNamedUndoStep)
{
    SendRow row (session, sendNode);
    struct Case { const char* item; juce::Identifier property; const char* step; };
    const Case cases[] = {
        { "Pré-fader", IDs::pre, "Send pre/pos" },
        { "Sidechain (entra nos canais 3/4 do destino)", IDs::sidechain, "Send sidechain" },
        { "Mudo", IDs::mute, "Send mudo" },
    };
    for (const auto& c : cases)
    {
        // Ticks are fixed when a menu is built, so the result of an action shows only in a second
        // menu. The cases build on each other: after the loop pre, sidechain and mute are all on,
        // and mute is the newest undo step.
        auto menu = row.buildMenu();
        findItem (menu, utf8 (c.item))->action();
        EXPECT_TRUE ((bool) sendNode[c.property]) << c.item;
        EXPECT_EQ (undo()->getUndoDescription(), c.step);
        auto again = row.buildMenu();
        EXPECT_TRUE (findItem (again, utf8 (c.item))->isTicked) << c.item;
    }

    // The row listens to its node: muted, the slider track turns grey; undo turns it back.
    EXPECT_EQ (row.getSlider().findColour (juce::Slider::trackColourId), Palette::textDim);
    undo()->undo();
    EXPECT_EQ (row.getSlider().findColour (juce::Slider::trackColourId), Palette::accent);

    auto menu = row.buildMenu();
    // Removing detaches the node from its parent, while the test's own handle still refers to it.
    // The undo must then put exactly one send back under the source track.
    findItem (menu, "Remover send")->action();
    EXPECT_FALSE (sendNode.getParent().isValid());
    EXPECT_EQ (undo()->getUndoDescription(), "Remover send");
    undo()->undo();
    EXPECT_EQ (source.getChildWithName (IDs::SENDS).getNumChildren(), 1);
}

TEST_F (SendRowTest, SliderShowsSilenceAtTheBottomAndADragIsOneStep)
{
    // A gain of zero has no finite level in dB, so the slider has to stand at its lowest value,
    // -60, instead.
    sendNode.setProperty (IDs::volume, 0.0, nullptr);
    SendRow row (session, sendNode);
    auto& slider = row.getSlider();
    EXPECT_EQ (slider.getValue(), -60.0);
    EXPECT_NEAR (slider.valueToProportionOfLength (-12.0), 0.5, 1e-9);

    // The drag start comes before the values, so that all three belong to one undo step.
    // Synchronous notification makes each value reach the tree before the next line runs. The last
    // one, -6 dB, is stored as a gain: 10^(-6/20) = 0.501. One undo then goes past -20 and -40
    // straight back to 0.0, and nothing is left to undo.
    slider.onDragStart();
    for (double dB : { -40.0, -20.0, -6.0 })
        slider.setValue (dB, juce::sendNotificationSync);
    EXPECT_NEAR ((double) sendNode[IDs::volume], 0.501, 0.001);
    EXPECT_EQ (undo()->getUndoDescription(), "Volume do send");
    undo()->undo();
    EXPECT_EQ ((double) sendNode[IDs::volume], 0.0);
    EXPECT_FALSE (undo()->canUndo());
}

TEST_F (ChannelStripTest, EffectButtonsFollowTheChain)
{
    auto t = track ("A");
    auto s = strip (t);
    // With an empty chain both buttons are off: "all effects" must not count as true just because
    // no effect contradicts it.
    EXPECT_FALSE (s->getButton (Control::effects).getToggleState());
    EXPECT_FALSE (s->getButton (Control::allEffects).getToggleState());

    // Both effects are bypassed, which turns the second button on. It takes only one effect
    // switched back on to turn it off again.
    auto a = addEffect (t, true);
    addEffect (t, true);
    EXPECT_TRUE (s->getButton (Control::effects).getToggleState());
    EXPECT_TRUE (s->getButton (Control::allEffects).getToggleState());

    // Switched on elsewhere (the chain window): the strip follows at once.
    a.setProperty (IDs::bypass, false, nullptr);
    EXPECT_FALSE (s->getButton (Control::allEffects).getToggleState());
}

TEST_F (ChannelStripTest, TypedVolumeAndSendLevelTicks)
{
    auto t = track ("A");
    auto b = track ("B");
    auto s = strip (t);
    // The typed text carries a unit in lower case with no space. It must still be read as -6 dB,
    // stored as the gain 0.501, and shown again in the readout's own format.
    s->applyTypedVolume ("-6db");
    EXPECT_NEAR ((double) t[IDs::volume], 0.501, 0.001);
    EXPECT_EQ (undo()->getUndoDescription(), "Volume");
    EXPECT_EQ (s->getReadout().getText(), "-6.0");

    auto sendNode = send (t, b);
    // Sets the send's level without an undo step, then reads the ticks of the level entries, which
    // end at the submenu's first separator. The submenu belongs to the menu, so the menu is kept
    // in a local for as long as the pointer is used.
    const auto levelTicks = [&] (double dB)
    {
        sendNode.setProperty (IDs::volume, std::pow (10.0, dB / 20.0), nullptr);
        auto menu = s->buildMenu();
        auto* sub = findItem (menu, utf8 ("→ B"))->subMenu.get();
        juce::Array<bool> result;
        for (juce::PopupMenu::MenuItemIterator it (*sub); it.next() && ! it.getItem().isSeparator;)
            result.add (it.getItem().isTicked);
        return result;
    };
    // The match has a small tolerance, since a level goes through a gain and back: -3.02 dB still
    // ticks the second entry, -3.1 dB is already too far and ticks none, and -24 dB ticks the
    // sixth.
    EXPECT_EQ (levelTicks (-3.02), juce::Array<bool> ({ false, true, false, false, false, false }));
    EXPECT_EQ (levelTicks (-3.1), juce::Array<bool> ({ false, false, false, false, false, false }));
    EXPECT_EQ (levelTicks (-24.0), juce::Array<bool> ({ false, false, false, false, false, true }));
}

TEST_F (ChannelStripTest, AddSendOffersEveryOtherTrackButNotCycles)
{
    auto a = track ("A");
    {
        // With no other track to send to, the entry stays in the menu but is disabled. The inner
        // block ends this strip's life before more tracks are added.
        auto alone = strip (a);
        auto menu = alone->buildMenu();
        EXPECT_FALSE (findItem (menu, "Adicionar envio para")->isEnabled);
    }

    auto b = track ("B");
    auto c = track ("C");
    send (b, a);   // B feeds A: A sending to B would loop
    auto s = strip (a);
    auto menu = s->buildMenu();
    auto* add = findItem (menu, "Adicionar envio para");
    ASSERT_TRUE (add->isEnabled);
    juce::StringArray names;
    juce::Array<bool> enabled;
    // A target that would close a loop is still listed, only disabled, so the names and the
    // enabled flags are compared as two parallel lists: B is off, C is on.
    for (juce::PopupMenu::MenuItemIterator it (*add->subMenu); it.next();)
    {
        names.add (it.getItem().text);
        enabled.add (it.getItem().isEnabled);
    }
    EXPECT_EQ (names, juce::StringArray ({ "B", "C" }));
    EXPECT_EQ (enabled, juce::Array<bool> ({ false, true }));

    findItem (*add->subMenu, "C")->action();
    EXPECT_EQ (undo()->getUndoDescription(), "Adicionar send");
    EXPECT_EQ (s->getNumSendRows(), 1);
}

TEST_F (ChannelStripTest, SendsAddedElsewhereUpdateTheRows)
{
    auto a = track ("A");
    auto b = track ("B");
    auto s = strip (a);
    EXPECT_FALSE (s->getButton (Control::routing).getToggleState());

    // Calls the session directly and not the fixture's send helper, which would clear the history
    // and leave the undo below with nothing to take back.
    session.addSend (a, b);
    ASSERT_EQ (s->getNumSendRows(), 1);
    EXPECT_TRUE (s->getSendRow (0)->isVisible());
    EXPECT_TRUE (s->getButton (Control::routing).getToggleState());

    undo()->undo();
    EXPECT_EQ (s->getNumSendRows(), 0);
    EXPECT_FALSE (s->getButton (Control::routing).getToggleState());
}

TEST_F (ChannelStripTest, MasterHasNoRenameSoloOrAutomationMenu)
{
    auto s = strip (getMaster (session.getProject()));
    EXPECT_TRUE (s->isMaster());
    EXPECT_FALSE (s->getButton (Control::solo).isEnabled());
    EXPECT_FALSE (s->getButton (Control::outputSide).isVisible());
    EXPECT_TRUE (s->getButton (Control::masterMono).isVisible());

    const auto name = s->getLayout().name.getCentre();
    const auto now = juce::Time::getCurrentTime();
    // A click count of 2 at the centre of the name, taken from the layout so the test follows it
    // if the name moves. On a track this spot asks for a new name; on the master no modal
    // component may appear.
    const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), name.toFloat(), {}, 1.0f, 0.0f, 0.0f,
                              0.0f, 0.0f, s.get(), s.get(), now, name.toFloat(), now, 2, false);
    s->mouseDoubleClick (e);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);

    auto menu = s->buildMenu();
    EXPECT_NE (findItem (menu, "Mono (conferir compatibilidade)"), nullptr);
    EXPECT_EQ (findItem (menu, "Adicionar envio para"), nullptr);
}

// A double click on the name asks for the new name, centred on the screen;
// "OK" renames in one undo step, "Cancelar" leaves the track alone, and the
// answer still reaches the track when a mixer rebuild deleted the strip.
TEST_F (ChannelStripTest, DoubleClickOnTheNameRenamesInOneStep)
{
    // Holds the question instead of showing it, so the test can inspect the title, fields and
    // buttons and give the answer when it chooses.
    HeldQuestions questions;
    auto node = track ("Voz");
    auto s = strip (node);
    const auto doubleClick = [&]
    {
        const auto name = s->getLayout().name.getCentre();
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), name.toFloat(), {}, 1.0f, 0.0f,
                                  0.0f, 0.0f, 0.0f, s.get(), s.get(), now, name.toFloat(), now, 2, false);
        s->mouseDoubleClick (e);
    };

    doubleClick();
    ASSERT_TRUE (questions.asked.has_value());
    EXPECT_EQ (questions.asked->title, "Renomear trilha");
    EXPECT_EQ (questions.asked->owner, nullptr);
    ASSERT_EQ (questions.asked->fields.size(), 1u);
    EXPECT_EQ (questions.asked->fields[0].text, "Voz");
    EXPECT_EQ (questions.asked->buttons, juce::StringArray ({ "OK", "Cancelar" }));
    // A new name is passed along with "Cancelar" on purpose: the pressed button decides, so the
    // text must be ignored and no undo step made.
    questions.answer ("Cancelar", { "Baixo" });
    EXPECT_EQ (node[IDs::name].toString(), "Voz");
    EXPECT_FALSE (undo()->canUndo());

    doubleClick();
    questions.answer ("OK", { "Baixo" });
    EXPECT_EQ (node[IDs::name].toString(), "Baixo");
    EXPECT_EQ (undo()->getUndoDescription(), "Renomear trilha");
    undo()->undo();
    EXPECT_EQ (node[IDs::name].toString(), "Voz");

    doubleClick();
    // The strip dies while its question is still open. The code that handles the answer therefore
    // can't rely on the strip and has to reach the track by something that outlives it.
    s.reset();
    questions.answer ("OK", { "Coro" });
    EXPECT_EQ (node[IDs::name].toString(), "Coro");
}

TEST_F (ChannelStripTest, PaintsBothLooks)
{
    auto t = track ("Guitarra");
    // The colour is alpha, red, green, blue in hex, so the track is a pure green of 0xc0, which
    // the pixel checks below look for. Selecting the track matters for the look that paints a band
    // on the selected card.
    t.setProperty (IDs::colour, "ff00c000", nullptr);
    editState.selTrack = t[IDs::id].toString();
    session.getMasterState()->peakLeft.store (1.2f);

    for (const char* theme : { "Clássico", "Orvan" })
    {
        widgettest::ScopedTheme scoped (utf8 (theme));
        // The strips are made anew for each theme, after the switch, so nothing set up under the
        // previous theme carries over.
        auto s = strip (t);
        auto m = strip (getMaster (session.getProject()));
        m->setSize (128, 600);
        // Polling takes the stored peak of 1.2 into the strip's hold. The value is above 1.0 and
        // must not be clipped on the way.
        m->pollMeter();
        EXPECT_NEAR (m->getPeakHold(), 1.2f, 1e-6f);

        // The graphics context lives in its own block so that drawing has ended before pixels are
        // read. The painted area must then cover the whole image, leaving no bare edge.
        auto image = widgettest::blankImage (88, 600);
        {
            juce::Graphics g (image);
            s->paintEntireComponent (g, false);
        }
        auto masterImage = widgettest::blankImage (128, 600);
        {
            juce::Graphics g (masterImage);
            m->paintEntireComponent (g, false);
        }
        EXPECT_EQ (widgettest::paintedBounds (image), juce::Rectangle<int> (0, 0, 88, 600)) << theme;
        EXPECT_EQ (widgettest::paintedBounds (masterImage), juce::Rectangle<int> (0, 0, 128, 600)) << theme;

        if (! themedLook)
        {
            // The track colour under the name, and the separator line at the right.
            EXPECT_EQ (image.getPixelAt (10, 598), juce::Colour (0xff00c000));
            EXPECT_LT (image.getPixelAt (87, 300).getBrightness(), Palette::stripBackground.getBrightness());
        }
        else
        {
            // Outside the card, the panel; the selected card's band in the track colour.
            EXPECT_EQ (image.getPixelAt (1, 300), Palette::panelBackground);
            EXPECT_NEAR (image.getPixelAt (44, 5).getGreen(), 0xc0, 2);
        }
    }
}

TEST_F (MixerPanelTest, HidingATrackShiftsTheStripsAndUndoBringsItBack)
{
    auto a = track ("A");
    auto b = track ("B");
    auto c = track ("C");
    MixerPanel panel (session, editState);
    panel.setSize (800, 400);
    ASSERT_EQ (panel.getNumTrackStrips(), 3);
    EXPECT_EQ (panel.getTrackStrip (2)->getX(), 176);

    // The property is set through the undo manager, otherwise the undo below could not show the
    // track again. C moves from the third place, x = 2 * 88 = 176, to the second, x = 88.
    b.setProperty (IDs::hideMixer, true, undo());
    ASSERT_EQ (panel.getNumTrackStrips(), 2);
    EXPECT_EQ (panel.getTrackStrip (1)->getTrack(), c);
    EXPECT_EQ (panel.getTrackStrip (1)->getX(), 88);
    // The number still counts the hidden track.
    EXPECT_EQ (panel.getTrackStrip (1)->getNumberText (false), "3");

    undo()->undo();
    ASSERT_EQ (panel.getNumTrackStrips(), 3);
    EXPECT_EQ (panel.getTrackStrip (1)->getTrack(), b);
    EXPECT_EQ (panel.getTrackStrip (2)->getX(), 176);
    EXPECT_EQ (panel.getMasterStrip()->getBounds().getWidth(), 128);
}

TEST_F (MixerPanelTest, RebuildsOnceForANewProjectAndNotForOtherChanges)
{
    track ("A");
    MixerPanel panel (session, editState);
    // Building the panel counts as the first rebuild, so later expectations start from 1.
    ASSERT_EQ (panel.getNumRebuilds(), 1);

    // A rename changes the tree and the modified state but not which strips are needed. Draining
    // gives a posted rebuild its chance to run, so an unchanged count means none was asked for.
    getTracks (session.getProject()).getChild (0).setProperty (IDs::name, "Outro", undo());   // marks modified
    sessiontest::drainMessages();
    EXPECT_EQ (panel.getNumRebuilds(), 1);

    // A new project replaces the track list and the master, yet has to cost just one rebuild.
    // Afterwards the master strip must hold the new project's node, not the old one.
    session.newProject();
    sessiontest::drainMessages();
    EXPECT_EQ (panel.getNumRebuilds(), 2);
    EXPECT_EQ (panel.getNumTrackStrips(), getTracks (session.getProject()).getNumChildren());
    EXPECT_EQ (panel.getMasterStrip()->getTrack(), getMaster (session.getProject()));
}

// Structural edits keep the strips of the tracks they leave alone, with the
// peak hold each one shows, and deleting tracks one by one rebuilds the row
// once for the whole run of deletions.
TEST_F (MixerPanelTest, StructuralEditsKeepTheOtherStripsAndTheirPeakHolds)
{
    // The lambdas capture nothing and get the fixture as an argument, so one table can hold edits
    // that go through the session and edits made on the tree.
    struct Case { const char* edit; std::function<void (MixerPanelTest&, juce::ValueTree)> apply; };
    const std::vector<Case> cases {
        { "a new bus", [] (MixerPanelTest& t, juce::ValueTree) { t.session.addTrack ("Bus"); } },
        { "another track hidden", [] (MixerPanelTest& t, juce::ValueTree other) { other.setProperty (IDs::hideMixer, true, t.undo()); } },
        { "another track deleted", [] (MixerPanelTest& t, juce::ValueTree other) { t.session.deleteTrack (other); } },
        { "tracks reordered", [] (MixerPanelTest& t, juce::ValueTree) { getTracks (t.session.getProject()).moveChild (1, 0, t.undo()); } },
    };

    for (const auto& c : cases)
    {
        session.newProject();
        const auto a = track ("A");
        const auto other = track ("B");
        MixerPanel panel (session, editState);
        auto* strip = panel.getTrackStrip (0);
        session.getTrackState (a[IDs::id].toString())->peakLeft.store (0.5f);
        // The hold has to be filled before the edit, or there would be no value to lose. 0.5 is
        // exact as a float, so it can be compared for equality later.
        ASSERT_TRUE (strip->pollMeter());

        c.apply (*this, other);
        sessiontest::drainMessages();

        ChannelStrip* kept = nullptr;
        // The strip is searched by its node, not by its index: after the reorder B stands first
        // and A's strip is at 1. The pointer shows that the strip was kept, and the peak hold
        // backs this up, since a newly made strip could land at the same address.
        for (int i = 0; i < panel.getNumTrackStrips(); ++i)
            if (panel.getTrackStrip (i)->getTrack() == a)
                kept = panel.getTrackStrip (i);
        EXPECT_EQ (kept, strip) << c.edit;
        ASSERT_NE (kept, nullptr) << c.edit;
        EXPECT_EQ (kept->getPeakHold(), 0.5f) << c.edit;
    }
}

TEST_F (MixerPanelTest, DeletingManyTracksRebuildsOnceAndUndoOnceMore)
{
    for (int i = 0; i < 20; ++i)
        track ("T" + juce::String (i));
    MixerPanel panel (session, editState);
    ASSERT_EQ (panel.getNumRebuilds(), 1);
    const auto last = getTracks (session.getProject()).getChild (19);
    auto* lastStrip = panel.getTrackStrip (19);

    // Opening the transaction first puts all ten deletions in one undo step. Index 0 is deleted
    // each time because the remaining tracks move up.
    undo()->beginNewTransaction ("Excluir trilhas");
    for (int i = 0; i < 10; ++i)
        session.deleteTrack (getTracks (session.getProject()).getChild (0));
    sessiontest::drainMessages();
    EXPECT_EQ (panel.getNumRebuilds(), 2);
    ASSERT_EQ (panel.getNumTrackStrips(), 10);
    // The last track goes from index 19 to 9 and takes its strip along: same object, but its
    // number now reads 10. A kept strip must therefore refresh its number and place.
    EXPECT_EQ (panel.getTrackStrip (9), lastStrip);
    EXPECT_EQ (lastStrip->getNumberText (false), "10");

    // One undo brings ten tracks back and costs one rebuild more. The surviving strip returns to
    // index 19, again as the same object.
    undo()->undo();
    sessiontest::drainMessages();
    EXPECT_EQ (panel.getNumRebuilds(), 3);
    ASSERT_EQ (panel.getNumTrackStrips(), 20);
    EXPECT_EQ (panel.getTrackStrip (19)->getTrack(), last);
    EXPECT_EQ (panel.getTrackStrip (19), lastStrip);
    EXPECT_EQ (panel.getTrackStrip (3)->getX(), 3 * StripLayout::trackStripWidth);
}

// Only the strips in the scrolled view are shown, each at its place in the row.
TEST_F (MixerPanelTest, OnlyStripsInViewAreShownAndScrollingShowsTheOthers)
{
    for (int i = 0; i < 30; ++i)
        track ("T" + juce::String (i));
    MixerPanel panel (session, editState);
    panel.setSize (800, 400);
    const auto w = StripLayout::trackStripWidth;
    // Scrolls, then checks each strip's place and visibility. The view area is in the coordinates
    // of the scrolled content, as the strips' bounds are, so the two can be intersected directly.
    // The width check makes sure that several strips fit in view. A failed ASSERT leaves only this
    // lambda, not the test.
    const auto check = [&] (int scroll)
    {
        panel.getViewport().setViewPosition (scroll, 0);
        const auto view = panel.getViewport().getViewArea();
        ASSERT_GT (view.getWidth(), 3 * w);
        for (int i = 0; i < panel.getNumTrackStrips(); ++i)
        {
            auto* strip = panel.getTrackStrip (i);
            EXPECT_EQ (strip->getX(), i * w) << i;
            EXPECT_EQ (strip->isVisible(), strip->getBounds().intersects (view)) << "strip " << i << " at scroll " << scroll;
        }
    };
    check (0);
    // Stops in the middle of a strip: with a width of 88 the view starts at 1061, so strip 11,
    // ending at 1056, is hidden, while strip 12, from 1056 to 1144, is cut but must still be
    // visible.
    check (12 * w + 5);
    // Asks for more than the row's length; the viewport stops at its end, which leaves the last
    // strip in view and the first one out.
    check (30 * w);
    EXPECT_FALSE (panel.getTrackStrip (0)->isVisible());
    EXPECT_TRUE (panel.getTrackStrip (29)->isVisible());
}

TEST_F (MixerPanelTest, OnlyTheLeftEndOfTheTabHides)
{
    MixerPanel panel (session, editState);
    panel.setSize (600, 300);
    int hides = 0;
    panel.onHide = [&hides] { ++hides; };
    // The height comes from the panel's own hide area, so only the horizontal limit is fixed here:
    // x = 40 is outside, x = 20 inside. The counter adds up, so the last press, at the right x but
    // too high, must leave it at 1.
    const int y = panel.getHideArea().getCentreY();

    press (panel, { 40, y });
    EXPECT_EQ (hides, 0);
    press (panel, { 20, y });
    EXPECT_EQ (hides, 1);
    press (panel, { 20, 10 });
    EXPECT_EQ (hides, 1);
}

TEST (MixerPanelTexts, LoudnessText)
{
    // The short-term value comes first, the integrated one second, each rounded to one decimal:
    // -14.26 gives -14.3. Silence is decided before rounding: -99.0 reads "-inf", but -98.95 is
    // still a number and prints as "-99.0".
    EXPECT_EQ (MixerPanel::loudnessText (-14.26, -15.0), "LUFS-S -14.3\nLUFS integrado: -15.0");
    EXPECT_EQ (MixerPanel::loudnessText (-99.0, -120.0), "LUFS-S -inf\nLUFS integrado: -inf");
    EXPECT_EQ (MixerPanel::loudnessText (-98.95, 0.0), "LUFS-S -99.0\nLUFS integrado: 0.0");
}

namespace
{
// Builds a single click without delivering it, so the caller picks the handler and the modifiers.
// The position is local to the component.
juce::MouseEvent pressAt (juce::Component& c, juce::Point<int> at, juce::ModifierKeys mods)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), mods, 1.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &c, &c, now, at.toFloat(), now, 1, false);
}

// The highest contrast any pixel of the area has to the background: the
// cores of text strokes reach the text's own colour.
double bestContrast (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    // 1.0 is the ratio of a colour to itself, the lowest there is. An area that is empty or lies
    // outside the image keeps this value and so fails a readability check instead of passing it.
    double best = 1.0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            best = std::max (best, contrastRatio (image.getPixelAt (x, y), background));
    return best;
}

// Paints the strip with its children at its current size, so it must have been given one first.
juce::Image paintedStrip (ChannelStrip& s)
{
    auto image = widgettest::blankImage (s.getWidth(), s.getHeight());
    juce::Graphics g (image);
    s.paintEntireComponent (g, false);
    return image;
}
} // namespace

// A right press on the strip or on a send row opens its menu at the pointer.
TEST_F (ChannelStripTest, ContextMenusOpenAtThePointer)
{
    auto voice = track ("Voz");
    send (voice, track ("Bus"));
    auto s = strip (voice);
    // The strip has to be on the screen before its local points can be turned into meaningful
    // screen positions.
    menutest::OnScreen screen (*s);
    ASSERT_GT (s->getNumSendRows(), 0);
    auto* row = s->getSendRow (0);
    ASSERT_TRUE (row->isVisible());

    struct Case { const char* what; juce::Component* target; juce::Point<int> at; };
    const Case cases[] = { { "strip", s.get(), { 20, 16 } }, { "send row", row, { 30, 8 } } };
    for (const auto& c : cases)
    {
        const auto pointer = c.target->localPointToGlobal (c.at);
        // The real mouse position is moved to the spot the event names, so both agree on where the
        // pointer is.
        juce::Desktop::setMousePosition (pointer);
        c.target->mouseDown (pressAt (*c.target, c.at, juce::ModifierKeys::rightButtonModifier));
        EXPECT_TRUE (menutest::openedAt (pointer)) << c.what;
        // Closed before the next case, or the menu left open here could be taken for the next one.
        orvantest::closeOpenMenus();
    }
}

// At the mixer's usual height a track that sends shows its send row, and
// the routing button is lit while the track sends.
TEST_F (MixerPanelTest, SendsShowAtTheUsualHeightAndLightTheRoutingButton)
{
    auto voice = track ("Voz");
    auto bus = track ("Bus");
    MixerPanel panel (session, editState);
    panel.setSize (900, 300);
    auto* strip = panel.getTrackStrip (0);
    ASSERT_NE (strip, nullptr);
    // Fetches the strip again at each call, since adding a send may change the panel's strips
    // between the two pictures.
    auto buttonImage = [&panel]
    {
        auto& button = panel.getTrackStrip (0)->getButton (ChannelStrip::Control::routing);
        auto image = widgettest::blankImage (button.getWidth(), button.getHeight());
        juce::Graphics g (image);
        button.paintEntireComponent (g, false);
        return image;
    };
    const auto before = buttonImage();

    send (voice, bus);
    strip = panel.getTrackStrip (0);
    ASSERT_EQ (strip->getNumSendRows(), 1);
    EXPECT_TRUE (strip->getSendRow (0)->isVisible());
    EXPECT_GT (strip->getSendRow (0)->getHeight(), 0);
    EXPECT_TRUE (strip->getButton (ChannelStrip::Control::routing).getToggleState());

    const auto after = buttonImage();
    // The toggle state alone doesn't prove that one can see it, so more than a tenth of the pixels
    // must differ: for a button of 20 by 20, at least 41.
    int changed = 0;
    for (int y = 0; y < after.getHeight(); ++y)
        for (int x = 0; x < after.getWidth(); ++x)
            changed += after.getPixelAt (x, y) != before.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (changed, after.getWidth() * after.getHeight() / 10) << "the routing button looks the same";
}

// Under a light flat theme the master's texts keep a readable contrast.
TEST_F (ChannelStripTest, MasterTextsReadOnALightTheme)
{
    widgettest::ScopedTheme light ("Claro");
    auto m = strip (getMaster (session.getProject()));
    m->setSize (128, 400);
    // Gives the strip a loudness line to draw; its contrast is measured below.
    m->getLoudnessText = [] { return juce::String ("LUFS-S -14.2"); };
    const auto image = paintedStrip (*m);
    const auto& l = m->getLayout();

    // The layout's name area holds two texts: the loudness in its top 14 pixels and "MASTER" in
    // the rest. Each part is measured alone, or the better one would hide a faint other.
    EXPECT_GE (bestContrast (image, l.name.withTrimmedTop (14), Palette::windowBackground), 4.5) << "MASTER";
    EXPECT_GE (bestContrast (image, l.name.withHeight (14), Palette::windowBackground), 4.5) << "loudness";
    // The caption is drawn below the button, so the area is the 10 pixels under it, widened by 6
    // on either side because the text may be broader than the button.
    EXPECT_GE (bestContrast (image, { l.masterMono.getX() - 6, l.masterMono.getBottom(), l.masterMono.getWidth() + 12, 10 },
                             Palette::stripBackground), 4.5) << "MONO";
    EXPECT_GE (contrastRatio (m->getReadout().findColour (juce::Label::textColourId), Palette::stripBackground), 4.5)
        << "0.0dB";
}

// The volume box is wide enough for what one types into it, and the value
// popups of the fader and the pan knob open inside the strip's window (a
// popup window of their own shows an opaque square on displays without
// transparency).
TEST_F (ChannelStripTest, TypedVolumeBoxAndValuePopupsFit)
{
    auto s = strip (track ("Voz"));
    auto& readout = s->getReadout();
    // Measured with the readout's own font, so the check still holds if the font changes.
    EXPECT_GE (readout.getWidth(), readout.getFont().getStringWidth ("-12.5 dB")) << readout.getBounds().toString();

    juce::Component window;
    window.setSize (400, 700);
    // The window doesn't own the strip, which stays with its unique_ptr.
    window.addAndMakeVisible (*s);
    window.setVisible (true);
    for (auto* slider : { &s->getFader(), &s->getPanKnob() })
    {
        const auto centre = slider->getLocalBounds().getCentre();
        // The popup exists only while the slider is pressed, so it is examined between press and
        // release. Having the window as its parent, and not the desktop, is what places it inside.
        slider->mouseDown (pressAt (*slider, centre, juce::ModifierKeys::leftButtonModifier));
        auto* popup = slider->getCurrentPopupDisplay();
        ASSERT_NE (popup, nullptr);
        EXPECT_FALSE (popup->isOnDesktop());
        EXPECT_EQ (popup->getParentComponent(), &window);
        slider->mouseUp (pressAt (*slider, centre, {}));
    }
    // Detaches the strip while both it and the window are still alive.
    window.removeAllChildren();
}
