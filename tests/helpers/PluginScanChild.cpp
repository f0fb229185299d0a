#include "engine/PluginHost.h"
#include "mixer/PluginManagerWindow.h"

#include <cstdio>
#include <sys/resource.h>

// Scans the plug-in bundles named on the command line the way the plug-in
// manager's list does when the user scans (its own scanner, with the
// manager's crash marker), so a test can watch a plug-in take a scan down
// without going down itself. It inherits the test's settings folders, so the
// marker it leaves is the one the test reads. Prints "scan finished" when the
// scan comes back.
int main (int argc, char** argv)
{
    // The crash is the point; it should leave no core file behind.
    const rlimit noCore { 0, 0 };
    setrlimit (RLIMIT_CORE, &noCore);

    // As in the tests: no JUCE application, so the Xlib error handlers are
    // installed the way they are for a plug-in host without one.
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
    juce::ScopedJuceInitialiser_GUI gui;

    juce::StringArray bundles;
    for (int i = 1; i < argc; ++i)
        bundles.add (juce::String::fromUTF8 (argv[i]));

    PluginHost host;
    juce::AudioPluginFormat* vst3 = nullptr;
    for (auto* format : host.formatManager.getFormats())
        if (dynamic_cast<juce::VST3PluginFormat*> (format) != nullptr)
            vst3 = format;
    if (vst3 == nullptr || bundles.isEmpty())
        return 2;

    {
        PluginManagerWindow window (host, nullptr);
        window.getList().scanFor (*vst3, bundles);

        const auto deadline = juce::Time::getMillisecondCounter() + 30000;
        while (window.getList().isScanning() && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    std::printf ("scan finished: %d plug-ins\n", host.knownList.getNumTypes());
    return 0;
}
