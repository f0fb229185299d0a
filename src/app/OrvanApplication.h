#pragma once

#include "OrvanJuce.h"
#include "ui/OrvanLookAndFeel.h"
#include "update/Updater.h"

class AudioEngine;
class MainComponent;
class OrvanSplash;
class OrvanTooltipWindow;
class PluginHost;
class Session;

// The application: start-up in five steps with the splash, the settings
// file, the long-lived objects in a fixed order, the quit request that asks
// about unsaved projects, and the ordered shutdown. Message thread only.
class OrvanApplication : public juce::JUCEApplication
{
public:
    // How the application makes and reaches the objects that touch devices
    // and files, so that tests can replace them.
    class Parts
    {
    public:
        virtual ~Parts() = default;
        virtual std::unique_ptr<AudioEngine> makeEngine();
        // The error text, empty on success.
        virtual juce::String openDevice (AudioEngine& engine, const juce::XmlElement* savedState);
        virtual std::unique_ptr<juce::XmlElement> deviceState (AudioEngine& engine);
        virtual std::unique_ptr<PluginHost> makePluginHost();
        virtual juce::String knownPlugins (PluginHost& host);
        virtual std::unique_ptr<Session> makeSession (AudioEngine& engine, PluginHost& host);
        virtual void quit();
        // What the updater uses of the system (its quit calls are the application's).
        virtual Updater::Services updaterServices();
    };

    class MainWindow;

    OrvanApplication();
    explicit OrvanApplication (std::unique_ptr<Parts> parts);
    ~OrvanApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    // Starts with the arguments as the system passed them (the joined
    // command line has lost where an argument with blanks ends).
    void initialise (const juce::String& commandLine) override;
    void initialiseWith (const juce::StringArray& arguments);
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    // One start-up step (0 to 4); steps 0 to 3 queue the next one.
    void runStartupStep (int step, juce::StringArray arguments);
    void setSplashStatus (const juce::String& text, float progress);
    void scheduleSnapshot (const juce::StringArray& arguments);
    // Creates and starts the updater unless the command line holds
    // "--sem-atualizacao"; "--updates-teste" reads the test feed's release list.
    void startUpdater (const juce::StringArray& arguments);

    // True once step 4 has run.
    bool isStarted() const                          { return started; }

    juce::ApplicationProperties& getSettings()      { return settings; }
    juce::ApplicationCommandManager& getCommandManager() { return commandManager; }
    AudioEngine* getEngine() const                  { return engine.get(); }
    PluginHost* getPluginHost() const               { return pluginHost.get(); }
    Session* getSession() const                     { return session.get(); }
    MainWindow* getMainWindow() const               { return mainWindow.get(); }
    MainComponent* getMainComponent() const;
    OrvanSplash* getSplash() const                  { return splash.get(); }
    Updater* getUpdater() const                     { return updater.get(); }

    static constexpr const char* versionText = "1.6.2";

private:
    // Takes the splash away once it has been shown for its whole time.
    void removeSplashAfterItsTime();
    void removeSplash();
    // Puts the host's known list into the settings (not yet on disk).
    void storeKnownPlugins();

    std::unique_ptr<Parts> parts;
    OrvanLookAndFeel lookAndFeel;
    std::unique_ptr<OrvanTooltipWindow> tooltipWindow;
    juce::ApplicationProperties settings;
    juce::ApplicationCommandManager commandManager;
    std::unique_ptr<PluginHost> pluginHost;
    std::unique_ptr<AudioEngine> engine;
    std::unique_ptr<Session> session;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<OrvanSplash> splash;
    std::unique_ptr<Updater> updater;
    juce::String deviceError;
    bool started = false;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};

// The main window: shows and owns the MainComponent, keeps its state in the
// settings, and turns its close button into the application's quit request.
class OrvanApplication::MainWindow : public juce::DocumentWindow
{
public:
    explicit MainWindow (OrvanApplication& app);
    ~MainWindow() override;

    void closeButtonPressed() override;

    MainComponent& getMainComponent()   { return *mainComponent; }

    // Cleared by the snapshot mode: that run leaves windowState alone.
    bool storeWindowState = true;

private:
    OrvanApplication& app;
    std::unique_ptr<MainComponent> mainComponent;
};
