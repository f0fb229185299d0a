/*
 * Keeps decoded audio files in memory, keyed by full path, and shares them between threads. get
 * serves a stored source or decodes the file, remembering failures so that an unchanged bad file
 * is not decoded again; preload runs get on several threads, and put stores sources made
 * elsewhere. Lookups share the lock while changes take it exclusively, and decoding runs outside
 * it. The generation counter rises with each source stored or purged.
 */
#include "engine/MediaCache.h"

#include "platform/RegularFile.h"
#include "platform/Utf8.h"
#include "platform/WindowsMediaReader.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>
#include <thread>

namespace
{
// Modification time in nanoseconds and size: the seconds that juce::File
// reports would miss a file rewritten within the same second.
bool getFileStamp (const juce::File& file, juce::int64& modificationTime, juce::int64& size)
{
    std::error_code ec;
    const std::filesystem::path path (file.getFullPathName().toStdString());
    const auto time = std::filesystem::last_write_time (path, ec);

    if (ec)
        return false;

    const auto bytes = std::filesystem::file_size (path, ec);

    if (ec)
        return false;

    // The clock's epoch depends on the platform, so the count serves only to be compared for
    // equality.
    modificationTime = (juce::int64) time.time_since_epoch().count();
    size = (juce::int64) bytes;
    return true;
}
} // namespace

MediaCache::MediaCache()
    : decodeThreads (std::max (1, juce::SystemStats::getNumCpus()))
{
    registerBasicMediaFormats (formatManager);
}

// A hit returns before the disk is touched, so a file changed since it was decoded still yields
// the stored source. The error text is written only on failure, and only when the caller passed a
// string.
std::shared_ptr<const MediaSource> MediaCache::get (const juce::File& file, juce::String* error)
{
    const auto key = file.getFullPathName();

    {
        const std::shared_lock<std::shared_mutex> sl (lock);
        const auto it = entries.find (key);

        if (it != entries.end())
            return it->second;
    }

    auto fail = [error] (const juce::String& message) -> std::shared_ptr<const MediaSource>
    {
        if (error != nullptr)
            *error = message;

        return {};
    };

    if (! file.existsAsFile())
        return fail (juce::String::fromUTF8 ("Arquivo não encontrado: ") + key);

    // A named pipe or a device is never decoded: its readers (ffmpeg among
    // them) would wait on it for ever.
    if (! isRegularFile (file))
        return fail (utf8 ("Não foi possível ler o arquivo de áudio: ") + file.getFileName());

    juce::int64 modificationTime = 0, size = 0;
    // Taken before decoding: if the file is rewritten meanwhile, a failure is stored under the old
    // stamp and the next call tries again. Without a stamp, failures are not remembered.
    const bool stamped = getFileStamp (file, modificationTime, size);

    if (stamped)
    {
        const std::shared_lock<std::shared_mutex> sl (lock);
        const auto it = failedDecodes.find (key);

        if (it != failedDecodes.end() && it->second.modificationTime == modificationTime && it->second.size == size)
            return fail (it->second.message);
    }

    juce::String message;
    auto source = decode (file, message);

    if (source == nullptr)
    {
        if (stamped)
        {
            const std::lock_guard<std::shared_mutex> sl (lock);
            failedDecodes[key] = { modificationTime, size, message };
        }

        return fail (message);
    }

    const std::lock_guard<std::shared_mutex> sl (lock);
    failedDecodes.erase (key);
    entries[key] = source;
    ++generation;
    return source;
}

