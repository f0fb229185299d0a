#pragma once

#include "OrvanJuce.h"

class Session;

// Splitting audio items at their detected attacks, as the split dialog asks
// for it: the sensitivity names the dialog offers, the rules that turn its
// answers into detector settings, and the split itself. Message thread.
class TransientSplit
{
public:
    // "Baixa", "Média", "Alta", "Muito alta", in the order of their index.
    static juce::StringArray sensitivityNames();
    // The index of the choice selected first ("Média").
    static constexpr int defaultSensitivity = 1;

    // The detector's sensitivity for a choice: 0.2, 0.5, 0.75 or 0.95; the
    // index is clamped to the four choices.
    static float sensitivityFor (int choice);

    // The smallest distance between two cuts in seconds for the text typed as
    // milliseconds: at least 5 ms, also for text that is no number.
    static double minimumGapFor (const juce::String& milliseconds);

    // Cuts each item at every onset the Session detects in it, each cut made
    // in the right-hand piece of the one before, all under one undo
    // transaction "Dividir nos ataques". Items that left the project and
    // onsets that cannot be cut are passed over. The number of cuts made.
    static int splitItems (Session& session, const juce::Array<juce::ValueTree>& items, float sensitivity,
                           double minimumGap);
};
