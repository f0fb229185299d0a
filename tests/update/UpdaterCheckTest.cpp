/*
 * Runs an Updater that believes it is version 1.6.2 against a local FeedServer, with a settable
 * clock and recorded messages. A test routes the answers, makes an updater, starts a check, waits
 * for it and then reads the state, the messages and the server's request log. Routes have to be in
 * place before the check starts, because the request goes out in the background while the test
 * goes on. Other tests hand a result straight to handleCheckResult to see when the dialog may
 * show, or call Update::fetchText without an updater.
 */
#include "UpdateTestSupport.h"

#include "update/UpdateDialog.h"
#include "update/UpdateFetch.h"

using namespace updatetest;

namespace
{
juce::String pt (const char* utf8) { return juce::String::fromUTF8 (utf8); }

const char* const latestPath = "/repos/kovrel/orvan-releases/releases/latest";
// The query string belongs to the path that requestsFor compares, so it has to match the request
// to the letter.
const char* const listPath = "/repos/kovrel/orvan-releases/releases?per_page=20";

// Counts over everything the server has recorded so far, so a second check in the same test raises
// the count from 1 to 2 instead of starting again.
int requestsFor (const FeedServer& server, const juce::String& path)
{
    int n = 0;
    for (auto& r : server.requests())
        n += r["path"].toString() == path ? 1 : 0;
    return n;
}

struct UpdaterCheck : public ::testing::Test
{
    // The busy callback reads the fixture's flag at each call, so a test can change it after the
    // updater exists. Updaters are locals of the test body and die before the fixture the callback
    // points to.
    std::unique_ptr<Updater> make (bool testMode = false)
    {
        return std::make_unique<Updater> ("1.6.2", [this] { return busy; }, nullptr, testMode, ts.make());
    }

    // The dereference needs the default ReleaseJson to parse into a release; the two kinds differ
    // in their body text alone.
    Update::Release newer (bool mandatory = false)
    {
        ReleaseJson r;
        r.body = mandatory ? "[obrigatoria]" : "Novidades";
        return *Update::parseLatestRelease (r.toJson());
    }

    FeedServer server;
    TestServices ts;
    // Stands for a running transport; while it is true the updater must keep its dialog hidden.
    bool busy = false;
};
} // namespace

// Each due time is tested one millisecond early and then exactly, so a check runs as soon as the
// clock reaches its time, not after passing it.
TEST_F (UpdaterCheck, FirstCheckTwoSecondsAfterStartThenEveryHour)
{
    ASSERT_TRUE (server.isRunning());
    // A 404 counts as "no release published", an ordinary end that leaves the updater idle.
    server.routeJson (latestPath, "{}", 404);
    auto updater = make();

    updater->start();
    ts.now = 2999.0;
    updater->tick();
    EXPECT_FALSE (updater->isChecking());

    ts.now = 3000.0;
    updater->tick();
    EXPECT_TRUE (updater->isChecking());
    // Read while the check is still running: the next one is booked when a check starts, so a slow
    // answer doesn't shift the hourly rhythm.
    EXPECT_EQ (updater->getNextCheckMs(), 3000.0 + 3600000.0);
    ASSERT_TRUE (waitForCheck (*updater));
    EXPECT_EQ (requestsFor (server, latestPath), 1);
    EXPECT_TRUE (ts.messages.isEmpty());                 // automatic checks stay silent
    EXPECT_EQ (updater->getState(), Updater::State::idle);

    // 3602999, one millisecond before the booked 3603000.
    ts.now = 3000.0 + 3599999.0;
    updater->tick();
    EXPECT_FALSE (updater->isChecking());

    ts.now = 3000.0 + 3600000.0;
    updater->tick();
    ASSERT_TRUE (waitForCheck (*updater));
    EXPECT_EQ (requestsFor (server, latestPath), 2);
}

