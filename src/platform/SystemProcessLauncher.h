#pragma once

#include "platform/ProcessLauncher.h"

#include <memory>
#include <vector>

// Starts programs with juce::ChildProcess and an argument list (never through
// "/bin/sh -c" or a desktop handler, which would read a text from outside as a
// command). Their output goes nowhere; ended children are reaped on later launches.
class SystemProcessLauncher final : public ProcessLauncher
{
public:
    bool launch (const juce::StringArray& arguments) override;

    // The arguments that open a web address in the user's browser: the desktop's
    // opener program followed by the address as one argument.
    static juce::StringArray openUrlArguments (const juce::String& url);

private:
    std::vector<std::unique_ptr<juce::ChildProcess>> children;
};
