/*
 * Drives an update from the first check to the installer's start as a state machine: idle,
 * available, downloading, verifying, ready, with error as the way back to available. Network and
 * hashing work runs on other threads, which post their results to the message thread, where the
 * state changes. Other methods mostly set dialogWanted and forceShow, and tick decides when the
 * dialog may appear. Each posted result carries a weak token of alive, so one that arrives after
 * the updater's end is dropped. The release and manifest stay fixed from download to start,
 * because installerFile and the digest check derive from them each time.
 */
#include "update/Updater.h"

#include "update/UpdateDialog.h"
#include "update/UpdateFetch.h"

#include "platform/FileDigest.h"
#include "platform/InstallMarker.h"
#include "platform/SystemProcessLauncher.h"
#include "platform/SystemSignatureVerifier.h"
#include "platform/UpdateFolder.h"

#include "ui/Questions.h"
#include "ui/TextFormats.h"

#include <atomic>
#include <utility>

namespace
{
// Raised on the thread that starts a check and lowered on the check's own thread, hence atomic.
std::atomic<int> checksInFlight { 0 };

constexpr double firstCheckDelayMs = 2000.0;
constexpr double checkIntervalMs = 3600000.0;
constexpr double quietAfterBusyMs = 5000.0;

const char* const msgStartFailed = "Não foi possível iniciar o download.";
const char* const msgDownloadFailed = "O download não terminou. Confira a internet e tente de novo.";
const char* const msgDigest = "O arquivo baixado está diferente do publicado (SHA-256 não confere).";
const char* const msgSignature = "A assinatura digital do instalador não é válida.";
const char* const msgLaunch = "Não foi possível abrir o instalador.";

// Shown when a release names a page the updater will not open.
const char* const fallbackReleasePage = "https://github.com/kovrel/orvan-releases/releases";

// The allowed characters leave out path separators, so a name cannot lead into another folder. "."
// and ".." consist of allowed characters and have to be refused by name.
bool isSafeFileName (const juce::String& name)
{
    return name.isNotEmpty() && name != "." && name != ".."
        && name.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-");
}

// The digest and signature check, shared by the verification after the
// download and the second look just before a start. Empty when the file passes.
juce::String checkInstaller (const juce::File& file, const juce::String& digest, const SignatureVerifier* verifier)
{
    const auto actual = sha256OfFile (file);

    // An empty digest fails even when the expected one is empty too, so two missing values never
    // count as a match.
    if (actual.isEmpty() || actual != digest)
        return utf8 (msgDigest);

    // The manifest's "signed" flag comes from the same release as the file, so
    // whoever could change one could change both: the signature is always required.
    if (verifier == nullptr || ! verifier->isValid (file))
        return utf8 (msgSignature);

    return {};
}

// A reachable feed without a release means "nothing newer"; a manifest is set only along with a
// release.
struct CheckOutcome
{
    bool reachable = false;
    std::optional<Update::Release> release;
    std::optional<Update::Manifest> manifest;
};

// Background thread: reads only its arguments and the stateless feed functions.
CheckOutcome runCheck (bool testMode, const juce::String& currentVersion)
{
    CheckOutcome out;
    int status = 0;
    const auto body = Update::fetchText (testMode ? Update::releaseListUrl() : Update::latestReleaseUrl(), status, true);
    // 404 counts as an answer without a release, so a manual check then reports the program as up
    // to date instead of blaming the connection.
    out.reachable = status == 200 || status == 404;

    if (status == 200)
        out.release = testMode ? Update::parseReleaseList (body) : Update::parseLatestRelease (body);

    if (! out.release.has_value() || ! out.release->isNewerThan (currentVersion, testMode))
    {
        out.release.reset();
        return out;
    }

    if (out.release->manifestAsset.has_value())
    {
        int manifestStatus = 0;
        const auto text = Update::fetchText (out.release->manifestAsset->url, manifestStatus, false);

        // A manifest that is missing, unreadable or does not match leaves the release in place: it
        // is still offered, but canInstallInPlace turns false and the first button opens the
        // release page.
        if (manifestStatus == 200)
            if (auto m = Update::parseManifest (text); m.has_value() && Update::manifestMatches (*out.release, *m))
                out.manifest = std::move (m);
    }

    return out;
}
} // namespace

