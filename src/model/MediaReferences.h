#pragma once

#include "OrvanJuce.h"

// Every media path a project subtree names, as full paths: the `file` and
// `reversedFrom` of any node (relative ones resolved against folder) and,
// with withEffects, the files that the saved states of its built-in effects
// name (a convolution's impulse response). Message thread; reads no media.
juce::StringArray mediaNamedBy (const juce::ValueTree& subtree, const juce::File& folder, bool withEffects);
