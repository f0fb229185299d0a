#include "platform/Ffmpeg.h"

namespace
{
#if JUCE_WINDOWS
constexpr const char* pathSeparators = ";";
constexpr const char* ffmpegFileName = "ffmpeg.exe";

bool isAbsoluteFolder (const juce::String& folder) { return juce::File::isAbsolutePath (folder); }
#else
constexpr const char* pathSeparators = ":";
constexpr const char* ffmpegFileName = "ffmpeg";

// juce::File takes "~" as the home folder, but the system's own program search
// takes such an entry literally, as a relative one; only "/" starts an absolute one.
bool isAbsoluteFolder (const juce::String& folder) { return folder.startsWithChar ('/'); }
#endif
} // namespace

juce::File findFfmpeg()
{
    juce::StringArray folders;
    folders.addTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), pathSeparators, "\"");

   #if JUCE_WINDOWS
    // Per-user links folder of the Windows package manager.
    const auto localAppData = juce::SystemStats::getEnvironmentVariable ("LOCALAPPDATA", {});
    if (localAppData.isNotEmpty())
        folders.add (localAppData + "\\Microsoft\\WinGet\\Links");
   #endif

    for (auto folder : folders)
    {
        folder = folder.trim();

        // addTokens keeps the quotes, so a quoted entry is not absolute and is skipped.
        if (folder.isEmpty() || ! isAbsoluteFolder (folder))
            continue;

        const auto candidate = juce::File (folder).getChildFile (ffmpegFileName);

        if (candidate.existsAsFile())
            return candidate;
    }

    return {};
}

bool runFfmpegToFloatWav (const juce::File& ffmpeg, const juce::File& input, const juce::File& output, int timeoutMs)
{
    const juce::StringArray args { ffmpeg.getFullPathName(),
                                   "-nostdin", "-v", "error", "-y",
                                   "-i", input.getFullPathName(),
                                   "-vn", "-c:a", "pcm_f32le",
                                   output.getFullPathName() };

    // ChildProcess drops empty arguments, which would shift the output into the input's place.
    if (input.getFullPathName().isEmpty() || output.getFullPathName().isEmpty())
        return false;

    juce::ChildProcess process;

    if (! process.start (args, 0))
        return false;

    if (! process.waitForProcessToFinish (timeoutMs))
    {
        process.kill();
        // Reaps the killed process so that it does not stay behind as a zombie.
        process.waitForProcessToFinish (1000);
        return false;
    }

    return process.getExitCode() == 0;
}
