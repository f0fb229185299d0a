/*
 * Runs the application from launch to exit. Start-up is a chain of steps, each queued on the
 * message loop by the one before: settings, audio device, plugin list, session, then the main
 * window, which needs all of them. Objects that touch devices or files are made through Parts. A
 * quit request stops the transport and asks about open projects before it ends the program, and
 * shutdown stores the state and destroys the objects from the window back to the plugin host.
 * Delayed callbacks hold a weak pointer to the application or its window and do nothing once that
 * is gone.
 */
#include "app/OrvanApplication.h"

#include "app/CommandLine.h"
#include "platform/ReplacementFile.h"
#include "app/MainComponent.h"
#include "app/OrvanSplash.h"
#include "app/OrvanTooltipWindow.h"
#include "app/StartupSettings.h"
#include "engine/AudioEngine.h"
#include "engine/PluginHost.h"
#include "model/Session.h"
#include "ui/MenuHelp.h"
#include "ui/Questions.h"
#include "ui/TextFormats.h"
#include "ui/Translation.h"

//==============================================================================
std::unique_ptr<AudioEngine> OrvanApplication::Parts::makeEngine()
{
    return std::make_unique<AudioEngine>();
}

juce::String OrvanApplication::Parts::openDevice (AudioEngine& e, const juce::XmlElement* savedState)
{
    return e.openDevice (savedState);
}

std::unique_ptr<juce::XmlElement> OrvanApplication::Parts::deviceState (AudioEngine& e)
{
    return e.getDeviceManager().createStateXml();
}

std::unique_ptr<PluginHost> OrvanApplication::Parts::makePluginHost()
{
    return std::make_unique<PluginHost>();
}

juce::String OrvanApplication::Parts::knownPlugins (PluginHost& host)
{
    return host.saveKnownPlugins();
}

std::unique_ptr<Session> OrvanApplication::Parts::makeSession (AudioEngine& e, PluginHost& host)
{
    // The session gets plain pointers, so the engine and the host must both outlive it; shutdown
    // resets the session first for this reason.
    return std::make_unique<Session> (&e, &host);
}

void OrvanApplication::Parts::quit()
{
    juce::JUCEApplication::quit();
}

Updater::Services OrvanApplication::Parts::updaterServices()
{
    return Updater::Services::system();
}

//==============================================================================
OrvanApplication::OrvanApplication() : OrvanApplication (std::make_unique<Parts>())
{
}

OrvanApplication::OrvanApplication (std::unique_ptr<Parts> p) : parts (std::move (p))
{
}

OrvanApplication::~OrvanApplication() = default;

const juce::String OrvanApplication::getApplicationName()
{
    return {};
}

const juce::String OrvanApplication::getApplicationVersion()
{
    return versionText;
}

bool OrvanApplication::moreThanOneInstanceAllowed()
{
    return true;
}

MainComponent* OrvanApplication::getMainComponent() const
{
    // Null until step 4 has made the window, and again after shutdown has destroyed it.
    return mainWindow != nullptr ? &mainWindow->getMainComponent() : nullptr;
}

void OrvanApplication::initialise (const juce::String&)
{
    initialiseWith (getCommandLineParameterArray());
}

void OrvanApplication::initialiseWith (const juce::StringArray& arguments)
{
    // setCurrentMappings takes ownership of the raw pointer, hence the release.
    juce::LocalisedStrings::setCurrentMappings (makePortugueseTranslation().release());

    // Set before step 4, because the MainWindow constructor picks its menu bar, size limits and
    // starting bounds from it.
    mobileMode = CommandLine::hasSwitch (arguments, "--mobile");
    // JUCE keeps only a pointer to this member, so shutdown has to clear the default before the
    // application is destroyed.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    if (! CommandLine::hasSwitch (arguments, "--no-splash"))
    {
        splash = std::make_unique<OrvanSplash> (versionText);
        splash->show();
    }

    // Step 0 runs directly, not queued, so the settings have been set up by the time this returns.
    runStartupStep (0, arguments);
}

