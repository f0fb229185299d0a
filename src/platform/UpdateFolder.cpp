#include "platform/UpdateFolder.h"

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
juce::File cacheRoot()
{
   #if JUCE_WINDOWS
    return juce::File::getSpecialLocation (juce::File::tempDirectory);
   #else
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {}).trim();

    // The base-directory rules ignore a relative value.
    if (xdg.startsWithChar ('/'))
        return juce::File (xdg);

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".cache");
   #endif
}
} // namespace

juce::File userUpdateFolder()
{
    const auto root = cacheRoot();

    if (root == juce::File() || ! root.createDirectory())
        return {};

    const auto folder = root.getChildFile ("Orvan-update");

   #if JUCE_WINDOWS
    return folder.createDirectory() ? folder : juce::File();
   #else
    const auto path = folder.getFullPathName().toRawUTF8();

    // mkdir with the final mode fails on an existing entry, so a folder created by
    // someone else is examined rather than trusted.
    if (mkdir (path, 0700) != 0 && errno != EEXIST)
        return {};

    struct stat info {};

    if (lstat (path, &info) != 0 || ! S_ISDIR (info.st_mode) || info.st_uid != geteuid())
        return {};

    if ((info.st_mode & 0777) != 0700 && chmod (path, 0700) != 0)
        return {};

    return folder;
   #endif
}
