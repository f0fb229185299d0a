#include "engine/RatePitch.h"

#include "engine/MediaSource.h"

#include <cmath>
#include <vector>

namespace
{
constexpr double minimumRate = 0.05;
constexpr double maximumRate = 20.0;
constexpr double maximumSemitones = 48.0;
constexpr double unityTolerance = 0.000001;

// Outside this range the stretch windows degenerate: below it the hop becomes
// zero, far above it the window alone takes gigabytes.
constexpr double lowestStretchRate = 1000.0;
constexpr double highestStretchRate = 1000000.0;

// One extra sample of interpolator history is read past the last input
// sample; the zeros keep the final output samples inside the scratch array.
constexpr int resampleTailZeros = 8;

struct StretchSizes
{
    int window = 0;      // W: analysis and synthesis frame length
    int hop = 0;         // H: output hop, half a window
    int seek = 0;        // D: how far from the nominal position the search looks
    int correlation = 0; // C: samples compared per candidate
};

juce::AudioBuffer<float> refuse (juce::String& error, const juce::String& message)
{
    error = message;
    return {};
}

juce::String tooLongMessage()
{
    return juce::String::fromUTF8 ("O áudio processado ficaria longo demais: mais de ")
           + juce::String (maxMediaSamples) + " amostras por canal.";
}

bool findResampledLength (int numSamples, double ratio, int& length, juce::String& error)
{
    if (! std::isfinite (ratio) || ratio <= 0.0)
    {
        error = juce::String::fromUTF8 ("A razão de velocidade precisa ser um número positivo.");
        return false;
    }

    const double wanted = std::floor ((double) numSamples / ratio);

    if (! (wanted <= (double) maxMediaSamples))
    {
        error = tooLongMessage();
        return false;
    }

    length = juce::jmax (1, (int) wanted);
    return true;
}

bool stretchIsCopy (int numSamples, double factor)
{
    return std::abs (factor - 1.0) < unityTolerance || numSamples == 0;
}

bool checkStretchFactor (double factor, juce::String& error)
{
    if (std::isfinite (factor) && factor > 0.0)
        return true;

    error = juce::String::fromUTF8 ("O fator de duração precisa ser um número positivo.");
    return false;
}

bool findStretchedLength (int numSamples, double factor, int& length, juce::String& error)
{
    const double wanted = std::ceil ((double) numSamples * factor);

    if (! (wanted <= (double) maxMediaSamples))
    {
        error = tooLongMessage();
        return false;
    }

    length = (int) wanted;
    return true;
}

bool findStretchSizes (double sampleRate, StretchSizes& sizes, juce::String& error)
{
    if (! (sampleRate >= lowestStretchRate && sampleRate <= highestStretchRate))
    {
        error = "A taxa de amostragem de " + juce::String (sampleRate)
                + juce::String::fromUTF8 (" Hz não pode ser processada: ela precisa estar entre ")
                + juce::String ((int) lowestStretchRate) + " e " + juce::String ((int) highestStretchRate) + " Hz.";
        return false;
    }

    sizes.window = juce::nextPowerOfTwo ((int) (0.046 * sampleRate));
    sizes.hop = sizes.window / 2;
    sizes.seek = juce::jmax (16, (int) (0.006 * sampleRate));
    sizes.correlation = sizes.window / 4;
    return true;
}

juce::AudioBuffer<float> resampleToLength (const juce::AudioBuffer<float>& input, double ratio, int length)
{
    const int numChannels = input.getNumChannels();
    const int numSamples = input.getNumSamples();

    juce::AudioBuffer<float> output (numChannels, length);
    std::vector<float> scratch ((size_t) numSamples + resampleTailZeros, 0.0f);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        std::copy_n (input.getReadPointer (ch), numSamples, scratch.begin());

        juce::LagrangeInterpolator interpolator;
        interpolator.process (ratio, scratch.data(), output.getWritePointer (ch), length);
    }

    return output;
}

