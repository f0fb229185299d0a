/*
 * Shows the transport controls, clock, tempo, time signature, time selection and automation
 * override, and turns button clicks into application commands. A 20 Hz timer follows the position
 * and the play state and repaints just the clock when they move, while change messages and project
 * tree callbacks go through refresh(), which re-reads the cached values and repaints the bar.
 * resized() stores one layout that painting, tooltips and the clock's text boxes share. The bar
 * listens to one project tree at a time and moves to another when the session presents it.
 */
#include "arrange/TransportBar.h"

#include "arrange/TransportTexts.h"
#include "engine/TempoMap.h"
#include "model/Identifiers.h"
#include "model/Session.h"
#include "ui/commands/CommandIds.h"
#include "ui/EditState.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/TextFormats.h"
#include "engine/EngineLink.h"

namespace
{
const juce::Colour recordRed (0xffff4d5e);

// Icon and tooltip of one round button. The constructor pairs entry i with button i, while the
// click handlers are assigned by enum name, so a table out of order would put the wrong icon on a
// working button.
struct ButtonSpec
{
    Icons::Id icon;
    const char* tooltip;   // UTF-8
};

// In TransportLayout::Button order.
const ButtonSpec buttonSpecs[] = {
    { Icons::goToStart, "Ir para o início (Home)" },
    { Icons::goToEnd, "Ir para o fim (End)" },
    { Icons::record, "Gravar (Ctrl+R)" },
    { Icons::play, "Tocar (Espaço)" },
    { Icons::stop, "Parar" },
    { Icons::pause, "Pausar (Ctrl+Espaço)" },
    { Icons::loop, "Repetir (R)" },
};

struct TextButtonSpec
{
    const char* text;      // UTF-8
    // Handed to the button without utf8(), so unlike the text above it must stay plain ASCII.
    const char* tooltip;
};

// In TransportLayout::TextButton order.
const TextButtonSpec textButtonSpecs[] = {
    { "≡", "Menu" },
    { "-", "Afastar" },
    { "+", "Aproximar" },
    { "Mixer", "Mostrar/esconder o mixer" },
};

// Rate used to format times. Without an engine 48000 stands in, so times can still be formatted.
double sampleRateOf (const Session& session)
{
    const auto* link = session.getEngine();
    return link != nullptr ? link->sampleRate.load() : 48000.0;
}

void fillPanel (juce::Graphics& g, juce::Rectangle<int> cell, juce::Colour colour, float corner)
{
    const auto r = cell.toFloat();
    g.setColour (colour);
    g.fillRoundedRectangle (r, corner);
    // The outline is inset by half its width so that it falls on whole pixels inside the cell: at
    // left edge 0 the line is centred on 0.5 and covers 0 to 1.
    g.setColour (juce::Colours::white.withAlpha (0.06f));
    g.drawRoundedRectangle (r.reduced (0.5f), corner, 1.0f);
}
} // namespace

