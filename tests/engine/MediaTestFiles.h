#pragma once

#include "TestSupport.h"

namespace mediatest
{
// Channel c is a sine of 220 * (c + 1) Hz at half scale, so every channel differs.
inline juce::AudioBuffer<float> makeTestSignal (int numChannels, int numSamples, double sampleRate)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * (c + 1) * i
                                                             / sampleRate));

    return buffer;
}

// Writes the buffer with one of JUCE's writers; quality is the Ogg quality index.
inline bool writeAudioFile (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& buffer,
                            double sampleRate, int bits, int quality = 0)
{
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> out (file.createOutputStream());

    if (out == nullptr)
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (out.get(), sampleRate, (unsigned int) buffer.getNumChannels(), bits, {}, quality));

    if (writer == nullptr)
        return false;

    out.release();
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

inline bool writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    juce::WavAudioFormat wav;
    return writeAudioFile (wav, file, buffer, sampleRate, 32);
}

// The largest difference between the first channels and samples of two buffers.
inline float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int numChannels,
                            int numSamples)
{
    float worst = 0.0f;

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            worst = std::max (worst, std::abs (a.getSample (c, i) - b.getSample (c, i)));

    return worst;
}

// The unsupported-format text, written out here so that a change of it shows.
inline juce::String expectedUnsupportedMessage (const juce::String& fileName)
{
    return juce::String::fromUTF8 ("Formato não suportado ou arquivo danificado: ") + fileName
         + "\n\nFormatos aceitos: WAV, AIFF, FLAC, OGG, MP3, M4A/AAC, MP4, WMA. Para outros formatos (WebM, Opus...), "
           "instale o ffmpeg.";
}
} // namespace mediatest
