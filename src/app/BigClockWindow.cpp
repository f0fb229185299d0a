/*
 * Picks one time in seconds, turns it into two texts and draws them. timerCallback does the
 * choosing and formatting and leaves the strings in the face, whose paint only lays out what it
 * finds there, so a resize redraws without asking the engine or the session.
 */
#include "app/BigClockWindow.h"

#include "engine/EngineLink.h"
#include "engine/TempoMap.h"
#include "model/Session.h"
#include "ui/EditState.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/TextFormats.h"

BigClockWindow::BigClockWindow (Session& s, EditState& e)
    : juce::DocumentWindow (utf8 ("Relógio"), juce::Colours::black, juce::DocumentWindow::closeButton, true),
      session (&s), editState (&e)
{
    setName (utf8 ("Relógio grande"));
    setUsingNativeTitleBar (true);
    setResizable (true, false);
    // The face is a member, so the window must not delete it; the destructor detaches it before
    // the members go.
    setContentNonOwned (&face, false);
    centreWithSize (520, 200);
}

BigClockWindow::~BigClockWindow()
{
    stopTimer();
    clearContentComponent();
}

void BigClockWindow::closeButtonPressed()
{
    setVisible (false);
}

void BigClockWindow::visibilityChanged()
{
    juce::DocumentWindow::visibilityChanged();

    if (isVisible())
    {
        timerCallback();
        startTimerHz (25);
    }
    else
    {
        stopTimer();
    }
}

void BigClockWindow::timerCallback()
{
    if (! isShowing())
        return;

    auto* engine = session->getEngine();
    const double t = engine != nullptr && engine->isPlaying() ? engine->getPositionSeconds() : editState->cursor;
    // Built anew at each tick, so an edited tempo changes the bars text even while the time stands
    // still.
    const auto map = TempoMap::fromProject (session->getProject());
    const auto bars = map.formatBarsBeats (t);
    const auto clock = formatMinutesSeconds (t);

    if (bars != face.barsBeats || clock != face.minutesSeconds)
    {
        face.barsBeats = bars;
        face.minutesSeconds = clock;
        face.repaint();
    }
}

void BigClockWindow::Face::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff111111));
    const auto b = getLocalBounds();
    const int h = b.getHeight();
    const int f = h > 20 ? h - 20 : 0;
    // Ten pixels stay free above and below, and the bars get two thirds of the rest: a height of
    // 200 gives f = 180 and gap = 120, so fonts of 90 and 42. At a height of 20 or less both are
    // 0.
    const int gap = f == 0 ? 0 : juce::jmin (f, (2 * h - 40) / 3);

    g.setColour (Palette::accent);
    g.setFont (orvanFont (0.5f * (float) f, juce::Font::bold));
    g.drawFittedText (barsBeats, { b.getX() + 10, b.getY() + 10, b.getWidth() - 20, gap }, juce::Justification::centred, 1);

    g.setColour (juce::Colour (0xff9a9a9a));
    g.setFont (orvanFont (0.7f * (float) (f - gap)));
    g.drawFittedText (minutesSeconds, { b.getX() + 10, b.getY() + 10 + gap, b.getWidth() - 20, f - gap },
                      juce::Justification::centred, 1);
}