TransportBar::TransportBar (Session& s, EditState& e, juce::ApplicationCommandManager& c, EngineLink* t)
    : session (s), editState (e), commands (c), engine (t)
{
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        auto& b = buttons[i];
        b = std::make_unique<Icons::IconButton> (buttonSpecs[i].icon, utf8 (buttonSpecs[i].tooltip), false);
        b->circular = true;
        addAndMakeVisible (*b);
    }
    buttons[TransportLayout::record]->baseColour = juce::Colour (0xff8e3a45);
    buttons[TransportLayout::play]->primary = true;

    buttons[TransportLayout::goToStart]->onClick = [this] { invoke (cmdGoToStart); };
    buttons[TransportLayout::goToEnd]->onClick = [this] { invoke (cmdGoToEnd); };
    buttons[TransportLayout::record]->onClick = [this] { invoke (cmdRecord); };
    // cmdPlayStop toggles, and Stop uses it as well. The check keeps a press of Play during
    // playback from stopping it; without an engine the press does nothing.
    buttons[TransportLayout::play]->onClick = [this]
    {
        if (engine != nullptr && ! engine->isPlaying())
            invoke (cmdPlayStop);
    };
    buttons[TransportLayout::stop]->onClick = [this] { stopPressed(); };
    buttons[TransportLayout::pause]->onClick = [this] { invoke (cmdPause); };
    buttons[TransportLayout::loop]->onClick = [this] { invoke (cmdToggleLoop); };

    for (size_t i = 0; i < textButtons.size(); ++i)
    {
        auto& b = textButtons[i];
        b = std::make_unique<juce::TextButton> (utf8 (textButtonSpecs[i].text), textButtonSpecs[i].tooltip);
        // Neither a click nor keyboard navigation moves the focus to these buttons, so key presses
        // keep going to the component that had it.
        b->setWantsKeyboardFocus (false);
        b->setMouseClickGrabsKeyboardFocus (false);
        // Added hidden, then shown according to mobileMode; resized() applies the same rule again.
        addChildComponent (*b);
        b->setVisible (mobileMode);
    }
    textButtons[TransportLayout::menu]->onClick = [this]
    {
        // The callback is tested at click time, so the owner may set it after construction.
        if (onShowMenu)
            onShowMenu();
    };
    textButtons[TransportLayout::zoomOut]->onClick = [this] { invoke (cmdZoomOut); };
    textButtons[TransportLayout::zoomIn]->onClick = [this] { invoke (cmdZoomIn); };
    textButtons[TransportLayout::mixer]->onClick = [this] { invoke (cmdToggleMixer); };

    editState.addChangeListener (this);
    session.changes.addChangeListener (this);
    session.installs.addChangeListener (this);
    // Must come before refresh(), which reads the tempo map from the project member set here.
    listenTo (session.getProject());
    refresh();
    startTimerHz (20);
}

TransportBar::~TransportBar()
{
    // The timer and the registrations end before the members they use are destroyed. The listeners
    // on the edit state and session need removing because those objects are not owned by the bar.
    stopTimer();
    project.removeListener (this);
    editState.removeChangeListener (this);
    session.installs.removeChangeListener (this);
    session.changes.removeChangeListener (this);
}

// Builds the tempo map anew on each call, so the text follows the project as it is now, not the
// values the bar last cached.
juce::String TransportBar::formatTime (Session& s, double seconds, int format)
{
    return TransportTexts::formatTime (TempoMap::fromProject (s.getProject()), sampleRateOf (s), seconds, format);
}

// Takes both ends because a length in bars depends on the tempo at that place: a 4/4 bar lasts 2 s
// at 120 BPM but 4 s at 60.
juce::String TransportBar::formatLength (Session& s, double from, double to, int format)
{
    return TransportTexts::formatLength (TempoMap::fromProject (s.getProject()), sampleRateOf (s), from, to, format);
}

void TransportBar::invoke (int commandId)
{
    // The second argument makes the call asynchronous: the command runs from the message loop
    // after the click handler has returned, so callers must not expect its effect on their next
    // line.
    commands.invokeDirectly (commandId, true);
}

// Playing, it stops; paused, it returns to the edit cursor; otherwise it sends no command. The
// paused flag is tested before being cleared, since the second case depends on it.
void TransportBar::stopPressed()
{
    if (engine != nullptr)
    {
        if (engine->isPlaying())
            invoke (cmdPlayStop);
        else if (editState.paused)
            invoke (cmdGoToEditCursor);
    }
    // Done in every case, even without an engine. Because commands run asynchronously, the flag is
    // already false when the one requested above executes.
    editState.paused = false;
    editState.sendChangeMessage();
}

bool TransportBar::enginePlaying() const
{
    return engine != nullptr && engine->isPlaying();
}

bool TransportBar::engineRecording() const
{
    return engine != nullptr && engine->isRecording();
}

// The engine's position counts during playback; stopped or paused, the edit cursor is shown. The
// engine is not null in the first branch, since enginePlaying() returns false for a null one.
double TransportBar::shownPosition() const
{
    return enginePlaying() ? engine->getPositionSeconds() : editState.cursor;
}

