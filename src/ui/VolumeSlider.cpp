/*
 * Converts between a stored linear gain and a decibel slider position, and wires a slider so that
 * its changes reach a tree property. The -60 dB floor stands for silence in both directions.
 */
#include "ui/VolumeSlider.h"

#include "model/Session.h"
#include "ui/PanelTexts.h"
#include "ui/SliderSteps.h"

#include <cmath>

double VolumeSlider::gainToSliderDb (double gain)
{
    // The logarithm has no finite value at 0, so that case skips it; a gain of 0.5 gives about
    // -6.02.
    return gain <= 0.0 ? -60.0 : juce::jmax (-60.0, 20.0 * std::log10 (gain));
}

double VolumeSlider::sliderDbToGain (double dB)
{
    return dB <= -60.0 ? 0.0 : std::pow (10.0, dB / 20.0);
}

void VolumeSlider::setUp (juce::Slider& slider, Session& session, const juce::String& transactionName,
                          std::function<juce::ValueTree()> node, const juce::Identifier& property)
{
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRange (-60.0, 12.0, 0.1);
    slider.setSkewFactorFromMidPoint (-12.0);
    slider.setDoubleClickReturnValue (true, 0.0);
    slider.setPopupDisplayEnabled (true, true, nullptr, 2000);
    slider.textFromValueFunction = [] (double dB) { return dbSliderText (dB); };
    // The callbacks hold session by reference, so it must outlive them.
    SliderSteps::attach (
        slider, session, transactionName,
        [&session, node, property] (double dB)
        {
            if (auto tree = node(); tree.isValid())
                tree.setProperty (property, sliderDbToGain (dB), session.getUndoManager());
        },
        [node, property] { return node().getProperty (property); });
}
