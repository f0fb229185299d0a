#include "ShellTestSupport.h"
#include "app/OrvanApplication.h"
#include "engine/EngineTestRig.h"
#include "engine/PluginHost.h"
#include "model/Identifiers.h"
#include "ui/MenuHelp.h"
#include "ui/TextFormats.h"
#include "update/Updater.h"

namespace
{
using Log = std::shared_ptr<juce::StringArray>;

struct LoggingEngine : AudioEngine
{
    explicit LoggingEngine (Log l) : log (std::move (l)) {}
    // Runs before the AudioEngine base is torn down. The log is shared, so the entry outlives the
    // engine.
    ~LoggingEngine() override { log->add ("engine"); }
    Log log;
};

// At its deletion the session checks what must already have happened.
struct LoggingSession : Session
{
    // The application is held by reference and read again in the destructor, so it and its
    // settings must outlive the session.
    LoggingSession (AudioEngine& e, PluginHost& h, Log l, OrvanApplication& a)
        : Session (&e, &h), log (std::move (l)), app (a) {}

    ~LoggingSession() override
    {
        log->add ("session");
        // Reads the file itself, not the settings in memory, so only what has been written by now
        // counts. A missing or malformed file gives null and leaves the flag false.
        const auto onDisk = juce::parseXML (StartupSettings::options().getDefaultFile());
        windowsLeft = juce::TopLevelWindow::getNumTopLevelWindows();
        windowStateKept = app.getSettings().getUserSettings()->containsKey ("windowState");
        savedBeforeWindowsWent = onDisk != nullptr && onDisk->toString().contains ("DEVICESETUP")
                                 && onDisk->toString().contains ("KNOWNPLUGINS");
        checked = true;
    }

    Log log;
    OrvanApplication& app;
    // Static because the session is gone when the test reads them. They carry over from one test
    // to the next, and -1 can't be mistaken for a real window count.
    static inline int windowsLeft = -1;
    static inline bool windowStateKept = false, savedBeforeWindowsWent = false, checked = false;
};

struct FakeParts : OrvanApplication::Parts
{
    Log log = std::make_shared<juce::StringArray>();
    // Null until makeApplication fills it in; makeSession dereferences it, so that must happen
    // before the start.
    OrvanApplication* app = nullptr;
    // A test device with two inputs instead of none, which the test feeds
    // through the engine's callback.
    bool withDevice = false;

    std::unique_ptr<AudioEngine> makeEngine() override { return std::make_unique<LoggingEngine> (log); }
    juce::String openDevice (AudioEngine& engine, const juce::XmlElement*) override
    {
        // A non-empty result is the error text that the start shows to the user; an empty one
        // means the device opened.
        if (! withDevice)
            return "sem placa";

        auto& devices = engine.getDeviceManager();
        devices.addAudioDeviceType (std::make_unique<enginerig::TestDeviceType> (2, 0, 0));
        // The type has to be added before it can be chosen by its name.
        devices.setCurrentAudioDeviceType ("Teste", true);
        if (auto* device = devices.getCurrentAudioDevice())
            internals (engine).aboutToStart (device);
        return {};
    }
    std::unique_ptr<juce::XmlElement> deviceState (AudioEngine&) override
    {
        log->add ("deviceState");
        // The tag name is what LoggingSession looks for in the settings file, so the two must stay
        // the same.
        return std::make_unique<juce::XmlElement> ("DEVICESETUP");
    }
    juce::String knownPlugins (PluginHost&) override
    {
        log->add ("knownPlugins");
        return "<KNOWNPLUGINS/>";
    }
    std::unique_ptr<Session> makeSession (AudioEngine& e, PluginHost& h) override
    {
        return std::make_unique<LoggingSession> (e, h, log, *app);
    }
    // Only noted, so the test process runs on and a test can ask whether quitting was reached.
    void quit() override { log->add ("quit"); }
};

struct ApplicationTest : ::testing::Test
{
    void SetUp() override { makeApplication (false); }

