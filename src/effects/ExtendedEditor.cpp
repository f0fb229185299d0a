#include "effects/ExtendedEditor.h"

ExtendedEditor::ExtendedEditor (juce::AudioProcessor& processor, int extra)
    : juce::AudioProcessorEditor (processor),
      generic (processor),
      extraHeight (extra)
{
    addAndMakeVisible (generic);
    setResizable (true, false);
}

ExtendedEditor::~ExtendedEditor() = default;

void ExtendedEditor::applyDefaultSize()
{
    setSize (std::max (360, generic.getWidth()), generic.getHeight() + extraHeight);
}

void ExtendedEditor::resized()
{
    auto area = getLocalBounds();
    auto strip = area.removeFromTop (std::min (extraHeight, area.getHeight()));
    generic.setBounds (area);

    const int width = std::max (0, strip.getWidth() - 16);
    const int height = std::max (0, strip.getHeight() - 12);
    layoutExtra ({ strip.getX() + 8, strip.getY() + 6, width, height });
}

void ExtendedEditor::layoutExtra (juce::Rectangle<int>) {}
