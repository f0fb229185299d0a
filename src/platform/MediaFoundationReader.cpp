#include "platform/MediaFoundationReader.h"

namespace
{
// Stands where COM (multithreaded) and the media services are started and shut
// down around each decode. This system has no such services, so starting them
// always fails and nothing is read.
class MediaServicesScope
{
public:
    MediaServicesScope() = default;
    ~MediaServicesScope() = default;

    bool isStarted() const noexcept { return started; }

private:
    bool started = false;

    JUCE_DECLARE_NON_COPYABLE (MediaServicesScope)
};
} // namespace

bool MediaFoundationSourceReader::readFirstAudioStream (const juce::File& file, std::vector<float>& interleaved,
                                                        int& numChannels, int& samplesPerSecond)
{
    interleaved.clear();
    numChannels = 0;
    samplesPerSecond = 0;

    MediaServicesScope services;

    if (! services.isStarted())
        return false;

    juce::ignoreUnused (file);
    return false;
}
