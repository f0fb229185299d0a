#pragma once

#include "OrvanJuce.h"

class Session;

// The properties of one timeline item: name, gain, rate, pitch, fades, pitch
// preservation and mute, with normalising, a rate/pitch reset and a line of
// information. It follows every change of the item, whoever makes it; each
// edit is one undo transaction, and only while the item lies in the session's
// current project. A MIDI item shows only its name, the mute
// toggle and the information line. Message thread only.
class ItemProperties : public juce::Component,
                       private juce::ValueTree::Listener
{
public:
    ItemProperties (Session& session, juce::ValueTree item);
    ~ItemProperties() override;

    // Sets "rate" to r clamped to 0.05 ... 20 and scales "length", "fadeIn" and
    // "fadeOut" by old / new, so the item keeps playing the same stretch of its
    // source. Nothing changes when the rate stays the same.
    static void setItemRate (juce::ValueTree item, double rate, juce::UndoManager* undo);

    // Sets "gain" to 1 / the loudest sample of the stretch the item plays, in
    // the transaction "Normalizar item". False, with nothing changed and no
    // transaction, when the file does not load or the stretch is silent.
    static bool normaliseItem (Session& session, juce::ValueTree item);

    // Takes the item's values into every control without calling back.
    void refresh();

    juce::TextEditor& getNameEditor() noexcept      { return nameEditor; }
    juce::Slider& getGainSlider() noexcept          { return gainSlider; }
    juce::Slider& getRateSlider() noexcept          { return rateSlider; }
    juce::Slider& getPitchSlider() noexcept         { return pitchSlider; }
    juce::Slider& getFadeInSlider() noexcept        { return fadeInSlider; }
    juce::ToggleButton& getMuteToggle() noexcept    { return muteToggle; }
    juce::TextButton& getNormaliseButton() noexcept { return normaliseButton; }
    juce::TextButton& getResetButton() noexcept     { return resetButton; }
    const juce::Label& getInfoLabel() const noexcept { return infoLabel; }

    void resized() override;

private:
    void setUpSlider (juce::Slider& slider, double min, double max, double step, const juce::String& suffix,
                      const juce::String& transaction, std::function<void (double)> write);
    void commitName();
    // The session's undo history while the item lies in the session's
    // current project, else null: after a tab switch or a removal nothing
    // may write the item into another project's history.
    juce::UndoManager* undoForEdits() const;
    // Opens the transaction; false, with nothing opened, when the item may
    // not be edited.
    bool begin (const juce::String& transaction);
    void write (const juce::Identifier& property, const juce::var& value);
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    Session& session;
    juce::ValueTree item;
    const bool isMidi;

    juce::TextEditor nameEditor;
    juce::Slider gainSlider, rateSlider, pitchSlider, fadeInSlider, fadeOutSlider;
    juce::ToggleButton preserveToggle, muteToggle;
    juce::TextButton normaliseButton, resetButton;
    juce::Label infoLabel;
    juce::OwnedArray<juce::Label> rowLabels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ItemProperties)
};