// A manual check has two possible messages here. Which one appears depends on whether the feed
// gave a usable answer, not on whether a release was found in it.
TEST_F (UpdaterCheck, ManualCheckSaysWhetherTheFeedWasReachable)
{
    const auto latest = pt ("Atualização do Orvan|Você já está usando a versão mais recente (1.6.2).");
    const auto offline = pt ("Atualização do Orvan|Não foi possível procurar atualizações agora. Confira a conexão com a internet.");
    // The same version as the running one, with the tag's leading "v", must not count as newer.
    ReleaseJson same; same.tag = "v1.6.2";

    struct Case { const char* what; int status; juce::String body; juce::String location; juce::String expected; };
    // An unreadable body with status 200 still counts as a reachable feed, while a 500 or a
    // refused redirect counts as offline.
    const Case cases[] = {
        { "no release published", 404, "{}", {}, latest },
        { "the running version", 200, same.toJson(), {}, latest },
        { "not a release", 200, "<html>", {}, latest },
        { "server error", 500, "{}", {}, offline },
        { "redirect to plain HTTP", 302, "", "http://api.example/releases/latest", offline },
    };

    for (const auto& c : cases)
    {
        server.route (latestPath, answer ({ { "status", c.status }, { "body", c.body }, { "location", c.location } }));

        // The message list belongs to the fixture and outlives each updater, so the last case's
        // text would otherwise fail this one.
        ts.messages.clear();
        auto updater = make();
        updater->checkNow();
        ASSERT_TRUE (waitForCheck (*updater)) << c.what;
        EXPECT_EQ (ts.messages, juce::StringArray (c.expected)) << c.what;
        EXPECT_EQ (updater->getState(), Updater::State::idle) << c.what;
    }

    // Nothing listens on port 1: the manual check says so, the automatic one says nothing.
    const ScopedFeedOverride nothing ("http://127.0.0.1:1");
    for (const bool manual : { true, false })
    {
        ts.messages.clear();
        auto updater = make();
        updater->startCheck (manual);
        ASSERT_TRUE (waitForCheck (*updater));
        EXPECT_EQ (ts.messages, manual ? juce::StringArray (offline) : juce::StringArray());
    }
}

// A manifest that doesn't fit the release costs the in-place install, not the offer: all five
// cases end in the available state with the release set.
TEST_F (UpdaterCheck, NewerReleaseIsOfferedWithItsManifestOnlyWhenTheManifestMatches)
{
    // 64 hex digits, the length of a SHA-256 digest in text, so the manifest's digest is well
    // formed except where a case shortens it.
    const auto digest = juce::String::repeatedString ("5", 64);

    struct Case { juce::String manifest; int status; bool kept; };
    // After the matching manifest, each case spoils one thing: the installer's name, the version,
    // the digest's length, and last the status, where a good body comes with a 404.
    const Case cases[] = {
        { manifestJson ("1.7.0", "Orvan-1.7.0-Setup.exe", digest, true), 200, true },
        { manifestJson ("1.7.0", "Orvan-1.6.0-Setup.exe", digest, true), 200, false },
        { manifestJson ("1.6.0", "Orvan-1.7.0-Setup.exe", digest, true), 200, false },
        { manifestJson ("1.7.0", "Orvan-1.7.0-Setup.exe", "1234", true), 200, false },
        { manifestJson ("1.7.0", "Orvan-1.7.0-Setup.exe", digest, true), 404, false },
    };

    ReleaseJson r;
    // The test stops at the offer, so the installer's address needs no route and its size of 10 is
    // not compared with a real file.
    r.asset ("Orvan-1.7.0-Setup.exe", server.address ("/dl/Orvan-1.7.0-Setup.exe"), 10)
     .asset ("latest.json", server.address ("/dl/latest.json"));
    server.routeJson (latestPath, r.toJson());

    for (const auto& c : cases)
    {
        server.routeJson ("/dl/latest.json", c.manifest, c.status);
        auto updater = make();
        updater->startCheck (false);
        ASSERT_TRUE (waitForCheck (*updater));

        ASSERT_TRUE (updater->getRelease().has_value());
        EXPECT_EQ (updater->getState(), Updater::State::available);
        EXPECT_TRUE (updater->isDialogWanted());
        // An automatic check wants the dialog but doesn't force it, so the quiet time still
        // applies.
        EXPECT_FALSE (updater->isForceShow());
        EXPECT_EQ (updater->getManifest().has_value(), c.kept) << c.manifest;
        EXPECT_EQ (updater->canInstallInPlace(), c.kept);
    }

    // The feed gets the API headers, the manifest only the program's name.
    for (auto& request : server.requests())
    {
        const auto headers = request["headers"];
        if (request["path"].toString() == latestPath)
        {
            EXPECT_EQ (headers["User-Agent"].toString(), "Orvan-Updater");
            EXPECT_EQ (headers["Accept"].toString(), "application/vnd.github+json");
            EXPECT_EQ (headers["X-GitHub-Api-Version"].toString(), "2022-11-28");
        }
        else if (request["path"].toString() == "/dl/latest.json")
        {
            EXPECT_EQ (headers["User-Agent"].toString(), "Orvan-Updater");
            // Rules out the API's media type alone; another Accept value sent by the HTTP layer
            // passes.
            EXPECT_NE (headers["Accept"].toString(), "application/vnd.github+json");
        }
    }
}