std::shared_ptr<MediaSource> MediaCache::decode (const juce::File& file, juce::String& message)
{
    // Counts attempts, including failed ones; cache hits and remembered failures never get here.
    ++decodeCount;

    try
    {
        auto source = std::make_shared<MediaSource>();
        source->file = file.getFullPathName();
        source->sampleRate = 44100.0;

        std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (file));
        double rate = 0.0;
        bool decoded = reader != nullptr && readWholeReader (*reader, 2, source->audio, rate, file.getSize());
        // Destroys the reader before the fallbacks work on the same file.
        reader.reset();

        if (! decoded)
        {
            if (! decodeWithFallbacks (file, source->audio, rate, 2, message))
                return {};

            if (source->audio.getNumSamples() == 0)
            {
                message = unsupportedFormatMessage (file);
                return {};
            }
        }

        // If no decoder reported a rate, the 44100 set above stays.
        if (rate > 0.0)
            source->sampleRate = rate;

        source->buildPeaks();
        return source;
    }
    catch (const std::exception&)
    {
        // A damaged header can claim more samples than memory holds.
        message = unsupportedFormatMessage (file);
        return {};
    }
}

std::shared_ptr<const MediaSource> MediaCache::find (const juce::String& key) const
{
    const std::shared_lock<std::shared_mutex> sl (lock);
    const auto it = entries.find (key);
    return it != entries.end() ? it->second : nullptr;
}

void MediaCache::put (const juce::String& key, std::shared_ptr<MediaSource> source)
{
    if (source != nullptr)
    {
        source->file = key;

        // Peaks are built before the lock is taken, so lookups need not wait for them.
        if (source->peaks.empty())
            source->buildPeaks();
        else
            source->buildCoarserPeaks();
    }

    const std::lock_guard<std::shared_mutex> sl (lock);
    entries[key] = std::move (source);
    ++generation;
}

void MediaCache::preload (const std::vector<juce::File>& files)
{
    std::vector<juce::File> missing;

    {
        // Drops repeated paths, since two threads asking for the same missing file could both
        // decode it.
        std::set<juce::String> seen;
        const std::shared_lock<std::shared_mutex> sl (lock);

        for (const auto& file : files)
        {
            auto key = file.getFullPathName();

            if (entries.count (key) == 0 && seen.insert (key).second)
                missing.push_back (file);
        }
    }

    std::atomic<size_t> next { 0 };
    auto work = [this, &missing, &next]
    {
        // Each thread claims the next index atomically, so every file is taken once and a slow one
        // holds up only its own thread. Errors are dropped here; a later get reports them.
        for (auto i = next++; i < missing.size(); i = next++)
            get (missing[i]);
    };

    const auto wanted = std::min<size_t> ((size_t) decodeThreads.load(), missing.size());
    std::vector<std::thread> helpers;

    // Starts at 1 because the calling thread works too: 8 allowed threads and 3 missing files give
    // two helpers.
    for (size_t t = 1; t < wanted; ++t)
    {
        try
        {
            helpers.emplace_back (work);
        }
        catch (const std::system_error&)
        {
            break; // fewer threads than asked for: the others share the work
        }
    }

    work();

    // The helpers use missing and next by reference, so they must end before this function
    // returns.
    for (auto& helper : helpers)
        helper.join();
}

void MediaCache::purgeUnused()
{
    const std::lock_guard<std::shared_mutex> sl (lock);

    for (auto it = entries.begin(); it != entries.end();)
    {
        // A count of 1 means only the cache holds the source. The exclusive lock stops get and
        // find from handing out another reference between this test and the erase. Null entries
        // stay.
        if (it->second != nullptr && it->second.use_count() == 1)
        {
            it = entries.erase (it);
            ++generation;
        }
        else
            ++it;
    }
}

juce::String MediaCache::getFileWildcard() const
{
    auto wildcard = formatManager.getWildcardForAllFormats();

    for (const auto* extension : fallbackExtensions)
    {
        const auto pattern = "*." + juce::String (extension);

        // The semicolon keeps a longer extension from hiding a shorter one: "*.aif" is not found
        // in "*.aiff;*.wav" and gets added. The last pattern has no semicolon, hence the second
        // test.
        if (! wildcard.containsIgnoreCase (pattern + ";") && ! wildcard.endsWithIgnoreCase (pattern))
            wildcard << ";" << pattern;
    }

    return wildcard;
}