void OrvanApplication::setSplashStatus (const juce::String& text, float progress)
{
    if (splash != nullptr)
        splash->setStatus (text, progress);
}

// Runs one step and then queues the next. The arguments are passed by value because the queued
// callback needs its own copy: the caller's array may be gone when the timer fires. Step 4 returns
// before the queueing code and so ends the chain.
void OrvanApplication::runStartupStep (int step, juce::StringArray arguments)
{
    switch (step)
    {
        case 0:
        {
            setSplashStatus (utf8 ("Carregando configurações..."), 0.10f);
            // Must come before the first getUserSettings, which finds the settings file through
            // these options.
            settings.setStorageParameters (StartupSettings::options());
            auto& user = *settings.getUserSettings();
            // Migrations go before applyLook, so that the look is taken from settings already
            // migrated.
            StartupSettings::runMigrations (user);
            StartupSettings::applyLook (user, arguments, lookAndFeel);
            break;
        }
        case 1:
        {
            setSplashStatus (utf8 ("Abrindo dispositivo de áudio..."), 0.30f);
            // Null when no device state has been stored, as on a first run; openDevice is then
            // given that null.
            const auto state = settings.getUserSettings()->getXmlValue ("audioDevice");
            engine = parts->makeEngine();
            // A failure does not stop the start-up. The text is kept until step 4, when there is a
            // main window to show the message with.
            deviceError = parts->openDevice (*engine, state.get());
            break;
        }
        case 2:
            setSplashStatus ("Carregando lista de plugins...", 0.55f);
            pluginHost = parts->makePluginHost();
            pluginHost->loadKnownPlugins (settings.getUserSettings()->getValue ("knownPlugins", {}));
            // A scan's results reach the disk at once: a crash later must not lose them.
            pluginHost->onScanFinished = [this]
            {
                storeKnownPlugins();
                settings.saveIfNeeded();
            };
            break;
        case 3:
            setSplashStatus (utf8 ("Preparando a sessão..."), 0.70f);
            // Dereferences what steps 1 and 2 made, so the order of the steps cannot be changed
            // freely.
            session = parts->makeSession (*engine, *pluginHost);
            break;
        case 4:
        {
            setSplashStatus ("Montando a interface...", 0.85f);
            mainWindow = std::make_unique<MainWindow> (*this);
            tooltipWindow = std::make_unique<OrvanTooltipWindow>();

            if (deviceError.isNotEmpty())
                Questions::current().showMessage (
                    "Orvan", utf8 ("Problema ao abrir o dispositivo de áudio:\n") + deviceError,
                    Questions::Icon::warning);

            // Files wait until here because opening them goes through the main component. With two
            // files, the splash names only the first, but both paths are passed on in one call.
            const auto files = CommandLine::files (arguments);
            if (! files.isEmpty())
            {
                setSplashStatus ("Abrindo " + files.getFirst().getFileName() + "...", 0.95f);
                juce::StringArray paths;
                for (const auto& file : files)
                    paths.add (file.getFullPathName());
                mainWindow->getMainComponent().getProjectFiles().openOrImportFiles (paths);
            }

            startUpdater (arguments);
            scheduleSnapshot (arguments);
            setSplashStatus ("Pronto", 1.0f);
            started = true;

            removeSplashAfterItsTime();
            return;
        }
        // A number outside 0 to 4 does nothing and queues nothing.
        default:
            return;
    }

    std::weak_ptr<bool> token = alive;
    // Going through the timer returns control to the message loop between steps. With a splash, 60
    // ms lets it repaint its new status, adding about 240 ms over the four waits; without one the
    // delay is 0. The token expires with the application, so a late callback never touches a
    // destroyed object.
    juce::Timer::callAfterDelay (splash != nullptr ? 60 : 0, [this, token, step, arguments]
    {
        if (! token.expired())
            runStartupStep (step + 1, arguments);
    });
}

