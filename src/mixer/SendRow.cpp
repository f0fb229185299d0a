/*
 * Shows one send as a line of text above a slider and turns menu choices into changes of the
 * send's node. Menu edits do not touch the view themselves: the node's change arrives in
 * valueTreePropertyChanged, and refresh then reads the slider value and colours from the node
 * again.
 */
#include "mixer/SendRow.h"

#include "ui/VolumeSlider.h"
#include "model/Identifiers.h"
#include "model/Session.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/TextFormats.h"
#include "ui/Questions.h"

namespace
{
// Builds a menu action holding its own handle to the node, so it does not depend on the row that
// made it. The session is captured by reference and must outlive the action. A switch that was
// never set reads as false, so its first use writes true.
std::function<void()> toggler (Session& session, juce::ValueTree node, juce::Identifier property,
                               juce::String transaction)
{
    return [&session, node, property, transaction]() mutable
    {
        auto* undo = session.getUndoManager();
        if (undo != nullptr)
            undo->beginNewTransaction (transaction);
        node.setProperty (property, ! (bool) node.getProperty (property, false), undo);
    };
}
} // namespace

SendRow::SendRow (Session& s, juce::ValueTree sendNode) : session (s), send (sendNode)
{
    VolumeSlider::setUp (slider, session, "Volume do send", [node = send] { return node; }, IDs::volume);
    addAndMakeVisible (slider);
    send.addListener (this);
    refresh();
}

SendRow::~SendRow()
{
    send.removeListener (this);
}

void SendRow::refresh()
{
    // No notification, because this value comes from the node and must not be sent back as a
    // user's edit. An absent volume counts as gain 1.
    slider.setValue (VolumeSlider::gainToSliderDb ((double) send.getProperty (IDs::volume, 1.0)),
                     juce::dontSendNotification);
    slider.setColour (juce::Slider::trackColourId,
                      (bool) send.getProperty (IDs::mute, false) ? Palette::textDim : Palette::accent);
    repaint();
}

void SendRow::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    refresh();
}

juce::String SendRow::getLabelText() const
{
    juce::String text;
    if ((bool) send.getProperty (IDs::pre, false))
        text << "pre ";
    if ((bool) send.getProperty (IDs::sidechain, false))
        text << "SC ";
    const auto target = session.findTrackById (send[IDs::target].toString());
    return text + (target.isValid() ? target[IDs::name].toString() : juce::String ("?"));
}

juce::PopupMenu SendRow::buildMenu() const
{
    juce::PopupMenu menu;
    const auto is = [this] (const juce::Identifier& id) { return (bool) send.getProperty (id, false); };
    menu.addItem (utf8 ("Pré-fader"), true, is (IDs::pre), toggler (session, send, IDs::pre, "Send pre/pos"));
    menu.addItem ("Sidechain (entra nos canais 3/4 do destino)", true, is (IDs::sidechain),
                  toggler (session, send, IDs::sidechain, "Send sidechain"));
    menu.addItem ("Mudo", true, is (IDs::mute), toggler (session, send, IDs::mute, "Send mudo"));
    menu.addSeparator();
    menu.addItem ("Remover send", [&s = session, node = send]() mutable
    {
        auto* undo = s.getUndoManager();
        if (undo != nullptr)
            undo->beginNewTransaction ("Remover send");
        // The node may have left the tree while the menu was open; it then has no valid parent and
        // nothing is removed.
        auto parent = node.getParent();
        if (parent.isValid())
            parent.removeChild (node, undo);
    });
    return menu;
}

void SendRow::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        buildMenu().showMenuAsync (Questions::atPointer (e));
}

void SendRow::paint (juce::Graphics& g)
{
    g.setColour (Palette::windowBackground.withAlpha (0.6f));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 2.0f);

    g.setColour ((bool) send.getProperty (IDs::mute, false) ? Palette::textDim : Palette::text);
    g.setFont (orvanFont (10.0f));
    const int h = getHeight();
    // The text gets the upper half and one pixel more: 11 of 20 pixels, with the slider in the
    // lower 10. The inner limit keeps the text inside a row of height 0.
    g.drawText (getLabelText(), juce::Rectangle<int> (3, 0, juce::jmax (0, getWidth() - 6), juce::jmin (h, h / 2 + 1)),
                juce::Justification::centredLeft, true);
}

void SendRow::resized()
{
    const int h = getHeight() / 2;
    slider.setBounds (2, getHeight() - h, juce::jmax (0, getWidth() - 4), h);
}