// Products of two floats are exact in double precision; four partial sums
// keep the additions from waiting on one another.
double dotProduct (const float* a, const float* b, int count)
{
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    int j = 0;

    for (; j + 4 <= count; j += 4)
    {
        s0 += (double) a[j] * (double) b[j];
        s1 += (double) a[j + 1] * (double) b[j + 1];
        s2 += (double) a[j + 2] * (double) b[j + 2];
        s3 += (double) a[j + 3] * (double) b[j + 3];
    }

    for (; j < count; ++j)
        s0 += (double) a[j] * (double) b[j];

    return (s0 + s1) + (s2 + s3);
}

juce::AudioBuffer<float> stretchToLength (const juce::AudioBuffer<float>& input, const StretchSizes& sizes,
                                          double factor, int outputLength,
                                          const std::function<bool (double)>& progress, juce::String& error)
{
    const int numChannels = input.getNumChannels();
    const int numSamples = input.getNumSamples();
    const int window = sizes.window;
    const int hop = sizes.hop;
    const int seek = sizes.seek;
    const int correlation = sizes.correlation;
    const int numFrames = outputLength / hop + 1;
    const double analysisHop = (double) hop / factor;

    // The guide is padded with zeros on both sides so that every candidate and
    // every reference segment can be read without bounds checks; the nominal
    // positions grow with the frame index, so the last one bounds them all.
    // Since only every second guide sample is compared, the guide is kept as
    // its even and its odd samples, which makes every comparison contiguous.
    const juce::int64 lastNominal = std::llrint ((double) (numFrames - 1) * analysisHop);
    const juce::int64 leftPad = seek;
    const juce::int64 guideEnd = juce::jmax ((juce::int64) numSamples,
                                             lastNominal + seek + hop + correlation + 1);
    const size_t phaseLength = (size_t) ((leftPad + guideEnd) / 2 + 1);
    std::vector<float> guidePhases[2] = { std::vector<float> (phaseLength, 0.0f),
                                          std::vector<float> (phaseLength, 0.0f) };

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const float* src = input.getReadPointer (ch);

        for (int k = 0; k < numSamples; ++k)
        {
            const auto padded = (size_t) (leftPad + k);
            guidePhases[padded & 1][padded >> 1] += src[k];
        }
    }

    // Every second guide sample from position t on, t being at least -seek.
    const auto guideFrom = [&] (juce::int64 t)
    {
        const auto padded = (size_t) (leftPad + t);
        return guidePhases[padded & 1].data() + (padded >> 1);
    };

    const int comparedSamples = (correlation + 1) / 2;

    std::vector<float> hann ((size_t) window);

    for (int m = 0; m < window; ++m)
        hann[(size_t) m] = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) m / (float) window);

    // What a frame writes past the output length would be cut afterwards, so it
    // is never written and the work arrays need no tail.
    juce::AudioBuffer<float> output (numChannels, outputLength);
    output.clear();
    std::vector<float> windowSum ((size_t) outputLength, 0.0f);

    juce::int64 previousChosen = 0;

    for (int i = 0; i < numFrames; ++i)
    {
        if (progress && i % 64 == 0 && ! progress ((double) i / (double) numFrames))
            return refuse (error, "O processamento de taxa e tom foi interrompido.");

        const juce::int64 outPos = (juce::int64) i * hop;
        const juce::int64 nominal = std::llrint ((double) i * analysisHop);
        juce::int64 chosen = nominal;

        if (i > 0)
        {
            // The best continuation of the previous frame's input segment,
            // searched at every second offset and compared at every second sample.
            const float* reference = guideFrom (previousChosen + hop);
            double bestScore = -1.0e30;

            for (int k = -seek; k <= seek; k += 2)
            {
                const double score = dotProduct (guideFrom (nominal + k), reference, comparedSamples);

                if (score > bestScore)
                {
                    bestScore = score;
                    chosen = nominal + k;
                }
            }
        }

        previousChosen = chosen;

        const int writeEnd = (int) juce::jmin ((juce::int64) window, (juce::int64) outputLength - outPos);
        float* sum = windowSum.data() + outPos;

        for (int j = 0; j < writeEnd; ++j)
            sum[j] += hann[(size_t) j];

        const int readStart = (int) juce::jmax ((juce::int64) 0, -chosen);
        const int readEnd = (int) juce::jmin ((juce::int64) writeEnd, (juce::int64) numSamples - chosen);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const float* src = input.getReadPointer (ch);
            float* dst = output.getWritePointer (ch) + outPos;

            for (int j = readStart; j < readEnd; ++j)
                dst[j] += src[chosen + j] * hann[(size_t) j];
        }
    }

    for (int ch = 0; ch < numChannels; ++ch)
    {
        float* dst = output.getWritePointer (ch);

        for (int k = 0; k < outputLength; ++k)
            if (windowSum[(size_t) k] > 0.001f)
                dst[k] /= windowSum[(size_t) k];
    }

    return output;
}
} // namespace

