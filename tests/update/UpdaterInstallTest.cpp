/*
 * Takes an Updater from a published release through download, verification and launch, with a
 * launcher that records calls and a verifier the test can switch. A test first publishes a
 * release, then gets an updater that has checked or also downloaded, and finally restarts, closes
 * or deletes it. The fixture shares the served installer bytes for digest comparison and the
 * continuation that a restart hands over. Publishing must come first, since the check reads the
 * routes that publishing sets up.
 */
#include "UpdateTestSupport.h"

#include "update/UpdateDialog.h"

#include "platform/FileDigest.h"

using namespace updatetest;

namespace
{
juce::String pt (const char* utf8) { return juce::String::fromUTF8 (utf8); }

const char* const latestPath = "/repos/kovrel/orvan-releases/releases/latest";

struct UpdaterInstall : public ::testing::Test
{
    // An empty digest leaves a manifest that the download passes, while a given one replaces it. A
    // later call also replaces the installer bytes, so compare a download with the latest
    // publication.
    void publish (const juce::String& installerName = "Orvan-1.7.0-Setup.exe", const juce::String& digest = {},
                  bool isSigned = true, const juce::var& installerAnswer = {}, juce::int64 statedSize = -1)
    {
        installer = publishRelease (server, fixtures.get(), installerName, digest, isSigned, installerAnswer, statedSize);
    }

    // The third argument keeps the continuation in pending instead of running it, so the test
    // decides when the save question counts as answered. The result of the wait is not passed on;
    // callers assert the state they need.
    std::unique_ptr<Updater> checked()
    {
        auto updater = std::make_unique<Updater> ("1.6.2", [this] { return busy; },
                                                  [this] (std::function<void()> next) { pending = std::move (next); },
                                                  false, ts.make());
        updater->startCheck (false);
        waitForCheck (*updater);
        return updater;
    }

    // Both states are excluded because a download goes on into verification; stopping at the end
    // of downloading would return too early. Gives false if neither is left within 15 seconds.
    bool settle (Updater& updater)
    {
        return orvantest::runMessageLoopUntil ([&]
        {
            const auto s = updater.getState();
            return s != Updater::State::downloading && s != Updater::State::verifying;
        }, 15000);
    }

    // Comes back in ready or error, or still in available when the download was refused, so
    // callers must check the state first.
    std::unique_ptr<Updater> downloaded()
    {
        auto updater = checked();
        updater->startDownload();
        settle (*updater);
        return updater;
    }

    FeedServer server;
    TestServices ts;
    orvantest::TempFolder fixtures;
    juce::MemoryBlock installer;
    // Empty until restartAndInstall() gets past its own conditions, so testing it as a bool shows
    // whether a restart was accepted.
    std::function<void()> pending;
    bool busy = false;
};
} // namespace

// Two separate reasons block the in-place install: a copy that isn't installed, even with a good
// manifest, and a manifest that was refused, even on an installed copy.
TEST_F (UpdaterInstall, PortableCopyOrUnusableManifestNeverDownloads)
{
    publish();
    ts.installed = false;
    auto portable = checked();
    ASSERT_EQ (portable->getState(), Updater::State::available);
    EXPECT_FALSE (portable->canInstallInPlace());
    portable->startDownload();
    EXPECT_EQ (portable->getState(), Updater::State::available);

    ts.installed = true;
    // 63 digits are one short of a SHA-256 digest, which is enough for the whole manifest to be
    // dropped.
    publish ("Orvan-1.7.0-Setup.exe", juce::String::repeatedString ("0", 63));   // manifest refused
    auto noManifest = checked();
    EXPECT_FALSE (noManifest->canInstallInPlace());
    noManifest->firstButtonClicked();
    EXPECT_EQ (noManifest->getState(), Updater::State::available);

    // The log covers both updaters, so this also catches a download that began without changing
    // the state.
    for (auto& r : server.requests())
        EXPECT_NE (r["path"].toString(), "/dl/installer.bin");
}

// A restart has two halves: restartAndInstall() hands over a continuation, and the launch and the
// quit happen when that runs.
TEST_F (UpdaterInstall, VerifiedDownloadRestartsIntoTheInstallerAfterTheProjectsAreDealtWith)
{
    publish();
    auto updater = downloaded();
    ASSERT_EQ (updater->getState(), Updater::State::ready) << updater->getErrorText();
    EXPECT_EQ (updater->getDownloadProgress(), 1.0);

    const auto file = updater->installerFile();
    EXPECT_EQ (file.getParentDirectory(), ts.downloads.get());
    EXPECT_EQ (file.getFileName(), "Orvan-1.7.0-Setup.exe");
    // Compares the file on disk with the bytes the server was given, apart from the updater's own
    // verification.
    EXPECT_EQ (sha256OfFile (file), digestOf (installer));

    busy = true;                                         // "Reiniciar agora" during playback does nothing
    updater->restartAndInstall();
    EXPECT_FALSE (pending);

    busy = false;
    updater->restartAndInstall();
    ASSERT_TRUE (pending);
    EXPECT_TRUE (ts.launcher->launches.empty());         // nothing runs before the save question is answered

    pending();
    ASSERT_EQ (ts.launcher->launches.size(), 1u);
    // Differs from the install at close in two switches: /SILENT instead of /VERYSILENT, and
    // /RELAUNCH=1 instead of 0, because the user expects the program back.
    const juce::StringArray expected { file.getFullPathName(), "/SILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/SP-", "/RELAUNCH=1" };
    EXPECT_EQ (ts.launcher->launches[0], expected);
    EXPECT_EQ (ts.quits, 1);
    EXPECT_EQ (updater->getState(), Updater::State::idle);
}