Updater::Services Updater::Services::system()
{
    Services s;
    s.nowMs = [] { return juce::Time::getMillisecondCounterHiRes(); };
    s.installedCopy = [] { return isInstalledCopy (juce::File::getSpecialLocation (juce::File::currentExecutableFile)); };
    s.verifier = std::make_shared<SystemSignatureVerifier>();
    s.launcher = std::make_shared<SystemProcessLauncher>();
    s.showMessage = [] (const juce::String& title, const juce::String& text)
    {
        Questions::current().showMessage (title, text, Questions::Icon::info);
    };
    s.quit = [] { if (juce::JUCEApplicationBase::getInstance() != nullptr) juce::JUCEApplicationBase::quit(); };
    // Unlike quit, this goes through the application's own handler for quit requests, which may
    // ask questions or decline.
    s.requestQuit = []
    {
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
    };
    s.downloadFolder = [] { return userUpdateFolder(); };
    return s;
}

Updater::Updater (const juce::String& version, std::function<bool()> busy,
                  std::function<void (std::function<void()>)> beforeInstall, bool test, Services s)
    : currentVersion (version), isBusy (std::move (busy)), runBeforeInstall (std::move (beforeInstall)),
      testMode (test), services (std::move (s))
{
}

// The timer and the download go first, since both call into this object. Results already posted
// run on the message thread, as this does, so they find alive expired.
Updater::~Updater()
{
    stopTimer();
    downloadTask.reset();

    if (dialog != nullptr)
        hideDialog();

    dialog.reset();
    release.reset();
    manifest.reset();
    alive.reset();
}

void Updater::start()
{
    nextCheckMs = services.nowMs() + firstCheckDelayMs;
    startTimer (500);
}

void Updater::timerCallback()
{
    tick();
}

bool Updater::isBusyNow() const
{
    return isBusy && isBusy();
}

bool Updater::isDialogShowing() const
{
    return dialog != nullptr && dialog->isVisible();
}

void Updater::tick()
{
    const auto now = services.nowMs();
    const bool busy = isBusyNow();

    // Kept current while busy, so the quiet time below counts from the last busy tick.
    if (busy)
        lastBusyMs = now;

    // Stands before the busy return: checks go on during playback and only the dialog waits. In
    // the other states no automatic check starts, so a running download keeps its release.
    if (! checking && now >= nextCheckMs && (state == State::idle || state == State::available))
    {
        // Counted from now and not from the due time: a check due at 2000 that starts at 2400 puts
        // the next at 3602400.
        nextCheckMs = now + checkIntervalMs;
        startCheck (false);
    }

    if (state == State::downloading && dialog != nullptr)
        dialog->getContent().progressValue = downloadProgress.load();

    // Hiding leaves dialogWanted set, so the dialog returns once the quiet time has passed.
    if (busy)
    {
        if (isDialogShowing())
            hideDialog();

        return;
    }

    // A modal window other than the update dialog holds the offer back; the dialog's own modal
    // state does not count.
    auto* foremost = juce::Component::getCurrentlyModalComponent();
    const bool otherModal = juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0
                            && (dialog == nullptr || foremost != dialog.get());

    // If the last busy tick was at 10000, the dialog may appear from 15000 on. forceShow skips
    // only this wait, not the busy test or the test for other modal windows.
    if (dialogWanted && ! otherModal && ! isDialogShowing()
        && (forceShow || now - lastBusyMs >= quietAfterBusyMs))
        showDialog();
}

void Updater::startCheck (bool manual)
{
    if (checking)
        return;

    checking = true;

    // The thread works on copies and passes this on without using it; only the posted call touches
    // the updater, after the token has proved it alive.
    std::weak_ptr<bool> token = alive;
    const auto version = currentVersion;
    const bool test = testMode;

    ++checksInFlight;

    juce::Thread::launch ([this, token, version, test, manual]
    {
        auto outcome = runCheck (test, version);

        juce::MessageManager::callAsync ([this, token, outcome = std::move (outcome), manual]() mutable
        {
            if (token.lock() == nullptr)
                return;

            handleCheckResult (outcome.reachable, std::move (outcome.release), std::move (outcome.manifest), manual);
        });

        // Lowered after the post, so a count of zero means that every result is already in the
        // message queue.
        --checksInFlight;
    });
}

int Updater::getNumChecksInFlight() noexcept
{
    return checksInFlight.load();
}