juce::AudioBuffer<float> resampleBuffer (const juce::AudioBuffer<float>& input, double ratio, juce::String& error)
{
    int length = 0;

    if (! findResampledLength (input.getNumSamples(), ratio, length, error))
        return {};

    return resampleToLength (input, ratio, length);
}

juce::AudioBuffer<float> resampleBuffer (const juce::AudioBuffer<float>& input, double ratio)
{
    juce::String ignored;
    return resampleBuffer (input, ratio, ignored);
}

juce::AudioBuffer<float> timeStretch (const juce::AudioBuffer<float>& input, double sampleRate, double factor,
                                      const std::function<bool (double)>& progress, juce::String& error)
{
    if (! checkStretchFactor (factor, error))
        return {};

    if (stretchIsCopy (input.getNumSamples(), factor))
        return juce::AudioBuffer<float> (input);

    int length = 0;
    StretchSizes sizes;

    if (! findStretchedLength (input.getNumSamples(), factor, length, error)
        || ! findStretchSizes (sampleRate, sizes, error))
        return {};

    return stretchToLength (input, sizes, factor, length, progress, error);
}

juce::AudioBuffer<float> timeStretch (const juce::AudioBuffer<float>& input, double sampleRate, double factor,
                                      const std::function<bool (double)>& progress)
{
    juce::String ignored;
    return timeStretch (input, sampleRate, factor, progress, ignored);
}

juce::AudioBuffer<float> applyRateAndPitch (const juce::AudioBuffer<float>& input, double sampleRate,
                                            double rate, double semitones, bool preservePitch,
                                            const std::function<bool (double)>& progress,
                                            juce::String& error)
{
    if (std::isnan (rate) || std::isnan (semitones))
        return refuse (error, juce::String::fromUTF8 ("A taxa de reprodução e o deslocamento de tom precisam ser números válidos."));

    rate = juce::jlimit (minimumRate, maximumRate, rate);
    semitones = juce::jlimit (-maximumSemitones, maximumSemitones, semitones);

    const double pitchFactor = std::pow (2.0, semitones / 12.0);
    const double speedRatio = preservePitch ? pitchFactor : pitchFactor * rate;
    const double stretchFactor = speedRatio / rate;
    const bool resamples = std::abs (speedRatio - 1.0) > unityTolerance;

    // Every size is worked out before any processing, so that a result too long
    // to hold is refused without first building the intermediate buffer.
    int resampledLength = input.getNumSamples();

    if (resamples && ! findResampledLength (input.getNumSamples(), speedRatio, resampledLength, error))
        return {};

    const bool stretches = ! stretchIsCopy (resampledLength, stretchFactor);
    int stretchedLength = resampledLength;
    StretchSizes sizes;

    if (stretches
        && (! findStretchedLength (resampledLength, stretchFactor, stretchedLength, error)
            || ! findStretchSizes (sampleRate, sizes, error)))
        return {};

    if (! resamples)
    {
        if (! stretches)
            return juce::AudioBuffer<float> (input);

        return stretchToLength (input, sizes, stretchFactor, stretchedLength, progress, error);
    }

    auto resampled = resampleToLength (input, speedRatio, resampledLength);

    if (! stretches)
        return resampled;

    return stretchToLength (resampled, sizes, stretchFactor, stretchedLength, progress, error);
}

juce::AudioBuffer<float> applyRateAndPitch (const juce::AudioBuffer<float>& input, double sampleRate,
                                            double rate, double semitones, bool preservePitch,
                                            const std::function<bool (double)>& progress)
{
    juce::String ignored;
    return applyRateAndPitch (input, sampleRate, rate, semitones, preservePitch, progress, ignored);
}
