#include "MenuTestSupport.h"
#include "TestBuilders.h"
#include "TestSupport.h"
#include "../ui/WidgetTestSupport.h"
#include "arrange/ArrangeView.h"
#include "arrange/TrackHeader.h"
#include "model/Identifiers.h"
#include "model/ProjectTree.h"
#include "model/Session.h"
#include "ui/EditState.h"
#include "ui/VolumeSlider.h"

#include <map>
#include <optional>

namespace
{
struct HeaderFixture : ::testing::Test
{
    Session session { nullptr, nullptr };
    EditState edit;

    juce::UndoManager* undo() const { return session.getUndoManager(); }

    juce::ValueTree track (const juce::String& name)
    {
        auto t = orvantest::addTrack (session, name, false);
        undo()->clearUndoHistory();
        return t;
    }

    static juce::MouseEvent event (juce::Component& c, juce::Point<int> at, juce::ModifierKeys mods, int clicks = 1,
                                   std::optional<juce::Point<int>> down = {})
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (source, at.toFloat(), mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now,
                                 down.value_or (at).toFloat(), now, clicks, false);
    }

    // A real drag on the component: press, two moves, release.
    static void drag (juce::Component& c, juce::Point<int> from, juce::Point<int> to)
    {
        const auto left = juce::ModifierKeys::leftButtonModifier;
        c.mouseDown (event (c, from, left));
        c.mouseDrag (event (c, from + (to - from) / 2, left));
        c.mouseDrag (event (c, to, left));
        c.mouseUp (event (c, to, {}));
    }

};
} // namespace

