#pragma once

#include "OrvanJuce.h"

// Starts another program without waiting for it. Everything that starts an
// installer or opens a web page goes through this, so tests can stand in a fake
// that records what would have run.
class ProcessLauncher
{
public:
    virtual ~ProcessLauncher() = default;

    // Starts arguments[0] with the other entries as its arguments, each passed as
    // one argument with no shell in between. Message thread. False when the list
    // is empty, holds an empty entry, or the program could not be started.
    virtual bool launch (const juce::StringArray& arguments) = 0;
};
