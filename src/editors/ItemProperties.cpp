/*
 * Edits one item's ValueTree through a column of controls. A control's callback writes the
 * property with the session's undo manager, the tree reports the change, and refresh copies the
 * values back into the controls silently, so the loop ends there. Every edit made from the panel
 * first asks undoForEdits whether the item still belongs to the current project. Buttons, toggles
 * and the name open their transaction before writing, while sliders leave theirs to SliderSteps.
 * Rate changes go through setItemRate because they alter length and fades as well.
 */
#include "editors/ItemProperties.h"
#include "engine/EngineIdentifiers.h"
#include "engine/MediaSource.h"
#include "model/Identifiers.h"
#include "model/Session.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/SliderSteps.h"
#include "ui/TextFormats.h"

namespace
{
// The bottom of the gain slider, which stands for silence: the slider writes gain 0 there, and any
// gain at or below this level is shown there.
constexpr double minDb = -48.0;

// Zero and negative gains have no logarithm and map to the bottom. A gain of 0.5 shows as about
// -6.02 dB; 0.001 would be -60 dB and is held at -48.
double gainToSliderDb (double gain)
{
    return gain > 0.0 ? std::max (minDb, 20.0 * std::log10 (gain)) : minDb;
}
} // namespace

// isMidi reads the member item, since itemTree has been moved from by then. This relies on item
// being declared before isMidi in the class.
ItemProperties::ItemProperties (Session& s, juce::ValueTree itemTree)
    : session (s), item (std::move (itemTree)), isMidi (item.getProperty (IDs::kind).toString() == "midi")
{
    // Return and loss of focus may both commit the same text; commitName compares first, so the
    // second call records nothing.
    nameEditor.onReturnKey = [this] { commitName(); };
    nameEditor.onFocusLost = [this] { commitName(); };
    addAndMakeVisible (nameEditor);

    setUpSlider (gainSlider, minDb, 24.0, 0.1, " dB", "Ganho do item",
                 [this] (double db) { write (IDs::gain, db > minDb ? std::pow (10.0, db / 20.0) : 0.0); });
    gainSlider.setDoubleClickReturnValue (true, 0.0);

    // The callback doesn't use write, as a new rate must rescale length and fades in the same
    // step.
    setUpSlider (rateSlider, 0.25, 4.0, 0.001, "x", "Velocidade do item",
                 [this] (double r)
                 {
                     if (auto* undo = undoForEdits())
                         setItemRate (item, r, undo);
                 });
    // Puts the normal speed in the middle of the track, although 1 lies far from the middle of
    // 0.25 to 4.
    rateSlider.setSkewFactorFromMidPoint (1.0);
    rateSlider.setDoubleClickReturnValue (true, 1.0);

    setUpSlider (pitchSlider, -24.0, 24.0, 0.01, " st", "Tom do item",
                 [this] (double st) { write (IDs::semitones, st); });
    pitchSlider.setDoubleClickReturnValue (true, 0.0);

    setUpSlider (fadeInSlider, 0.0, 10.0, 0.001, " s", "Fade", [this] (double v) { write (IDs::fadeIn, v); });
    setUpSlider (fadeOutSlider, 0.0, 10.0, 0.001, " s", "Fade", [this] (double v) { write (IDs::fadeOut, v); });

    preserveToggle.setButtonText ("Preservar o tom ao mudar a velocidade");
    preserveToggle.onClick = [this]
    {
        // write opens no transaction of its own; without begin the change would join whatever
        // transaction came before.
        if (begin ("Preservar tom"))
            write (IDs::preservePitch, preserveToggle.getToggleState());
    };
    addAndMakeVisible (preserveToggle);

    muteToggle.setButtonText ("Item silenciado");
    muteToggle.onClick = [this]
    {
        if (begin ("Silenciar item"))
            write (IDs::itemMute, muteToggle.getToggleState());
    };
    addAndMakeVisible (muteToggle);

    normaliseButton.setButtonText ("Normalizar (0 dB)");
    normaliseButton.onClick = [this]
    {
        // Only the permission is checked here, since normaliseItem doesn't check it and opens its
        // own transaction once it knows there is something to change.
        if (undoForEdits() != nullptr)
            normaliseItem (session, item);
    };
    addAndMakeVisible (normaliseButton);

    resetButton.setButtonText ("Restaurar velocidade/tom");
    resetButton.onClick = [this]
    {
        if (! begin ("Restaurar velocidade"))
            return;
        // Rate and pitch are written in the one transaction opened above, so a single undo brings
        // both back.
        setItemRate (item, 1.0, undoForEdits());
        write (IDs::semitones, 0.0);
    };
    addAndMakeVisible (resetButton);

    // The order matters: resized pairs these labels by index with its rows array, and the MIDI
    // branch below counts through them too.
    for (auto* text : { "Nome", "Ganho", "Velocidade", "Tom", "Fade in", "Fade out" })
    {
        auto* label = rowLabels.add (new juce::Label ({}, text));
        label->setJustificationType (juce::Justification::centredRight);
        addAndMakeVisible (label);
    }

    infoLabel.setColour (juce::Label::textColourId, Palette::textDim);
    infoLabel.setFont (orvanFont (11.0f));
    addAndMakeVisible (infoLabel);

    if (isMidi)
    {
        // Index 0 is the label of the name, which stays visible for MIDI items.
        int row = 1;
        for (auto* c : { (juce::Component*) &gainSlider, (juce::Component*) &rateSlider,
                         (juce::Component*) &pitchSlider, (juce::Component*) &fadeInSlider,
                         (juce::Component*) &fadeOutSlider })
        {
            c->setVisible (false);
            rowLabels[row++]->setVisible (false);
        }
        for (auto* c : { (juce::Component*) &preserveToggle, (juce::Component*) &normaliseButton,
                         (juce::Component*) &resetButton })
            c->setVisible (false);
    }

    item.addListener (this);
    // Fills the controls before setSize, which triggers resized; that in turn needs the labels to
    // exist and the visibility to be settled.
    refresh();
    setSize (520, isMidi ? 140 : 360);
}

