/*
 * Tells an installed copy by the uninstaller beside it, on Windows only.
 */
#include "platform/InstallMarker.h"

bool isInstalledCopy (const juce::File& executable)
{
   #if JUCE_WINDOWS
    return executable.getSiblingFile ("unins000.exe").existsAsFile();
   #else
    juce::ignoreUnused (executable);
    return false;
   #endif
}