    // A fresh application, not yet started, in place of the one there is.
    void makeApplication (bool withDevice)
    {
        // The old application goes before the settings file is deleted, so nothing it writes at
        // its end can reach the new one.
        app.reset();
        StartupSettings::options().getDefaultFile().deleteFile();
        auto p = std::make_unique<FakeParts>();
        p->withDevice = withDevice;
        // The application takes ownership of the parts; this plain pointer is valid only as long
        // as that application lives.
        parts = p.get();
        app = std::make_unique<OrvanApplication> (std::move (p));
        parts->app = app.get();
    }

    void TearDown() override { app.reset(); }

    // The arguments as the shell passes them, one per blank-separated word.
    void start (const juce::String& words)
    {
        app->initialiseWith (juce::StringArray::fromTokens (words, false));
        ASSERT_TRUE (orvantest::runMessageLoopUntil ([this] { return app->isStarted(); }));
        questions.settle();
    }

    // Declared before the application, so it is destroyed after it.
    shelltest::ScriptedQuestions questions;
    FakeParts* parts = nullptr;
    std::unique_ptr<OrvanApplication> app;
};
} // namespace

TEST_F (ApplicationTest, StartsInOrderAndShowsTheDeviceError)
{
    start ("--no-splash --sem-atualizacao");

    ASSERT_NE (app->getMainWindow(), nullptr);
    EXPECT_EQ (app->getSplash(), nullptr);
    EXPECT_NE (app->getSession(), nullptr);
    EXPECT_EQ (app->getMainWindow()->getName(), utf8 ("Sem título - Orvan"));
    // Compares addresses: the window must use the very object installed as the default, not just
    // one of the same class.
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(),
               dynamic_cast<juce::LookAndFeel*> (&app->getMainWindow()->getLookAndFeel()));
    ASSERT_EQ (questions.messages.size(), 1);
    EXPECT_EQ (questions.messages[0], utf8 ("Problema ao abrir o dispositivo de áudio:\nsem placa"));
    EXPECT_EQ (juce::translate ("Cancel"), "Cancelar");
    EXPECT_EQ (juce::translate ("Sort by manufacturer"), "Por fabricante");

    // The settings file was deleted before the start, so these values can't be left from an
    // earlier run.
    auto* user = app->getSettings().getUserSettings();
    EXPECT_EQ (user->getValue ("theme"), "Orvan");
    EXPECT_EQ (user->getValue ("accent"), "ffff8a3d");
    EXPECT_EQ (user->getIntValue ("autosaveMinutes"), 5);

    EXPECT_EQ (app->getUpdater(), nullptr);         // "--sem-atualizacao"
    EXPECT_FALSE (app->getMainComponent()->onCheckForUpdates);

    app->shutdown();
}

TEST_F (ApplicationTest, UpdaterAnswersTheCheckCommandUntilShutdown)
{
    // Nothing listens on port 1, so the check fails at once without leaving the machine.
    setenv ("ORVAN_UPDATE_API", "http://127.0.0.1:1", 1);
    start ("--no-splash --updates-teste");

    auto* updater = app->getUpdater();
    ASSERT_NE (updater, nullptr);
    EXPECT_TRUE (updater->isTestMode());
    EXPECT_EQ (updater->getCurrentVersion(), "1.6.2");

    auto& check = app->getMainComponent()->onCheckForUpdates;
    ASSERT_TRUE (check);
    check();
    // The check is still under way when the call returns; its end is seen only by running the
    // message loop.
    EXPECT_TRUE (updater->isChecking());
    ASSERT_TRUE (orvantest::runMessageLoopUntil ([updater] { return ! updater->isChecking(); }, 10000));
    // Looks for the text among the messages instead of counting them, because the missing device
    // has already put one there.
    EXPECT_TRUE (questions.messages.contains (
        utf8 ("Não foi possível procurar atualizações agora. Confira a conexão com a internet.")));

    app->shutdown();
    EXPECT_EQ (app->getUpdater(), nullptr);
    // The environment belongs to the whole process, so later tests would see the variable too.
    unsetenv ("ORVAN_UPDATE_API");
}

