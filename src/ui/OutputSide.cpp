/*
 * Holds a track's output side as one integer property in its tree and derives from it a menu with
 * a tick and a button's face. Both go through get, so they see a side in range whatever the tree
 * holds; set writes the number as given.
 */
#include "ui/OutputSide.h"

#include "model/Identifiers.h"
#include "model/Session.h"
#include "ui/TextFormats.h"

int OutputSide::get (const juce::ValueTree& track)
{
    // A stored 7 reads as 2 and a stored -1 as 0.
    return juce::jlimit (0, 2, (int) track.getProperty (IDs::outSide, 0));
}

void OutputSide::set (Session& session, juce::ValueTree track, int side)
{
    auto* undo = session.getUndoManager();
    // With no undo manager the property is still written, but no undo step exists for it.
    if (undo != nullptr)
        undo->beginNewTransaction (utf8 ("Lado da saída"));
    track.setProperty (IDs::outSide, side, undo);
}

juce::PopupMenu OutputSide::menu (Session& session, juce::ValueTree track)
{
    const char* const names[] = { "Os dois lados (L+R) — normal", "Só lado esquerdo (L)",
                                  "Só lado direito (R)" };
    const auto current = get (track);

    juce::PopupMenu m;
    for (int side = 0; side < 3; ++side)
        m.addItem (utf8 (names[side]), true, side == current,
                   [&session, track, side] { set (session, track, side); });
    return m;
}

void OutputSide::showOn (juce::Button& button, const juce::ValueTree& track)
{
    const int side = get (track);
    button.setButtonText (side == 1 ? "L" : side == 2 ? "R" : "LR");
    button.setTooltip (utf8 (side == 1 ? "Saída: só lado esquerdo (L)"
                             : side == 2 ? "Saída: só lado direito (R)"
                                         : "Saída: os dois lados (L+R)"));
    button.setToggleState (side != 0, juce::dontSendNotification);
}
