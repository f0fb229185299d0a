#pragma once

#include "OrvanJuce.h"

#include <cstdlib>

namespace orvantest
{
// Points XDG_DATA_HOME (and with it the user's trash) at a folder of the
// test's own while it lives.
struct ScopedDataHome
{
    explicit ScopedDataHome (const juce::File& dataHome)
        : previous (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}))
    {
        setenv ("XDG_DATA_HOME", dataHome.getFullPathName().toRawUTF8(), 1);
    }
    ~ScopedDataHome() { setenv ("XDG_DATA_HOME", previous.toRawUTF8(), 1); }

    juce::String previous;
};
} // namespace orvantest