ItemProperties::~ItemProperties()
{
    item.removeListener (this);
}

void ItemProperties::setUpSlider (juce::Slider& slider, double min, double max, double step,
                                  const juce::String& suffix, const juce::String& transaction,
                                  std::function<void (double)> writeValue)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 80, 22);
    slider.setRange (min, max, step);
    slider.setTextValueSuffix (suffix);
    // A slider may write several properties of the item: the whole item
    // tells whether a gesture changed it.
    SliderSteps::attach (slider, session, transaction, std::move (writeValue),
                         [this] { return juce::var (item.toXmlString()); });
    addAndMakeVisible (slider);
}

juce::UndoManager* ItemProperties::undoForEdits() const
{
    // isAChildOf looks through all ancestors, so the item may lie at any depth. The answer is
    // worked out at each edit because it can change while the panel is open.
    return item.isAChildOf (session.getProject()) ? session.getUndoManager() : nullptr;
}

bool ItemProperties::begin (const juce::String& transaction)
{
    auto* undo = undoForEdits();
    if (undo != nullptr)
        undo->beginNewTransaction (transaction);
    return undo != nullptr;
}

void ItemProperties::write (const juce::Identifier& property, const juce::var& value)
{
    if (auto* undo = undoForEdits())
        item.setProperty (property, value, undo);
}

void ItemProperties::commitName()
{
    const auto text = nameEditor.getText();
    // The comparison comes first so that unchanged text doesn't open a transaction.
    if (text != item.getProperty (IDs::name).toString() && begin ("Renomear item"))
        write (IDs::name, text);
}

//==============================================================================
void ItemProperties::setItemRate (juce::ValueTree item, double rate, juce::UndoManager* undo)
{
    // These limits are wider than the slider's, so callers other than the slider can go beyond
    // 0.25 to 4. The method opens no transaction; that is left to the caller.
    const auto r = juce::jlimit (0.05, 20.0, rate);
    const auto old = (double) item.getProperty (IDs::rate, 1.0);

    if (std::abs (old - r) < 1.0e-9)
        return;

    // The source stretch played is length times rate and must stay constant. Going from rate 1 to
    // 2 gives a scale of 0.5: a 4 s item becomes 2 s long and a 0.5 s fade becomes 0.25 s.
    const auto scale = old / r;
    // Properties the item lacks are left out rather than created.
    for (auto* property : { &IDs::length, &IDs::fadeIn, &IDs::fadeOut })
        if (item.hasProperty (*property))
            item.setProperty (*property, (double) item.getProperty (*property) * scale, undo);

    item.setProperty (IDs::rate, r, undo);
}

