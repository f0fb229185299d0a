#include "effects/Convolution.h"

#include "platform/RegularFile.h"

#include <cmath>

const juce::Identifier ConvolutionProcessor::irFileProperty ("irFile");

namespace
{
int predelayRingLength (double sampleRate) { return (int) std::floor (0.25 * sampleRate) + 2; }

// Impulse responses longer than this are cut: no room rings for a minute, and
// a compressed file's header can claim any length.
constexpr double longestIrSeconds = 60.0;
constexpr double highestIrRate = 384000.0;

// How many frames of the file to load: what its header claims, but never more
// than its bytes can hold (a WAV or AIFF cut short, or a damaged header, claims
// far more) nor the longest impulse response. A file that exists but does not
// decode (or holds no samples) would reach the convolution's loader as an
// empty buffer at rate 0; it gets 0 and counts as no file at all, so the
// synthetic room plays instead.
juce::int64 irFramesToLoad (const juce::File& file)
{
    // A named pipe or a device would keep the reader waiting.
    if (! isRegularFile (file))
        return 0;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr || reader->lengthInSamples <= 0 || ! (reader->sampleRate > 0.0) || reader->numChannels <= 0)
        return 0;

    auto frames = reader->lengthInSamples;
    const auto format = reader->getFormatName();

    if (format == juce::WavAudioFormat().getFormatName() || format == juce::AiffAudioFormat().getFormatName())
    {
        // The header bytes count as data here, so a complete file is never cut.
        const auto bytesPerFrame = (juce::int64) reader->numChannels * (juce::int64) (reader->bitsPerSample / 8);

        if (bytesPerFrame > 0)
            frames = std::min (frames, file.getSize() / bytesPerFrame);
    }

    const auto longest = (juce::int64) (longestIrSeconds * std::min (reader->sampleRate, highestIrRate));
    return std::min (frames, longest);
}
} // namespace

ConvolutionProcessor::ConvolutionProcessor()
    : BuiltinProcessor ("convolution", juce::String::fromUTF8 ("Orvan Convolução"), createLayout(), false)
{
    mixParam = params.getRawParameterValue ("mix");
    predelayParam = params.getRawParameterValue ("predelay");
    lowCutParam = params.getRawParameterValue ("lowcut");
    gainParam = params.getRawParameterValue ("gain");

    lowCut.setType (juce::dsp::StateVariableTPTFilterType::highpass);
}

ConvolutionProcessor::~ConvolutionProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout ConvolutionProcessor::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (floatParam ("mix", "Mix", { 0.0f, 100.0f }, 30.0f, "%"));
    layout.add (floatParam ("predelay", juce::String::fromUTF8 ("Pré-atraso"), { 0.0f, 200.0f }, 0.0f, "ms"));
    layout.add (floatParam ("lowcut", "Corte de graves", geometricRange (20.0f, 1000.0f), 20.0f, "Hz"));
    layout.add (floatParam ("gain", "Ganho do efeito", { -24.0f, 12.0f }, 0.0f, "dB"));
    return layout;
}

double ConvolutionProcessor::getTailLengthSeconds() const { return 6.0; }

juce::AudioProcessorEditor* ConvolutionProcessor::createEditor() { return new ConvolutionEditor (*this); }

void ConvolutionProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    preparedBlockSize = maximumBlockSize < 2 ? 1 : maximumBlockSize;

    const juce::dsp::ProcessSpec processSpec { sampleRate, (juce::uint32) preparedBlockSize, 2 };

    lowCut.prepare (processSpec);
    lowCut.setType (juce::dsp::StateVariableTPTFilterType::highpass);

    wetBuffer.setSize (2, preparedBlockSize);
    predelayBuffer.setSize (2, predelayRingLength (sampleRate));

    // The load is queued before the convolution is prepared: preparing runs the
    // queued load at once, so the first block already plays the right room
    // (an offline render must not depend on when the loader gets to it).
    loadIr();
    handPendingIrToConvolution();
    convolution.prepare (processSpec);
    reset();
}

