#pragma once

#include "OrvanJuce.h"

#include <array>

// Where everything of the transport bar goes for a bar of a given size:
// the desktop layout (the time-selection block only when the bar is wider
// than 1025 px) or the one-row mobile layout. Rectangles are in the bar's
// coordinates, empty for what is not shown.
struct TransportLayout
{
    enum Button { goToStart, goToEnd, record, play, stop, pause, loop, numButtons };
    enum TextButton { menu, zoomOut, zoomIn, mixer, numTextButtons };

    std::array<juce::Rectangle<int>, numButtons> buttons;
    std::array<juce::Rectangle<int>, numTextButtons> textButtons;   // mobile only
    juce::Rectangle<int> buttonGroup;
    juce::Array<int> separators;
    juce::Rectangle<int> clockCell, tempoCell, signatureCell, selectionBlock, automationCell;
    std::array<juce::Rectangle<int>, 3> selectionCells;   // INÍCIO, FIM, DURAÇÃO

    static TransportLayout compute (int width, int height, bool mobile);

private:
    static TransportLayout desktop (int width, int height);
    static TransportLayout phone (int width, int height);
};