// Two real drags of each slider are two undo steps named after the slider,
// however many values each drag wrote; the double-click reset is one more.
TEST_F (HeaderFixture, EachSliderDragIsOneUndoStepAndADoubleClickResets)
{
    struct Case { const char* name; juce::Identifier property; juce::Slider TrackHeader::* slider; double start, neutral, sliderStart; };
    const Case cases[] = { { "Volume", IDs::volume, &TrackHeader::volumeSlider, 0.5, 1.0, VolumeSlider::gainToSliderDb (0.5) },
                           { "Pan", IDs::pan, &TrackHeader::panSlider, 0.4, 0.0, 0.4 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto t = track (c.name);
        t.setProperty (c.property, c.start, nullptr);
        TrackHeader header (session, edit, t);
        header.setSize (350, 80);
        auto& slider = header.*(c.slider);
        ASSERT_TRUE (slider.isVisible());
        ASSERT_GT (slider.getWidth(), 10);

        const auto centre = slider.getLocalBounds().getCentre();
        drag (slider, centre, centre + juce::Point<int> (-30, 30));
        const auto afterFirst = (double) t[c.property];
        EXPECT_NE (afterFirst, c.start);
        EXPECT_EQ (undo()->getUndoDescription(), c.name);
        drag (slider, centre, centre + juce::Point<int> (-10, 10));
        EXPECT_NE ((double) t[c.property], afterFirst);

        const auto afterSecond = (double) t[c.property];

        // A double-click returns to the neutral value as one more step.
        slider.mouseDoubleClick (event (slider, centre, juce::ModifierKeys::leftButtonModifier, 2));
        EXPECT_NEAR ((double) t[c.property], c.neutral, 1e-9);

        for (const double expected : { afterSecond, afterFirst, c.start })
        {
            ASSERT_TRUE (undo()->canUndo());
            undo()->undo();
            EXPECT_NEAR ((double) t.getProperty (c.property, c.start), expected, 1e-9);
        }
        EXPECT_NEAR (slider.getValue(), c.sliderStart, 0.05) << "the slider follows the undone tree (in its 0.1 steps)";
        EXPECT_FALSE (undo()->canUndo());
    }
}

// The buttons show the tree, follow changes made elsewhere (undo, another
// view) at once, and a click writes the negation as one named undo step.
TEST_F (HeaderFixture, ToggleButtonsShowTheTreeAndAClickIsOneNamedStep)
{
    auto t = track ("A");
    TrackHeader header (session, edit, t);
    header.setSize (350, 80);
    struct Case { juce::Identifier property; juce::Button* button; const char* step; };
    const Case cases[] = { { IDs::mute, &header.muteButton, "Mudo" },
                           { IDs::solo, &header.soloButton, "Solo" },
                           { IDs::armed, &header.armButton, "Armar trilha" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.step);
        EXPECT_FALSE (c.button->getToggleState());
        c.button->onClick();
        EXPECT_TRUE ((bool) t[c.property]);
        EXPECT_TRUE (c.button->getToggleState());
        EXPECT_EQ (undo()->getUndoDescription(), c.step);
        undo()->undo();
        EXPECT_FALSE (c.button->getToggleState());
        t.setProperty (c.property, true, nullptr);
        EXPECT_TRUE (c.button->getToggleState());
        t.setProperty (c.property, false, nullptr);
    }

    // The armed line names the input pair and monitoring; a disarmed track hides it.
    t.setProperty (IDs::input, 2, nullptr);
    t.setProperty (IDs::inputStereo, true, nullptr);
    t.setProperty (IDs::monitor, true, nullptr);
    EXPECT_FALSE (header.inputLabel.isVisible());
    t.setProperty (IDs::armed, true, nullptr);
    EXPECT_TRUE (header.inputLabel.isVisible());
    EXPECT_EQ (header.inputLabel.getText(), juce::String::fromUTF8 ("Entrada 3/4  · monitor"));

    struct Mode { const char* value; const char* text; bool on; };
    for (const auto& m : { Mode { "read", "LER", false }, Mode { "touch", "TOUCH", true },
                           Mode { "latch", "LATCH", true }, Mode { "write", "WRITE", true } })
    {
        t.setProperty (IDs::automode, m.value, nullptr);
        EXPECT_EQ (header.automationButton.getButtonText(), m.text);
        EXPECT_EQ (header.automationButton.getToggleState(), m.on) << m.value;
    }

    // Renaming through the label is one step; the label follows an undo.
    header.nameLabel.setText ("Baixo", juce::sendNotificationSync);
    EXPECT_EQ (t[IDs::name].toString(), "Baixo");
    EXPECT_EQ (undo()->getUndoDescription(), "Renomear trilha");
    undo()->undo();
    EXPECT_EQ (header.nameLabel.getText(), "A");
}

// At the minimum lane height the header keeps the name, its volume knob,
// the buttons and the meter but drops pan, automation and output side; each
// folder level pushes the content 12 px right.
TEST_F (HeaderFixture, CompactHeadersDropTheSecondRowAndFoldersIndent)
{
    auto top = track ("Pasta");
    auto t = track ("A");
    t.setProperty (IDs::height, 34, nullptr);
    TrackHeader header (session, edit, t);
    header.setSize (350, 34);
    EXPECT_TRUE (header.nameLabel.isVisible());
    EXPECT_EQ (header.volumeSlider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_LE (header.volumeSlider.getWidth(), 26);
    EXPECT_TRUE (header.meter.isVisible());
    for (auto* c : { (juce::Component*) &header.panSlider, (juce::Component*) &header.automationButton,
                     (juce::Component*) &header.outputSideButton })
        EXPECT_FALSE (c->isVisible());
    for (auto* b : { &header.muteButton, &header.soloButton, &header.fxButton, &header.bypassAllButton })
        EXPECT_GT (b->getWidth(), 0);

    t.setProperty (IDs::height, 80, nullptr);
    header.resized();
    EXPECT_TRUE (header.panSlider.isVisible());
    EXPECT_EQ (header.volumeSlider.getSliderStyle(), juce::Slider::LinearHorizontal);
    const int flatArm = header.armButton.getX();
    t.setProperty (IDs::parent, top[IDs::id], nullptr);
    EXPECT_TRUE (header.getNameFieldArea().getWidth() > 0);
    EXPECT_EQ (header.armButton.getX(), flatArm + 12 * session.getTrackDepth (t));
    EXPECT_EQ (session.getTrackDepth (t), 1);
}

namespace
{
struct ArrangeFixture : HeaderFixture
{
    std::unique_ptr<ArrangeView> view;

    void open (int tracks, int width = 1200, int height = 500)
    {
        for (int i = 0; i < tracks; ++i)
            track ("T" + juce::String (i + 1));
        view = std::make_unique<ArrangeView> (session, edit);
        view->setSize (width, height);
    }

    void changeEdit() { edit.sendSynchronousChangeMessage(); }
};
} // namespace

// The headers sit in the canvas's rows: 78 px below the top less the scroll,
// moving together when the scroll bar, the EditState or a height changes.
TEST_F (ArrangeFixture, HeadersAndCanvasScrollTogether)
{
    open (8);
    ASSERT_EQ (view->getHeaders().size(), 8);
    EXPECT_EQ (view->getCanvas().getX(), 350 + 6);
    const auto rowTops = [&]
    {
        juce::Array<int> tops;
        for (auto* h : view->getHeaders())
            tops.add (h->getY());
        return tops;
    };
    EXPECT_EQ (rowTops()[0], 78);
    EXPECT_EQ (rowTops()[3], 78 + 3 * 80);

    // Content = 8 rows + 40.
    auto& bar = view->getVerticalScrollBar();
    EXPECT_EQ (bar.getMaximumRangeLimit(), 8 * 80 + 40);
    bar.setCurrentRangeStart (100.4, juce::sendNotificationSync);
    EXPECT_EQ (edit.scrollY, 100);
    changeEdit();
    EXPECT_EQ (rowTops()[0], 78 - 100);
    EXPECT_EQ (rowTops()[3], 78 - 100 + 240);

    edit.scrollY = 20;
    changeEdit();
    EXPECT_EQ (rowTops()[1], 78 - 20 + 80);
    EXPECT_EQ (bar.getCurrentRangeStart(), 20.0);

    getTracks (session.getProject()).getChild (0).setProperty (IDs::height, 120, nullptr);
    EXPECT_EQ (rowTops()[1], 78 - 20 + 120);
    EXPECT_EQ (bar.getMaximumRangeLimit(), 7 * 80 + 120 + 40);
    EXPECT_EQ (view->getAddTrackArea().getY(), 78 - 20 + 7 * 80 + 120 + 8);

    // A narrow page has the narrow column.
    view->setSize (600, 400);
    EXPECT_EQ (view->headerWidth, 170);
    EXPECT_EQ (view->getCanvas().getX(), 176);
}

// Only the headers in view are shown (a showing header costs a trip to the
// display server on every move); scrolling shows the ones it brings in, and
// a track added below the view gets a hidden header until it is scrolled to.
TEST_F (ArrangeFixture, OnlyHeadersInViewAreShownAndScrollingShowsTheOthers)
{
    open (20, 1200, 500);
    const auto shown = [&]
    {
        juce::Array<int> rows;
        for (int i = 0; i < view->getHeaders().size(); ++i)
            if (view->getHeaders()[i]->isVisible())
                rows.add (i);
        return rows;
    };
    const auto areaHeight = view->getHeaderArea().getHeight();
    const auto expected = [&] (int scroll)
    {
        juce::Array<int> rows;
        for (int i = 0; i < 20; ++i)
            if (78 - scroll + 80 * (i + 1) > 0 && 78 - scroll + 80 * i < areaHeight)
                rows.add (i);
        return rows;
    };
    ASSERT_GT (areaHeight, 200);
    EXPECT_EQ (shown(), expected (0));
    EXPECT_FALSE (view->getHeaders()[19]->isVisible());

    for (int scroll : { 800, 1300, 0 })
    {
        edit.scrollY = scroll;
        changeEdit();
        EXPECT_EQ (shown(), expected (scroll)) << scroll;
        EXPECT_EQ (view->getHeaders()[10]->getY(), 78 - scroll + 800) << scroll;
    }

    track ("Nova");
    ASSERT_EQ (view->getHeaders().size(), 21);
    EXPECT_FALSE (view->getHeaders()[20]->isVisible());
    EXPECT_EQ (view->getHeaders()[20]->getBounds(), juce::Rectangle<int> (0, 78 + 20 * 80, view->getHeaderArea().getWidth(), 80));
    edit.scrollY = 20 * 80;
    changeEdit();
    EXPECT_TRUE (view->getHeaders()[20]->isVisible());
    EXPECT_EQ (view->getHeaders()[20]->nameLabel.getText(), "Nova");
}

// Headers follow the track list; removing the selected track clears the
// selection, removing another keeps it.
TEST_F (ArrangeFixture, HeadersFollowTheTrackListAndTheSelection)
{
    open (0);
    EXPECT_TRUE (view->getHeaders().isEmpty());
    EXPECT_EQ (view->getAddTrackArea().getY(), 86);

    view->addTrack();
    view->addTrack();
    ASSERT_EQ (view->getHeaders().size(), 2);
    EXPECT_EQ (undo()->getUndoDescription(), "Nova trilha");
    auto tracks = getTracks (session.getProject());
    EXPECT_EQ (edit.selTrack, tracks.getChild (1)[IDs::id].toString());

    tracks.removeChild (0, nullptr);
    EXPECT_EQ (view->getHeaders().size(), 1);
    EXPECT_EQ (edit.selTrack, tracks.getChild (0)[IDs::id].toString());
    tracks.removeChild (0, nullptr);
    EXPECT_TRUE (edit.selTrack.isEmpty());
    EXPECT_TRUE (view->getHeaders().isEmpty());
}

// A header of a track that stays is kept across the track list's changes,
// yet shows what changed around it: its place after a reorder, and the
// folder state and indent that another track's move gives it.
TEST_F (ArrangeFixture, KeptHeadersFollowOrderAndFolderChangesMadeElsewhere)
{
    open (3);
    auto tracks = getTracks (session.getProject());
    auto a = tracks.getChild (0), b = tracks.getChild (1), c = tracks.getChild (2);
    const auto headerOf = [&] (const juce::ValueTree& t) -> TrackHeader*
    {
        for (auto* h : view->getHeaders())
            if (h->getTrack() == t)
                return h;
        return nullptr;
    };
    auto* headerA = headerOf (a);
    const int flatArm = headerOf (c)->armButton.getX();

    view->addTrack();
    ASSERT_EQ (view->getHeaders().size(), 4);
    EXPECT_EQ (headerOf (a), headerA) << "adding a track keeps the others' headers";

    // c moves into the folder a: a shows its folder button, c its indent.
    EXPECT_FALSE (headerA->folderButton.isVisible());
    c.setProperty (IDs::parent, a[IDs::id], nullptr);
    EXPECT_TRUE (headerOf (a)->folderButton.isVisible());
    EXPECT_EQ (headerOf (c)->armButton.getX(), flatArm + 12);

    // b nested in c: a folder two levels deep, its own track untouched.
    b.setProperty (IDs::parent, c[IDs::id], nullptr);
    EXPECT_TRUE (headerOf (c)->folderButton.isVisible());
    EXPECT_EQ (headerOf (b)->armButton.getX(), flatArm + 24);

    // Reordered: the headers are laid out in the new order.
    tracks.moveChild (0, 3, nullptr);
    for (int i = 0; i < tracks.getNumChildren(); ++i)
        EXPECT_EQ (view->getHeaders()[i]->getTrack(), tracks.getChild (i)) << i;
    EXPECT_LT (headerOf (b)->getY(), headerOf (a)->getY());

    // Removing the only child ends a's folder; putting it back restores it.
    c.removeProperty (IDs::parent, nullptr);
    tracks.removeChild (b, nullptr);
    EXPECT_FALSE (headerOf (c)->folderButton.isVisible());
    EXPECT_FALSE (headerOf (a)->folderButton.isVisible());
    tracks.addChild (b, 1, nullptr);
    EXPECT_TRUE (headerOf (c)->folderButton.isVisible());
    EXPECT_EQ (headerOf (b)->armButton.getX(), flatArm + 12);
}

TEST_F (ArrangeFixture, TrackHeightButtonsRoundHalfToEvenWithinLimitsWithoutUndo)
{
    open (3);
    auto tracks = getTracks (session.getProject());
    tracks.getChild (0).removeProperty (IDs::height, nullptr);
    tracks.getChild (1).setProperty (IDs::height, 40, nullptr);
    tracks.getChild (2).setProperty (IDs::height, 350, nullptr);
    undo()->clearUndoHistory();

    view->scaleTrackHeights (1.25);
    EXPECT_EQ ((int) tracks.getChild (0)[IDs::height], 102);   // 102.5 to the even neighbour
    EXPECT_EQ ((int) tracks.getChild (1)[IDs::height], 50);
    EXPECT_EQ ((int) tracks.getChild (2)[IDs::height], 400);
    tracks.getChild (1).setProperty (IDs::height, 40, nullptr);
    view->scaleTrackHeights (0.8);
    EXPECT_EQ ((int) tracks.getChild (1)[IDs::height], 34);
    EXPECT_FALSE (undo()->canUndo());
}

TEST_F (ArrangeFixture, ZoomButtonsKeepTheCursorColumnWithinTheLimits)
{
    open (1);
    struct Case { double pps; bool in; double expected; };
    for (const auto& c : { Case { 100.0, true, 140.0 }, Case { 140.0, false, 100.0 }, Case { 0.6, false, 0.5 },
                           Case { 18000.0, true, 20000.0 } })
    {
        edit.pps = c.pps;
        edit.viewStart = 10.0;
        edit.cursor = 12.0;
        view->zoom (c.in);
        EXPECT_NEAR (edit.pps, c.expected, 1e-9);
        EXPECT_NEAR ((edit.cursor - edit.viewStart) * edit.pps, 2.0 * c.pps, 1e-3) << c.pps;
    }
}

// Dragging the lane's bottom edge sets the view-only height within 34 .. 400
// and records nothing to undo; a right press in that band selects instead.
TEST_F (HeaderFixture, BottomEdgeDragKeepsTheHeightInRangeWithoutUndo)
{
    auto t = track ("A");
    TrackHeader header (session, edit, t);
    header.setSize (350, 80);
    const auto left = juce::ModifierKeys::leftButtonModifier;
    for (const auto& [distance, expected] : { std::pair { -70, 34 }, std::pair { 500, 400 }, std::pair { 20, 100 } })
    {
        t.setProperty (IDs::height, 80, nullptr);
        header.mouseDown (event (header, { 100, 78 }, left));
        header.mouseDrag (event (header, { 100, 78 + distance }, left, 1, juce::Point<int> (100, 78)));
        header.mouseUp (event (header, { 100, 78 + distance }, {}));
        EXPECT_EQ ((int) t[IDs::height], expected) << distance;
    }
    EXPECT_FALSE (undo()->canUndo());
    EXPECT_TRUE (edit.selTrack.isEmpty()) << "an edge drag does not select";

    header.mouseDown (event (header, { 100, 77 }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (edit.selTrack, t[IDs::id].toString());
    EXPECT_TRUE (orvantest::closeOpenMenus()) << "the right press opens the header's menu";
}

// The effects buttons read the chain: FX lights with any effect, bypass-all
// only when every effect is bypassed.
TEST_F (HeaderFixture, EffectButtonsFollowTheChain)
{
    auto t = track ("A");
    TrackHeader header (session, edit, t);
    EXPECT_FALSE (header.fxButton.getToggleState());
    EXPECT_FALSE (header.bypassAllButton.getToggleState());

    auto chain = getFxChain (t, true, nullptr);
    juce::ValueTree a (IDs::FX), b (IDs::FX);
    a.setProperty (IDs::bypass, true, nullptr);
    b.setProperty (IDs::bypass, true, nullptr);
    chain.appendChild (a, nullptr);
    chain.appendChild (b, nullptr);
    EXPECT_TRUE (header.fxButton.getToggleState());
    EXPECT_TRUE (header.bypassAllButton.getToggleState());
    b.setProperty (IDs::bypass, false, nullptr);
    EXPECT_FALSE (header.bypassAllButton.getToggleState());
    chain.removeAllChildren (nullptr);
    EXPECT_FALSE (header.fxButton.getToggleState());
}

// A selection changed without the change message (as a tab switch or a
// removed track leaves it) still paints the name readable on the field the
// header draws: light on the dark field, dark on the light selected one.
TEST_F (HeaderFixture, NameStaysReadableWhenTheSelectionChangesSilently)
{
    auto t = track ("Guitarra base");
    TrackHeader header (session, edit, t);
    header.setSize (350, 80);
    const auto labelArea = header.nameLabel.getBounds();
    ASSERT_FALSE (labelArea.isEmpty());

    // The largest brightness step between the field (the label's commonest
    // colour) and any pixel of the text.
    const auto contrast = [&]
    {
        const auto image = header.createComponentSnapshot (header.getLocalBounds(), true);
        std::map<juce::uint32, int> counts;
        for (int y = labelArea.getY(); y < labelArea.getBottom(); ++y)
            for (int x = labelArea.getX(); x < labelArea.getRight(); ++x)
                ++counts[image.getPixelAt (x, y).getARGB()];
        const auto field = juce::Colour (std::max_element (counts.begin(), counts.end(),
                                                           [] (auto& a, auto& b) { return a.second < b.second; })->first);
        float best = 0.0f;
        for (const auto& [argb, n] : counts)
            best = juce::jmax (best, std::abs (juce::Colour (argb).getPerceivedBrightness() - field.getPerceivedBrightness()));
        return best;
    };

    for (const bool selected : { true, false, true })
    {
        edit.selTrack = selected ? t[IDs::id].toString() : juce::String();
        EXPECT_GT (contrast(), 0.5f) << selected;
    }
}

// The header's menus open at the pointer: its own menu and the one of an
// envelope lane below it.
TEST_F (HeaderFixture, ContextMenusOpenAtThePointer)
{
    auto t = track ("A");
    session.getEnvelope (t, "volume", true);
    TrackHeader header (session, edit, t);
    header.setSize (350, session.getItemLaneHeight (t) + 56);
    menutest::OnScreen screen (header);

    for (const auto at : { juce::Point<int> (200, 20), juce::Point<int> (220, session.getItemLaneHeight (t) + 30) })
    {
        const auto pointer = header.localPointToGlobal (at);
        juce::Desktop::setMousePosition (pointer);
        header.mouseDown (event (header, at, juce::ModifierKeys::rightButtonModifier));
        EXPECT_TRUE (menutest::openedAt (pointer)) << at.toString();
        orvantest::closeOpenMenus();
    }
}

// A send lane names the track it sends to: renaming that track repaints the
// header at once, not when the pointer next passes over it.
TEST_F (HeaderFixture, ASendLaneFollowsTheRenameOfItsTarget)
{
    auto voice = track ("Voz");
    auto bus = track ("Bus");
    const auto send = session.addSend (voice, bus);
    session.getEnvelope (voice, "send:" + send[IDs::id].toString(), true);
    TrackHeader header (session, edit, voice);
    header.setSize (350, session.getItemLaneHeight (voice) + 56);
    header.setVisible (true);

    auto* repaints = &widgettest::countRepaints (header);

    bus.setProperty (IDs::name, "Reverb", nullptr);
    EXPECT_GT (repaints->count, 0);
    EXPECT_EQ (session.getParamLabel (voice, "send:" + send[IDs::id].toString()), "Send > Reverb");

    // Other tracks' renames and the target's own edits ask for nothing.
    repaints->count = 0;
    track ("Outra").setProperty (IDs::name, "Outra 2", nullptr);
    bus.setProperty (IDs::volume, 0.5, nullptr);
    EXPECT_EQ (repaints->count, 0);
    header.setCachedComponentImage (nullptr);
}
