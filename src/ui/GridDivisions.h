#pragma once

#include "OrvanJuce.h"

#include <array>

// The grid divisions the grid selector, the main menu and the timeline offer,
// in menu order. Beats are quarter notes; 0 means one bar of the signature
// in force.
struct GridDivision
{
    const char* name;   // ASCII
    double beats;
};

inline constexpr std::array<GridDivision, 8> gridDivisions { {
    { "Compasso", 0.0 },
    { "1/2", 2.0 },
    { "1/4", 1.0 },
    { "1/8", 0.5 },
    { "1/16", 0.25 },
    { "1/32", 0.125 },
    { "1/8 tercina", 1.0 / 3.0 },
    { "1/16 tercina", 1.0 / 6.0 },
} };

// The name of the division within 1e-9 of the beats, else the beats with
// three decimals ("0.200").
juce::String gridDivisionName (double beats);