void Updater::checkNow()
{
    if (state == State::idle || state == State::available)
    {
        if (checking)
        {
            // handleCheckResult reads this flag and then treats an automatic check's result as a
            // manual one.
            answerRunningCheck = true;

            if (services.showMessage)
                services.showMessage (utf8 ("Atualização do Orvan"),
                                      utf8 ("Já há uma procura por atualizações em andamento. "
                                            "A resposta aparece assim que ela terminar."));
            return;
        }

        startCheck (true);
        return;
    }

    // From downloading onwards no new check makes sense; the next tick that finds no obstacle
    // shows the current state.
    dialogWanted = true;
    forceShow = true;
}

void Updater::handleCheckResult (bool reachable, std::optional<Update::Release> newRelease,
                                 std::optional<Update::Manifest> newManifest, bool manual)
{
    checking = false;
    manual = manual || std::exchange (answerRunningCheck, false);

    // A download may have begun while the check ran. Its release and manifest must not be swapped,
    // or the file name and digest would no longer belong to the file on disk.
    if (state != State::idle && state != State::available)
        return;

    // An earlier offer survives a check that finds nothing or fails: release, manifest and state
    // stay as they are.
    if (! newRelease.has_value())
    {
        if (manual && services.showMessage)
            services.showMessage (utf8 ("Atualização do Orvan"),
                                  reachable ? utf8 ("Você já está usando a versão mais recente (") + currentVersion + ")."
                                            : utf8 ("Não foi possível procurar atualizações agora. Confira a conexão com a internet."));
        return;
    }

    // Both are replaced together, even by an empty manifest, so an old manifest is never paired
    // with a new release.
    release = std::move (newRelease);
    manifest = std::move (newManifest);
    state = State::available;
    dialogWanted = true;
    forceShow = manual;
    updateDialogContent();
}

void Updater::hideDialog()
{
    if (dialog == nullptr)
        return;

    // The modal state has to end before hiding, or an invisible window would go on blocking input.
    // The false argument also catches the dialog when another modal window lies above it.
    if (dialog->isCurrentlyModal (false))
        dialog->exitModalState (0);

    dialog->setVisible (false);
}

void Updater::dismissDialog()
{
    dialogWanted = false;
    forceShow = false;
    hideDialog();

    // The offer comes back through the next check, which finds the release again and sets
    // dialogWanted. After an error the return to available lets automatic checks resume at the
    // time already set.
    if (state == State::available)
        nextCheckMs = services.nowMs() + checkIntervalMs;
    else if (state == State::error)
        state = State::available;
}

bool Updater::canInstallInPlace() const
{
    return release.has_value() && release->installer.has_value() && manifest.has_value()
        && services.installedCopy && services.installedCopy();
}

// Worked out afresh on each call, so download, verification and start agree on the path only while
// the release stays the same.
juce::File Updater::installerFile() const
{
    const auto folder = services.downloadFolder ? services.downloadFolder() : juce::File();

    if (folder == juce::File())
        return {};

    const auto assetName = (release.has_value() && release->installer.has_value()) ? release->installer->name
                                                                                    : juce::String();
    const auto file = folder.getChildFile (isSafeFileName (assetName) ? assetName : juce::String ("Orvan-Setup.exe"));

    // Second guard after the name test: a result that does not lie directly in the folder is
    // replaced by the fixed name.
    return file.getParentDirectory() == folder ? file : folder.getChildFile ("Orvan-Setup.exe");
}

void Updater::startDownload()
{
    if (! canInstallInPlace())
        return;

    const auto file = installerFile();
    // An earlier download is ended before its target file is deleted and written anew.
    downloadTask.reset();

    downloadProgress = 0.0;
    errorText = {};
    state = State::downloading;

    // Deleting also succeeds when there is no file, so this fails only without a usable folder or
    // when a leftover cannot be removed.
    if (file == juce::File() || ! file.deleteFile())
    {
        state = State::error;
        errorText = utf8 (msgStartFailed);
    }
    else
    {
        assetSize = release->installer->size;
        downloadTask = std::make_unique<InstallerDownload> (release->installer->url, file,
                                                            static_cast<InstallerDownload::Listener&> (*this));
    }

    updateDialogContent();
}

// Called on the download thread, which is why downloadProgress is atomic. 30 of 120 bytes gives
// 0.25; without a total from the server the asset's size from the feed stands in, and without
// either the value is -1.
void Updater::transferProgress (juce::int64 bytes, juce::int64 total)
{
    if (total <= 0)
        total = assetSize;

    downloadProgress = total <= 0 ? -1.0 : juce::jlimit (0.0, 1.0, (double) bytes / (double) total);
}

