#include "platform/FileDigest.h"

juce::String sha256OfFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return {};

    const auto length = in.getTotalLength();

    // The hash reads small pieces; the buffer turns them into 64 KiB reads of the file.
    // juce::SHA256 cannot report a failed read, so the stream's status and position
    // tell whether every byte went in.
    {
        juce::BufferedInputStream buffered (in, 65536);
        const juce::SHA256 digest (buffered, length);

        if (in.getStatus().failed() || buffered.getPosition() != length)
            return {};

        return digest.toHexString().toLowerCase();
    }
}
