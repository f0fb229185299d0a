/*
 * Stacks an extra strip of controls over JUCE's generic parameter editor and asks for files.
 * applyDefaultSize changes the size, JUCE answers with resized, and resized places the generic
 * editor and hands the inset strip to layoutExtra.
 */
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
    // A 300 by 200 generic editor with a 60 pixel strip gives a 360 by 260 editor.
    setSize (std::max (360, generic.getWidth()), generic.getHeight() + extraHeight);
}

void ExtendedEditor::resized()
{
    auto area = getLocalBounds();
    // In an editor shorter than the strip, the strip takes the whole height and the generic editor
    // gets none.
    auto strip = area.removeFromTop (std::min (extraHeight, area.getHeight()));
    generic.setBounds (area);

    const int width = std::max (0, strip.getWidth() - 16);
    const int height = std::max (0, strip.getHeight() - 12);
    layoutExtra ({ strip.getX() + 8, strip.getY() + 6, width, height });
}

void ExtendedEditor::layoutExtra (juce::Rectangle<int>) {}

void ExtendedEditor::chooseFileToOpen (const juce::String& title, const juce::File& start, const juce::String& pattern,
                                       std::function<void (juce::File)> onChosen)
{
    if (fileRequest != nullptr)
    {
        fileRequest (title, start, pattern, std::move (onChosen));
        return;
    }

    // Kept in a member because launchAsync returns at once and the chooser must outlive the open
    // dialog.
    chooser = std::make_unique<juce::FileChooser> (title, start, pattern, true);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [onChosen] (const juce::FileChooser& fc)
                          {
                              if (onChosen != nullptr)
                                  onChosen (fc.getResult());
                          });
}
