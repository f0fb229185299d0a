#pragma once

#include "engine/MediaSource.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

// Every decoded file and processed copy of the program, shared by key: the full
// path text of a file, or the key of a processed copy. Safe to call from any
// thread; the lock covers only the map, so decoding runs on the caller's thread
// and two threads missing the same path at once both decode it (the later
// insertion stays). Lookups share the lock, so the timeline's paint workers
// finding their sources side by side do not wait for one another.
class MediaCache
{
public:
    MediaCache();

    // The cached source of the file's full path, or the file decoded now, its
    // peaks built and inserted. Null on failure, with a complete sentence in
    // *error when error is not null. A file that failed to decode is not tried
    // again until its modification time or size changes. What is not a
    // regular file (a named pipe, a socket, a device) is refused unopened.
    std::shared_ptr<const MediaSource> get (const juce::File& file, juce::String* error = nullptr);

    // Decodes the files that are not cached yet, each once, on up to
    // getDecodeThreads() threads at once (the caller's among them), and
    // returns when all are done. Each file goes through get, so the sources
    // and the messages of files that fail are exactly those get gives, and a
    // failure is remembered as get remembers it. Any thread.
    void preload (const std::vector<juce::File>& files);

    // How many files preload decodes at once: one per core unless set; 1
    // decodes them one after another on the caller's thread.
    int getDecodeThreads() const                        { return decodeThreads.load(); }
    void setDecodeThreads (int count)                   { decodeThreads.store (std::max (1, count)); }

    // Changes whenever an entry is added, replaced or dropped, so a holder of
    // a source can tell cheaply that get would still return it.
    std::uint64_t getGeneration() const                 { return generation.load(); }

    // How many times a file has been decoded (successfully or not) since the
    // cache was made; views that must not decode per paint are checked by it.
    int getDecodeCount() const                          { return decodeCount.load(); }

    // The cached source of the key or null; never loads anything.
    std::shared_ptr<const MediaSource> find (const juce::String& key) const;

    // Stores the source under the key (replacing an earlier entry), with its file
    // text set to the key, its peaks built when it has none and its coarser
    // peak levels made from them.
    void put (const juce::String& key, std::shared_ptr<MediaSource> source);

    // Drops every source that nobody but the cache holds.
    void purgeUnused();

    // The wildcard of every file that get can open ("*.wav;*.aiff;...").
    juce::String getFileWildcard() const;

    // Extensions that only the decoder fallbacks open, in the order they join the wildcard.
    static constexpr const char* fallbackExtensions[] = { "m4a", "aac", "mp4", "m4v", "mov", "3gp", "wma", "asf",
                                                          "webm", "opus", "mka", "mkv", "ac3", "caf", "amr" };

    // The program's own readers.
    juce::AudioFormatManager formatManager;

private:
    struct FailedDecode
    {
        juce::int64 modificationTime = 0;
        juce::int64 size = 0;
        juce::String message;
    };

    std::map<juce::String, std::shared_ptr<MediaSource>> entries;
    // Files that exist but did not decode, so that a view painting them many
    // times a second does not decode (and start ffmpeg) again each time.
    std::map<juce::String, FailedDecode> failedDecodes;
    mutable std::shared_mutex lock;
    std::atomic<int> decodeThreads;
    std::atomic<std::uint64_t> generation { 0 };
    std::atomic<int> decodeCount { 0 };

    std::shared_ptr<MediaSource> decode (const juce::File& file, juce::String& message);

    JUCE_DECLARE_NON_COPYABLE (MediaCache)
};
