#pragma once

#include "effects/BuiltinProcessor.h"
#include "effects/ExtendedEditor.h"

// Convolution reverb. The impulse response is an audio file chosen by the
// user or, when there is no usable file, a synthetic room made for the current
// sample rate. The wet signal gets a predelay and a low cut before it is mixed
// with the dry one.
//
// Impulse responses are decoded and turned into convolution engines on the
// convolution's own background loader. A new one is asked for on the message
// thread (`loadIr`) and handed to the convolution by the processing thread at
// the start of its next block, because the convolution's loading calls must
// not interleave with its processing; the hand-over slot is only try-locked
// there, so processing never waits.
class ConvolutionProcessor : public BuiltinProcessor
{
public:
    ConvolutionProcessor();
    ~ConvolutionProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using BuiltinProcessor::processBlock;

    double getTailLengthSeconds() const override;
    juce::AudioProcessorEditor* createEditor() override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // Reloads the impulse response from "irFile", or makes the synthetic room.
    void loadIr();

    // Stores the file's full path as "irFile" (outside any undo history) and loads it.
    void setIrFile (const juce::File& file);

    // "irFile" as stored; kept even while the file is missing.
    juce::String getIrPath() const;

    // The stored file when it exists and can be decoded; otherwise none, and
    // the synthetic room plays.
    juce::File getUsableIrFile() const;

    // The room played without a file: 1.8 s (at least 16 samples) of noise
    // falling by 60 dB, the same for every call at one sample rate.
    static juce::AudioBuffer<float> makeSyntheticRoom (double sampleRate);

    // Length of the impulse response the convolution is running with. Read it
    // on the processing thread or while nothing is processed.
    int getCurrentIrLength() const;

    static const juce::Identifier irFileProperty;

protected:
    juce::StringArray filesNamedBy (const juce::ValueTree& state) const override;

private:
    void handPendingIrToConvolution() noexcept;

    juce::dsp::Convolution convolution;
    juce::dsp::StateVariableTPTFilter<float> lowCut;
    juce::AudioBuffer<float> wetBuffer;
    juce::AudioBuffer<float> predelayBuffer;
    int predelayPos = 0;
    int preparedBlockSize = 1;
    double sampleRate = 48000.0;

    // What `loadIr` asked for, waiting for the processing thread.
    struct IrRequest
    {
        bool pending = false;
        bool fromFile = false;
        juce::File file;
        juce::int64 frames = 0;         // of the file, bounded by its bytes
        juce::AudioBuffer<float> room;
        double roomRate = 0.0;
    };

    juce::SpinLock requestLock;
    IrRequest request;

    std::atomic<float>* mixParam = nullptr;
    std::atomic<float>* predelayParam = nullptr;
    std::atomic<float>* lowCutParam = nullptr;
    std::atomic<float>* gainParam = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConvolutionProcessor)
};

//==============================================================================
// The generic editor with a strip to choose the impulse-response file.
class ConvolutionEditor : public ExtendedEditor
{
public:
    explicit ConvolutionEditor (ConvolutionProcessor& processor);
    ~ConvolutionEditor() override;

    void layoutExtra (juce::Rectangle<int> strip) override;

    // Shows the file in use, or that the synthetic room plays. Changes only at
    // construction and after this editor's own buttons.
    void updateIrLabel();

    juce::TextButton loadButton { "Carregar IR..." };
    juce::TextButton clearButton { "Sem IR" };
    juce::Label irLabel;

private:
    void chooseFile();

    ConvolutionProcessor& convolutionProcessor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConvolutionEditor)
};
