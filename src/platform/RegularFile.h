#pragma once

#include "OrvanJuce.h"

// Whether the path names a regular file once every symbolic link on it is
// followed: false for a folder, a missing path, a named pipe, a socket or a
// device. Opening a named pipe for reading waits for a writer that may never
// come, and a device can give bytes without end, so whatever reads a file the
// user, a project or a script named asks this first. Only looks at the file's
// status (never opens it); any thread.
bool isRegularFile (const juce::File& file);
