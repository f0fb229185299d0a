/*
 * Creates the built-in processors by id and lists them for display, both from one constant table.
 * A lookup walks the rows and calls the matching row's create function, while the list copies id,
 * name and instrument flag from the same rows, so an id taken from the list can be created.
 */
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

// Gives each processor class a function of the same signature, so that a plain pointer to it fits
// in a table row.
template <typename Processor>
std::unique_ptr<BuiltinProcessor> make()
{
    return std::make_unique<Processor>();
}

struct Entry
{
    const char* id; // stored in projects as the effect's type: never renamed
    const char* name; // UTF-8
    bool isInstrument;
    CreateFunction create;
};

// Every built-in, one row each, in menu order. A new processor is one more
// row here and its header above.
const Entry entries[] = {
    { "eq",          "Orvan EQ",              false, &make<EqProcessor> },
    { "comp",        "Orvan Compressor",      false, &make<CompressorProcessor> },
    { "gate",        "Orvan Gate",            false, &make<GateProcessor> },
    { "limiter",     "Orvan Limiter",         false, &make<LimiterProcessor> },
    { "delay",       "Orvan Delay",           false, &make<DelayProcessor> },
    { "reverb",      "Orvan Reverb",          false, &make<ReverbProcessor> },
    { "chorus",      "Orvan Chorus",          false, &make<ChorusProcessor> },
    { "filter",      "Orvan Filtro",          false, &make<FilterProcessor> },
    { "distortion",  "Orvan Saturação",       false, &make<DistortionProcessor> },
    { "utility",     "Orvan Utilitário",      false, &make<UtilityProcessor> },
    { "convolution", "Orvan Convolução (IR)", false, &make<ConvolutionProcessor> },
    { "multiband",   "Orvan Multibanda",      false, &make<MultibandProcessor> },
    { "pitch",       "Orvan Pitch",           false, &make<PitchProcessor> },
    { "tuner",       "Orvan Afinador",        false, &make<TunerProcessor> },
    { "synth",       "Orvan Synth",           true,  &make<SynthProcessor> },
};
} // namespace

std::unique_ptr<BuiltinProcessor> createBuiltinProcessor (const juce::String& id)
{
    // The comparison is by text and the first match wins, so ids must be unique; "EQ" matches no
    // row and ends in the null below.
    for (const auto& entry : entries)
        if (id == entry.id)
            return entry.create();

    return nullptr;
}

const std::vector<BuiltinInfo>& listBuiltinProcessors()
{
    // A local static is initialised once, even if two threads arrive together, and the returned
    // reference stays valid until the program exits.
    static const std::vector<BuiltinInfo> list = []
    {
        std::vector<BuiltinInfo> result;

        // Names hold accented letters, so they are decoded as UTF-8; the ids are plain ASCII and
        // convert directly.
        for (const auto& entry : entries)
            result.push_back ({ entry.id, juce::String::fromUTF8 (entry.name), entry.isInstrument });

        return result;
    }();

    return list;
}
