/*
 * Starts a whole main component on a settings file holding one out-of-range or unreadable value,
 * then checks the number the program ends up with. Each case builds a new rig and runs its
 * observer, which reads the result back from the settings, the edit state, the engine or the
 * render defaults. The value has to be on disk before the component is built.
 */
#include "AudioEngineTestAccess.h"
#include "ShellTestSupport.h"
#include "ui/EditState.h"

#include <cmath>
#include <functional>

using namespace shelltest;

namespace
{
// A main component started on a settings file that holds one hand-edited value.
struct HandEditedSettings
{
    // Members are destroyed in reverse order, so the folder outlives the settings, session and
    // engine declared after it.
    orvantest::TempFolder folder;
    ScriptedQuestions questions;
    AudioEngine engine;
    Session session { &engine, nullptr };
    std::unique_ptr<FolderSettings> settings;
    juce::ApplicationCommandManager commands;
    std::unique_ptr<MainComponent> main;

    HandEditedSettings (const juce::String& key, const juce::String& text)
    {
        {
            // The block closes this writer before the settings below open the same file.
            juce::PropertiesFile file (settingsIn (folder.get()));
            file.setValue (key, text);
            EXPECT_TRUE (file.saveIfNeeded());
        }
        settings = std::make_unique<FolderSettings> (folder.get());
        main = std::make_unique<MainComponent> (session, commands, *settings);
    }

    ~HandEditedSettings() { main.reset(); }

    juce::PropertiesFile& user() { return *settings->getUserSettings(); }
};
} // namespace

// Every number of the settings file reaches the program bounded to what the
// program itself offers, whatever the file holds; text that is no number
// reads as the default.
TEST (SettingsNumbers, EveryNumberReadFromTheFileIsBounded)
{
    using Observe = std::function<double (HandEditedSettings&)>;
    // Called without a default, this would read 0 for unreadable text, so the 5 expected for "dez"
    // shows that the stored entry itself was replaced.
    const Observe autosaveStored = [] (HandEditedSettings& h) { return h.user().getDoubleValue ("autosaveMinutes"); };
    const Observe countIn = [] (HandEditedSettings& h) { return (double) h.main->getEditState().countInBars; };
    const Observe metronomeGain = [] (HandEditedSettings& h)
    {
        // Passes the setting to the engine first, since the gain is read from there.
        h.main->applyMetronome();
        return (double) AudioEngineTestAccess (h.engine).metronomeVolume();
    };
    const Observe renderBits = [] (HandEditedSettings& h) { return (double) h.main->getProjectFiles().renderDefaults().bitDepth; };
    const Observe renderFormat = [] (HandEditedSettings& h) { return (double) h.main->getProjectFiles().renderDefaults().format; };
    const Observe renderTail = [] (HandEditedSettings& h) { return h.main->getProjectFiles().renderDefaults().tailSeconds; };

    struct Case
    {
        const char* key;
        const char* stored;
        const Observe* observe;
        double expected;
    };
    // For example, 500 dB is held at 0 dB, a gain of 1, while "inf" gives the default of -6 dB,
    // about 0.501.
    const Case cases[] = {
        { "autosaveMinutes", "40000", &autosaveStored, 15.0 },
        { "autosaveMinutes", "-3", &autosaveStored, 0.0 },
        { "autosaveMinutes", "dez", &autosaveStored, 5.0 },
        { "countInBars", "999", &countIn, 4.0 },
        { "countInBars", "-2", &countIn, 0.0 },
        { "metronomeDb", "500", &metronomeGain, 1.0 },
        { "metronomeDb", "inf", &metronomeGain, std::pow (10.0, -6.0 / 20.0) },
        { "renderBits", "20", &renderBits, 24.0 },
        { "renderBits", "64", &renderBits, 32.0 },
        { "renderFormat", "9", &renderFormat, 3.0 },
        { "renderTail", "1e9", &renderTail, 30.0 },
        { "renderTail", "-5", &renderTail, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.key) + " = " + c.stored);
        HandEditedSettings h (c.key, c.stored);
        EXPECT_NEAR ((*c.observe) (h), c.expected, 1.0e-6);
    }

    // 40000 minutes are 2,400,000,000 ms, more than a 32-bit int holds; the bounded 15 minutes are
    // 900,000 ms, and autosave still runs.
    HandEditedSettings huge ("autosaveMinutes", "40000");
    EXPECT_TRUE (huge.main->getProjectFiles().isAutosaveRunning());
}