// Closing launches the installer after the user has chosen it; a finished download alone is not
// enough.
TEST_F (UpdaterInstall, InstallAtCloseStartsTheInstallerWithoutRelaunch)
{
    publish();
    auto updater = downloaded();
    ASSERT_EQ (updater->getState(), Updater::State::ready);

    updater->applicationClosing();                       // not chosen yet
    EXPECT_TRUE (ts.launcher->launches.empty());

    updater->secondButtonClicked();                      // "Ao fechar o Orvan"
    EXPECT_TRUE (updater->willInstallAtClose());
    updater->applicationClosing();
    ASSERT_EQ (ts.launcher->launches.size(), 1u);
    const juce::StringArray expected { updater->installerFile().getFullPathName(),
                                       "/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/SP-", "/RELAUNCH=0" };
    EXPECT_EQ (ts.launcher->launches[0], expected);
    // The application is already closing, so the updater must not ask it to quit as well.
    EXPECT_EQ (ts.quits, 0);
}

TEST_F (UpdaterInstall, UnfinishedDownloadEndsInError)
{
    // A transfer that breaks off, a missing file and a refused redirect all leave no complete
    // installer, so they share one error text.
    const std::pair<const char*, juce::var> cases[] = {
        { "cut off", answer ({ { "cut", 100000 } }) },
        { "not found", answer ({ { "status", 404 } }) },
        { "redirected to plain HTTP", answer ({ { "status", 302 }, { "location", "http://cdn.example/x.exe" } }) },
    };

    for (const auto& [what, installerAnswer] : cases)
    {
        publish ("Orvan-1.7.0-Setup.exe", {}, true, installerAnswer);
        auto updater = downloaded();
        EXPECT_EQ (updater->getState(), Updater::State::error) << what;
        EXPECT_EQ (updater->getErrorText(), pt ("O download não terminou. Confira a internet e tente de novo.")) << what;
        // The error has to reach the user through the dialog, even though the check that led to
        // the download was automatic.
        EXPECT_TRUE (updater->isDialogWanted());

        updater->dismissDialog();                        // "Depois" goes back to the offer
        EXPECT_EQ (updater->getState(), Updater::State::available);
    }
}

// The signature is tested whatever the manifest claims: "unsigned" doesn't excuse a bad signature,
// and the wrong digest fails although the signature is valid.
TEST_F (UpdaterInstall, FailedVerificationDeletesTheFileWhateverTheManifestSays)
{
    struct Case { const char* what; juce::String digest; bool isSigned; bool signatureValid; const char* message; };
    // "ab" repeated 32 times gives 64 hex digits, so the manifest is accepted and the mismatch
    // shows up only once the file has been downloaded.
    const Case cases[] = {
        { "digest differs", juce::String::repeatedString ("ab", 32), true, true,
          "O arquivo baixado está diferente do publicado (SHA-256 não confere)." },
        { "bad signature, manifest says unsigned", {}, false, false, "A assinatura digital do instalador não é válida." },
        { "bad signature, manifest says signed", {}, true, false, "A assinatura digital do instalador não é válida." },
    };

    for (const auto& c : cases)
    {
        publish ("Orvan-1.7.0-Setup.exe", c.digest, c.isSigned);
        // Set before the download, because verification follows it without another step by the
        // test.
        ts.verifier->valid = c.signatureValid;
        auto updater = downloaded();
        EXPECT_EQ (updater->getState(), Updater::State::error) << c.what;
        EXPECT_EQ (updater->getErrorText(), pt (c.message)) << c.what;
        EXPECT_FALSE (updater->installerFile().exists()) << c.what;
        // Calling the launch directly must not get around the failed verification.
        EXPECT_FALSE (updater->launchInstaller (true));
        EXPECT_TRUE (ts.launcher->launches.empty());
    }
}