void ConvolutionProcessor::reset()
{
    // The room stays loaded; what it still rings with, and the predelay, go.
    predelayBuffer.clear();
    predelayPos = 0;
    lowCut.reset();
    convolution.reset();
}

juce::String ConvolutionProcessor::getIrPath() const
{
    return params.state.getProperty (irFileProperty).toString();
}

juce::File ConvolutionProcessor::getUsableIrFile() const
{
    const auto path = getIrPath();

    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return {};

    const juce::File file (path);
    return irFramesToLoad (file) > 0 ? file : juce::File();
}

juce::AudioBuffer<float> ConvolutionProcessor::makeSyntheticRoom (double rate)
{
    const int length = std::max (16, (int) std::floor (1.8 * rate));
    juce::AudioBuffer<float> room (2, length);
    juce::Random random (1234);

    // One generator runs through both channels, so left and right differ.
    for (int ch = 0; ch < 2; ++ch)
    {
        auto* samples = room.getWritePointer (ch);

        for (int i = 0; i < length; ++i)
        {
            const float r = random.nextFloat();
            samples[i] = std::exp (-6.9f * (float) i / (float) length) * (2.0f * r - 1.0f);
        }
    }

    return room;
}

void ConvolutionProcessor::loadIr()
{
    IrRequest next;
    next.pending = true;
    next.file = getUsableIrFile();
    next.frames = next.file != juce::File() ? irFramesToLoad (next.file) : 0;
    next.fromFile = next.frames > 0;

    if (! next.fromFile)
    {
        next.room = makeSyntheticRoom (sampleRate);
        next.roomRate = sampleRate;
    }

    {
        const juce::SpinLock::ScopedLockType lock (requestLock);
        std::swap (request, next);
    }
    // An older request that was never picked up is released here, off the audio thread.
}

void ConvolutionProcessor::handPendingIrToConvolution() noexcept
{
    const juce::SpinLock::ScopedTryLockType lock (requestLock);

    if (! lock.isLocked() || ! request.pending)
        return;

    request.pending = false;

    // Both calls only queue the work for the loader thread; the room buffer is
    // moved, so nothing is copied or allocated here.
    if (request.fromFile)
        convolution.loadImpulseResponse (request.file, juce::dsp::Convolution::Stereo::yes,
                                         juce::dsp::Convolution::Trim::yes, (size_t) request.frames,
                                         juce::dsp::Convolution::Normalise::yes);
    else
        convolution.loadImpulseResponse (std::move (request.room), request.roomRate,
                                         juce::dsp::Convolution::Stereo::yes,
                                         juce::dsp::Convolution::Trim::no,
                                         juce::dsp::Convolution::Normalise::yes);
}

int ConvolutionProcessor::getCurrentIrLength() const { return convolution.getCurrentIRSize(); }

void ConvolutionProcessor::setIrFile (const juce::File& file)
{
    params.state.setProperty (irFileProperty, file.getFullPathName(), nullptr);
    loadIr();
}

juce::StringArray ConvolutionProcessor::filesNamedBy (const juce::ValueTree& state) const
{
    const auto path = state.getProperty (irFileProperty).toString();
    return path.isNotEmpty() ? juce::StringArray (path) : juce::StringArray();
}

void ConvolutionProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    BuiltinProcessor::setStateInformation (data, sizeInBytes);
    loadIr();
}

void ConvolutionProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int n = buffer.getNumSamples();

    if (n < 1)
        return;

    handPendingIrToConvolution();

    if (wetBuffer.getNumSamples() < n)
        wetBuffer.setSize (2, n, false, false, true);

    const int ringLength = predelayBuffer.getNumSamples();
    const int delay = juce::jlimit (0, ringLength - 1,
                                    (int) std::floor (predelayParam->load (std::memory_order_relaxed) * 0.001 * sampleRate));

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto* in = buffer.getReadPointer (ch);
        auto* ring = predelayBuffer.getWritePointer (ch);
        auto* wet = wetBuffer.getWritePointer (ch);
        int w = predelayPos;

        for (int i = 0; i < n; ++i)
        {
            ring[w] = in[i];
            wet[i] = ring[(w + ringLength - delay) % ringLength];
            w = (w + 1) % ringLength;
        }
    }

    predelayPos = (predelayPos + n) % ringLength;

    // The convolution was prepared for blocks of at most `preparedBlockSize`.
    juce::dsp::AudioBlock<float> wetBlock (wetBuffer);
    for (int start = 0; start < n; start += preparedBlockSize)
    {
        auto piece = wetBlock.getSubBlock ((size_t) start, (size_t) std::min (preparedBlockSize, n - start));
        convolution.process (juce::dsp::ProcessContextReplacing<float> (piece));
    }

    lowCut.setCutoffFrequency (lowCutParam->load (std::memory_order_relaxed));
    for (int ch = 0; ch < 2; ++ch)
    {
        auto* wet = wetBuffer.getWritePointer (ch);
        for (int i = 0; i < n; ++i)
            wet[i] = lowCut.processSample (ch, wet[i]);
    }
    lowCut.snapToZero();

    const float mix = mixParam->load (std::memory_order_relaxed) / 100.0f;
    const float wetGain = juce::Decibels::decibelsToGain (gainParam->load (std::memory_order_relaxed));

    for (int ch = 0; ch < 2; ++ch)
    {
        buffer.applyGain (ch, 0, n, 1.0f - mix);
        buffer.addFrom (ch, 0, wetBuffer, ch, 0, n, wetGain * mix);
    }
}

//==============================================================================
ConvolutionEditor::ConvolutionEditor (ConvolutionProcessor& p)
    : ExtendedEditor (p, 40),
      convolutionProcessor (p)
{
    addAndMakeVisible (loadButton);
    addAndMakeVisible (clearButton);
    addAndMakeVisible (irLabel);
    irLabel.setColour (juce::Label::textColourId, juce::Colour (0xffffffff));

    loadButton.onClick = [this] { chooseFile(); };
    clearButton.onClick = [this]
    {
        convolutionProcessor.params.state.setProperty (ConvolutionProcessor::irFileProperty, juce::String(), nullptr);
        convolutionProcessor.loadIr();
        updateIrLabel();
    };

    updateIrLabel();
    applyDefaultSize();
}

ConvolutionEditor::~ConvolutionEditor() = default;

void ConvolutionEditor::layoutExtra (juce::Rectangle<int> strip)
{
    loadButton.setBounds (strip.removeFromLeft (110));
    strip.removeFromLeft (6);
    clearButton.setBounds (strip.removeFromLeft (80));
    strip.removeFromLeft (8);
    irLabel.setBounds (strip);
}

void ConvolutionEditor::updateIrLabel()
{
    const auto file = convolutionProcessor.getUsableIrFile();

    irLabel.setText (file != juce::File() ? file.getFileName()
                                          : juce::String::fromUTF8 ("Sala sintética (sem arquivo)"),
                     juce::dontSendNotification);
}

void ConvolutionEditor::chooseFile()
{
    const auto path = convolutionProcessor.getIrPath();
    const auto start = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();

    juce::Component::SafePointer<ConvolutionEditor> safeThis (this);
    chooseFileToOpen ("Resposta ao impulso (IR)", start, "*.wav;*.aif;*.aiff;*.flac", [safeThis] (juce::File chosen)
    {
        if (safeThis == nullptr)
            return;

        if (chosen.existsAsFile())
        {
            safeThis->convolutionProcessor.setIrFile (chosen);
            safeThis->updateIrLabel();
        }
    });
}
