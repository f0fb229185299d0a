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
// fifteen built-in ids (exact, case-sensitive); null for any other text.
std::unique_ptr<BuiltinProcessor> createBuiltinProcessor (const juce::String& id);

// The fifteen built-ins in menu order; built on first use, never changed.
const std::vector<BuiltinInfo>& listBuiltinProcessors();
