#include "platform/SystemProcessLauncher.h"

bool SystemProcessLauncher::launch (const juce::StringArray& arguments)
{
    // ChildProcess drops empty arguments, which would move the later ones into their places.
    if (arguments.isEmpty())
        return false;

    for (const auto& argument : arguments)
        if (argument.isEmpty())
            return false;

    const auto& program = arguments[0];

    if (juce::File::isAbsolutePath (program) && ! juce::File (program).existsAsFile())
        return false;

    // isRunning reaps a child that has ended, so finished launches leave no zombie behind.
    children.erase (std::remove_if (children.begin(), children.end(),
                                    [] (auto& child) { return ! child->isRunning(); }),
                    children.end());

    auto child = std::make_unique<juce::ChildProcess>();

    if (! child->start (arguments, 0))
        return false;

    children.push_back (std::move (child));
    return true;
}

juce::StringArray SystemProcessLauncher::openUrlArguments (const juce::String& url)
{
   #if JUCE_LINUX || JUCE_BSD
    return { "xdg-open", url };
   #elif JUCE_MAC
    return { "/usr/bin/open", url };
   #else
    return { "explorer.exe", url };
   #endif
}
