#include "UpdateTestSupport.h"

#include "update/UpdateFeed.h"

using namespace updatetest;

namespace
{
juce::String pt (const char* utf8) { return juce::String::fromUTF8 (utf8); }

juce::String versionText (const juce::String& text)
{
    const auto v = Update::parseVersion (text);
    return v.has_value() ? v->toString() : juce::String ("invalid");
}

Update::Version v (const char* text) { return *Update::parseVersion (text); }
} // namespace

TEST (UpdateVersion, ParsesTagsAndRefusesEverythingElse)
{
    const std::pair<const char*, const char*> cases[] = {
        { "v1.6.2", "1.6.2" }, { "V1.6.2", "1.6.2" }, { "  1.6.2\t", "1.6.2" }, { "01.6.2", "1.6.2" },
        { "1.6.2-rc-1", "1.6.2-rc-1" }, { "1.6.2-beta.2", "1.6.2-beta.2" }, { "999999.0.0", "999999.0.0" },
        { "1.6", "invalid" }, { "1.6.2.1", "invalid" }, { "1.6.x", "invalid" }, { "1..2", "invalid" },
        { "1.6.2-", "invalid" }, { "1234567.0.0", "invalid" }, { "", "invalid" }, { "vv1.6.2", "invalid" },
        { "1.6.-2", "invalid" }, { "1.+6.2", "invalid" },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (versionText (text), juce::String (expected)) << text;
}

TEST (UpdateVersion, OrdersNumbersThenPreReleaseLabels)
{
    struct Case { const char* a; const char* b; bool aLess; bool bLess; };
    const Case cases[] = {
        { "1.6.2-beta", "1.6.2", true, false },
        { "1.6.2-beta2", "1.6.2-beta10", true, false },
        { "1.6.9", "1.6.10", true, false },
        { "1.6.2-RC1", "1.6.2-rc1", false, false },  // letter case alone orders nothing
        { "1.6.2", "1.6.2", false, false },
        { "1.9.9", "2.0.0", true, false },
        { "1.6.3-alpha", "1.6.2", false, true },      // numbers decide before labels
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (v (c.a) < v (c.b), c.aLess) << c.a << " < " << c.b;
        EXPECT_EQ (v (c.b) < v (c.a), c.bLess) << c.b << " < " << c.a;
    }
}

TEST (UpdateApiBase, AcceptsOnlyAPlainLoopbackAddressWithAPort)
{
    const juce::String publicBase ("https://api.github.com/repos/kovrel/orvan-releases");
    const std::pair<const char*, juce::String> cases[] = {
        { "http://127.0.0.1:8123/api//", "http://127.0.0.1:8123/api" },
        { " http://localhost:9/ ", "http://localhost:9" },
        { "http://[::1]:8123", "http://[::1]:8123" },
        { "http://127.0.0.1:1@attacker.example/", publicBase },   // user-info sends the request elsewhere
        { "http://127.0.0.1:8123@attacker.example", publicBase },
        { "http://127.0.0.1:8123.attacker.example/", publicBase },
        { "http://127.0.0.1/", publicBase },                       // no port
        { "http://127.0.0.1:0/", publicBase },
        { "http://127.0.0.1:65536/", publicBase },
        { "http://127.0.0.1.attacker.example:80/", publicBase },
        { "http://localhost.attacker.example:80/", publicBase },
        { "https://127.0.0.1:8123/", publicBase },
        { "https://mirror.example/api", publicBase },
        { "http://127.0.0.1:80\\@attacker.example/", publicBase },
        { "", publicBase },
    };

    for (const auto& [value, expected] : cases)
    {
        const ScopedFeedOverride env (value);
        EXPECT_EQ (Update::apiBase(), expected) << value;
    }

    const ScopedFeedOverride env ("http://127.0.0.1:8123/");
    EXPECT_EQ (Update::latestReleaseUrl(), "http://127.0.0.1:8123/releases/latest");
    EXPECT_EQ (Update::releaseListUrl(), "http://127.0.0.1:8123/releases?per_page=20");
}

TEST (UpdateRelease, ReadsTheFeedsReleaseObjects)
{
    ReleaseJson r;
    r.body = pt ("Correções\r\n[OBRIGATÓRIA]\r\n");
    r.asset ("notes.txt", "https://example.org/notes.txt")
     .asset ("Orvan-1.7.0-Setup.exe", "http://downloads.example/Orvan-1.7.0-Setup.exe", 10)
     .asset ("orvan-1.7.0-setup.EXE", "https://example.org/good-Setup.exe", 1234)
     .asset ("Latest.json", "https://example.org/Latest.json")
     .asset ("latest.json", "https://example.org/latest.json", 99);

    const auto release = Update::parseLatestRelease (r.toJson());
    ASSERT_TRUE (release.has_value());
    EXPECT_EQ (release->tag, "v1.7.0");
    EXPECT_EQ (release->version.toString(), "1.7.0");
    EXPECT_TRUE (release->mandatory);                       // the accented marker in capitals
    EXPECT_EQ (release->notes, pt ("Correções"));
    EXPECT_EQ (release->htmlUrl, r.htmlUrl);
    ASSERT_TRUE (release->installer.has_value());          // the plain-HTTP one is skipped
    EXPECT_EQ (release->installer->url, "https://example.org/good-Setup.exe");
    EXPECT_EQ (release->installer->size, 1234);
    ASSERT_TRUE (release->manifestAsset.has_value());
    EXPECT_EQ (release->manifestAsset->url, "https://example.org/latest.json");
}

TEST (UpdateRelease, KeepsDraftsAndPreReleasesOutOfTheLatestButNotOutOfTheList)
{
    ReleaseJson draft;       draft.tag = "v9.0.0"; draft.draft = true;
    ReleaseJson flagged;     flagged.tag = "v2.0.0"; flagged.prerelease = true;
    ReleaseJson suffixed;    suffixed.tag = "v2.1.0-beta2";
    ReleaseJson suffixedHi;  suffixedHi.tag = "v2.1.0-beta10";
    ReleaseJson badTag;      badTag.tag = "nightly";
    ReleaseJson plain;       plain.tag = "v1.9.0";
    ReleaseJson plainTwin;   plainTwin.tag = "1.9.0"; plainTwin.body = "second";

    EXPECT_FALSE (Update::parseLatestRelease (draft.toJson()).has_value());
    EXPECT_FALSE (Update::parseLatestRelease (flagged.toJson()).has_value());
    EXPECT_FALSE (Update::parseLatestRelease (suffixed.toJson()).has_value());
    EXPECT_FALSE (Update::parseLatestRelease (badTag.toJson()).has_value());
    EXPECT_FALSE (Update::parseLatestRelease ("{not json").has_value());
    EXPECT_TRUE (Update::parseLatestRelease (plain.toJson()).has_value());

    auto list = [] (std::initializer_list<const ReleaseJson*> items)
    {
        juce::Array<juce::var> a;
        for (auto* i : items)
            a.add (i->toVar());
        return juce::JSON::toString (juce::var (a));
    };

    const auto best = Update::parseReleaseList (list ({ &plain, &suffixedHi, &draft, &suffixed, &flagged, &badTag }));
    ASSERT_TRUE (best.has_value());
    EXPECT_EQ (best->tag, "v2.1.0-beta10");

    const auto twin = Update::parseReleaseList (list ({ &plain, &plainTwin }));
    ASSERT_TRUE (twin.has_value());
    EXPECT_EQ (twin->notes, "Novidades");                   // of equal versions the first one

    EXPECT_FALSE (Update::parseReleaseList (list ({ &draft, &badTag })).has_value());
    EXPECT_FALSE (Update::parseReleaseList (plain.toJson()).has_value());
}

TEST (UpdateRelease, IsNewerOnlyThanOlderVersionsAndPreReleasesOnlyWhenAllowed)
{
    ReleaseJson r; r.tag = "v1.7.0";
    ReleaseJson beta; beta.tag = "v1.7.0-beta1";
    const auto release = *Update::parseLatestRelease (r.toJson());
    const auto pre = *Update::parseReleaseList ("[" + beta.toJson() + "]");

    EXPECT_TRUE (release.isNewerThan ("1.6.2", false));
    EXPECT_FALSE (release.isNewerThan ("1.7.0", false));
    EXPECT_FALSE (release.isNewerThan ("1.10.0", false));
    EXPECT_TRUE (release.isNewerThan ("1.7.0-beta3", false));
    EXPECT_TRUE (release.isNewerThan ("development build", false));
    EXPECT_FALSE (pre.isNewerThan ("1.6.2", false));
    EXPECT_TRUE (pre.isNewerThan ("1.6.2", true));
}

TEST (UpdateRelease, TakesLoopbackDownloadsOnlyWhileTheTestFeedIsActive)
{
    ReleaseJson r;
    r.asset ("Orvan-1.7.0-Setup.exe", "http://127.0.0.1:8123/Orvan-1.7.0-Setup.exe");

    EXPECT_FALSE (Update::parseLatestRelease (r.toJson())->installer.has_value());

    {
        const ScopedFeedOverride env ("http://127.0.0.1:8123");
        EXPECT_TRUE (Update::parseLatestRelease (r.toJson())->installer.has_value());
    }

    ReleaseJson sneaky;
    sneaky.asset ("Orvan-1.7.0-Setup.exe", "http://127.0.0.1:8123@attacker.example/Orvan-1.7.0-Setup.exe");
    const ScopedFeedOverride env ("http://127.0.0.1:8123");
    EXPECT_FALSE (Update::parseLatestRelease (sneaky.toJson())->installer.has_value());
}

TEST (UpdateRelease, MarkerIsFoundInAnyCaseAndRemovedFromTheNotes)
{
    const std::pair<juce::String, juce::String> bodies[] = {
        { "Texto\n[OBRIGATORIA]\n", "Texto" },
        { pt ("[Obrigatória] Texto"), "Texto" },
        { pt ("Texto [OBRIGATÓRIA] e mais"), "Texto  e mais" },
        { "Linha 1\r\nLinha 2\r\n", "Linha 1\nLinha 2" },
    };

    for (const auto& [body, notes] : bodies)
        EXPECT_EQ (Update::stripMandatoryMarker (body), notes) << body;

    ReleaseJson optional; optional.body = "obrigatoria sem colchetes";
    EXPECT_FALSE (Update::parseLatestRelease (optional.toJson())->mandatory);
}

TEST (UpdateManifest, AcceptsOnlyAFullHexDigest)
{
    const juce::String digest = juce::String::repeatedString ("ab12", 16);
    const std::pair<juce::String, bool> digests[] = {
        { digest, true },
        { "  " + digest.toUpperCase() + " ", true },
        { digest.dropLastCharacters (1), false },
        { digest.dropLastCharacters (1) + "g", false },
        { digest + "0", false },
        { {}, false },
    };

    for (const auto& [text, valid] : digests)
    {
        const auto m = Update::parseManifest (manifestJson ("1.7.0", "Orvan-1.7.0-Setup.exe", text, true));
        EXPECT_EQ (m.has_value(), valid) << text;

        if (m.has_value())
        {
            EXPECT_EQ (m->sha256, digest);
            EXPECT_TRUE (m->isSigned);
            EXPECT_EQ (m->setupName, "Orvan-1.7.0-Setup.exe");
        }
    }

    EXPECT_FALSE (Update::parseManifest ("[1, 2]").has_value());
}

TEST (UpdateManifest, BelongsToTheReleaseOnlyWithItsInstallerNameAndVersion)
{
    ReleaseJson r;
    r.asset ("Orvan-1.7.0-Setup.exe", "https://example.org/Orvan-1.7.0-Setup.exe");
    const auto release = *Update::parseLatestRelease (r.toJson());
    const auto digest = juce::String::repeatedString ("0", 64);

    const std::tuple<const char*, const char*, bool> cases[] = {
        { "1.7.0", "Orvan-1.7.0-Setup.exe", true },
        { "v1.7.0", "Orvan-1.7.0-Setup.exe", true },
        { "1.6.9", "Orvan-1.7.0-Setup.exe", false },   // an older manifest moved into a newer release
        { "", "Orvan-1.7.0-Setup.exe", false },
        { "1.7.0", "orvan-1.7.0-setup.exe", false },
        { "1.7.0", "Orvan-1.6.9-Setup.exe", false },
    };

    for (const auto& [version, name, matches] : cases)
        EXPECT_EQ (Update::manifestMatches (release, *Update::parseManifest (manifestJson (version, name, digest, false))),
                   matches) << version << " " << name;
}

TEST (UpdateReleasePage, OpensOnlyHttpsPagesOfTheReleaseHost)
{
    const std::pair<const char*, bool> cases[] = {
        { "https://github.com/kovrel/orvan-releases/releases/tag/v1.7.0", true },
        { "https://GitHub.com:443/kovrel/orvan-releases/releases", true },
        { "https://x/$(touch /tmp/owned)", false },
        // Dollars and brackets are legal in a path; handed over as one argument they run nothing.
        { "https://github.com/a/$(id)", true },
        { "http://github.com/kovrel/orvan-releases", false },
        { "https://github.com.attacker.example/x", false },
        { "https://user@github.com/x", false },
        { "https://github.com:8443/x", false },
        { "https://github.com/a b", false },
        { "https://github.com/a\"b", false },
        { "file:///etc/passwd", false },
        { "", false },
    };

    for (const auto& [url, accepted] : cases)
        EXPECT_EQ (Update::isReleasePageUrl (url), accepted) << url;
}

// A release text of several megabytes, with line breaks and markers all
// through it, is read in time that grows with its length: a pass that grows
// with the square of the length takes hours at this size.
TEST (UpdateRelease, ReleaseTextOfSeveralMegabytesIsRead)
{
    const auto line = pt ("Correções de ação e ÍNDICE [OBRIGATÓRIA] para todos\r\n");
    const auto kept = pt ("Correções de ação e ÍNDICE  para todos\n");
    constexpr int lines = 60000;

    ReleaseJson release;
    release.body = juce::String::repeatedString (line, lines);
    ASSERT_GT (release.body.getNumBytesAsUTF8(), (size_t) 3'000'000);

    const auto parsed = Update::parseLatestRelease (release.toJson());
    ASSERT_TRUE (parsed.has_value());
    EXPECT_TRUE (parsed->mandatory);
    EXPECT_EQ (parsed->notes, juce::String::repeatedString (kept, lines).trim());
}
