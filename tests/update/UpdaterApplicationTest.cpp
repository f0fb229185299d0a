#include "UpdateTestSupport.h"

#include "app/OrvanApplication.h"
#include "app/ShellTestSupport.h"
#include "engine/AudioEngine.h"
#include "model/Session.h"
#include "update/UpdateDialog.h"

using namespace updatetest;

namespace
{
// The application with no audio device, a quit that only counts, and the
// updater's test services.
struct UpdatingParts : OrvanApplication::Parts
{
    explicit UpdatingParts (TestServices& s, int& q) : services (s), quits (q) {}

    juce::String openDevice (AudioEngine&, const juce::XmlElement*) override { return {}; }
    std::unique_ptr<juce::XmlElement> deviceState (AudioEngine&) override
    {
        return std::make_unique<juce::XmlElement> ("DEVICESETUP");
    }
    void quit() override { ++quits; }
    Updater::Services updaterServices() override { return services.make(); }

    TestServices& services;
    int& quits;
};

struct UpdaterApplication : public ::testing::Test
{
    void SetUp() override
    {
        StartupSettings::options().getDefaultFile().deleteFile();
        juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
        app = std::make_unique<OrvanApplication> (std::make_unique<UpdatingParts> (ts, quits));
        installer = publishRelease (server, scratch.get());

        app->initialise ("--no-splash");
        ASSERT_TRUE (orvantest::runMessageLoopUntil ([this] { return app->isStarted(); }));
        updater = app->getUpdater();
        ASSERT_NE (updater, nullptr);

        app->getMainComponent()->onCheckForUpdates();
        ASSERT_TRUE (waitForCheck (*updater));
        ASSERT_TRUE (updater->canInstallInPlace());
        updater->startDownload();
        ASSERT_TRUE (orvantest::runMessageLoopUntil ([this] { return updater->getState() == Updater::State::ready; }, 15000))
            << updater->getErrorText();

        app->getSession()->addTrack ("A");                // a project with changes to ask about
    }

    void TearDown() override
    {
        app.reset();
        juce::JUCEApplicationBase::createInstance = nullptr;
    }

    juce::StringArray expectedArguments (bool relaunch) const
    {
        auto arguments = Updater::installerArguments (relaunch);
        arguments.insert (0, updater->installerFile().getFullPathName());
        return arguments;
    }

    FeedServer server;
    TestServices ts;
    orvantest::TempFolder scratch;
    shelltest::ScriptedQuestions questions;
    int quits = 0;
    juce::MemoryBlock installer;
    std::unique_ptr<OrvanApplication> app;
    Updater* updater = nullptr;
};
} // namespace

TEST_F (UpdaterApplication, RestartNowWaitsForTheSaveQuestionAndACancelRunsNothing)
{
    questions.answers = { 2 };                            // "Cancelar"
    updater->restartAndInstall();
    questions.settle();
    EXPECT_EQ (questions.asked.size(), 1);
    EXPECT_TRUE (ts.launcher->launches.empty());
    EXPECT_EQ (updater->getState(), Updater::State::ready);
    EXPECT_EQ (quits, 0);

    questions.answers = { 1 };                            // "Não salvar"
    updater->restartAndInstall();
    questions.settle();
    ASSERT_EQ (ts.launcher->launches.size(), 1u);
    EXPECT_EQ (ts.launcher->launches[0], expectedArguments (true));
    EXPECT_EQ (quits, 1);

    app->shutdown();
    EXPECT_EQ (ts.launcher->launches.size(), 1u);         // nothing more at closing
}

TEST_F (UpdaterApplication, InstallAtCloseStartsAfterTheQuitQuestionsAtShutdown)
{
    updater->showDialog();
    updater->getDialog()->getContent().secondButton.triggerClick();   // "Ao fechar o Orvan"
    ASSERT_TRUE (orvantest::runMessageLoopUntil ([this] { return updater->willInstallAtClose(); }));

    questions.answers = { 1 };                            // "Não salvar"
    app->systemRequestedQuit();
    questions.settle();
    EXPECT_EQ (questions.asked.size(), 1);
    EXPECT_EQ (quits, 1);
    EXPECT_TRUE (ts.launcher->launches.empty());

    const auto expected = expectedArguments (false);
    app->shutdown();
    ASSERT_EQ (ts.launcher->launches.size(), 1u);
    EXPECT_EQ (ts.launcher->launches[0], expected);
    EXPECT_EQ (app->getUpdater(), nullptr);
}