// Verification is repeated at launch, since the file can change on disk while the updater waits in
// the ready state.
TEST_F (UpdaterInstall, FileSwappedAfterVerificationIsRefusedAtLaunch)
{
    publish();
    auto updater = downloaded();
    ASSERT_EQ (updater->getState(), Updater::State::ready);

    const auto swapped = bytesOf (1000, 99);
    // The updater isn't told of the swap and still counts as ready, so the restart is accepted and
    // the refusal comes when the continuation runs.
    updater->installerFile().replaceWithData (swapped.getData(), swapped.getSize());

    updater->restartAndInstall();
    ASSERT_TRUE (pending);
    pending();
    EXPECT_TRUE (ts.launcher->launches.empty());
    EXPECT_EQ (ts.quits, 0);
    EXPECT_EQ (updater->getState(), Updater::State::error);
    EXPECT_EQ (updater->getErrorText(), pt ("O arquivo baixado está diferente do publicado (SHA-256 não confere)."));
    EXPECT_FALSE (updater->installerFile().exists());

    // A verifier that stops accepting the file refuses it too, at closing time as well.
    publish();
    auto later = downloaded();
    ASSERT_EQ (later->getState(), Updater::State::ready);
    later->secondButtonClicked();
    // The file itself is untouched and its digest still matches, so this refusal comes from the
    // signature check.
    ts.verifier->valid = false;
    later->applicationClosing();
    EXPECT_TRUE (ts.launcher->launches.empty());
}

// A name with unexpected characters is replaced by a fixed one, and the download still succeeds.
TEST_F (UpdaterInstall, InstallerNamesFromTheFeedNeverLeaveTheUpdateFolder)
{
    // The file that the first name would hit if used as a path: "Orvan-/.." leads back to the
    // update folder, and the second ".." to its parent.
    const auto outside = ts.downloads.get().getParentDirectory().getChildFile ("x-Setup.exe");
    outside.replaceWithText ("keep me");

    for (const juce::String name : { "Orvan-/../../x-Setup.exe", "Orvan-$(touch pwned)-Setup.exe", "Orvan-a b-Setup.exe" })
    {
        publish (name);
        auto updater = downloaded();
        ASSERT_EQ (updater->getState(), Updater::State::ready) << name << ": " << updater->getErrorText();
        EXPECT_EQ (updater->installerFile(), ts.downloads.child ("Orvan-Setup.exe")) << name;
        EXPECT_TRUE (updater->installerFile().existsAsFile());
    }

    EXPECT_EQ (outside.loadFileAsString(), "keep me");
    // All three downloads use the same fallback name, so one file remains, and nothing was created
    // under the published names.
    EXPECT_EQ (ts.downloads.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

// The total for the progress comes from the release's stated size when the answer has no length.
// If that is 0 too, the total is unknown and the progress stays at -1.0, though the download still
// completes.
TEST_F (UpdaterInstall, ProgressUsesTheStatedSizeWhenTheServerSendsNoLength)
{
    const auto noLength = answer ({ { "noLength", true } });

    publish ("Orvan-1.7.0-Setup.exe", {}, true, noLength);
    auto sized = downloaded();
    EXPECT_EQ (sized->getState(), Updater::State::ready) << sized->getErrorText();
    EXPECT_EQ (sized->getDownloadProgress(), 1.0);

    publish ("Orvan-1.7.0-Setup.exe", {}, true, noLength, 0);
    auto unsized = downloaded();
    EXPECT_EQ (unsized->getState(), Updater::State::ready) << unsized->getErrorText();
    EXPECT_EQ (unsized->getDownloadProgress(), -1.0);
}

TEST_F (UpdaterInstall, ManualCheckDuringADownloadShowsTheDialogInstead)
{
    // The delay holds the download open long enough for the manual check to fall into it.
    publish ("Orvan-1.7.0-Setup.exe", {}, true, answer ({ { "delay", 0.5 } }));

    auto updater = checked();
    updater->startDownload();
    ASSERT_EQ (updater->getState(), Updater::State::downloading);
    // The first check has already asked for latestPath, so only requests from this index on can
    // show a second one.
    const auto before = server.requests().size();

    updater->checkNow();
    EXPECT_FALSE (updater->isChecking());
    EXPECT_TRUE (updater->isDialogWanted());
    EXPECT_TRUE (updater->isForceShow());
    updater->tick();
    EXPECT_TRUE (updater->isDialogShowing());
    EXPECT_EQ (updater->getDialog()->getContent().firstButton.getButtonText(), pt ("Baixando..."));

    // Waits for the download to end so that the loop below sees every request made during it.
    settle (*updater);
    EXPECT_EQ (updater->getState(), Updater::State::ready);
    for (int i = before; i < server.requests().size(); ++i)
        EXPECT_NE (server.requests()[i]["path"].toString(), latestPath);
}

TEST_F (UpdaterInstall, DeletedDuringADownloadStopsIt)
{
    publish ("Orvan-1.7.0-Setup.exe", {}, true, answer ({ { "delay", 0.3 } }));

    auto updater = checked();
    updater->startDownload();
    updater.reset();   // joins the download thread, so all it posted is queued
    // The queued messages run after the updater is gone, so they must cope with its absence and
    // launch nothing.
    ASSERT_TRUE (orvantest::deliverPostedMessages());
    EXPECT_TRUE (ts.launcher->launches.empty());
}
