/*
 * Edits a copy of the render settings through combo boxes, a slider and text fields, and hands a
 * new copy to onRender. The constructor maps the settings to box ids, which start at 1, and
 * getSettings maps them back, so the two must stay in step. In between, updateEnablement keeps the
 * choices compatible with each other. Rendering itself happens behind the callback; the dialog
 * checks only the folder text and doesn't close itself.
 */
#include "tools/RenderDialog.h"

#include "ui/Palette.h"
#include "ui/Questions.h"
#include "ui/TextFormats.h"

#include <array>

namespace
{
// Both boxes list their entries in this order with id = index + 1, and getSettings clamps to the
// array ends with literal numbers, so a change of length must reach it too.
constexpr std::array<double, 4> rates { 44100.0, 48000.0, 88200.0, 96000.0 };
constexpr std::array<int, 3> bitDepths { 16, 24, 32 };
constexpr int rowHeight = 30, rowGap = 6, labelWidth = 90;

// A difference below 1 Hz counts as a match: 44100 gives id 1. A rate not listed, such as 22050,
// falls back to id 2, which is 48 kHz.
int rateId (double sampleRate)
{
    for (size_t i = 0; i < rates.size(); ++i)
        if (std::abs (rates[i] - sampleRate) < 1.0)
            return (int) i + 1;
    return 2;
}

// Loudness wins when both switches are set. The limits lie between the offered targets, so others
// snap to a neighbour: -14 gives 3, -16 and -18 give 4, -23 gives 5.
int normalizeId (const RenderJob::Settings& s)
{
    if (s.normalizeLoudness)
        return s.loudnessTarget > -15.0f ? 3 : s.loudnessTarget > -20.0f ? 4 : 5;
    return s.normalizePeak ? 2 : 1;
}
} // namespace

RenderDialog::RenderDialog (RenderJob::Settings initial, bool loopRangeAvailable, int regionCount)
    : settings (std::move (initial))
{
    const auto dontSend = juce::dontSendNotification;

    sourceBox.addItem ("Mixagem master", 1);
    sourceBox.addItem ("Trilhas separadas (stems)", 2);
    sourceBox.addItem (utf8 ("Um arquivo por região (") + juce::String (regionCount) + ")", 3);
    sourceBox.setItemEnabled (3, regionCount > 0);
    sourceBox.setSelectedId ((int) settings.source + 1, dontSend);

    rangeBox.addItem ("Projeto inteiro", 1);
    rangeBox.addItem (utf8 ("Região de loop"), 2);
    rangeBox.setItemEnabled (2, loopRangeAvailable);
    // A stored loop choice falls back to the whole project when there is no loop range now.
    rangeBox.setSelectedId (settings.useLoopRange != 0 && loopRangeAvailable ? 2 : 1, dontSend);

    formatBox.addItemList ({ "WAV", "FLAC", "OGG Vorbis", "AIFF" }, 1);
    formatBox.setSelectedId ((int) settings.format + 1, dontSend);

    for (size_t i = 0; i < rates.size(); ++i)
        rateBox.addItem (juce::String (rates[i] / 1000.0, 1) + " kHz", (int) i + 1);
    rateBox.setSelectedId (rateId (settings.sampleRate), dontSend);

    bitsBox.addItemList ({ "16 bits", "24 bits", "32 bits (ponto flutuante)" }, 1);
    bitsBox.setSelectedId (settings.bitDepth == 16 ? 1 : settings.bitDepth == 32 ? 3 : 2, dontSend);

    normalizeBox.addItemList ({ utf8 ("Não"), "Pico -0,1 dBFS", "-14 LUFS (streaming)", "-16 LUFS (podcast)",
                                "-23 LUFS (TV / EBU R128)" },
                              1);
    normalizeBox.setSelectedId (normalizeId (settings), dontSend);

    tailSlider.setRange (0.0, 30.0, 0.5);
    tailSlider.setValue (settings.tailSeconds, dontSend);
    folderEditor.setText (settings.folder.getFullPathName(), false);
    nameEditor.setText (settings.name, false);

    problem.setColour (juce::Label::textColourId, juce::Colours::orange);
    problem.setJustificationType (juce::Justification::centredLeft);

    renderButton.setColour (juce::TextButton::buttonColourId, Palette::accent.darker (0.3f));

    sourceBox.onChange = [this] { updateEnablement(); };
    formatBox.onChange = [this] { updateEnablement(); };
    browseButton.onClick = [this] { browseFolder(); };
    renderButton.onClick = [this] { render(); };
    cancelButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };

    // Same order as the controls array in resized(), which pairs labels and controls by index.
    const char* names[] = { "Fonte", "Intervalo", "Formato", "Taxa", "Bits", "Cauda (s)", "Pasta", "Nome",
                            "Normalizar" };
    for (auto* name : names)
    {
        auto* label = labels.add (new juce::Label ({}, name));
        label->setJustificationType (juce::Justification::centredRight);
        addAndMakeVisible (label);
    }

    for (juce::Component* c : { (juce::Component*) &sourceBox, (juce::Component*) &rangeBox,
                                (juce::Component*) &formatBox, (juce::Component*) &rateBox,
                                (juce::Component*) &bitsBox, (juce::Component*) &tailSlider,
                                (juce::Component*) &folderEditor, (juce::Component*) &browseButton,
                                (juce::Component*) &nameEditor, (juce::Component*) &normalizeBox,
                                (juce::Component*) &renderButton, (juce::Component*) &cancelButton,
                                (juce::Component*) &problem })
        addAndMakeVisible (c);

    // The boxes were filled without notifications, so their handlers haven't run and the initial
    // combination still has to be adjusted.
    updateEnablement();
    setSize (520, 410);
}