void TransportBar::listenTo (juce::ValueTree tree)
{
    // ValueTree listeners belong to this particular tree object, not to the data behind it, so the
    // member is what must be listened to. Removing first avoids a second registration or a
    // redirect callback on assignment; on the first call there is nothing to remove.
    project.removeListener (this);
    project = tree;
    project.addListener (this);
}

void TransportBar::refresh()
{
    const auto map = TempoMap::fromProject (project);
    const auto& seg = map.segmentAt (shownPosition());
    shownBpm = seg.bpm;
    shownNum = seg.num;
    shownDen = seg.den;

    buttons[TransportLayout::loop]->setToggleState (editState.loopOn, juce::dontSendNotification);
    // Cached here and not by the timer, so a new override appears in its cell after a change
    // message from the edit state.
    shownOverride = editState.automationOverride;

    // An impossible old time makes timerCallback() rebuild the clock texts even if the position is
    // unchanged. This matters after a tempo edit: in 4/4, second 4 is the start of bar 3 at 120
    // BPM but of bar 2 at 60.
    shownTime = -1.0;
    timerCallback();
    repaint();
}

void TransportBar::timerCallback()
{
    const auto playing = enginePlaying();
    const auto recording = engineRecording();
    // The lit states follow the engine and edit state, not the click itself, so commands started
    // elsewhere show here too. Suppressing notification keeps these updates from acting like
    // clicks.
    buttons[TransportLayout::play]->setToggleState (playing, juce::dontSendNotification);
    buttons[TransportLayout::record]->setToggleState (recording, juce::dontSendNotification);
    buttons[TransportLayout::pause]->setToggleState (editState.paused, juce::dontSendNotification);

    const auto status = TransportTexts::statusText (recording, playing, editState.paused);
    const auto t = shownPosition();
    const auto map = TempoMap::fromProject (project);

    // Half a millisecond of tolerance keeps a resting bar from repainting 20 times a second. The
    // status test covers changes at an unmoved position, such as pausing.
    if (std::abs (t - shownTime) > 0.0005 || status != statusText)
    {
        shownTime = t;
        statusText = status;
        barsText = map.formatBarsBeats (t);
        timeText = formatMinutesSeconds (t);
        compactText = barsText + " / " + timeText;
        repaint (layout.clockCell);
    }

    // Added and removed tempo changes reach the bar only here.
    const auto& seg = map.segmentAt (t);
    // Playback crossing into another tempo segment is noticed here as well. refresh() calls back
    // into this method, but it stores the segment first, so the comparison then matches and the
    // calls end, unless the position has meanwhile entered yet another segment.
    if (seg.bpm != shownBpm || seg.num != shownNum || seg.den != shownDen)
        refresh();
}

void TransportBar::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Tree comparison tests for the same underlying data, not equal content, so a newly installed
    // project is recognised even if it looks identical. Listening moves before refresh(), which
    // would otherwise read the old tree.
    if ((source == &session.changes || source == &session.installs) && session.getProject() != project)
        listenTo (session.getProject());
    refresh();
}

void TransportBar::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&)
{
    // Callbacks arrive for the whole subtree. Only the project's own properties and those of
    // direct children of the tempo map lead to a refresh; dragging a track's volume, for example,
    // does not.
    if (tree == project || tree.getParent().hasType (IDs::TEMPOMAP))
        refresh();
}

void TransportBar::resized()
{
    // The layout depends on mobileMode as well as on the size, so this must run again after that
    // flag changes.
    layout = TransportLayout::compute (getWidth(), getHeight(), mobileMode);
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        buttons[i]->setBounds (layout.buttons[i]);
        // An empty rectangle is the layout's way of leaving a button out.
        buttons[i]->setVisible (! layout.buttons[i].isEmpty());
    }
    for (size_t i = 0; i < textButtons.size(); ++i)
    {
        textButtons[i]->setBounds (layout.textButtons[i]);
        textButtons[i]->setVisible (mobileMode);
    }
}

