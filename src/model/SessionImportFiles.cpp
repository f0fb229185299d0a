/*
 * Imports a mixed list of audio and MIDI files at one start time, loading the audio into the media
 * cache first and then adding the files in list order. A file that fails leaves its message in the
 * errors while the rest still go in.
 */
#include "model/Session.h"

#include "model/ProjectTree.h"

#include <vector>

bool Session::isMidiFile (const juce::File& file)
{
    return file.hasFileExtension ("mid;midi");
}

Session::ImportedFiles Session::importFiles (const juce::Array<juce::File>& files, double start,
                                             juce::ValueTree firstTrack)
{
    // Decoded side by side before the project changes, each file once: the
    // imports below then find every source (or its remembered failure) in
    // the cache.
    std::vector<juce::File> audio;

    for (const auto& file : files)
        if (! isMidiFile (file))
            audio.push_back (file);

    mediaCache.preload (audio);

    ImportedFiles result;
    auto target = firstTrack;

    for (const auto& file : files)
    {
        juce::String error;

        if (isMidiFile (file))
        {
            if (! importMidiFile (file, start, error, &result.items))
                result.errors.add (error);

            continue;
        }

        auto receiving = target;
        const auto item = importAudioFile (file, receiving, start, error);

        if (! item.isValid())
        {
            result.errors.add (error);
            continue;
        }

        // importAudioFile sets receiving to the track that really took the item, so the next audio
        // file aims one track lower. Below the last track getChild gives an invalid tree, for
        // which importAudioFile adds a new track.
        const auto tracks = getTracks (project);
        target = tracks.getChild (tracks.indexOf (receiving) + 1);
        result.items.add (item);
        result.lastAudioItem = item;
    }

    return result;
}
