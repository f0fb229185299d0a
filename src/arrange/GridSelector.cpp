/*
 * Shows the grid division and the snap switch of the shared EditState as one pill and changes both
 * through a popup menu. A click runs showMenu, which builds the menu from the current state and
 * hands the later result to applyMenuResult; that writes to the EditState and announces the
 * change. The selector keeps no copy of either value, so the pill text, the ticks and the tint are
 * read afresh from the EditState.
 */
#include "arrange/GridSelector.h"

#include "ui/EditState.h"
#include "ui/Fonts.h"
#include "ui/GridDivisions.h"
#include "ui/Palette.h"
#include "ui/TextFormats.h"

#include <cmath>

namespace
{
bool isCurrent (double beats, const EditState& e)
{
    return std::abs (beats - e.gridBeats) <= 1e-9;
}
}

GridSelector::GridSelector (EditState& e)
    : juce::Button ("Grade"), editState (e)
{
    setTooltip (utf8 ("Divisão da grade: marcadores, itens e cursor encaixam nela. Os marcadores também "
                      "grudam na cabeça do compasso. Segure Alt ao arrastar para soltar."));
    setWantsKeyboardFocus (false);
    // Needed besides the line above: without it a click could still pass the focus on to a parent
    // that wants it.
    setMouseClickGrabsKeyboardFocus (false);
}

juce::String GridSelector::getPillText() const
{
    return "Grade " + gridDivisionName (editState.gridBeats) + utf8 (" ▾");
}

juce::PopupMenu GridSelector::buildMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Grade");
    // Ids start at 1 because JUCE reports 0 for a menu closed without a choice.
    for (size_t i = 0; i < gridDivisions.size(); ++i)
        menu.addItem ((int) i + 1, gridDivisions[i].name, true, isCurrent (gridDivisions[i].beats, editState));
    menu.addSeparator();
    menu.addItem (snapItem, utf8 ("Ajustar à grade (ímã)"), true, editState.snapToGrid);
    return menu;
}

void GridSelector::applyMenuResult (int result)
{
    if (result == snapItem)
        editState.snapToGrid = ! editState.snapToGrid;
    else if (result >= 1 && result <= (int) gridDivisions.size())
    {
        // Ids run one ahead of the indices: result 3 picks gridDivisions[2].
        editState.gridBeats = gridDivisions[(size_t) result - 1].beats;
        editState.snapToGrid = true;
    }
    else
        return;
    editState.sendChangeMessage();
    repaint();
}

void GridSelector::showMenu()
{
    juce::Component::SafePointer<GridSelector> self (this);
    buildMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                               [self] (int result)
                               {
                                   if (self != nullptr && result != 0)
                                       self->applyMenuResult (result);
                               });
}

void GridSelector::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto b = getLocalBounds();
    // A component of 104 by 26 gives a pill of 102 by 20, with ends of radius 10; jmax keeps a
    // very small component from giving a negative size.
    const juce::Rectangle<float> pill ((float) b.getX() + 1.0f, (float) b.getY() + 3.0f,
                                       (float) juce::jmax (b.getWidth() - 2, 0),
                                       (float) juce::jmax (b.getHeight() - 6, 0));
    juce::Colour fill, textColour;
    if (editState.snapToGrid)
    {
        // Only a press changes the fill here; hovering shows only while snapping is off.
        fill = Palette::accent.withAlpha (down ? 0.32f : 0.2f);
        textColour = Palette::accent.brighter (0.2f);
    }
    else
    {
        fill = juce::Colours::white.withAlpha (down ? 0.12f : highlighted ? 0.08f : 0.04f);
        textColour = Palette::text.withAlpha (highlighted ? 0.9f : 0.65f);
    }
    g.setColour (fill);
    g.fillRoundedRectangle (pill, pill.getHeight() / 2.0f);

    g.setColour (textColour);
    g.setFont (orvanFont (12.0f, juce::Font::bold));
    g.drawFittedText (getPillText(), { b.getX() + 6, b.getY(), juce::jmax (b.getWidth() - 12, 0), b.getHeight() },
                      juce::Justification::centred, 1, 0.8f);
}
