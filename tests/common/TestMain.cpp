#include "TestSupport.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace
{
// A dialog or menu that a test leaves open stays modal for every later test
// of the process and takes their clicks and keys; each test must close what
// it opened. Tests that leave more open than they found are named and fail
// the run.
struct OpenWindowCheck : ::testing::EmptyTestEventListener
{
    void OnTestStart (const ::testing::TestInfo&) override
    {
        windowsBefore = juce::TopLevelWindow::getNumTopLevelWindows();
        modalBefore = juce::Component::getNumCurrentlyModalComponents();
    }

    void OnTestEnd (const ::testing::TestInfo& info) override
    {
        const int windows = juce::TopLevelWindow::getNumTopLevelWindows();
        const int modal = juce::Component::getNumCurrentlyModalComponents();
        if (windows <= windowsBefore && modal <= modalBefore)
            return;

        juce::String report;
        report << info.test_suite_name() << "." << info.name() << " left " << windows << " window(s) and " << modal
               << " modal component(s) open:";
        for (int i = 0; i < windows; ++i)
            report << " \"" << juce::TopLevelWindow::getTopLevelWindow (i)->getName() << "\"";
        for (int i = 0; i < modal; ++i)
            if (auto* c = juce::Component::getCurrentlyModalComponent (i))
                report << " " << typeid (*c).name();
        std::cerr << report << std::endl;
        offenders.push_back (report.toStdString());
    }

    int windowsBefore = 0, modalBefore = 0;
    // Standard strings: the listener outlives JUCE's leak detectors.
    std::vector<std::string> offenders;
};
} // namespace

// Every test process gets its own home folder, so that code writing settings,
// documents, templates or backups never reaches the real user's folders.
int main (int argc, char** argv)
{
    char pattern[] = "/tmp/orvan-test-home-XXXXXX";
    const char* home = mkdtemp (pattern);
    if (home == nullptr)
        return 2;

    const juce::String h (home);
    setenv ("HOME", home, 1);
    setenv ("XDG_CONFIG_HOME", (h + "/.config").toRawUTF8(), 1);
    setenv ("XDG_DATA_HOME", (h + "/.local/share").toRawUTF8(), 1);
    setenv ("XDG_CACHE_HOME", (h + "/.cache").toRawUTF8(), 1);
    unsetenv ("XDG_DOCUMENTS_DIR");
    juce::File (h + "/Documents").createDirectory();

    // JUCE installs its X error handlers only in a standalone application;
    // without them Xlib's default handler ends the process on the harmless
    // BadAtom errors that Xvfb (no window manager) reports for real windows.
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };

    int result = 0;
    {
        testing::InitGoogleTest (&argc, argv);
        auto* openWindows = new OpenWindowCheck;   // owned by the listener list
        ::testing::UnitTest::GetInstance()->listeners().Append (openWindows);
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();

        if (! openWindows->offenders.empty())
        {
            std::cerr << "Tests that left windows open:\n";
            for (const auto& offender : openWindows->offenders)
                std::cerr << offender << "\n";
            result = 1;
        }
    }

    juce::File (h).deleteRecursively();
    return result;
}