// The list holds 17 plain releases, v1.6.3 to v1.6.19, and three special ones, which makes the 20
// that listPath asks for. The draft v3.0.0 is greater than the rest but must be skipped, and
// beta10 must beat beta2 by number, since compared as text "beta10" sorts before "beta2".
TEST_F (UpdaterCheck, TestModeOffersTheGreatestOfTheListedReleases)
{
    juce::Array<juce::var> list;
    for (int i = 0; i < 17; ++i)
    {
        ReleaseJson r;
        r.tag = "v1.6." + juce::String (3 + i);
        list.add (r.toVar());
    }
    ReleaseJson draft;  draft.tag = "v3.0.0"; draft.draft = true;
    ReleaseJson beta2;  beta2.tag = "v2.0.0-beta2"; beta2.prerelease = true;
    ReleaseJson beta10; beta10.tag = "v2.0.0-beta10"; beta10.prerelease = true;
    // The winner is neither first nor last in the list, so picking by position would fail.
    list.add (beta10.toVar());
    list.add (draft.toVar());
    list.add (beta2.toVar());
    server.routeJson (listPath, juce::JSON::toString (juce::var (list)));

    auto updater = make (true);
    updater->startCheck (true);
    ASSERT_TRUE (waitForCheck (*updater));
    ASSERT_TRUE (updater->getRelease().has_value());
    EXPECT_EQ (updater->getRelease()->tag, "v2.0.0-beta10");
    EXPECT_TRUE (updater->isForceShow());
    EXPECT_EQ (requestsFor (server, listPath), 1);
}

TEST_F (UpdaterCheck, UpdaterDeletedDuringACheckIgnoresTheResult)
{
    // The delay keeps the check in flight until the updater is gone; an immediate answer could
    // arrive before the reset.
    server.route (latestPath, answer ({ { "status", 404 }, { "body", "{}" }, { "delay", 0.4 } }));

    auto updater = make();
    updater->checkNow();
    ASSERT_TRUE (updater->isChecking());
    updater.reset();

    // The order matters: the server has answered, then the check has ended, then its posted
    // messages have run. Only after that does an empty message list prove that the result was
    // dropped, since a manual 404 would otherwise report the latest version. The counter is
    // static, so it can be read without an updater.
    ASSERT_TRUE (orvantest::runMessageLoopUntil ([&] { return server.answered (latestPath); }, 10000));
    ASSERT_TRUE (orvantest::runMessageLoopUntil ([] { return Updater::getNumChecksInFlight() == 0; }, 20000));
    ASSERT_TRUE (orvantest::deliverPostedMessages());
    EXPECT_TRUE (ts.messages.isEmpty());
}

// Results go straight into handleCheckResult, whose last argument marks a manual check, so the
// clock and the busy flag alone decide what tick() does.
TEST_F (UpdaterCheck, DialogWaitsForTheTransportAndForOtherModalWindows)
{
    auto updater = make();

    busy = true;
    updater->handleCheckResult (true, newer(), std::nullopt, false);
    // This tick sees the transport running, and the quiet time counts from here: 4999 ms later is
    // too early, 5000 ms is enough.
    updater->tick();
    EXPECT_FALSE (updater->isDialogShowing());

    busy = false;
    ts.now += 4999.0;
    updater->tick();
    EXPECT_FALSE (updater->isDialogShowing());
    ts.now += 1.0;
    updater->tick();
    EXPECT_TRUE (updater->isDialogShowing());

    busy = true;                                        // playback hides it again
    updater->tick();
    EXPECT_FALSE (updater->isDialogShowing());

    // A manual result shows as soon as the transport stops, without the quiet time.
    updater->handleCheckResult (true, newer(), std::nullopt, true);
    // The clock stands still here, so the dialog that follows cannot come from an elapsed quiet
    // time.
    busy = false;
    updater->tick();
    EXPECT_TRUE (updater->isDialogShowing());
    // Showing the dialog uses up the force flag, so it doesn't carry over to later ticks.
    EXPECT_FALSE (updater->isForceShow());

    updater->dismissDialog();
    EXPECT_FALSE (updater->isDialogShowing());
    // Dismissing the offer books the next check a full hour from the moment of dismissal.
    EXPECT_EQ (updater->getNextCheckMs(), ts.now + 3600000.0);

    // Another modal window keeps the offer waiting.
    juce::Component other;
    other.enterModalState (false);
    updater->handleCheckResult (true, newer(), std::nullopt, true);
    updater->tick();
    EXPECT_FALSE (updater->isDialogShowing());
    other.exitModalState (0);
    // The next tick looks for modal windows, so the test first waits until the manager counts
    // none.
    orvantest::runMessageLoopUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
    updater->tick();
    EXPECT_TRUE (updater->isDialogShowing());
}

