/*
 * Gives tests disposable folders below HOME, external programs run to completion, small generated
 * media files and a pumped message loop. runMessageLoopUntil is the base of deliverPostedMessages
 * and closeOpenMenus and dispatches JUCE messages, so these three belong on the message thread of
 * a running MessageManager. The tool runner and file writers report failure by returning false,
 * which a test has to check.
 */
#include "TestSupport.h"

#include <atomic>
#include <memory>

namespace orvantest
{
juce::File testHome()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
}

TempFolder::TempFolder()
{
    // The first folder is named t, and while it exists the next ones get numbers, so folders alive
    // at the same time stay apart.
    folder = testHome().getChildFile ("tmp").getNonexistentChildFile ("t", {}, false);
    folder.createDirectory();
}

TempFolder::~TempFolder()
{
    folder.deleteRecursively();
}

bool haveTool (const juce::String& name)
{
    juce::StringArray dirs;
    dirs.addTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {});
    for (auto& d : dirs)
        if (d.isNotEmpty() && juce::File (d).getChildFile (name).existsAsFile())
            return true;
    return false;
}

bool runTool (const juce::StringArray& args, juce::String* output, int timeoutMs)
{
    juce::ChildProcess p;
    if (! p.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return false;
    // Reading first keeps the pipe drained: a child that fills it would block on writing and not
    // reach its exit.
    auto text = p.readAllProcessOutput();
    if (! p.waitForProcessToFinish (timeoutMs))
    {
        p.kill();
        return false;
    }
    // A nonzero exit still hands over the text, while a failed start or a timeout leaves the
    // caller's string untouched.
    if (output != nullptr)
        *output = text;
    return p.getExitCode() == 0;
}

bool writeSineWav (const juce::File& file, double sampleRate, int numChannels, double seconds,
                   double frequency, float amplitude, int bits)
{
    // An output stream on an existing file appends, so the old file has to go first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> out (file.createOutputStream());
    if (out == nullptr)
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (out.get(), sampleRate, (unsigned int) numChannels, bits, {}, 0));
    if (writer == nullptr)
        return false;
    // The writer owns the stream from here; had its creation failed, ownership would have stayed
    // with out.
    out.release();
    const int total = (int) std::llround (seconds * sampleRate);
    juce::AudioBuffer<float> buf (numChannels, total);
    for (int i = 0; i < total; ++i)
    {
        const float v = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate);
        for (int c = 0; c < numChannels; ++c)
            buf.setSample (c, i, v);
    }
    return writer->writeFromAudioSampleBuffer (buf, 0, total);
}

bool writeOneNoteMidi (const juce::File& file)
{
    juce::MidiMessageSequence notes;
    notes.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0.0);
    notes.addEvent (juce::MidiMessage::noteOff (1, 60), 480.0);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (notes);
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && midi.writeTo (out);
}

bool runMessageLoopUntil (std::function<bool()> predicate, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! predicate())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

bool deliverPostedMessages (int timeoutMs)
{
    // The queue is first in, first out: once this marker arrives, so has
    // everything posted before it.
    auto arrived = std::make_shared<std::atomic<bool>> (false);
    // The flag is shared because the message may still arrive after a timeout has ended this
    // function.
    juce::MessageManager::callAsync ([arrived] { arrived->store (true); });
    return runMessageLoopUntil ([arrived] { return arrived->load(); }, timeoutMs);
}

bool closeOpenMenus()
{
    // This first answer is the return value; the loop then repeats the dismissal until a call
    // finds no menu or two seconds pass.
    const bool open = juce::PopupMenu::dismissAllActiveMenus();
    runMessageLoopUntil ([] { return ! juce::PopupMenu::dismissAllActiveMenus(); }, 2000);
    return open;
}
} // namespace orvantest
