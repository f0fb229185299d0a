#pragma once

#include "OrvanJuce.h"
#include "engine/MediaCache.h"
#include "engine/PlaybackGraph.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>

// Audio items that change rate or pitch play a processed copy of their file,
// made in the background on the session's pool and kept in the media cache.
// Until the copy is there the item plays its file at varispeed, and a rebuild
// is requested when it arrives.

// The item rate as clips and copies use it: within 0.05 ... 20.
double clampItemRate (double rate) noexcept;

// The text that names one copy: the file's full path, "|r=" and the rate with
// 4 decimals, "|p=" and the semitones with 3 decimals, then "|keep" or
// "|vari". The rate is clamped first.
juce::String processedMediaRequest (const juce::File& file, double rate, double semitones, bool preservePitch);

// The media cache key of a copy: the request text with every "|" and "="
// made "_", as a full path.
juce::String processedMediaKey (const juce::String& request);

using ProcessedSourceLookup = std::function<std::shared_ptr<const MediaSource> (const juce::File& file, double rate,
                                                                               double semitones, bool preservePitch)>;

// What the clip of an audio ITEM is made of, as read from the item's
// properties with their defaults. `hasFile` is false when the file text is no
// absolute path (such an item names no file we can load).
struct ItemClipSettings
{
    bool hasFile = false;
    juce::File file;
    double start = 0.0, length = 0.0, offset = 0.0;
    double rate = 1.0;              // clamped to 0.05 ... 20
    double semitones = 0.0;
    bool preservePitch = true;
    float gain = 1.0f;
    double fadeIn = 0.0, fadeOut = 0.0;
    FadeShape fadeInShape = FadeShape::linear, fadeOutShape = FadeShape::linear;
};

ItemClipSettings readItemClipSettings (const juce::ValueTree& item);
// The same with the file of an absolute path made by fileOf, for a caller
// that keeps the files of the few paths a project names.
ItemClipSettings readItemClipSettings (const juce::ValueTree& item,
                                       const std::function<juce::File (const juce::String&)>& fileOf);

// Fills the clip from the settings and the item's decoded file (null: false,
// the clip is not used). A rate or pitch change asks the lookup for the
// processed copy; without one yet (and for a plain rate change without pitch
// kept) the file plays at the item's rate.
bool fillClipFromSettings (const ItemClipSettings& settings, std::shared_ptr<const MediaSource> source,
                           PlaybackGraph::Clip& clip, const ProcessedSourceLookup& processedSource);

// Both steps for one item, its file from the cache (decoded now when it is not
// there yet). False when the file cannot be loaded.
bool fillClipFromItem (const juce::ValueTree& item, PlaybackGraph::Clip& clip, MediaCache& cache,
                       const ProcessedSourceLookup& processedSource);

// The bookkeeping a session shares with its processed-media jobs. Every
// member but `cache` and `rebuild` is guarded by `lock`; the jobs touch them
// only while the session's alive token can be locked.
struct ProcessedMediaQueue
{
    using StopFlag = std::shared_ptr<std::atomic<bool>>;

    // How a copy is made; the default is applyRateAndPitch. A processor
    // returns an empty buffer when the progress callback asks it to stop.
    using Processor = std::function<juce::AudioBuffer<float> (const juce::AudioBuffer<float>& input,
                                                              double sampleRate, double rate, double semitones,
                                                              bool preservePitch,
                                                              const std::function<bool (double)>& progress,
                                                              juce::String& error)>;

    MediaCache& cache;
    juce::ThreadPool& pool;
    juce::CriticalSection& lock;
    std::set<juce::String>& pending;            // request texts queued or being made
    std::map<juce::String, StopFlag>& stops;    // the stop switch of each pending request
    std::set<juce::String>& refused;            // requests the processing refused; not tried again
    juce::AsyncUpdater& rebuild;
    std::weak_ptr<bool> alive;
    Processor processor = {};
};

// The ready copy, or null while it is being made: the first request queues one
// job (none when the file cannot be loaded, the job is already pending, or the
// processing refused the same request before). Message thread.
std::shared_ptr<const MediaSource> requestProcessedSource (ProcessedMediaQueue& queue, const juce::File& file,
                                                           double rate, double semitones, bool preservePitch);

// Stops every pending job whose request is not among the given ones: a
// running job ends at its next progress check, a queued one as soon as it
// starts, and neither stores anything. Their requests leave `pending` at once.
void supersedeProcessedMedia (ProcessedMediaQueue& queue, const std::set<juce::String>& stillWanted);

// Waits until no request is pending, checking every 5 ms for at most the
// given time (rounded up to whole checks).
void waitForProcessedMedia (juce::CriticalSection& lock, const std::set<juce::String>& pending,
                            int timeoutMilliseconds);
