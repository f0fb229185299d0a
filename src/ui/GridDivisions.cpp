/*
 * Looks a beat count up in the division table, with a number as fallback.
 */
#include "ui/GridDivisions.h"

#include <cmath>

juce::String gridDivisionName (double beats)
{
    for (const auto& d : gridDivisions)
        if (std::abs (d.beats - beats) <= 1e-9)
            return d.name;
    return juce::String (beats, 3);
}