void Updater::transferFinished (bool ok)
{
    // finishDownload destroys the download task, so it is posted to the message thread instead of
    // being called from inside the task's own callback.
    std::weak_ptr<bool> token = alive;

    juce::MessageManager::callAsync ([this, token, ok]
    {
        if (token.lock() != nullptr)
            finishDownload (ok);
    });
}

void Updater::finishDownload (bool ok)
{
    downloadTask.reset();

    if (state != State::downloading)
        return;

    if (! ok)
    {
        fail (utf8 (msgDownloadFailed));
        return;
    }

    state = State::verifying;
    updateDialogContent();

    // The thread gets its own copies of path and digest and a share of the verifier, so it can
    // finish even if the updater is gone.
    std::weak_ptr<bool> token = alive;
    const auto file = installerFile();
    const auto digest = manifest.has_value() ? manifest->sha256 : juce::String();
    const auto verifier = services.verifier;

    juce::Thread::launch ([this, token, file, digest, verifier]
    {
        const auto message = checkInstaller (file, digest, verifier.get());

        // A rejected file is deleted before the result is posted, so none is left when the error
        // appears.
        if (message.isNotEmpty())
            file.deleteFile();

        juce::MessageManager::callAsync ([this, token, message]
        {
            if (token.lock() != nullptr)
                finishVerification (message);
        });
    });
}

void Updater::finishVerification (const juce::String& message)
{
    if (state != State::verifying)
        return;

    if (message.isNotEmpty())
    {
        fail (message);
        return;
    }

    state = State::ready;
    errorText = {};
    // Brings the dialog back if the user hid it during the download.
    dialogWanted = true;
    updateDialogContent();
}

void Updater::fail (const juce::String& message)
{
    state = State::error;
    errorText = message;
    dialogWanted = true;
    updateDialogContent();
}

// The lists differ in their first and last switches only; launchInstaller puts the program's path
// in front.
juce::StringArray Updater::installerArguments (bool relaunch)
{
    if (relaunch)
        return { "/SILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/SP-", "/RELAUNCH=1" };

    return { "/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/SP-", "/RELAUNCH=0" };
}

bool Updater::launchInstaller (bool relaunch)
{
    const auto file = installerFile();

    if (state != State::ready || ! manifest.has_value() || file == juce::File() || ! file.existsAsFile())
        return false;

    // Hours may pass between the verification and the start: whatever lies there
    // now is checked again, and a file that changed is removed instead of run.
    const auto problem = checkInstaller (file, manifest->sha256, services.verifier.get());

    if (problem.isNotEmpty())
    {
        // The state stays ready here. restartAndInstall turns the stored text into an error;
        // applicationClosing ignores the result.
        file.deleteFile();
        errorText = problem;
        return false;
    }

    auto arguments = installerArguments (relaunch);
    arguments.insert (0, file.getFullPathName());

    if (services.launcher == nullptr || ! services.launcher->launch (arguments))
        return false;

    // Leaving ready prevents a second start, and clearing installAtClose keeps applicationClosing
    // from launching again during the quit that follows a restart.
    state = State::idle;
    installAtClose = false;
    return true;
}

void Updater::restartAndInstall()
{
    if (isBusyNow() || state != State::ready)
        return;

    // A modal dialog would block input to whatever runBeforeInstall shows. If the user cancels
    // there, the state stays ready, and a dialog still wanted returns at a later tick.
    hideDialog();

    // The continuation may run much later or not at all, so it needs the same token as the
    // threads' results.
    std::weak_ptr<bool> token = alive;

    auto install = [this, token]
    {
        if (token.lock() == nullptr)
            return;

        // Emptied first so that a text found after a failure comes from this attempt; if there is
        // none, the launch itself failed and the general message is used.
        errorText = {};

        if (launchInstaller (true))
        {
            if (services.quit)
                services.quit();

            return;
        }

        fail (errorText.isNotEmpty() ? errorText : utf8 (msgLaunch));
    };

    if (runBeforeInstall)
        runBeforeInstall (install);
    else
        install();
}

void Updater::applicationClosing()
{
    if (installAtClose && state == State::ready)
        launchInstaller (false);
}