// Calls itself again until no time is left. If 500 ms remain and the timer fires after 490, the
// second call finds some time left and waits once more. Without a splash the time left is 0, and
// the window is brought to the front at once.
void OrvanApplication::removeSplashAfterItsTime()
{
    const int remaining = splash != nullptr ? CommandLine::splashRemainingMs (splash->getShownAt(),
                                                                              juce::Time::getMillisecondCounter())
                                            : 0;
    if (remaining <= 0)
    {
        removeSplash();
        return;
    }

    // JUCE's timers can fire early by as much as their thread slept, so the
    // time left is measured again when the wait is over.
    std::weak_ptr<bool> token = alive;
    juce::Timer::callAfterDelay (remaining, [this, token]
    {
        if (! token.expired())
            removeSplashAfterItsTime();
    });
}

void OrvanApplication::removeSplash()
{
    splash.reset();
    if (mainWindow != nullptr)
    {
        mainWindow->toFront (true);
        mainWindow->getMainComponent().grabKeyboardFocus();
    }
}

void OrvanApplication::startUpdater (const juce::StringArray& arguments)
{
    if (CommandLine::hasSwitch (arguments, "--sem-atualizacao"))
        return;

    // Tells the updater that audio is playing or being recorded. The null checks make it answer
    // false when there is no session or engine.
    auto isBusy = [this]
    {
        return session != nullptr && engine != nullptr && (engine->isPlaying() || engine->isRecording());
    };

    // Installing quits like the window's close button: the projects are saved
    // or discarded first, and a cancel keeps the program (and the installer) waiting.
    auto runBeforeInstall = [this] (std::function<void()> install)
    {
        if (mainWindow != nullptr)
            mainWindow->getMainComponent().confirmCloseAllTabs (std::move (install));
        else
            install();
    };

    auto services = parts->updaterServices();
    // Both quit calls are set before the services are moved into the updater. The first ends the
    // program directly; the second takes the path that asks about unsaved projects.
    services.quit = [this] { parts->quit(); };
    services.requestQuit = [this] { systemRequestedQuit(); };

    updater = std::make_unique<Updater> (versionText, isBusy, runBeforeInstall,
                                         CommandLine::hasSwitch (arguments, "--updates-teste"), std::move (services));

    // This callback uses the updater without a null check, so shutdown clears it before destroying
    // the updater.
    if (mainWindow != nullptr)
        mainWindow->getMainComponent().onCheckForUpdates = [this] { updater->checkNow(); };

    updater->start();
}

void OrvanApplication::scheduleSnapshot (const juce::StringArray& arguments)
{
    const auto path = CommandLine::snapshotPath (arguments);
    if (path.isEmpty() || mainWindow == nullptr)
        return;

    mainWindow->storeWindowState = false;
    // Leaves full screen first, so that the bounds set next are the ones the picture is taken
    // with.
    mainWindow->setFullScreen (false);
    mainWindow->setBounds (CommandLine::snapshotBounds (CommandLine::snapshotWidth (arguments)));

    const auto output = CommandLine::snapshotFile (path);
    juce::Component::SafePointer<MainWindow> window (mainWindow.get());
    // The delay gives the window time to lay out and paint. If the window is closed meanwhile, the
    // safe pointer turns null and no picture is written. Otherwise the program quits even if
    // encoding fails, and directly, so no question about unsaved projects holds up the run.
    juce::Timer::callAfterDelay (4500, [this, window, output]
    {
        if (window == nullptr)
            return;
        const auto image = window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f);
        // The file named is replaced only by a whole picture.
        juce::MemoryOutputStream png;
        if (juce::PNGImageFormat().writeImageToStream (image, png))
            ReplacementFile::replace (output, png.getData(), png.getDataSize());
        parts->quit();
    });
}

void OrvanApplication::anotherInstanceStarted (const juce::String&)
{
    // Every launch runs on its own (moreThanOneInstanceAllowed), so the
    // framework never calls this.
}

