#pragma once

#include "OrvanJuce.h"
#include "engine/EngineLink.h"
#include "engine/MediaCache.h"
#include "engine/MediaSource.h"
#include "model/Identifiers.h"
#include "model/ProjectTree.h"
#include "model/Session.h"

#include <cmath>
#include <memory>

// Media files the benchmarks write for the projects they open: a stereo sine
// at 48 kHz, 24 bit. Returns the file's full path.
inline juce::String writeToneFile (const juce::File& target, double frequency, int samples = 48000)
{
    juce::WavAudioFormat format;
    std::unique_ptr<juce::OutputStream> out (target.createOutputStream());
    std::unique_ptr<juce::AudioFormatWriter> writer (
        out != nullptr ? format.createWriterFor (out.get(), 48000.0, 2, 24, {}, 0) : nullptr);

    if (writer != nullptr)
    {
        out.release();
        juce::AudioBuffer<float> buffer (2, samples);

        for (int k = 0; k < buffer.getNumSamples(); ++k)
        {
            const auto v = 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * k / 48000.0);
            buffer.setSample (0, k, v);
            buffer.setSample (1, k, v);
        }

        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }

    return target.getFullPathName();
}

// Runs the message loop until every message posted before the call has been
// handled: what a user waits for after an edit, without idle waiting on top.
inline void runPendingMessages()
{
    bool reached = false;
    juce::MessageManager::callAsync ([&reached] { reached = true; });

    while (! reached)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
}

// Four 30-second stereo noise sources held by the session's cache under
// paths no file has, and `numTracks` tracks of 40 items over them, each item
// with an offset and a fade: 20 000 items at 500 tracks.
inline void addItemTracks (Session& session, int numTracks, int rowHeight)
{
    constexpr int numSources = 4;
    const auto path = [] (int i) { return "/bench/media/fonte" + juce::String (i) + ".wav"; };
    auto& cache = session.getMediaCache();

    for (int i = 0; i < numSources; ++i)
    {
        auto source = std::make_shared<MediaSource>();
        source->sampleRate = 48000.0;
        source->audio.setSize (2, 48000 * 30);
        juce::Random random (i);

        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < source->audio.getNumSamples(); ++s)
                source->audio.setSample (c, s, random.nextFloat() * 0.8f - 0.4f);

        cache.put (path (i), source);
    }

    auto tracks = getTracks (session.getProject());

    for (int t = 0; t < numTracks; ++t)
    {
        auto track = createTrack ("T" + juce::String (t), colourForTrack (t));
        track.setProperty (IDs::height, rowHeight, nullptr);

        for (int i = 0; i < 40; ++i)
        {
            auto item = createItem (path ((t + i) % numSources), i * 5.0, 4.5);
            item.setProperty (IDs::offset, (i % 5) * 5.0, nullptr);
            item.setProperty (IDs::fadeIn, 0.5, nullptr);
            track.appendChild (item, nullptr);
        }

        tracks.appendChild (track, nullptr);
    }
}

// A top-level window on the display, as the main window is: components in
// it go through the display server when they move or repaint. Needs a
// display (run the benchmark under xvfb-run).
struct BenchWindow : juce::Component
{
    explicit BenchWindow (int width, int height)
    {
        setSize (width, height);
        addAndMakeVisible (marker);
        addToDesktop (0);
        setVisible (true);
        paintNow();
    }

    ~BenchWindow() override { removeFromDesktop(); }

    // Handles what is pending, then paints what is invalid: a frame shown.
    // The display server may still be taking the last frame, in which case
    // the window paints only once it has: this waits for the frame itself,
    // marked by the repaint of one pixel in its corner.
    void paintNow()
    {
        runPendingMessages();
        const int before = marker.frames;
        marker.toFront (false);
        marker.setBounds (getWidth() - 1, getHeight() - 1, 1, 1);
        marker.repaint();

        while (marker.frames == before && getPeer() != nullptr)
        {
            getPeer()->performAnyPendingRepaintsNow();
            if (marker.frames == before)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
        }
    }

    // Waits, untimed, until the window has seen that the display server took
    // the last frame, which it checks at each display refresh (60 a second)
    // and before which it paints no other: a timed step that follows then
    // paints at once.
    static void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil (25); }

    struct Marker : juce::Component
    {
        Marker() { setOpaque (true); }
        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colours::black);
            ++frames;
        }
        int frames = 0;
    };
    Marker marker;
};

// An engine that only counts the graphs the session hands it.
struct CountingEngine : EngineLink
{
    void setGraph (std::shared_ptr<PlaybackGraph> graph) override
    {
        last = std::move (graph);
        ++count;
    }

    void stop() override {}

    // Runs the message loop until a graph newer than the `before`th arrived.
    void waitForGraph (int before) const
    {
        while (count == before)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
    }

    std::shared_ptr<PlaybackGraph> last;
    int count = 0;
};

// Runs a program from its arguments, waiting up to ten minutes; true when it
// ran and ended with exit code 0.
inline bool runProcess (const juce::StringArray& arguments)
{
    juce::ChildProcess process;
    return process.start (arguments, 0) && process.waitForProcessToFinish (600000) && process.getExitCode() == 0;
}

// Thirty-two stereo 24-bit 48 kHz WAV files of three minutes each (two
// sines at -30 dB, different in each file) made by sox in a temporary folder
// once per benchmark run and shared by the benchmarks that compare with
// `sox -m` on them; error is set when sox could not make them.
struct SoxFiles
{
    static constexpr int count = 32;
    static constexpr double seconds = 180.0;

    SoxFiles()
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("orvan-sox-files-bench", {}, false);
        folder.createDirectory();

        for (int t = 0; t < count; ++t)
        {
            const auto file = folder.getChildFile ("faixa" + juce::String (t + 1) + ".wav");
            const auto f = juce::String (110 + 37 * t);

            if (! runProcess ({ "sox", "-n", "-r", "48000", "-b", "24", "-c", "2", file.getFullPathName(), "synth",
                                juce::String (seconds), "sine", f, "sine", f + "-" + juce::String (220 + 11 * t),
                                "gain", "-30" }))
            {
                error = "sox could not make " + file.getFullPathName();
                return;
            }

            files.add (file.getFullPathName());
        }
    }

    ~SoxFiles() { folder.deleteRecursively(); }

    // Seconds that `sox -m` takes to mix the files into one 24-bit file, or
    // a negative number when it failed.
    double timeSoxMix() const
    {
        juce::StringArray arguments { "sox", "-m" };
        arguments.addArray (files);
        arguments.addArray ({ "-b", "24", folder.getChildFile ("sox-mix.wav").getFullPathName() });
        const auto started = juce::Time::getMillisecondCounterHiRes();
        return runProcess (arguments) ? (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0 : -1.0;
    }

    juce::File folder;
    juce::StringArray files;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (SoxFiles)
};

inline const SoxFiles& soxFiles()
{
    static SoxFiles files;
    return files;
}