bool ItemProperties::normaliseItem (Session& session, juce::ValueTree item)
{
    const auto path = item.getProperty (IDs::file).toString();
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return false;

    const auto source = session.getMediaCache().get (juce::File (path));
    if (source == nullptr)
        return false;

    const auto& audio = source->audio;
    const auto sr = source->sampleRate;
    const auto n = audio.getNumSamples();
    const auto rate = (double) item.getProperty (IDs::rate, 1.0);

    const auto first = juce::jlimit (0, n, (int) std::floor ((double) item.getProperty (IDs::offset, 0.0) * sr));
    // length is timeline time, so rate converts it to source time: 2 s at rate 1.5 and 48000 Hz
    // covers 144000 samples. It stays a double until clamped to the file's end, so a very long
    // item can't overflow int.
    const auto wanted = std::floor ((double) item.getProperty (IDs::length, 0.0) * rate * sr);
    const auto last = (int) juce::jlimit ((double) first, (double) n, (double) first + wanted);

    float peak = 0.0f;
    // An empty range skips the loop, leaves the peak at 0 and ends in the silence check below.
    for (int ch = 0; ch < audio.getNumChannels() && last > first; ++ch)
        peak = std::max (peak, audio.getMagnitude (ch, first, last - first));

    // Near-silence counts as silence; dividing by such a peak would give a gain of a million or
    // more.
    if (peak <= 1.0e-6f)
        return false;

    session.getUndoManager()->beginNewTransaction ("Normalizar item");
    // The peak comes from the source audio before any item gain, so the new gain replaces the old
    // one instead of multiplying it. A peak of 0.25 gives a gain of 4.
    item.setProperty (IDs::gain, 1.0 / (double) peak, session.getUndoManager());
    return true;
}

//==============================================================================
void ItemProperties::refresh()
{
    // Text being typed must survive a change made elsewhere, so the field is left alone while it
    // has the focus.
    if (! nameEditor.hasKeyboardFocus (true))
        nameEditor.setText (item.getProperty (IDs::name).toString(), false);

    // A normalised gain may lie above the slider's top: the slider shows its
    // top, and nothing is written back until the user moves it.
    gainSlider.setValue (gainToSliderDb ((double) item.getProperty (IDs::gain, 1.0)), juce::dontSendNotification);
    rateSlider.setValue (item.getProperty (IDs::rate, 1.0), juce::dontSendNotification);
    pitchSlider.setValue (item.getProperty (IDs::semitones, 0.0), juce::dontSendNotification);
    fadeInSlider.setValue (item.getProperty (IDs::fadeIn, 0.0), juce::dontSendNotification);
    fadeOutSlider.setValue (item.getProperty (IDs::fadeOut, 0.0), juce::dontSendNotification);
    preserveToggle.setToggleState (item.getProperty (IDs::preservePitch, true), juce::dontSendNotification);
    muteToggle.setToggleState (item.getProperty (IDs::itemMute, false), juce::dontSendNotification);

    // Only the file name is wanted, so the path is taken unchecked and may be empty or relative.
    auto info = isMidi ? juce::String ("Item MIDI")
                       : juce::File::createFileWithoutCheckingPath (item.getProperty (IDs::file).toString())
                             .getFileName();
    info << utf8 ("  ·  início ") << juce::String ((double) item.getProperty (IDs::start, 0.0), 3)
         << utf8 (" s  ·  duração ") << juce::String ((double) item.getProperty (IDs::length, 0.0), 3) << " s";

    // This concerns the whole session's media, not just this item, and is read only when refresh
    // runs.
    if (session.hasPendingMedia())
        info << utf8 ("  ·  processando...");

    infoLabel.setText (info, juce::dontSendNotification);
}

void ItemProperties::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier&)
{
    // A ValueTree listener also hears about changes in child nodes, which are ignored here. Each
    // property written causes its own refresh, so a rate change can cause several.
    if (node == item)
        refresh();
}

void ItemProperties::resized()
{
    auto area = getLocalBounds().reduced (14);
    infoLabel.setBounds (area.removeFromBottom (20));
    area.removeFromBottom (6);

    juce::Component* rows[] = { &nameEditor, &gainSlider, &rateSlider, &pitchSlider, &fadeInSlider, &fadeOutSlider };
    for (int i = 0; i < 6; ++i)
    {
        // Hidden rows take no space, so the remaining controls of a MIDI item move up.
        if (! rows[i]->isVisible())
            continue;

        auto row = area.removeFromTop (30);
        area.removeFromTop (4);
        rowLabels[i]->setBounds (row.removeFromLeft (90));
        row.removeFromLeft (8);
        rows[i]->setBounds (row.reduced (0, 2));
    }

    // 98 is the label width of 90 plus the gap of 8, which lines the toggles up with the controls
    // above.
    auto toggles = area.removeFromTop (30).withTrimmedLeft (98);
    if (preserveToggle.isVisible())
        preserveToggle.setBounds (toggles.removeFromLeft (280));
    muteToggle.setBounds (toggles);

    area.removeFromTop (4);
    // Normalise and reset are hidden together, so one test serves for both.
    if (normaliseButton.isVisible())
    {
        auto buttons = area.removeFromTop (std::min (30, area.getHeight())).withTrimmedLeft (98);
        normaliseButton.setBounds (buttons.removeFromLeft (160));
        buttons.removeFromLeft (8);
        resetButton.setBounds (buttons.removeFromLeft (std::min (200, buttons.getWidth())));
    }
}
