/*
 * Restores arbitrary bytes into an effect, saves what it made of them, restores that save and
 * compares a second save with it, then runs one block. Each effect is built on first use and kept,
 * so settings left by one input are still there for the next. The seeds are states of freshly
 * built effects in the same layout.
 */
#include "FuzzTarget.h"

#include "effects/BuiltinFactory.h"

#include <map>

// The first byte picks a built-in effect, the rest is handed to it as a saved
// state. A state it accepts must survive a second round trip unchanged, and the
// effect must then process a block.
namespace
{
BuiltinProcessor& processorFor (size_t index)
{
    static auto& processors = *new std::map<size_t, std::unique_ptr<BuiltinProcessor>>();
    auto& slot = processors[index];

    if (slot == nullptr)
    {
        slot = createBuiltinProcessor (listBuiltinProcessors()[index].id);
        slot->setPlayConfigDetails (2, 2, 48000.0, 256);
        slot->prepareToPlay (48000.0, 256);
    }

    return *slot;
}

juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}
} // namespace

void orvanFuzzOne (const std::uint8_t* data, size_t size)
{
    if (size == 0)
        return;

    const auto& list = listBuiltinProcessors();
    // The remainder keeps any byte inside the list: with 10 effects, 23 picks index 3.
    auto& processor = processorFor (data[0] % list.size());

    processor.setStateInformation (data + 1, (int) (size - 1));
    // This first save is the reference, since the input itself may be damaged or incomplete.
    const auto once = stateOf (processor);
    processor.setStateInformation (once.getData(), (int) once.getSize());

    if (stateOf (processor) != once)
        orvanfuzz::fuzzFailure ("a restored state changed on its second round trip");

    juce::AudioBuffer<float> buffer (std::max (2, processor.getTotalNumInputChannels()), 256);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    processor.processBlock (buffer, midi);
}

void orvanFuzzSeeds (const juce::File& folder)
{
    const auto& list = listBuiltinProcessors();

    for (size_t i = 0; i < list.size(); ++i)
    {
        auto processor = createBuiltinProcessor (list[i].id);
        juce::MemoryOutputStream seed;
        // For an index below 256 the remainder in orvanFuzzOne gives i back, so the seed reaches
        // the effect that saved it.
        seed.writeByte ((char) i);
        const auto state = stateOf (*processor);
        seed.write (state.getData(), state.getSize());
        orvanfuzz::writeSeed (folder, list[i].id + ".state", seed.getMemoryBlock());
    }
}
