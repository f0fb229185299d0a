#pragma once

#include "platform/ReadOnlyAudioFormat.h"

// WAV, AIFF, FLAC and Ogg (Vorbis and Opus) files read through libsndfile,
// whose parsers are hardened against damaged and hostile files. The readers it
// makes are StreamingDecoders as well, so a whole-file read stops at the real
// end of the audio, not where the header says it ends.
class SndfileAudioFormat : public ReadOnlyAudioFormat
{
public:
    SndfileAudioFormat();

    // Null when the stream holds nothing libsndfile reads (the stream is then
    // deleted only when deleteStreamIfOpeningFails). Frames past the real end
    // read as silence, like JUCE's readers. Any thread; a reader is used by one
    // thread at a time.
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream,
                                              bool deleteStreamIfOpeningFails) override;
};