void Updater::showDialog()
{
    if (dialog == nullptr)
    {
        dialog = std::make_unique<UpdateDialog>();
        auto& content = dialog->getContent();
        content.firstButton.onClick = [this] { firstButtonClicked(); };
        content.secondButton.onClick = [this] { secondButtonClicked(); };
        dialog->onClose = [this] { closeRequested(); };
    }

    updateDialogContent();
    dialog->centreWithSize (dialog->getWidth(), dialog->getHeight());
    dialog->setVisible (true);
    dialog->toFront (true);

    // Entered only when the dialog is not already the foremost modal one. The last argument keeps
    // the modal manager from deleting it, as the unique_ptr owns it.
    if (release.has_value() && release->mandatory && juce::Component::getCurrentlyModalComponent() != dialog.get())
        dialog->enterModalState (true, nullptr, false);

    // Used up by one showing: after a later hiding by playback, the quiet time applies again.
    forceShow = false;
}

void Updater::updateDialogContent()
{
    // Changes made before the dialog exists are not lost, because showDialog calls this again
    // before showing it.
    if (dialog == nullptr || ! release.has_value())
        return;

    auto& c = dialog->getContent();
    const auto look = updateDialogLook (state, release->mandatory, canInstallInPlace(), errorText);

    c.title.setText (utf8 ("Nova versão disponível (v") + release->version.toString() + ")", juce::dontSendNotification);
    c.versionLine.setText (utf8 ("Você está usando a versão ") + currentVersion
                               + (release->mandatory ? utf8 (". Esta atualização é obrigatória.") : juce::String()),
                           juce::dontSendNotification);
    c.notes.setText (release->notes.isNotEmpty() ? release->notes : utf8 ("(sem notas desta versão)"), false);
    c.status.setText (look.status, juce::dontSendNotification);
    c.firstButton.setButtonText (look.firstButton);
    c.firstButton.setEnabled (look.firstEnabled);
    c.secondButton.setButtonText (look.secondButton);
    c.secondButton.setVisible (look.secondButton.isNotEmpty());
    c.progressBar.setVisible (look.progressVisible);
    // A value below zero makes the bar show activity without a percentage, which suits hashing,
    // where no progress is reported.
    c.progressValue = state == State::verifying ? -1.0 : downloadProgress.load();
    c.resized();
}

void Updater::openReleasePage()
{
    // Needs a release; firstButtonClicked has tested for it.
    const auto page = release->htmlUrl;

    // The address comes from the feed: only a page of the release host is opened,
    // and as one argument of the opener, never through a shell.
    const auto url = Update::isReleasePageUrl (page) ? page : juce::String (fallbackReleasePage);

    if (services.launcher != nullptr)
        services.launcher->launch (SystemProcessLauncher::openUrlArguments (url));
}

void Updater::firstButtonClicked()
{
    if (! release.has_value())
        return;

    if (state == State::available || state == State::error)
    {
        if (canInstallInPlace())
        {
            startDownload();
            return;
        }

        openReleasePage();

        // A mandatory offer stays open after the page was opened, since it cannot be put off.
        if (! release->mandatory)
            dismissDialog();
    }
    else if (state == State::ready)
    {
        restartAndInstall();
    }
}

void Updater::secondButtonClicked()
{
    if (release.has_value() && release->mandatory)
    {
        // The mandatory dialog's second button quits; the installer follows at closing only if it
        // is already verified.
        installAtClose = state == State::ready;
        // dialogWanted is left alone, so if the quit is declined a wanted dialog comes back.
        hideDialog();

        if (services.requestQuit)
            services.requestQuit();

        return;
    }

    if (state == State::downloading || state == State::verifying)
    {
        // The transfer goes on unseen; finishVerification or fail sets dialogWanted again when
        // there is something to tell.
        dialogWanted = false;
        forceShow = false;
        hideDialog();
    }
    else if (state == State::ready)
    {
        installAtClose = true;
        // Dismissing keeps the state at ready, so applicationClosing can start the installer and
        // checkNow can still bring the dialog back.
        dismissDialog();
    }
    else
    {
        dismissDialog();
    }
}

void Updater::closeRequested()
{
    if (release.has_value() && release->mandatory)
        return;

    // Closing acts as the second button in the current state, so in ready it also chooses
    // installation at closing.
    if (dialog != nullptr)
        dialog->getContent().secondButton.triggerClick();
}