juce::String TransportBar::getTooltip()
{
    // The cells are painted, not child components, so the tooltip is found by testing the mouse
    // position against the stored layout. An empty cell contains no point and is never reported.
    const auto p = getMouseXYRelative();
    if (layout.tempoCell.contains (p))
        return "Andamento (BPM)";
    if (layout.signatureCell.contains (p))
        return utf8 ("Fórmula de compasso");
    if (layout.automationCell.contains (p))
        return utf8 ("Automação global");
    if (layout.selectionBlock.contains (p))
        return utf8 ("Seleção de tempo");
    if (layout.clockCell.contains (p))
        return utf8 ("Relógio");
    return {};
}

//==============================================================================
void TransportBar::paint (juce::Graphics& g)
{
    g.fillAll (Palette::windowBackground);

    if (mobileMode)
    {
        g.setColour (Palette::textDim.brighter (0.2f));
        g.setFont (orvanFont (18.0f, juce::Font::bold));
        // The compact text is drawn in the same clock cell the timer invalidates, so position
        // updates work in both modes.
        g.drawText (compactText, layout.clockCell, juce::Justification::centredLeft, true);
        return;
    }

    const auto group = layout.buttonGroup.toFloat();
    if (! group.isEmpty())
    {
        // Half the height as corner radius gives the group fully round ends.
        const auto radius = group.getHeight() / 2;
        g.setColour (Palette::panelBackground);
        g.fillRoundedRectangle (group, radius);
        g.setColour (juce::Colours::white.withAlpha (0.06f));
        g.drawRoundedRectangle (group.reduced (0.5f), radius, 1.0f);
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        // Separators stop 10 px short of the group's top and bottom: a height of 44 leaves a 24 px
        // line, and 20 or less leaves none.
        for (auto x : layout.separators)
            g.fillRect ((float) x, group.getY() + 10.0f, 1.0f, std::max (0.0f, group.getHeight() - 20.0f));
    }

    paintClock (g);
    drawCell (g, layout.tempoCell, "BPM", TransportTexts::bpmText (shownBpm));
    drawCell (g, layout.signatureCell, "COMPASSO", juce::String (shownNum) + "/" + juce::String (shownDen));
    paintSelection (g);
    paintAutomation (g);
}

namespace
{
// These two fonts are shared by getClockBoxes(), which measures, and paintClock(), which draws;
// separate copies could drift apart and make the measured widths wrong.
juce::Font clockTimeFont()   { return orvanFont (11.5f); }
juce::Font clockStatusFont() { return orvanFont (9.5f, juce::Font::bold); }
} // namespace

TransportBar::ClockBoxes TransportBar::getClockBoxes() const
{
    const auto cell = layout.clockCell;
    const auto x = cell.getX(), y = cell.getY(), w = cell.getWidth(), h = cell.getHeight();
    const auto H = std::max (h - 6, 0);
    // Splits the height, less 3 px at each edge, about 60 to 40 between bars and time. For h = 56,
    // H is 50, top is (336 - 36) / 10 = 30 and bottom is 20, so the time row runs from y + 33 to y
    // + 53. Cells of 6 px or less get 0 for both.
    const auto top = h <= 6 ? 0 : std::min (H, (6 * h - 36) / 10);
    const auto bottom = H - top;

    ClockBoxes boxes;
    boxes.bars = { x + 12, y + 5, std::max (w - 24, 0), std::max (top - 2, 0) };
    boxes.dot = { x + 12, y + top + 3 + bottom / 2 - 3, 6, 6 };
    // Rounded up, so the box is not a fraction narrower than the text and the text is not cut.
    const int timeWidth = (int) std::ceil (clockTimeFont().getStringWidthFloat (timeText));
    const int statusWidth = (int) std::ceil (clockStatusFont().getStringWidthFloat (statusText.toUpperCase()));
    // The limit w - 35 is the 23 px before the time plus 12 px after it; the inner maximum keeps
    // the range valid in very narrow cells.
    boxes.time = { x + 23, y + top + 3, juce::jlimit (0, std::max (w - 35, 0), timeWidth), bottom };
    // In a narrow cell the right-justified word ran over the time.
    const int statusLeft = x + w - 12 - statusWidth;
    // The word needs 8 px of space after the time. With x = 0, w = 150 and a time 60 wide, the
    // time ends at 83: a 45 px word starts at 93 and fits, a 50 px word starts at 88 and is left
    // out. Its box then stays empty, which paintClock() tests.
    if (statusText.isNotEmpty() && statusLeft >= boxes.time.getRight() + 8)
        boxes.status = { statusLeft, y + top + 3, statusWidth, bottom };
    return boxes;
}

