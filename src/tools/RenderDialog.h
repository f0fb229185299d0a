#pragma once

#include "OrvanJuce.h"
#include "engine/RenderJob.h"

// The form of an offline render: source, range, format, rate, bits, tail,
// folder, name and normalisation. It edits a copy of the settings and hands
// the result to its owner; it renders nothing and stores nothing. Message
// thread; 520 x 410 pixels.
class RenderDialog : public juce::Component
{
public:
    // regionCount: the project's regions (0 disables one file per region);
    // loopRangeAvailable: whether the loop range can be chosen.
    RenderDialog (RenderJob::Settings initial, bool loopRangeAvailable, int regionCount);
    ~RenderDialog() override;

    // "Renderizar", with the settings as shown, once the folder text is a
    // full path; unset: nothing happens.
    std::function<void (RenderJob::Settings)> onRender;
    // "Cancelar"; unset: nothing happens. The dialog never closes itself.
    std::function<void()> onClose;

    // The settings as the controls show them now; fields the dialog does not
    // edit keep the values it was given.
    RenderJob::Settings getSettings() const;

    // Empty when the folder text can be rendered into, else the sentence
    // that says why not (an empty or relative path would resolve against
    // whatever folder the program runs in).
    juce::String checkFolder() const;

    // The text under the buttons: the last refusal, or empty.
    juce::String getProblemText() const         { return problem.getText(); }

    // For tests: the controls by their label.
    juce::ComboBox& getSourceBox()              { return sourceBox; }
    juce::ComboBox& getRangeBox()               { return rangeBox; }
    juce::ComboBox& getFormatBox()              { return formatBox; }
    juce::ComboBox& getRateBox()                { return rateBox; }
    juce::ComboBox& getBitsBox()                { return bitsBox; }
    juce::ComboBox& getNormalizeBox()           { return normalizeBox; }
    juce::Slider& getTailSlider()               { return tailSlider; }
    juce::TextEditor& getFolderEditor()         { return folderEditor; }
    juce::TextButton& getBrowseButton()         { return browseButton; }
    juce::TextEditor& getNameEditor()           { return nameEditor; }
    juce::TextButton& getRenderButton()         { return renderButton; }
    juce::TextButton& getCancelButton()         { return cancelButton; }

    void resized() override;
    void paint (juce::Graphics&) override;

private:
    void updateEnablement();
    void browseFolder();
    void render();

    RenderJob::Settings settings;
    juce::ComboBox sourceBox, rangeBox, formatBox, rateBox, bitsBox, normalizeBox;
    juce::Slider tailSlider { juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft };
    juce::TextEditor folderEditor, nameEditor;
    juce::TextButton browseButton { "..." }, renderButton { "Renderizar" }, cancelButton { "Cancelar" };
    juce::Label problem;
    juce::OwnedArray<juce::Label> labels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RenderDialog)
};