// Before step 4 there is no window and no project to ask about, so the quit is immediate. Later it
// depends on confirmCloseAllTabs calling back; until then the program keeps running.
void OrvanApplication::systemRequestedQuit()
{
    if (mainWindow == nullptr || session == nullptr)
    {
        parts->quit();
        return;
    }

    // The stop command's stop, so that a recording becomes takes in its
    // project before the questions about unsaved changes.
    mainWindow->getMainComponent().stopTransport();

    std::weak_ptr<bool> token = alive;
    mainWindow->getMainComponent().confirmCloseAllTabs ([this, token]
    {
        if (! token.expired())
            parts->quit();
    });
}

void OrvanApplication::storeKnownPlugins()
{
    // With no host, as when quitting before step 2, the stored list is left as it was instead of
    // being overwritten.
    if (pluginHost != nullptr)
        settings.getUserSettings()->setValue ("knownPlugins", parts->knownPlugins (*pluginHost));
}

void OrvanApplication::shutdown()
{
    auto* user = settings.getUserSettings();

    // The device state is read while the engine still exists. The check covers a quit before step
    // 1.
    if (engine != nullptr)
        if (auto state = parts->deviceState (*engine))
            user->setValue ("audioDevice", state.get());
    storeKnownPlugins();
    // The window state is not part of this save: the MainWindow destructor sets it further down,
    // and JUCE's PropertiesFile writes pending changes when it is destroyed.
    settings.saveIfNeeded();

    if (updater != nullptr)
    {
        updater->applicationClosing();
        if (mainWindow != nullptr)
            mainWindow->getMainComponent().onCheckForUpdates = nullptr;
        updater.reset();
    }

    splash.reset();
    MenuHelp::getInstance().shutdown();
    tooltipWindow.reset();
    // From here each object goes before those it refers to: the window holds the session by
    // reference, and the session points to the engine and the host.
    mainWindow.reset();
    session.reset();
    engine.reset();
    pluginHost.reset();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

//==============================================================================
OrvanApplication::MainWindow::MainWindow (OrvanApplication& application)
    : juce::DocumentWindow ("Orvan", Palette::windowBackground, juce::DocumentWindow::allButtons, true),
      app (application)
{
    setUsingNativeTitleBar (true);

    mainComponent = std::make_unique<MainComponent> (*app.session, app.commandManager, app.settings);
    mainComponent->onTitleChanged = [this] (const juce::String& title) { setName (title); };
    mainComponent->updateTitle();

    // Non-owned, since mainComponent already owns it. The true argument fits the window to the
    // component's size, which centreWithSize reads back below.
    setContentNonOwned (mainComponent.get(), true);
    if (! mobileMode)
        setMenuBar (mainComponent.get());
    addKeyListener (app.commandManager.getKeyMappings());

    setResizable (true, true);
    setResizeLimits (mobileMode ? 360 : 800, 400, 10000, 10000);
    if (mobileMode)
        centreWithSize (1280, 800);
    else
        centreWithSize (getWidth(), getHeight());
    setVisible (true);

    auto* user = app.settings.getUserSettings();
    // Replaces the centred default bounds, which stay when no state has been stored yet.
    if (! mobileMode && user != nullptr && user->containsKey ("windowState"))
        restoreWindowStateFromString (user->getValue ("windowState"));

    mainComponent->grabKeyboardFocus();
}

// The state is read first, while the window is intact. Menu bar, key listener and content are then
// detached before mainComponent is deleted, because the window holds plain pointers to it as menu
// model and content.
OrvanApplication::MainWindow::~MainWindow()
{
    if (auto* user = app.settings.getUserSettings(); user != nullptr && storeWindowState)
        user->setValue ("windowState", getWindowStateAsString());
    setMenuBar (nullptr);
    removeKeyListener (app.commandManager.getKeyMappings());
    clearContentComponent();
    mainComponent.reset();
}

void OrvanApplication::MainWindow::closeButtonPressed()
{
    app.systemRequestedQuit();
}