RenderDialog::~RenderDialog() = default;

void RenderDialog::updateEnablement()
{
    rangeBox.setEnabled (sourceBox.getSelectedId() != 3);
    // Id 3 is OGG Vorbis, a lossy format with no bit depth to choose.
    bitsBox.setEnabled (formatBox.getSelectedId() != 3);

    const bool wav = formatBox.getSelectedId() == 1;
    bitsBox.setItemEnabled (3, wav);
    // Floating point is offered for WAV only. Going from WAV at 32 bits to FLAC drops to 24 bits,
    // and going back to WAV leaves it there.
    if (! wav && bitsBox.getSelectedId() == 3)
        bitsBox.setSelectedId (2, juce::dontSendNotification);
}

RenderJob::Settings RenderDialog::getSettings() const
{
    // Starting from the stored copy preserves settings that have no control here.
    auto s = settings;
    // An empty selection has id 0 and would give -1; the limit turns it into the first entry, here
    // and for the boxes below.
    s.source = (RenderJob::Source) juce::jlimit (0, 2, sourceBox.getSelectedId() - 1);
    s.useLoopRange = rangeBox.getSelectedId() == 2 ? 1 : 0;
    s.format = (RenderJob::Format) juce::jlimit (0, 3, formatBox.getSelectedId() - 1);
    s.sampleRate = rates[(size_t) juce::jlimit (0, 3, rateBox.getSelectedId() - 1)];
    s.bitDepth = bitDepths[(size_t) juce::jlimit (0, 2, bitsBox.getSelectedId() - 1)];
    s.tailSeconds = tailSlider.getValue();
    const int normalize = normalizeBox.getSelectedId();
    s.normalizePeak = normalize == 2;
    s.normalizeLoudness = normalize > 2;
    s.loudnessTarget = normalize == 3 ? -14.0f : normalize == 4 ? -16.0f : -23.0f;
    const auto folderText = folderEditor.getText().trim();
    s.folder = juce::File::isAbsolutePath (folderText) ? juce::File (folderText) : juce::File();
    s.name = nameEditor.getText();
    return s;
}

// Returns the refusal to show, or an empty string when the text is acceptable. It looks at the
// text only, not at whether the folder exists.
juce::String RenderDialog::checkFolder() const
{
    const auto text = folderEditor.getText().trim();
    if (text.isEmpty())
        return utf8 ("Escolha a pasta de destino do render.");
    if (! juce::File::isAbsolutePath (text))
        return utf8 ("A pasta de destino precisa ser um caminho completo (por exemplo /home/voce/Música).");
    return {};
}

void RenderDialog::render()
{
    const auto refusal = checkFolder();
    // Set on success too, which clears the message of an earlier refusal.
    problem.setText (refusal, juce::dontSendNotification);
    if (refusal.isNotEmpty())
        return;

    if (onRender)
        onRender (getSettings());
}

void RenderDialog::browseFolder()
{
    const auto text = folderEditor.getText().trim();
    juce::Component::SafePointer<RenderDialog> safe (this);
    Questions::current().chooseFolder ("Pasta de destino",
                                       juce::File::isAbsolutePath (text) ? juce::File (text) : juce::File(),
                                       [safe] (juce::File result)
                                       {
                                           // The dialog may be gone when the answer comes, and an
                                           // empty File means no folder was chosen, which leaves
                                           // the typed text as it was.
                                           if (safe != nullptr && result != juce::File())
                                               safe->folderEditor.setText (result.getFullPathName(), false);
                                       });
}

void RenderDialog::resized()
{
    auto r = getLocalBounds().reduced (16);
    auto buttons = r.removeFromBottom (32);
    renderButton.setBounds (buttons.removeFromRight (130));
    buttons.removeFromRight (8);
    cancelButton.setBounds (buttons.removeFromRight (100));
    problem.setBounds (buttons);

    juce::Component* controls[] = { &sourceBox, &rangeBox, &formatBox, &rateBox, &bitsBox,
                                    &tailSlider, &folderEditor, &nameEditor, &normalizeBox };
    for (int i = 0; i < 9; ++i)
    {
        // Limited to the height that is left, so rows shrink to nothing in a low dialog. At the
        // initial 410 px, 346 remain for nine rows of 36, gaps included.
        auto row = r.removeFromTop (juce::jmin (rowHeight, r.getHeight()));
        r.removeFromTop (juce::jmin (rowGap, r.getHeight()));
        labels[i]->setBounds (row.removeFromLeft (labelWidth));
        row.removeFromLeft (8);
        if (controls[i] == &folderEditor)
        {
            browseButton.setBounds (row.removeFromRight (34));
            row.removeFromRight (4);
        }
        controls[i]->setBounds (row.reduced (0, 2));
    }
}

void RenderDialog::paint (juce::Graphics& g)
{
    g.fillAll (Palette::panelBackground);
}