TEST_F (ApplicationTest, QuitAsksAboutEachModifiedTabAndCancelKeepsRunning)
{
    start ("--no-splash --sem-atualizacao");
    auto& main = *app->getMainComponent();
    auto& session = *app->getSession();
    session.addTrack ("A");
    // The new tab becomes the current one, so track "B" modifies it and both tabs now have
    // something to save.
    main.addProjectTab ({}, "B");
    session.addTrack ("B");

    questions.answers = { 1, 2 };   // "Não salvar", then "Cancelar"
    app->systemRequestedQuit();
    questions.settle();
    EXPECT_EQ (questions.asked.size(), 2);
    EXPECT_FALSE (parts->log->contains ("quit"));
    EXPECT_EQ (session.getNumTabs(), 2);

    // The earlier "Não salvar" is not remembered: both tabs are asked about again, which takes the
    // running total from 2 to 4.
    questions.answers = { 1, 1 };
    app->systemRequestedQuit();
    questions.settle();
    EXPECT_EQ (questions.asked.size(), 4);
    EXPECT_TRUE (parts->log->contains ("quit"));

    app->shutdown();
}

TEST_F (ApplicationTest, ShutdownStoresSettingsFirstThenTearsDownInOrder)
{
    start ("--no-splash --sem-atualizacao");
    // Cleared here so that true afterwards proves the session was deleted by this shutdown and not
    // in an earlier test.
    LoggingSession::checked = false;
    app->shutdown();

    // The exact text also shows that each step ran once and that shutdown by itself doesn't call
    // quit. The session holds pointers to the engine, so it has to go first.
    EXPECT_EQ (parts->log->joinIntoString (", "), "deviceState, knownPlugins, session, engine");
    ASSERT_TRUE (LoggingSession::checked);
    EXPECT_TRUE (LoggingSession::savedBeforeWindowsWent);
    EXPECT_EQ (LoggingSession::windowsLeft, 0);     // tooltip and main window went first
    EXPECT_TRUE (LoggingSession::windowStateKept);  // stored as the main window went
    EXPECT_EQ (app->getSession(), nullptr);
    EXPECT_EQ (app->getEngine(), nullptr);
    EXPECT_EQ (app->getPluginHost(), nullptr);
    // The default must no longer be the application's own look, which would otherwise be used
    // after its end.
    EXPECT_EQ (dynamic_cast<OrvanLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}

// A scan's results are on disk as soon as it ends, not only after a clean
// shutdown: a crash later in the session would lose them.
TEST_F (ApplicationTest, AFinishedPluginScanIsSavedAtOnce)
{
    start ("--no-splash --sem-atualizacao");
    auto* host = app->getPluginHost();
    ASSERT_NE (host, nullptr);
    ASSERT_GT (host->formatManager.getNumFormats(), 0);
    const auto onDisk = [] { return StartupSettings::options().getDefaultFile().loadFileAsString(); };
    // Without this check, the text found after the scan could have been there since the start.
    EXPECT_FALSE (onDisk().contains ("KNOWNPLUGINS"));

    orvantest::TempFolder nothingToFind;
    {
        // The inner block matters: the scanner reports the end of the scan in its destructor. The
        // folder is empty, so the save can't depend on a plugin being found.
        juce::PluginDirectoryScanner scan (host->knownList, *host->formatManager.getFormat (0),
                                           juce::FileSearchPath (nothingToFind.get().getFullPathName()), false, {});
        juce::String name;
        while (scan.scanNextFile (true, name)) {}
    }

    EXPECT_TRUE (parts->log->contains ("knownPlugins"));
    EXPECT_TRUE (onDisk().contains ("KNOWNPLUGINS"));
    app->shutdown();
}

TEST_F (ApplicationTest, SplashShowsTheStepsAndGoesAfterItsTime)
{
    // Taken before the start, so the measured time includes the splash's whole life.
    const auto before = juce::Time::getMillisecondCounter();
    start ("--sem-atualizacao");
    ASSERT_NE (app->getSplash(), nullptr);
    EXPECT_TRUE (orvantest::runMessageLoopUntil ([this] { return app->getSplash() == nullptr; }, 5000));
    // Its whole time, also where a loaded machine makes a timer fire early.
    EXPECT_GE ((int) (juce::Time::getMillisecondCounter() - before), 1400);
    app->shutdown();
}

// Every way of closing, replacing or quitting a project ends its recording
// first, as the stop command does: the take is in the project when the
// question about saving comes, so "Salvar" keeps it and nothing records on.
TEST_F (ApplicationTest, LeavingARecordingProjectKeepsTheTakeAndAsksFirst)
{
    using Leave = std::function<void (MainComponent&, const juce::File& other)>;
    struct Case
    {
        const char* path;
        Leave leave;
        std::deque<int> answers;    // "Salvar" for the project, after "Substituir" where asked
        bool quits;
    };

    // The cases capture this by reference, since each one runs on its own application, made after
    // the list.
    OrvanApplication* running = nullptr;
    const std::vector<Case> cases {
        { "the tab's close box", [] (MainComponent& m, auto&) { m.getProjectTabs().onClose (0); }, { 0 }, false },
        { "the window's close button", [&running] (MainComponent&, auto&)
          { running->getMainWindow()->closeButtonPressed(); }, { 0 }, true },
        { "Novo projeto", [] (MainComponent& m, auto&) { m.getCommandRouter().invokeByName ("Novo projeto"); }, { 0 }, false },
        { "opening a fifth project", [] (MainComponent& m, const juce::File& other) { m.getProjectFiles().openInTab (other); },
          { 0, 0 }, false },
        { "an OSC action", [] (MainComponent& m, auto&)
          { m.getOscControl().oscMessageReceived (juce::OSCMessage ("/action", juce::String ("Novo projeto"))); },
          { 0 }, false },
        { "a script action", [] (MainComponent& m, auto&)
          {
              juce::String output;
              m.getScriptHost().run ("orvan.action(\"Fechar projeto (aba)\");", output);
          }, { 0 }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        // Recording needs inputs, so the application from SetUp is replaced by one with the test
        // device.
        makeApplication (true);
        running = app.get();
        start ("--no-splash --sem-atualizacao");
        auto& main = *app->getMainComponent();
        auto& session = *app->getSession();
        auto& engine = *app->getEngine();

        // A saved project with an armed track, among four tabs.
        orvantest::TempFolder folder;
        const auto project = folder.get().getChildFile ("gravando.orvan");
        const auto other = folder.get().getChildFile ("outro.orvan");
        session.addTrack ("Voz").setProperty (IDs::armed, true, nullptr);
        ASSERT_TRUE (session.saveProject (project));
        ASSERT_TRUE (session.saveProjectCopy (other, false));
        // Three more make four tabs, so opening the other file is the fifth project and brings the
        // extra "Substituir" question.
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE (main.addProjectTab ({}, {}));
        main.selectProjectTab (0);
        // With nothing unsaved before recording, the question about saving can only come from the
        // take.
        ASSERT_FALSE (session.isDirty());

        main.toggleRecord();
        ASSERT_TRUE (engine.isRecording()) << questions.messages.joinIntoString ("\n");
        // The test plays the part of the audio device: 20 blocks of 512 samples give 10240 samples
        // of constant input, the same on both channels.
        std::vector<float> in (512, 0.25f), out (512);
        const float* inputs[] { in.data(), in.data() };
        float* outputs[] { out.data(), out.data() };
        for (int block = 0; block < 20; ++block)
            internals (engine).callback (inputs, 2, outputs, 2, 512);

        questions.answers = c.answers;
        c.leave (main, other);
        questions.settle();

        EXPECT_FALSE (engine.isRecording());
        EXPECT_TRUE (questions.asked.contains (utf8 ("Salvar as alterações do projeto atual?")));
        EXPECT_TRUE (questions.messages.isEmpty()) << questions.messages.joinIntoString ("\n");
        EXPECT_EQ (parts->log->contains ("quit"), c.quits);

        // Counts items at any depth of the saved file whose audio lies in the recordings folder.
        // An unreadable file leaves 0 and fails; 2 would mean the take was added twice.
        int takes = 0;
        std::function<void (const juce::XmlElement&)> count = [&] (const juce::XmlElement& e)
        {
            takes += e.hasTagName ("ITEM") && e.getStringAttribute ("file").contains ("Gravacoes") ? 1 : 0;
            for (auto* child : e.getChildIterator())
                count (*child);
        };
        if (auto saved = juce::parseXML (project))
            count (*saved);
        EXPECT_EQ (takes, 1);

        // The fixture's questions outlive the application, so old entries would otherwise count
        // for the next case.
        questions.asked.clear();
        questions.messages.clear();
        app->shutdown();
    }
}
