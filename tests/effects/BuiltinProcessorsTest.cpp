#include "AllocationCounter.h"
#include "TestSupport.h"
#include "effects/BuiltinFactory.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

// What every built-in owes its host, checked over the factory's whole list:
// its state restores every parameter in a fresh instance, and its audio
// callback never allocates. The parameter tables themselves and each
// processor's sound are checked in the processors' own tests.
namespace
{
// Every built-in the factory lists, each one made; a failure names the id.
std::vector<std::pair<juce::String, std::unique_ptr<BuiltinProcessor>>> everyBuiltin()
{
    std::vector<std::pair<juce::String, std::unique_ptr<BuiltinProcessor>>> all;

    for (const auto& info : listBuiltinProcessors())
    {
        auto processor = createBuiltinProcessor (info.id);
        EXPECT_NE (processor, nullptr) << info.id;
        all.emplace_back (info.id, std::move (processor));
    }

    return all;
}

juce::RangedAudioParameter& parameterAt (BuiltinProcessor& processor, int index)
{
    return *dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
}

// The normalised value of what the parameter holds: a switch set to 0.37
// holds "off", which is 0.
float legalValue (const juce::RangedAudioParameter& p)
{
    return p.convertTo0to1 (p.convertFrom0to1 (p.getValue()));
}

// The normalised value a setting gives parameter i. Away from the default:
// high for parameters whose default is low and the other way round, spread a
// little per index so that no two parameters share a value by accident.
using Setting = float (*) (const juce::RangedAudioParameter& parameter, int index);

float awayFromDefault (const juce::RangedAudioParameter& p, int i)
{
    return p.getDefaultValue() < 0.5f ? 0.9f - 0.03f * (float) i : 0.1f + 0.03f * (float) i;
}

float sameEverywhere (const juce::RangedAudioParameter&, int) { return 0.37f; }

// Spread over the whole travel, kept clear of the default and snapped to a
// legal value, so that the restored normalised values must match exactly.
float distinct (const juce::RangedAudioParameter& p, int i)
{
    auto target = std::fmod (0.83f + 0.29f * (float) i, 1.0f);

    if (std::abs (target - p.getDefaultValue()) < 0.05f)
        target = 1.0f - target;

    return p.convertTo0to1 (p.convertFrom0to1 (target));
}
} // namespace

TEST (BuiltinProcessors, TheFactoryListsFifteenAndMakesEachOne)
{
    const auto all = everyBuiltin();
    ASSERT_EQ (all.size(), 15u);

    for (const auto& [id, processor] : all)
    {
        ASSERT_NE (processor, nullptr) << id;
        EXPECT_GT (processor->getParameters().size(), 0) << id;

        for (auto* p : processor->getParameters())
            EXPECT_NE (dynamic_cast<juce::RangedAudioParameter*> (p), nullptr) << id;
    }
}

TEST (BuiltinProcessors, StateRoundTripIntoAFreshInstanceRestoresEveryValue)
{
    const std::vector<std::pair<const char*, Setting>> settings {
        { "away from the default", awayFromDefault },
        { "0.37 everywhere", sameEverywhere },
        { "distinct and legal", distinct },
    };

    for (const auto& [settingName, setting] : settings)
    {
        for (auto& [id, original] : everyBuiltin())
        {
            SCOPED_TRACE (id + ", " + settingName);
            ASSERT_NE (original, nullptr);
            const auto count = original->getParameters().size();

            // In real units, as the processor reads them.
            std::vector<float> chosen;

            for (int i = 0; i < count; ++i)
            {
                auto& p = parameterAt (*original, i);
                p.setValueNotifyingHost (setting (p, i));
                chosen.push_back (original->params.getRawParameterValue (p.getParameterID())->load());

                if (setting == awayFromDefault)
                {
                    EXPECT_NE (chosen.back(), p.convertFrom0to1 (p.getDefaultValue())) << p.getParameterID();
                }
            }

            juce::MemoryBlock saved;
            original->getStateInformation (saved);

            auto fresh = createBuiltinProcessor (id);
            ASSERT_NE (fresh, nullptr);
            fresh->setStateInformation (saved.getData(), (int) saved.getSize());

            for (int i = 0; i < count; ++i)
            {
                auto& p = parameterAt (*fresh, i);
                const auto where = p.getParameterID() + " [" + juce::String (i) + "]";
                EXPECT_FLOAT_EQ (fresh->params.getRawParameterValue (p.getParameterID())->load(), chosen[(size_t) i])
                    << where;
                EXPECT_NEAR (legalValue (p), legalValue (parameterAt (*original, i)), 1.0e-6f) << where;

                if (setting == distinct)
                {
                    EXPECT_EQ (p.getValue(), parameterAt (*original, i).getValue()) << where;
                }
            }
        }
    }
}

// Every processor runs a thousand blocks after prepare, its parameters first
// at 0.3 and then moving every fifty blocks, the sidechain in use, and every
// seventh block shorter than announced, without one heap allocation. The synthesiser and the convolution
// reverb also have their own, with notes and an impulse-response swap.
TEST (BuiltinProcessors, ProcessAThousandBlocksWithoutAllocating)
{
    ASSERT_TRUE (orvantest::AllocationScope::isLive());

    for (auto& [id, processor] : everyBuiltin())
    {
        SCOPED_TRACE (id);
        ASSERT_NE (processor, nullptr);

        for (auto* p : processor->getParameters())
            p->setValueNotifyingHost (0.3f);

        const int channels = std::max (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels());
        constexpr int blockSize = 512;
        processor->prepareToPlay (48000.0, blockSize);

        // A steady tone for the first half (so that the tuner and the pitch
        // shifter find a pitch), noise for the second.
        juce::AudioBuffer<float> tone (channels, blockSize), noise (channels, blockSize);
        juce::Random random (3);

        for (int ch = 0; ch < channels; ++ch)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto phase = juce::MathConstants<double>::twoPi * 220.0 * i / 48000.0;
                tone.setSample (ch, i, 0.9f * (float) std::sin (phase));
                noise.setSample (ch, i, 0.8f * (2.0f * random.nextFloat() - 1.0f));
            }
        }

        juce::AudioBuffer<float> buffer (channels, blockSize);
        juce::MidiBuffer midi;
        long allocations = 0;

        for (int block = 0; block < 1000; ++block)
        {
            if (block % 50 == 49)
                for (auto* p : processor->getParameters())
                    p->setValueNotifyingHost (random.nextFloat());

            const int n = block % 7 == 0 ? 100 : blockSize;

            const auto& source = block < 500 ? tone : noise;

            for (int ch = 0; ch < channels; ++ch)
                buffer.copyFrom (ch, 0, source, ch, 0, blockSize);

            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), channels, 0, n);
            orvantest::AllocationScope scope;
            processor->processBlock (view, midi);
            allocations += scope.count();
        }

        EXPECT_EQ (allocations, 0);
    }
}