// The feed's answer is read up to a limit of a few megabytes: a larger one is
// a failed check, whether the server states its length or not, while a long
// release that fits is still read.
TEST_F (UpdaterCheck, FeedLargerThanTheLimitIsAFailedCheck)
{
    const auto offline = pt ("Atualização do Orvan|Não foi possível procurar atualizações agora. Confira a conexão com a internet.");
    orvantest::TempFolder folder;

    // The size is that of the release text alone, and the JSON around it comes on top. So the
    // fitting file leaves 4096 bytes of room, while one byte over the limit is too large whatever
    // the wrapping adds.
    const auto releaseOfSize = [&] (juce::int64 bytes, const char* name)
    {
        ReleaseJson release;
        release.body = juce::String::repeatedString ("x", (int) bytes);
        auto json = release.toJson();
        const auto file = folder.child (name);
        // Written without a Unicode header and with plain "\n" line ends, so that the file's size
        // stays that of the JSON text.
        file.replaceWithText (json, false, false, "\n");
        return file;
    };

    const auto fits = releaseOfSize (Update::maxFeedBytes - 4096, "fits.json");
    const auto tooLarge = releaseOfSize (Update::maxFeedBytes + 1, "large.json");

    struct Case
    {
        const char* what;
        juce::File file;
        bool statesLength;
        bool offered;
    };

    const Case cases[] = {
        { "fits, with its length", fits, true, true },
        { "fits, without a length", fits, false, true },
        { "too large, with its length", tooLarge, true, false },
        { "too large, without a length", tooLarge, false, false },
    };

    for (const auto& c : cases)
    {
        server.routeFile (latestPath, c.file, answer ({ { "noLength", ! c.statesLength } }));
        ts.messages.clear();
        auto updater = make();
        updater->checkNow();
        ASSERT_TRUE (waitForCheck (*updater, 30000)) << c.what;

        EXPECT_EQ (updater->getState() == Updater::State::available, c.offered) << c.what;
        // An offered release brings no message even after a manual check, as the dialog takes its
        // place.
        EXPECT_EQ (ts.messages, c.offered ? juce::StringArray() : juce::StringArray (offline)) << c.what;
    }
}

// Asking for a check while one runs says so at once, starts no second check,
// and the running one's answer then reaches the user as a manual check's does.
TEST_F (UpdaterCheck, ManualCheckDuringARunningCheckSaysSoAndGetsItsAnswer)
{
    const auto running = pt ("Atualização do Orvan|Já há uma procura por atualizações em andamento. "
                             "A resposta aparece assim que ela terminar.");
    const auto latest = pt ("Atualização do Orvan|Você já está usando a versão mais recente (1.6.2).");
    // The delay keeps the automatic check running when checkNow() is called right after it.
    server.route (latestPath, answer ({ { "status", 404 }, { "body", "{}" }, { "delay", 0.5 } }));

    auto updater = make();
    updater->startCheck (false);
    updater->checkNow();
    // Checked without running the message loop, so the notice must come from within checkNow()
    // itself.
    EXPECT_EQ (ts.messages, juce::StringArray (running));

    ASSERT_TRUE (waitForCheck (*updater));
    // The second message proves that the running check became a manual one; as an automatic check
    // it would have ended silently.
    EXPECT_EQ (ts.messages, juce::StringArray (running, latest));
    EXPECT_EQ (requestsFor (server, latestPath), 1);

    // The next automatic check is silent again.
    ts.messages.clear();
    updater->startCheck (false);
    ASSERT_TRUE (waitForCheck (*updater));
    EXPECT_TRUE (ts.messages.isEmpty());
}

// When a redirect is refused, fetchText stops there and reports that answer's own status, so the
// code stays 302 and the text of "/end" is missing.
TEST (UpdateFetch, FollowsRedirectsOnlyToAcceptedAddresses)
{
    FeedServer server;
    ASSERT_TRUE (server.isRunning());

    auto redirect = [&] (const juce::String& path, const juce::String& to)
    {
        server.route (path, answer ({ { "status", 302 }, { "location", to } }));
    };

    server.routeJson ("/end", "{\"ok\": true}");
    redirect ("/relative", "/end");
    redirect ("/absolute", server.address ("/end"));
    redirect ("/to-http", "http://downloads.example/end");
    redirect ("/loop", "/loop");

    const std::tuple<const char*, int, bool> cases[] = {
        { "/relative", 200, true }, { "/absolute", 200, true },
        { "/to-http", 302, false }, { "/loop", 302, false },
    };

    for (const auto& [path, status, ok] : cases)
    {
        // Starts at a value no case expects, so a call that leaves the code unset fails.
        int code = -1;
        const auto body = Update::fetchText (server.address (path), code, false);
        EXPECT_EQ (code, status) << path;
        EXPECT_EQ (body.contains ("ok"), ok) << path;
    }

    EXPECT_EQ (requestsFor (server, "/loop"), 6);        // the first answer and five redirects
}
