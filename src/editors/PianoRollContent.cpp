/*
 * Builds the toolbar and help line around the piano-roll canvas and turns the user's choices there
 * into calls on that canvas. Box ids pass through the two static mappings, which give an entry its
 * meaning; the grid step and lane controller themselves are kept by the canvas. The quantise menu
 * opens asynchronously, so its items reach the canvas through a pointer that notices deletion.
 * Layout takes the toolbar off the top, then the help band off the bottom, and leaves the rest to
 * the canvas.
 */
#include "editors/PianoRollContent.h"
#include "model/ItemOps.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/TextFormats.h"

namespace
{
// Indexed by lane box id minus one: id 1 gives -1 for velocities, id 7 gives 74. The 9 in
// laneControllerForId and in the constructor's loop is this array's length, so all three change
// together.
const int laneControllers[] = { -1, 1, 7, 10, 11, 64, 74, 128, 129 };
}

double PianoRollContent::gridBeatsForId (int id)
{
    // Id 3, the "1/16" entry, takes the default, as does the 0 a box reports with nothing
    // selected.
    switch (id)
    {
        case 1: return 1.0;
        case 2: return 0.5;
        case 4: return 0.125;
        case 5: return 1.0 / 3.0;
        case 6: return 1.0 / 6.0;
        default: return 0.25;
    }
}

int PianoRollContent::laneControllerForId (int id)
{
    return laneControllers[juce::jlimit (1, 9, id) - 1];
}

PianoRollContent::PianoRollContent (Session& session, juce::ValueTree item)
    : canvas (session, std::move (item)),
      quantizeButton ("Quantizar"),
      selectAllButton ("Selecionar tudo"),
      deleteButton (utf8 ("Apagar seleção"))
{
    gridBox.addItemList ({ "1/4", "1/8", "1/16", "1/32", "1/8T", "1/16T" }, 1);
    // The canvas isn't notified: the two agree because id 3 means 0.25 beats, the step the canvas
    // starts with.
    gridBox.setSelectedId (3, juce::dontSendNotification);
    gridBox.onChange = [this] { canvas.setGridBeats (gridBeatsForId (gridBox.getSelectedId())); };

    laneBox.setTooltip (utf8 ("Faixa de baixo: velocity ou controle MIDI (desenhe arrastando; botão direito apaga)"));
    laneBox.addItem ("Velocity", 1);
    for (int id = 2; id <= 9; ++id)
        laneBox.addItem (controllerName (laneControllerForId (id)), id);
    laneBox.setSelectedId (1, juce::dontSendNotification);
    laneBox.onChange = [this] { canvas.setLaneController (laneControllerForId (laneBox.getSelectedId())); };

    quantizeButton.onClick = [this]
    {
        makeQuantizeMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&quantizeButton));
    };
    selectAllButton.onClick = [this] { canvas.selectAll(); };
    deleteButton.onClick = [this] { canvas.deleteSelected(); };

    helpLabel.setText (utf8 ("Clique: nota  ·  arraste: mover/redimensionar  ·  botão direito/duplo clique: apagar  "
                             "·  Shift+arrastar: selecionar  ·  ↑↓: transpor  ·  Q: quantizar  "
                             "·  Alt: sem grade  ·  Ctrl+roda: zoom"),
                       juce::dontSendNotification);
    helpLabel.setColour (juce::Label::textColourId, Palette::textDim);
    helpLabel.setFont (orvanFont (11.0f));

    for (auto* child : std::initializer_list<juce::Component*> { &canvas, &gridBox, &laneBox, &quantizeButton,
                                                                  &selectAllButton, &deleteButton, &helpLabel })
        addAndMakeVisible (child);

    // Comes last because a new size runs resized() at once, which measures the help text in the
    // font set above.
    setSize (900, 560);
}

juce::PopupMenu PianoRollContent::makeQuantizeMenu()
{
    juce::PopupMenu menu;
    // This component may be deleted while the menu is still open; the pointer then turns null and
    // a late choice does nothing.
    juce::Component::SafePointer<PianoRollContent> safe (this);
    const auto quantise = [safe] (float strength, float swing)
    {
        return [safe, strength, swing] { if (safe != nullptr) safe->canvas.quantizeNotes (strength, swing); };
    };

    menu.addItem ("Quantizar 100%", quantise (1.0f, 0.0f));
    menu.addItem ("Quantizar 75%", quantise (0.75f, 0.0f));
    menu.addItem ("Quantizar 50%", quantise (0.5f, 0.0f));
    menu.addSeparator();
    menu.addItem ("Quantizar com swing leve (33%)", quantise (1.0f, 0.33f));
    menu.addItem ("Quantizar com swing (66%)", quantise (1.0f, 0.66f));
    menu.addItem ("Quantizar com swing de tercina (100%)", quantise (1.0f, 1.0f));
    menu.addSeparator();
    menu.addItem ("Humanizar (tempo e velocity)", [safe] { if (safe != nullptr) safe->canvas.humanizeNotes (0.02, 10); });
    return menu;
}

void PianoRollContent::paint (juce::Graphics& g)
{
    g.fillAll (Palette::panelBackground);
}

void PianoRollContent::resized()
{
    auto area = getLocalBounds();
    const auto toolbarHeight = std::min (34, area.getHeight());
    area.removeFromTop (toolbarHeight);

    // The help line is longer than the toolbar leaves at the window's usual
    // width: it gets a band of its own under the notes, on two lines where
    // one is not enough.
    const auto helpWidth = std::max (0, getWidth() - 12);
    const auto font = helpLabel.getFont();
    // At a width of 900 helpWidth is 888, so text up to 880 px wide stays on one line.
    const int lines = font.getStringWidthFloat (helpLabel.getText()) <= (float) helpWidth - 8.0f ? 1 : 2;
    const auto helpBand = area.removeFromBottom (std::min (area.getHeight(), (int) std::ceil (font.getHeight() * (float) lines) + 8));
    helpLabel.setBounds (helpBand.isEmpty() ? juce::Rectangle<int>() : helpBand.withX (6).withWidth (helpWidth));
    canvas.setBounds (area);

    auto row = juce::Rectangle<int> (6, 5, std::max (0, getWidth() - 12), std::max (0, toolbarHeight - 10));
    const auto place = [&row] (juce::Component& c, int width, int gapAfter)
    {
        // In a narrow window the later controls shrink first, down to zero width. At a width of
        // 300 the row has 288 px: the boxes get 90 and 140, the quantise button the remaining 46,
        // and the last two nothing.
        c.setBounds (row.removeFromLeft (std::min (width, row.getWidth())));
        row.removeFromLeft (std::min (gapAfter, row.getWidth()));
    };

    place (gridBox, 90, 6);
    place (laneBox, 140, 6);
    place (quantizeButton, 90, 6);
    place (selectAllButton, 110, 6);
    place (deleteButton, 110, 10);
}