void TransportBar::paintClock (juce::Graphics& g) const
{
    const auto cell = layout.clockCell;
    if (cell.isEmpty())
        return;
    fillPanel (g, cell, Palette::stripBackground, 9.0f);
    const auto boxes = getClockBoxes();

    const auto playing = enginePlaying();
    const auto recording = engineRecording();
    juce::Colour status = Palette::textDim.withAlpha (0.6f);
    // Recording is tested first, so it wins when the engine reports both recording and playing.
    if (recording)
        status = recordRed;
    else if (playing)
        status = Palette::positive;
    else if (editState.paused)
        status = Palette::warning;

    g.setColour (playing || recording ? Palette::text : Palette::text.withAlpha (0.9f));
    g.setFont (orvanFont (21.0f, juce::Font::bold));
    g.drawText (barsText, boxes.bars, juce::Justification::bottomLeft, true);

    g.setColour (status);
    // Only the left edge comes from the dot's box. The height is centred on the time row in
    // floating point, so an odd row height of 21 centres at 10.5 where the integer box would use
    // 10.
    g.fillEllipse ((float) boxes.dot.getX(), (float) boxes.time.getY() + (float) boxes.time.getHeight() / 2.0f - 3.0f,
                   6.0f, 6.0f);

    // The time may use the room up to the word (or the cell's end), and is
    // cut with an ellipsis only where even that is too narrow.
    g.setColour (Palette::textDim);
    g.setFont (clockTimeFont());
    g.drawText (timeText, boxes.time.withRight (std::max (boxes.time.getX(), boxes.status.isEmpty() ? cell.getRight() - 12
                                                                                                  : boxes.status.getX() - 8)),
                juce::Justification::centredLeft, true);

    if (! boxes.status.isEmpty())
    {
        g.setColour (status);
        g.setFont (clockStatusFont());
        g.drawText (statusText.toUpperCase(), boxes.status, juce::Justification::centredRight, false);
    }
}

void TransportBar::drawCell (juce::Graphics& g, juce::Rectangle<int> cell, const juce::String& label,
                             const juce::String& value) const
{
    if (cell.isEmpty())
        return;
    fillPanel (g, cell, Palette::panelBackground, 9.0f);

    const auto x = cell.getX(), y = cell.getY(), w = cell.getWidth(), h = cell.getHeight();
    // The label takes up to 12 px of the height left after 4 px margins, and the value gets the
    // rest: h = 40 gives 12 and 20. At h = 14 the label takes all 6 px and the value has no
    // height.
    const auto L = std::min (std::max (h - 8, 0), 12);
    g.setColour (Palette::textDim);
    g.setFont (orvanFont (9.5f, juce::Font::bold));
    g.drawText (label, x + 6, y + 4, std::max (w - 12, 0), L, juce::Justification::centred, true);
    g.setColour (Palette::text);
    g.setFont (orvanFont (15.5f, juce::Font::bold));
    g.drawText (value, x + 6, y + 4 + L, std::max (w - 12, 0), std::max (h - 8, 0) - L, juce::Justification::centred,
                true);
}

