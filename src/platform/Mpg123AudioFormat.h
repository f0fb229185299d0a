#pragma once

#include "platform/ReadOnlyAudioFormat.h"

// MP3 (and MPEG layer 1 and 2) files read through libmpg123 with gapless
// decoding on: the encoder's delay and padding that a LAME/Xing header records
// are left out, so a file starts and ends where its source did. The readers it
// makes are StreamingDecoders, so a whole-file read stops at the real end of
// the stream.
class Mpg123AudioFormat : public ReadOnlyAudioFormat
{
public:
    Mpg123AudioFormat();

    // Null when no MPEG audio frame is found (the stream is then deleted only
    // when deleteStreamIfOpeningFails). Any thread; a reader is used by one
    // thread at a time.
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream,
                                              bool deleteStreamIfOpeningFails) override;

    juce::Array<int> getPossibleSampleRates() override;
};
