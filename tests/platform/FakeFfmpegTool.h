#pragma once

#include "TestSupport.h"

#include <cstdlib>
#include <optional>

namespace mediatest
{
// Sets an environment variable for the life of the object and restores the
// earlier value (or its absence) afterwards.
class ScopedEnvironment
{
public:
    ScopedEnvironment (const char* nameToSet, const juce::String& value) : name (nameToSet)
    {
        if (const char* old = std::getenv (name))
            previous = std::string (old);

        setenv (name, value.toRawUTF8(), 1);
    }

    ~ScopedEnvironment()
    {
        if (previous.has_value())
            setenv (name, previous->c_str(), 1);
        else
            unsetenv (name);
    }

private:
    const char* name;
    std::optional<std::string> previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedEnvironment)
};

// Writes an executable /bin/sh script named "ffmpeg" into the folder. In the
// body, "$out" is the last argument (the output file).
inline juce::File writeFakeFfmpeg (const juce::File& folder, const juce::String& body)
{
    folder.createDirectory();
    auto script = folder.getChildFile ("ffmpeg");
    script.replaceWithText ("#!/bin/sh\nfor a; do out=\"$a\"; done\n" + body + "\n", false, false, "\n");
    script.setExecutePermission (true);
    return script;
}
} // namespace mediatest