void TransportBar::paintSelection (juce::Graphics& g) const
{
    const auto block = layout.selectionBlock;
    if (block.isEmpty())
        return;
    fillPanel (g, block, Palette::panelBackground, 9.0f);

    // Equal or reversed ends count as no selection. Start and end then both show the edit cursor,
    // the length is measured between two equal times, and the values are dimmed.
    const auto hasSelection = editState.loopB > editState.loopA;
    const auto start = hasSelection ? editState.loopA : editState.cursor;
    const auto end = hasSelection ? editState.loopB : editState.cursor;
    // Formatted from the project and edit state on each paint, not from cached texts; the timer
    // invalidates just the clock, so new values appear through refresh().
    const auto map = TempoMap::fromProject (project);
    const auto rate = sampleRateOf (session);
    const auto format = editState.timeFormat;
    const juce::String values[] = { TransportTexts::formatTime (map, rate, start, format),
                                    TransportTexts::formatTime (map, rate, end, format),
                                    TransportTexts::formatLength (map, rate, start, end, format) };
    const juce::String labels[] = { utf8 ("INÍCIO"), "FIM", utf8 ("DURAÇÃO") };

    for (size_t i = 0; i < 3; ++i)
    {
        const auto c = layout.selectionCells[i];
        const auto x = c.getX(), y = c.getY(), w = c.getWidth(), h = c.getHeight();
        const auto L = std::min (std::max (h - 8, 0), 12);
        // A divider stands at the left edge of the second and third cells, sized from the block so
        // that it keeps 8 px clear at top and bottom.
        if (i > 0)
        {
            g.setColour (juce::Colours::white.withAlpha (0.06f));
            g.fillRect ((float) x, (float) block.getY() + 8.0f, 1.0f, std::max (0.0f, (float) block.getHeight() - 16.0f));
        }
        g.setColour (Palette::textDim);
        g.setFont (orvanFont (9.5f, juce::Font::bold));
        g.drawText (labels[i], x + 2, y + 4, std::max (w - 4, 0), L, juce::Justification::centred, true);
        g.setColour (hasSelection ? Palette::text : Palette::text.withAlpha (0.55f));
        g.setFont (orvanFont (13.0f));
        g.drawText (values[i], x + 2, y + 4 + L, std::max (w - 4, 0), std::max (h - 8, 0) - L,
                    juce::Justification::centred, true);
    }
}

void TransportBar::paintAutomation (juce::Graphics& g) const
{
    const auto cell = layout.automationCell;
    if (cell.isEmpty())
        return;
    fillPanel (g, cell, Palette::panelBackground, 9.0f);

    const auto x = cell.getX(), y = cell.getY(), w = cell.getWidth(), h = cell.getHeight();
    const auto L = std::min (std::max (h - 8, 0), 12);
    // The icon shrinks before the margins do. For w = 100 it is 12 wide, the title starts at x +
    // 26 and is 64 wide, ending 10 px before the cell's edge.
    const auto i = std::min (std::max (w - 20, 0), 12);
    Icons::draw (g, Icons::automation, juce::Rectangle<int> (x + 10, y + 4, i, L).toFloat(), Palette::textDim, 1.2f);

    g.setColour (Palette::textDim);
    g.setFont (orvanFont (9.5f, juce::Font::bold));
    g.drawText (utf8 ("AUTOMAÇÃO"), x + i + 14, y + 4, std::max (w - 20 - i - 4, 0), L,
                juce::Justification::centredLeft, true);

    const auto value = TransportTexts::automationText (shownOverride);
    g.setColour (shownOverride.isNotEmpty() ? Palette::warning : Palette::text);
    g.setFont (orvanFont (13.5f, juce::Font::bold));
    // Taking 32 px off the width keeps the value clear of the arrow: for w = 100 the text ends at
    // x + 78 and the arrow begins at x + 82.
    g.drawText (value, x + 10, y + 4 + L, std::max (w - 32, 0), std::max (h - 8, 0) - L,
                juce::Justification::centredLeft, true);

    // The arrow is centred 14 px from the right edge, so for w = 100 it spans x + 82 to x + 90. At
    // 20 px or less it stays at x + 6 instead of sliding out on the left.
    const auto cx = (float) (x + (w > 20 ? w - 10 : 10) - 4);
    // Middle of the value row: for h = 40 and L = 12 the row runs from y + 16 to y + 36, which
    // gives y + 26.
    const auto cy = (float) y + 4.0f + (float) L + (float) (std::max (h - 8, 0) - L) / 2.0f;
    juce::Path arrow;
    arrow.addTriangle (cx - 4, cy - 2, cx + 4, cy - 2, cx, cy + 3);
    g.setColour (Palette::textDim);
    g.fillPath (arrow);
}
