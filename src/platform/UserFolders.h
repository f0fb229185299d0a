#pragma once

#include "OrvanJuce.h"

// "Orvan" in the user's documents folder: where projects, recordings, renders,
// media and scripts go when the user has chosen no other place. Not created
// here. Any thread.
juce::File orvanDocumentsFolder();
