// View moves of MainComponent that other commands share.
#include "app/MainComponent.h"

#include "engine/EngineLink.h"

void MainComponent::setCursorAndReveal (double t)
{
    editState.cursor = t;
    if (auto* engine = getEngine())
        engine->setPosition (t);

    // 1000 px at 100 px/s show 10 s; a jump to 50 s from outside starts the view at 49 s.
    const double shown = getArrangeArea().getWidth() / editState.pps;
    if (t < editState.viewStart || t > editState.viewStart + shown)
        editState.viewStart = juce::jmax (0.0, t - 0.1 * shown);
    editState.sendChangeMessage();
}

void MainComponent::zoomToRange (double a, double b)
{
    // An empty range would divide by zero below.
    if (a >= b)
        return;

    // The 1.04 leaves 2% free on each side: 10 to 20 s in 1040 px gives 100 px/s.
    editState.pps = juce::jlimit (0.5, 20000.0, juce::jmax (200, getArrangeArea().getWidth()) / ((b - a) * 1.04));
    editState.viewStart = juce::jmax (0.0, a - 0.02 * (b - a));
    editState.sendChangeMessage();
}
