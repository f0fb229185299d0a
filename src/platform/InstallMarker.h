#pragma once

#include "OrvanJuce.h"

// True when the program beside this executable was put there by the installer
// (its uninstaller "unins000.exe" lies in the same folder), so an update may
// replace it in place. Always false on systems without that installer: every
// copy there is a portable one.
bool isInstalledCopy (const juce::File& executable);
