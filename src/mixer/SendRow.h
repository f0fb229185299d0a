#pragma once

#include "OrvanJuce.h"

class Session;

// One send of a track inside its channel strip: the destination's name with
// "pre " and "SC " marks, a level slider and a right-click menu with the
// send's switches and its removal. It edits only its own SEND node, each
// edit one named undo step, and follows that node by listening to it.
// Message thread.
class SendRow : public juce::Component,
                private juce::ValueTree::Listener
{
public:
    SendRow (Session& session, juce::ValueTree send);
    ~SendRow() override;

    // Sets the slider (without notification) and its colour from the node.
    void refresh();

    // The right-click menu; its entries keep their own copy of the node.
    juce::PopupMenu buildMenu() const;

    // The label: "pre ", "SC " and the destination's name, "?" without one.
    juce::String getLabelText() const;

    juce::Slider& getSlider() { return slider; }
    const juce::ValueTree& getSend() const { return send; }

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    Session& session;
    juce::ValueTree send;
    juce::Slider slider { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };

    JUCE_DECLARE_NON_COPYABLE (SendRow)
};
