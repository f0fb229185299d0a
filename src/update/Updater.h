#pragma once

#include "update/InstallerDownload.h"
#include "update/UpdateFeed.h"

#include "platform/ProcessLauncher.h"
#include "platform/SignatureVerifier.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class UpdateDialog;

// Keeps the installed program up to date: asks the release feed for a newer
// version two seconds after start and then every hour, offers it in the update
// dialog when that does not disturb the user, and downloads, verifies and starts
// the installer. An installer is started only after its digest matched the
// manifest and the signature check passed, both once after the download and
// again just before the start. Everything but the check, download and
// verification threads runs on the message thread.
class Updater final : private juce::Timer,
                      private InstallerDownload::Listener
{
public:
    enum class State { idle = 0, available, downloading, verifying, ready, error };

    // What the updater asks of its surroundings, each replaceable by a test.
    struct Services
    {
        std::function<double()> nowMs;              // a millisecond counter that only goes forward
        std::function<bool()> installedCopy;        // the installer's marker lies beside the program
        std::shared_ptr<const SignatureVerifier> verifier;
        std::shared_ptr<ProcessLauncher> launcher;  // starts the installer and opens the release page
        std::function<void (const juce::String& title, const juce::String& text)> showMessage; // asynchronous
        std::function<void()> quit;                 // ends the program now (the projects were dealt with)
        std::function<void()> requestQuit;          // asks to quit, with the save questions
        std::function<juce::File()> downloadFolder; // the user's own folder; empty when unusable

        // The real ones: high-resolution counter, the install marker beside the
        // executable, the system's signature check, child processes, the
        // program's Questions, the running application's quit calls and the
        // user's cache folder.
        static Services system();
    };

    // isBusy: true while the transport plays or records (unset: never busy).
    // runBeforeInstall: runs its continuation once the open projects were saved
    // or discarded, or never when the user cancels (unset: at once).
    // testMode: read the release list and accept pre-releases.
    Updater (const juce::String& currentVersion,
             std::function<bool()> isBusy,
             std::function<void (std::function<void()>)> runBeforeInstall,
             bool testMode,
             Services services = Services::system());

    // Stops the timer and any download, and hides the dialog; checks and
    // verifications still running later find the updater gone and do nothing.
    ~Updater() override;

    // The first check falls due 2000 ms from now; starts the 500 ms timer.
    void start();

    // Starts one check on a background thread unless one runs; the result comes
    // back on the message thread. manual: asked for by the user, who then hears
    // about "no update" and "no connection" too.
    void startCheck (bool manual);

    // The user's "check for updates": a check in idle or available, otherwise
    // the dialog with the current state at the next tick. While a check runs,
    // the user is told so, and that check's answer reaches them as a manual
    // check's does.
    void checkNow();

    // One tick of the timer (every 500 ms): automatic checks, progress, and
    // showing or hiding the dialog around playback and other modal windows.
    void tick();

    // The end of a check, on the message thread.
    void handleCheckResult (bool reachable, std::optional<Update::Release> release,
                            std::optional<Update::Manifest> manifest, bool manual);

    // Hides the dialog and postpones the offer: an hour in available; error
    // returns to available.
    void dismissDialog();

    // There is a release with an installer and a matching manifest, and this
    // copy was installed (not a portable one).
    bool canInstallInPlace() const;

    // Where the installer is downloaded: inside the user's update folder, under
    // the asset's name when it is made only of letters, digits, ".", "_" and
    // "-", else "Orvan-Setup.exe". Empty when the folder cannot be used.
    juce::File installerFile() const;

    // Downloads the installer (only when canInstallInPlace).
    void startDownload();

    // Starts the verified installer, now (relaunch) or for closing time, after
    // hashing it and checking its signature once more. True when it started;
    // then the state is idle.
    bool launchInstaller (bool relaunch);

    // Saves or discards the projects, starts the installer and quits; only when
    // ready and the transport is idle.
    void restartAndInstall();

    // At shutdown: starts the installer when the user chose to install at
    // closing and it is ready.
    void applicationClosing();

    // Creates the dialog on first use, refreshes and shows it (modal for a
    // mandatory release).
    void showDialog();
    void updateDialogContent();

    // The dialog's two buttons and its close box or Escape key.
    void firstButtonClicked();
    void secondButtonClicked();
    void closeRequested();

    State getState() const noexcept                                  { return state; }
    const std::optional<Update::Release>& getRelease() const noexcept   { return release; }
    const std::optional<Update::Manifest>& getManifest() const noexcept { return manifest; }
    const juce::String& getErrorText() const noexcept                { return errorText; }
    const juce::String& getCurrentVersion() const noexcept           { return currentVersion; }
    bool isChecking() const noexcept                                 { return checking; }
    bool isTestMode() const noexcept                                 { return testMode; }
    bool isDialogWanted() const noexcept                             { return dialogWanted; }
    bool isForceShow() const noexcept                                { return forceShow; }
    bool willInstallAtClose() const noexcept                         { return installAtClose; }
    double getNextCheckMs() const noexcept                           { return nextCheckMs; }
    double getDownloadProgress() const noexcept                      { return downloadProgress.load(); }
    UpdateDialog* getDialog() const noexcept                         { return dialog.get(); }
    bool isDialogShowing() const;

    // Checks of all updaters whose background thread has not yet posted its
    // result to the message thread; an updater deleted meanwhile still has
    // its check counted here until the result is posted (and then ignored).
    static int getNumChecksInFlight() noexcept;

    // The installer's switches: restart now, or install when the program closes.
    static juce::StringArray installerArguments (bool relaunch);

private:
    void timerCallback() override;
    void transferProgress (juce::int64 bytes, juce::int64 total) override;
    void transferFinished (bool ok) override;

    void finishDownload (bool ok);
    void finishVerification (const juce::String& message);
    void fail (const juce::String& message);
    void hideDialog();
    void openReleasePage();
    bool isBusyNow() const;

    const juce::String currentVersion;
    std::function<bool()> isBusy;
    std::function<void (std::function<void()>)> runBeforeInstall;
    const bool testMode;
    Services services;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
    State state = State::idle;
    std::optional<Update::Release> release;
    std::optional<Update::Manifest> manifest;
    juce::String errorText;
    bool checking = false;
    bool answerRunningCheck = false; // the user asked while a check ran
    bool dialogWanted = false;
    bool forceShow = false;
    bool installAtClose = false;
    double nextCheckMs = 0.0;
    double lastBusyMs = 0.0;
    std::unique_ptr<InstallerDownload> downloadTask;
    std::atomic<double> downloadProgress { 0.0 }; // 0..1, or -1 when the total is unknown
    juce::int64 assetSize = 0; // read by the download thread; set before it starts
    std::unique_ptr<UpdateDialog> dialog;

    JUCE_DECLARE_NON_COPYABLE (Updater)
};
