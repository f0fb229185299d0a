#pragma once

#include "OrvanJuce.h"
#include "engine/PlaybackGraph.h"

#include <functional>
#include <memory>
#include <vector>

// The offline render: the project's master mix, its stems or its regions
// rendered faster than real time through a private GraphRenderer into audio
// files, optionally normalised to a peak or loudness target. It never touches
// the audio engine. The graphs of a render share the live track, send and
// effect objects with playback, so whoever runs a render whose graphs hold
// effect instances keeps the audio thread away from them meanwhile (the engine
// suspended). The tasks of a project are built from its Session in
// model/RenderTasks.h.
namespace RenderJob
{
// The block size a render runs its graphs in; effects rendered offline are
// prepared for at least this much.
constexpr int blockSize = 512;

// The file format of a render. The numbers are the render dialog's and those
// stored with its settings.
enum class Format : int
{
    wav = 0,
    flac = 1,
    oggVorbis = 2,
    aiff = 3
};

// What a render writes: the master mix, one file per track, or one file per
// region. The numbers are the render dialog's.
enum class Source : int
{
    masterMix = 0,
    stems = 1,
    regions = 2
};

// The options of one output file.
struct Options
{
    double sampleRate = 48000.0;
    int bitDepth = 24;              // 16, 24 or 32 (32 = floating point in WAV)
    Format format = Format::wav;
    int oggQuality = 6;             // quality option index of the Ogg Vorbis writer
    double start = 0.0;             // seconds
    double end = 0.0;               // seconds, before the tail
    double tailSeconds = 0.0;
    bool normalizePeak = false;
    float peakTargetDb = -0.1f;     // dBFS
    bool normalizeLoudness = false; // wins over normalizePeak
    float loudnessTarget = -14.0f;  // LUFS
};

// What the render dialog edits. The output options are its own fields;
// start and end stay 0 here and are set per task.
struct Settings : Options
{
    Source source = Source::masterMix;
    int useLoopRange = 0;           // 1: rangeStart ... rangeEnd when rangeEnd > rangeStart
    double rangeStart = 0.0;
    double rangeEnd = 0.0;
    juce::File folder;
    juce::String name { "Mixagem" };
};

// One output file with the graph built for it.
struct Task
{
    juce::File file;
    std::shared_ptr<PlaybackGraph> graph;
    Options options;
    juce::String displayName;       // shown with the progress
};

// Renders and writes the tasks in order, appending each written file's full
// path; stops at the first failure with its message (files already written
// stay). The progress callback gets the overall fraction and the current
// task's display name and returns false to cancel; an empty one never cancels.
// shouldStop, when set, is the stop flag of the thread running the render: it
// is asked after every block and between pieces of the normalisation and the
// writing, so a stop request ends every phase promptly with "Render cancelado.".
bool run (const std::vector<Task>& tasks, juce::StringArray& writtenFiles, juce::String& error,
          std::function<bool (double, const juce::String&)> progress, std::function<bool()> shouldStop = nullptr);

// Renders one graph into one file; "Render cancelado." when the progress
// callback or shouldStop (as in run) stopped it.
bool renderTask (PlaybackGraph& graph, const Options& options, const juce::File& output, juce::String& error,
                 const std::function<bool (double)>& progress, const std::function<bool()>& shouldStop = nullptr);

// Renders the range plus tail into a stereo buffer, aligned to the timeline
// whatever the graph's latency, then normalises it. The graph's effects and
// delay lines start from silence. False, with an empty buffer and the reason
// in error when given, when the progress callback cancelled ("Render
// cancelado.") or when the range holds more samples than a buffer can.
bool renderOffline (PlaybackGraph& graph, const Options& options, juce::AudioBuffer<float>& output,
                    const std::function<bool (double)>& progress, juce::String* error = nullptr,
                    const std::function<bool()>& shouldStop = nullptr);

// Clears what the graph carries over from playback or an earlier render: every
// effect instance is reset (under its processor's callback lock) with its
// bypass delay, as a start of playback resets them, and so are the graph's own
// delay lines.
void resetGraphState (PlaybackGraph& graph);

// The gated integrated loudness of the whole buffer in LUFS. keepGoing, when
// set, is asked between pieces of the buffer; once it says false the
// measurement ends there.
double measureLoudness (const juce::AudioBuffer<float>& buffer, double sampleRate,
                        const std::function<bool()>& keepGoing = nullptr);

// Writes the buffer in the options' format. The file is written beside the
// target under a temporary name and replaces the target only once complete,
// so a failure leaves an existing file as it was. keepGoing, when set, is
// asked between pieces of the buffer; false stops with "Render cancelado.".
bool writeFile (const juce::AudioBuffer<float>& buffer, const Options& options, const juce::File& output,
                juce::String& error, const std::function<bool()>& keepGoing = nullptr);

// ".flac", ".ogg", ".aiff", or ".wav" for anything else.
juce::String extensionFor (Format format);

// A name as it may stand in a file name: trimmed, made legal, dots as "_".
juce::String legalName (const juce::String& name);
} // namespace RenderJob
