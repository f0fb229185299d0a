#pragma once

#include "effects/BuiltinProcessor.h"

#include <memory>
#include <vector>

struct BuiltinInfo
{
    juce::String id;
    juce::String name;
    bool isInstrument = false;
};

// A new processor with default parameters, not prepared, for one of the
// fifteen built-in ids (exact, case-sensitive); null for any other text and
// for a built-in whose processor is not available.
std::unique_ptr<BuiltinProcessor> createBuiltinProcessor (const juce::String& id);

// The second half of the factory: "convolution", "multiband", "pitch" and
// "tuner". `createBuiltinProcessor` hands it every id it does not make itself.
// Both halves are served by the one table in BuiltinFactory.cpp.
std::unique_ptr<BuiltinProcessor> createExtendedProcessor (juce::String id);

// The fifteen built-ins in menu order; built on first use, never changed.
const std::vector<BuiltinInfo>& listBuiltinProcessors();
