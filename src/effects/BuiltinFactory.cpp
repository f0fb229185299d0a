#include "effects/BuiltinFactory.h"
#include "effects/Delay.h"
#include "effects/Dynamics.h"
#include "effects/Equaliser.h"
#include "effects/FilterSaturationUtility.h"
#include "effects/ReverbChorus.h"
#include "effects/Multiband.h"
#include "effects/Tuner.h"
#include "effects/PitchShifter.h"
#include "effects/Convolution.h"
#include "effects/Synth.h"

namespace
{
using CreateFunction = std::unique_ptr<BuiltinProcessor> (*)();

template <typename Processor>
std::unique_ptr<BuiltinProcessor> make()
{
    return std::make_unique<Processor>();
}

struct Entry
{
    const char* id;
    const char* name; // UTF-8
    bool isInstrument;
    bool extended; // made by createExtendedProcessor
    CreateFunction create;
};

// Every built-in, in menu order. A processor is registered by replacing the
// nullptr at the end of its own line with &make<ItsClass> and including its
// header above this namespace; no other line changes. A null entry stays in
// the list but cannot be created yet.
const Entry entries[] = {
    { "eq",          "Orvan EQ",                false, false, &make<EqProcessor> },
    { "comp",        "Orvan Compressor",        false, false, &make<CompressorProcessor> },
    { "gate",        "Orvan Gate",              false, false, &make<GateProcessor> },
    { "limiter",     "Orvan Limiter",           false, false, &make<LimiterProcessor> },
    { "delay",       "Orvan Delay",             false, false, &make<DelayProcessor> },
    { "reverb",      "Orvan Reverb",            false, false, &make<ReverbProcessor> },
    { "chorus",      "Orvan Chorus",            false, false, &make<ChorusProcessor> },
    { "filter",      "Orvan Filtro",            false, false, &make<FilterProcessor> },
    { "distortion",  "Orvan Saturação",         false, false, &make<DistortionProcessor> },
    { "utility",     "Orvan Utilitário",        false, false, &make<UtilityProcessor> },
    { "convolution", "Orvan Convolução (IR)",   false, true,  &make<ConvolutionProcessor> },
    { "multiband",   "Orvan Multibanda",        false, true,  &make<MultibandProcessor> },
    { "pitch",       "Orvan Pitch",             false, true,  &make<PitchProcessor> },
    { "tuner",       "Orvan Afinador",          false, true,  &make<TunerProcessor> },
    { "synth",       "Orvan Synth",             true,  false, &make<SynthProcessor> },
};

std::unique_ptr<BuiltinProcessor> createFromTable (const juce::String& id, bool extended)
{
    for (const auto& entry : entries)
        if (entry.extended == extended && id == entry.id)
            return entry.create != nullptr ? entry.create() : nullptr;

    return nullptr;
}
} // namespace

std::unique_ptr<BuiltinProcessor> createBuiltinProcessor (const juce::String& id)
{
    if (auto processor = createFromTable (id, false))
        return processor;

    return createExtendedProcessor (id);
}

std::unique_ptr<BuiltinProcessor> createExtendedProcessor (juce::String id)
{
    return createFromTable (id, true);
}

const std::vector<BuiltinInfo>& listBuiltinProcessors()
{
    static const std::vector<BuiltinInfo> list = []
    {
        std::vector<BuiltinInfo> result;

        for (const auto& entry : entries)
            result.push_back ({ entry.id, juce::String::fromUTF8 (entry.name), entry.isInstrument });

        return result;
    }();

    return list;
}
