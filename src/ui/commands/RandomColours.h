#pragma once

#include "OrvanJuce.h"

// The random colours of the item and track colour commands, with a seed
// that tests set so that the colours can be checked. Message thread.
class RandomColours
{
public:
    // Seeds every later random; unset: a random seed each time.
    void setSeed (juce::int64 newSeed) { seed = newSeed; seeded = true; }

    // A fresh random from the seed, or an unseeded one.
    juce::Random makeRandom() const { return seeded ? juce::Random (seed) : juce::Random(); }

    // The colour from three draws of the random.
    static juce::Colour next (juce::Random& random);

private:
    juce::int64 seed = 0;
    bool seeded = false;
};
