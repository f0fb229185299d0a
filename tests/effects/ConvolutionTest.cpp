/*
 * Runs the convolution reverb on impulses, sines and silence and compares the output with what its
 * impulse response predicts. That response is either a synthetic room or a file the user chose,
 * and the processor goes back to the room when the file cannot be used. Where a test sets the file
 * before prepareToPlay, the response is in place as soon as that call returns. A file set later is
 * built in the background, and blocks have to run until it is swapped in, which is what
 * waitForIrLength is for. The editor tests cover the strip with the file buttons.
 */
#include "ProcessorTestSupport.h"

#include "effects/BuiltinFactory.h"
#include "effects/Convolution.h"

#include <algorithm>
#include <optional>
#include <cmath>
#include <cstring>

using namespace processortest;

namespace
{
constexpr int blockSize = 512;

// An impulse on both channels at sample 0, run through the processor.
juce::AudioBuffer<float> impulseResponse (ConvolutionProcessor& processor, int numSamples)
{
    // The input is zero after sample 0, so what comes back in the same buffer is the processor's
    // response itself, cut off at numSamples.
    juce::AudioBuffer<float> audio (2, numSamples);
    audio.clear();
    audio.setSample (0, 0, 1.0f);
    audio.setSample (1, 0, 1.0f);
    processInBlocks (processor, audio, blockSize);
    return audio;
}

// Keeps processing silence until the convolution runs an impulse response of
// the given length (it is built on the convolution's own loader thread).
bool waitForIrLength (ConvolutionProcessor& processor, int length)
{
    juce::AudioBuffer<float> silence (2, blockSize);
    juce::MidiBuffer midi;

    // At most 2000 rounds with 5 ms of sleep each, so about 10 seconds or more pass before a
    // response that never arrives is given up.
    for (int attempt = 0; attempt < 2000; ++attempt)
    {
        // processBlock writes into the buffer it reads, so without clearing, the last output would
        // be the next input.
        silence.clear();
        processor.processBlock (silence, midi);

        if (processor.getCurrentIrLength() == length)
            return true;

        juce::Thread::sleep (5);
    }

    return false;
}

double correlation (const float* a, const float* b, int n)
{
    // A result of 1 means the same shape at any positive scale, so the level has to be checked
    // apart. A silent input gives 0 / 0, a NaN, and that fails EXPECT_GT.
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (int i = 0; i < n; ++i)
    {
        ab += (double) a[i] * b[i];
        aa += (double) a[i] * a[i];
        bb += (double) b[i] * b[i];
    }
    return ab / std::sqrt (aa * bb);
}

double sumOfSquares (const float* a, int n) { return rms (a, n) * rms (a, n) * n; }

// The convolution engine scales an impulse response so that its loudest
// channel has an energy of 0.125²; the expected energy of each channel.
std::array<double, 2> normalisedEnergies (const juce::AudioBuffer<float>& ir)
{
    const double e0 = sumOfSquares (ir.getReadPointer (0), ir.getNumSamples());
    const double e1 = sumOfSquares (ir.getReadPointer (1), ir.getNumSamples());
    // One scale for both channels keeps their balance: energies of 4 and 1 give a scale of
    // 0.015625 / 4 = 0.00390625, and so results of 0.015625 and 0.00390625.
    const double scale = 0.125 * 0.125 / std::max (e0, e1);
    return { e0 * scale, e1 * scale };
}

int firstSampleAbove (const juce::AudioBuffer<float>& b, int channel, float threshold)
{
    for (int i = 0; i < b.getNumSamples(); ++i)
        if (std::abs (b.getSample (channel, i)) > threshold)
            return i;
    return -1;
}

// 300 silent samples, 1200 samples of decaying, channel-specific content,
// 500 silent samples: the engine trims it to the 1200 in the middle.
juce::AudioBuffer<float> makeFileIr()
{
    juce::AudioBuffer<float> ir (2, 2000);
    ir.clear();
    juce::Random random (99);

    for (int i = 0; i < 1200; ++i)
    {
        // Only the sign is random. The size falls from 0.9 to about 0.045, and to half that on the
        // right channel, so none of the 1200 samples is quiet enough to be trimmed as silence.
        const float envelope = 0.9f * std::exp (-3.0f * (float) i / 1200.0f);
        ir.setSample (0, 300 + i, envelope * (random.nextBool() ? 1.0f : -1.0f));
        ir.setSample (1, 300 + i, 0.5f * envelope * (random.nextBool() ? 1.0f : -1.0f));
    }

    return ir;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    // A FileOutputStream appends to a file that exists, so an old one has to go first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, (unsigned int) audio.getNumChannels(), 32, {}, 0));
    // The writer and its stream are destroyed on return, so the file is complete before a test
    // opens it.
    return writer != nullptr && writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

juce::String editorLabel (ConvolutionProcessor& processor)
{
    // A new editor on each call shows the state at this moment; one that is already open may still
    // show an older name.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto* convolutionEditor = dynamic_cast<ConvolutionEditor*> (editor.get());
    return convolutionEditor != nullptr ? convolutionEditor->irLabel.getText() : juce::String ("(no editor)");
}

// fromUTF8 is needed for the accent: juce::String takes a plain char literal as ASCII.
const juce::String syntheticRoomText = juce::String::fromUTF8 ("Sala sintética (sem arquivo)");
} // namespace

TEST (ConvolutionProcessor, SyntheticRoomLengthFollowsTheSampleRateAndIsDeterministic)
{
    struct Case { double rate; int length; };
    // The room lasts 1.8 s: 48000 * 1.8 = 86400. At 8 Hz that would be 14.4 samples, and the
    // length expected is 16.
    const Case cases[] = { { 48000.0, 86400 }, { 44100.0, 79380 }, { 96000.0, 172800 }, { 8.0, 16 } };

    for (const auto& c : cases)
    {
        const auto room = ConvolutionProcessor::makeSyntheticRoom (c.rate);
        ASSERT_EQ (room.getNumChannels(), 2);
        EXPECT_EQ (room.getNumSamples(), c.length) << c.rate;

        const auto again = ConvolutionProcessor::makeSyntheticRoom (c.rate);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (std::memcmp (room.getReadPointer (ch), again.getReadPointer (ch), sizeof (float) * (size_t) c.length), 0);

        EXPECT_NE (std::memcmp (room.getReadPointer (0), room.getReadPointer (1), sizeof (float) * (size_t) c.length), 0);
    }

    // Falls by 60 dB over its length.
    const auto room = ConvolutionProcessor::makeSyntheticRoom (48000.0);
    EXPECT_GT (room.getMagnitude (0, 0, 480), 0.9f);
    // 60 dB is a factor of 1000. Ten milliseconds before the end the level is still about 0.00104,
    // hence a limit just above 0.001.
    EXPECT_LT (room.getMagnitude (0, 86400 - 480, 480), 0.0011f);

    // Only prepareToPlay is called and no block is processed: the first response has to be ready
    // when it returns.
    for (const auto& c : { cases[0], cases[1] })
    {
        ConvolutionProcessor processor;
        processor.prepareToPlay (c.rate, blockSize);
        EXPECT_EQ (processor.getCurrentIrLength(), c.length) << "a fresh instance plays the room at once";
    }
}

TEST (ConvolutionProcessor, FullyWetImpulseGivesTheNormalisedRoom)
{
    ConvolutionProcessor processor;
    setParameter (processor, "mix", 100.0f);
    processor.prepareToPlay (48000.0, blockSize);

    // 96000 samples hold the whole 86400-sample room and leave a silent stretch for the last
    // check.
    const auto out = impulseResponse (processor, 96000);
    const auto room = ConvolutionProcessor::makeSyntheticRoom (48000.0);
    const auto expected = normalisedEnergies (room);

    for (int ch = 0; ch < 2; ++ch)
    {
        // The first half second carries almost all of the energy, as the decay has reached about
        // -17 dB by then. The energy over the full length then checks the level, which correlation
        // ignores.
        EXPECT_GT (correlation (out.getReadPointer (ch), room.getReadPointer (ch), 24000), 0.99) << ch;
        EXPECT_NEAR (sumOfSquares (out.getReadPointer (ch), 96000) / expected[(size_t) ch], 1.0, 0.05) << ch;
    }

    // Nothing after the room has died away.
    EXPECT_LT (out.getMagnitude (0, 88000, 8000), 1.0e-4f);
}

TEST (ConvolutionProcessor, MixZeroIsTheDryInputAndMixHundredOnlyTheScaledWet)
{
    const auto input = makeSine (300.0, 48000.0, 24000, 0.4f);

    ConvolutionProcessor dryOnly;
    setParameter (dryOnly, "mix", 0.0f);
    // The predelay belongs to the wet part only, so the dry output must match the input bit for
    // bit even with 30 ms set.
    setParameter (dryOnly, "predelay", 30.0f);
    dryOnly.prepareToPlay (48000.0, blockSize);
    juce::AudioBuffer<float> dry (input);
    processInBlocks (dryOnly, dry, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (std::memcmp (dry.getReadPointer (ch), input.getReadPointer (ch), sizeof (float) * 24000), 0);

    // Each run gets its own processor, so no tail from the run with the other gain leaks in.
    auto wetAt = [&] (float gainDb)
    {
        ConvolutionProcessor processor;
        setParameter (processor, "mix", 100.0f);
        setParameter (processor, "predelay", 50.0f);
        setParameter (processor, "gain", gainDb);
        processor.prepareToPlay (48000.0, blockSize);
        juce::AudioBuffer<float> audio (input);
        processInBlocks (processor, audio, blockSize);
        return audio;
    };

    const auto unity = wetAt (0.0f);
    const auto quieter = wetAt (-6.0f);
    const float factor = juce::Decibels::decibelsToGain (-6.0f);
    const float peak = unity.getMagnitude (0, 24000);
    // With silent output the sample by sample comparison below would pass without showing
    // anything.
    ASSERT_GT (peak, 0.01f);

    // Predelay 50 ms: without the dry part, the first 2400 samples are silent.
    EXPECT_LT (unity.getMagnitude (0, 2400), 1.0e-6f * peak);
    // The gain must act linearly on the wet signal: at -6 dB each sample is about 0.501 times the
    // one at 0 dB.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 24000; ++i)
            ASSERT_NEAR (quieter.getSample (ch, i), factor * unity.getSample (ch, i), 1.0e-5f * peak) << i;
}

TEST (ConvolutionProcessor, PredelayIsCountedInWholeSamples)
{
    struct Case { double rate; float ms; int samples; };
    // Rate times time, in whole samples: 44100 * 0.0005 = 22.05 gives 22, and 44100 * 0.2 gives
    // 8820.
    const Case cases[] = { { 44100.0, 200.0f, 8820 }, { 48000.0, 10.0f, 480 }, { 44100.0, 0.5f, 22 }, { 48000.0, 0.0f, 0 } };

    for (const auto& c : cases)
    {
        ConvolutionProcessor processor;
        setParameter (processor, "mix", 100.0f);
        setParameter (processor, "predelay", c.ms);
        processor.prepareToPlay (c.rate, blockSize);

        const auto out = impulseResponse (processor, 10000);
        EXPECT_EQ (firstSampleAbove (out, 0, 1.0e-6f), c.samples) << c.rate << " Hz, " << c.ms << " ms";
        EXPECT_EQ (firstSampleAbove (out, 1, 1.0e-6f), c.samples) << c.rate << " Hz, " << c.ms << " ms";
    }
}

TEST (ConvolutionProcessor, ImpulseResponseFileIsTrimmedAndNormalised)
{
    orvantest::TempFolder folder;
    const auto file = folder.child ("sala pequena.wav");
    const auto content = makeFileIr();
    ASSERT_TRUE (writeWav (file, content, 48000.0));

    ConvolutionProcessor processor;
    setParameter (processor, "mix", 100.0f);
    processor.setIrFile (file);
    EXPECT_EQ (processor.getIrPath(), file.getFullPathName());
    processor.prepareToPlay (48000.0, blockSize);

    EXPECT_EQ (processor.getCurrentIrLength(), 1200);

    const auto out = impulseResponse (processor, 4096);
    // The reference is cut by hand to samples 300 to 1499, so that it lines up with the output
    // from sample 0.
    juce::AudioBuffer<float> trimmed (2, 1200);
    for (int ch = 0; ch < 2; ++ch)
        trimmed.copyFrom (ch, 0, content, ch, 300, 1200);
    const auto expected = normalisedEnergies (trimmed);

    for (int ch = 0; ch < 2; ++ch)
    {
        // The leading silence is gone: the response starts with the impulse.
        EXPECT_EQ (firstSampleAbove (out, ch, 1.0e-4f), 0) << ch;
        EXPECT_GT (correlation (out.getReadPointer (ch), trimmed.getReadPointer (ch), 1200), 0.999) << ch;
        EXPECT_NEAR (sumOfSquares (out.getReadPointer (ch), 4096) / expected[(size_t) ch], 1.0, 0.03) << ch;
    }

    EXPECT_EQ (editorLabel (processor), "sala pequena.wav");
}

// A header that claims far more data than the file holds (a copy cut short,
// or a damaged file) must not size the impulse response: only the frames the
// file's bytes can hold are read.
TEST (ConvolutionProcessor, HeaderClaimingMoreDataThanTheFileHoldsReadsOnlyTheBytesThere)
{
    orvantest::TempFolder folder;
    const auto file = folder.child ("cortado.wav");
    juce::AudioBuffer<float> content (2, 480);
    juce::Random random (7);

    // All values lie between 0.2 and 0.7, so there is no silence to trim and the length expected
    // is the full 480.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 480; ++i)
            content.setSample (ch, i, 0.2f + 0.5f * random.nextFloat());

    ASSERT_TRUE (writeWav (file, content, 48000.0));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    auto* data = static_cast<char*> (bytes.getData());
    // In a WAV file the four bytes after the id "data" hold the size of the samples that follow,
    // so that is where the false size goes.
    const auto found = std::search (data, data + bytes.getSize(), "data", "data" + 4);
    ASSERT_NE (found, data + bytes.getSize());
    // Claims almost 4 GiB, where 480 frames of two 32-bit channels take 3840 bytes. WAV numbers
    // are little-endian, hence the swap on big-endian machines.
    const juce::uint32 claimed = juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0xFFFFFFF0u);
    std::memcpy (found + 4, &claimed, 4);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    ConvolutionProcessor processor;
    processor.setIrFile (file);
    // A buffer sized from the header could throw for lack of memory.
    ASSERT_NO_THROW (processor.prepareToPlay (48000.0, blockSize));
    EXPECT_EQ (processor.getCurrentIrLength(), 480);
}

TEST (ConvolutionProcessor, NewFileSwapsInWhileProcessingRuns)
{
    orvantest::TempFolder folder;
    const auto file = folder.child ("ir.wav");
    // Written at the rate the processor will run at, so no resampling changes the length of 1200.
    ASSERT_TRUE (writeWav (file, makeFileIr(), 44100.0));

    ConvolutionProcessor processor;
    processor.prepareToPlay (44100.0, blockSize);
    ASSERT_EQ (processor.getCurrentIrLength(), 79380);

    // Set after prepareToPlay this time, so the new response arrives some blocks later and its
    // length has to be polled.
    processor.setIrFile (file);
    EXPECT_TRUE (waitForIrLength (processor, 1200));

    // And back to the room through the state, as a project restore does.
    processor.params.state.setProperty (ConvolutionProcessor::irFileProperty, juce::String(), nullptr);
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    processor.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_TRUE (waitForIrLength (processor, 79380));
}

TEST (ConvolutionProcessor, MissingOrUndecodableFileFallsBackToTheRoomAndKeepsThePath)
{
    orvantest::TempFolder folder;
    const auto file = folder.child ("ir.wav");
    ASSERT_TRUE (writeWav (file, makeFileIr(), 48000.0));
    const auto noise = folder.child ("ruido.wav");
    ASSERT_TRUE (noise.replaceWithText ("isto nao e audio"));

    ConvolutionProcessor processor;
    processor.setIrFile (file);
    processor.prepareToPlay (48000.0, blockSize);
    ASSERT_EQ (processor.getCurrentIrLength(), 1200);

    std::unique_ptr<juce::AudioProcessorEditor> openEditor (processor.createEditor());
    auto& stillOpen = dynamic_cast<ConvolutionEditor&> (*openEditor);
    EXPECT_EQ (stillOpen.irLabel.getText(), "ir.wav");

    ASSERT_TRUE (file.deleteFile());
    // prepareToPlay looks for the file again, so this is where its loss is noticed.
    processor.prepareToPlay (48000.0, blockSize);
    EXPECT_EQ (processor.getCurrentIrLength(), 86400);
    EXPECT_EQ (processor.getIrPath(), file.getFullPathName());
    EXPECT_EQ (editorLabel (processor), syntheticRoomText);
    EXPECT_EQ (stillOpen.irLabel.getText(), "ir.wav") << "an open editor updates only through its own buttons";

    // The path survives a save and restore, and the room plays there too.
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    // A second instance that was never given the file, only the saved state.
    ConvolutionProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    restored.prepareToPlay (48000.0, blockSize);
    EXPECT_EQ (restored.getIrPath(), file.getFullPathName());
    EXPECT_EQ (restored.getCurrentIrLength(), 86400);

    // A file that exists but is not audio counts as no file.
    ConvolutionProcessor garbled;
    garbled.setIrFile (noise);
    garbled.prepareToPlay (48000.0, blockSize);
    EXPECT_EQ (garbled.getCurrentIrLength(), 86400);
    EXPECT_EQ (garbled.getIrPath(), noise.getFullPathName());
    EXPECT_EQ (editorLabel (garbled), syntheticRoomText);
    EXPECT_TRUE (noise.existsAsFile()) << "the user's file is never touched";

    // Once the file is back where the project expects it, it is used again.
    ASSERT_TRUE (writeWav (file, makeFileIr(), 48000.0));
    // No file is set again: the path that was kept leads back to it.
    restored.prepareToPlay (48000.0, blockSize);
    EXPECT_EQ (restored.getCurrentIrLength(), 1200);
}

TEST (ConvolutionEditor, StripHoldsTheButtonsAndTheLabelAboveTheGenericEditor)
{
    orvantest::TempFolder folder;
    const auto file = folder.child ("catedral.wav");
    ASSERT_TRUE (writeWav (file, makeFileIr(), 48000.0));

    ConvolutionProcessor processor;
    processor.setIrFile (file);
    processor.prepareToPlay (48000.0, blockSize);

    ConvolutionEditor editor (processor);
    // A generic editor for the same processor gives the reference size; the strip adds 40 px above
    // it.
    juce::GenericAudioProcessorEditor plain (processor);

    EXPECT_EQ (editor.getWidth(), std::max (360, plain.getWidth()));
    EXPECT_EQ (editor.getHeight(), plain.getHeight() + 40);
    EXPECT_EQ (editor.loadButton.getButtonText(), "Carregar IR...");
    EXPECT_EQ (editor.clearButton.getButtonText(), "Sem IR");
    EXPECT_EQ (editor.irLabel.getText(), "catedral.wav");

    // Left to right in the strip: 8 + 110 + 6 = 124, then 124 + 80 + 8 = 212, and the label runs
    // to 8 px before the right edge. The height is 40 - 2 * 6 = 28.
    EXPECT_EQ (editor.loadButton.getBounds(), juce::Rectangle<int> (8, 6, 110, 28));
    EXPECT_EQ (editor.clearButton.getBounds(), juce::Rectangle<int> (124, 6, 80, 28));
    EXPECT_EQ (editor.irLabel.getBounds(), juce::Rectangle<int> (212, 6, editor.getWidth() - 8 - 212, 28));

    const auto snapshot = editor.createComponentSnapshot (editor.getLocalBounds());
    EXPECT_EQ (snapshot.getWidth(), editor.getWidth());
    EXPECT_EQ (snapshot.getHeight(), editor.getHeight());

    // The label's text is painted in white.
    int whitePixels = 0;
    const auto labelArea = editor.irLabel.getBounds();
    // Counts bright pixels instead of comparing glyph shapes, so the check does not depend on the
    // font in use.
    for (int y = labelArea.getY(); y < labelArea.getBottom(); ++y)
        for (int x = labelArea.getX(); x < labelArea.getRight(); ++x)
            whitePixels += snapshot.getPixelAt (x, y).getBrightness() > 0.9f ? 1 : 0;
    EXPECT_GT (whitePixels, 20);

    // A narrow editor never gives a piece more room than is left.
    editor.setSize (150, editor.getHeight());
    EXPECT_EQ (editor.loadButton.getWidth(), 110);
    // 18 px are left after the margins, the first button and the gap; the label then gets a width
    // of zero, not a negative one.
    EXPECT_EQ (editor.clearButton.getWidth(), 150 - 16 - 110 - 6);
    EXPECT_EQ (editor.irLabel.getWidth(), 0);
    editor.setSize (400, 20);
    EXPECT_EQ (editor.getHeight(), 20);
    EXPECT_EQ (editor.loadButton.getHeight(), 8);

    // "Sem IR" forgets the file and goes back to the room.
    editor.setSize (400, plain.getHeight() + 40);
    editor.clearButton.triggerClick();
    // The click is handled by the message loop, which has to run before the path can change.
    EXPECT_TRUE (orvantest::runMessageLoopUntil ([&] { return processor.getIrPath().isEmpty(); }));
    EXPECT_EQ (editor.irLabel.getText(), syntheticRoomText);
    EXPECT_TRUE (waitForIrLength (processor, 86400));
    EXPECT_TRUE (file.existsAsFile());
}

// "Carregar IR..." asks the host's file request, starting at the file in
// use; a chosen file is used and named, a cancel or a file gone by then
// keeps the one in use, and an answer after the editor is gone changes
// nothing.
TEST (ConvolutionEditor, LoadAsksTheHostForAnImpulseResponseFile)
{
    orvantest::TempFolder folder;
    const auto first = folder.child ("sala.wav");
    const auto second = folder.child ("igreja.wav");
    for (const auto& file : { first, second })
        ASSERT_TRUE (writeWav (file, makeFileIr(), 48000.0));

    ConvolutionProcessor processor;
    processor.setIrFile (first);

    // Keeps the editor's callback, so that the test decides when the answer comes, even after the
    // editor is gone.
    struct Request
    {
        juce::String title, pattern;
        juce::File start;
        std::function<void (juce::File)> answer;
    };
    std::optional<Request> asked;
    auto editor = std::make_unique<ConvolutionEditor> (processor);
    // Only records the request: no dialog opens, and the editor gets no answer yet.
    editor->fileRequest = [&asked] (const juce::String& title, const juce::File& start, const juce::String& pattern,
                                    std::function<void (juce::File)> onChosen)
    {
        asked = Request { title, pattern, start, std::move (onChosen) };
    };
    const auto load = [&]
    {
        // Cleared first, so a value seen afterwards can only come from this click.
        asked.reset();
        editor->loadButton.triggerClick();
        return orvantest::runMessageLoopUntil ([&] { return asked.has_value(); });
    };

    ASSERT_TRUE (load());
    EXPECT_EQ (asked->title, "Resposta ao impulso (IR)");
    EXPECT_EQ (asked->pattern, "*.wav;*.aif;*.aiff;*.flac");
    EXPECT_EQ (asked->start, first);
    // An empty File stands for a cancel, and the other names a file that does not exist. Each
    // round ends with a new request, and the last of them is answered with the second file below.
    for (const auto& kept : { juce::File(), folder.child ("sumiu.wav") })
    {
        asked->answer (kept);
        EXPECT_EQ (processor.getIrPath(), first.getFullPathName());
        EXPECT_EQ (editor->irLabel.getText(), "sala.wav");
        ASSERT_TRUE (load());
    }
    asked->answer (second);
    EXPECT_EQ (processor.getIrPath(), second.getFullPathName());
    EXPECT_EQ (editor->irLabel.getText(), "igreja.wav");

    ASSERT_TRUE (load());
    EXPECT_EQ (asked->start, second);
    // The request is still open when the editor goes, so its callback must notice this and not
    // touch the destroyed editor.
    editor.reset();
    asked->answer (first);
    EXPECT_EQ (processor.getIrPath(), second.getFullPathName());
}

TEST (ConvolutionProcessor, ProcessesAThousandBlocksWithoutAllocating)
{
    // A counter that is not live could report 0 and prove nothing.
    ASSERT_TRUE (orvantest::AllocationScope::isLive());

    orvantest::TempFolder folder;
    const auto file = folder.child ("ir.wav");
    ASSERT_TRUE (writeWav (file, makeFileIr(), 48000.0));

    ConvolutionProcessor processor;
    setParameter (processor, "predelay", 20.0f);
    processor.prepareToPlay (48000.0, blockSize);
    auto audio = makeSine (220.0, 48000.0, blockSize);
    juce::MidiBuffer midi;

    // Asked for on this thread before counting; handed over and swapped in
    // while the blocks below run (the loader thread's work is not counted).
    processor.setIrFile (file);

    long allocations = 0;
    {
        orvantest::AllocationScope scope;
        for (int block = 0; block < 1000; ++block)
            processor.processBlock (audio, midi);
        // Read inside the scope, before the assertions below can allocate.
        allocations = scope.count();
    }

    EXPECT_EQ (allocations, 0);
    // The room would show 86400, so 1200 proves that the swap fell within the counted blocks.
    EXPECT_EQ (processor.getCurrentIrLength(), 1200);
}
