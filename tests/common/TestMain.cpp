#include "TestSupport.h"

#include <cstdlib>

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
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    juce::File (h).deleteRecursively();
    return result;
}
