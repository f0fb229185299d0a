#pragma once

#include "OrvanJuce.h"

#include <functional>
#include <optional>

// The stateless part of the updater: where the release feed lives, how its JSON
// is read, how versions are ordered and how the installer's manifest is checked.
// Every function here may run on any thread.
namespace Update
{
struct Version
{
    int major = 0, minor = 0, patch = 0;
    juce::String suffix; // the pre-release label after the first "-"; empty for a release

    // Numbers first; with equal numbers a pre-release comes before its release,
    // and two labels compare in natural order ignoring letter case (beta2 < beta10).
    bool operator< (const Version& other) const;

    // "major.minor.patch", then "-suffix" when there is one; never a leading "v".
    juce::String toString() const;
};

struct Asset
{
    juce::String name;
    juce::String url;
    juce::int64 size = 0; // bytes, as the feed states it
};

struct Release
{
    juce::String tag;
    Version version;
    juce::String notes;
    bool mandatory = false;
    bool prerelease = false;
    juce::String htmlUrl;
    std::optional<Asset> installer;
    std::optional<Asset> manifestAsset;

    // True when this release should replace the running version. Outside
    // pre-releases a release flagged as one, or with a version suffix, never is;
    // a running version text that does not parse makes every release newer.
    bool isNewerThan (const juce::String& currentVersion, bool allowPrerelease) const;
};

struct Manifest
{
    juce::String version;
    juce::String setupName;
    juce::String sha256; // 64 lower-case hexadecimal digits
    bool isSigned = false;
};

// The feed's base address: the public releases API of the program's repository,
// or the test override ORVAN_UPDATE_API when it is a plain-HTTP address on this
// machine (host 127.0.0.1, ::1 or localhost, a port 1..65535, no user name),
// without its trailing "/".
juce::String apiBase();
juce::String latestReleaseUrl();
juce::String releaseListUrl();

// True while ORVAN_UPDATE_API holds an accepted test address.
bool testOverrideActive();

// True for a well-formed "http://" address on this machine with a numeric port
// and no user name (the form the test override must have).
bool isLoopbackHttpUrl (const juce::String& url);

// True for an address the updater may talk to: an "https://" address, or a
// loopback one of isLoopbackHttpUrl while the test override is active.
bool isAllowedTransferUrl (const juce::String& url);

// True for a release page that may be opened in the browser: an "https://"
// address on the code-hosting service's web host, with no user name, port,
// blanks, quotes or control characters.
bool isReleasePageUrl (const juce::String& url);

// Reads "v1.6.2", "1.6.2-beta.2" and the like; none for anything else.
std::optional<Version> parseVersion (const juce::String& text);

// The first element of the "assets" array whose name passes the test and whose
// address isAllowedTransferUrl accepts.
std::optional<Asset> parseAsset (const juce::var& assets, std::function<bool (const juce::String&)> nameTest);

// One release object; none for a draft, a tag that is no version, or (unless
// allowed) a pre-release.
std::optional<Release> parseRelease (const juce::var& release, bool allowPrerelease);
std::optional<Release> parseLatestRelease (const juce::String& json);

// The greatest acceptable release of a JSON array, pre-releases allowed; of
// equal versions the earlier one.
std::optional<Release> parseReleaseList (const juce::String& json);

// "latest.json"; none unless its digest is 64 hexadecimal digits.
std::optional<Manifest> parseManifest (const juce::String& json);

// True when the manifest belongs to this release: it names the release's
// installer asset exactly and states the release's own version.
bool manifestMatches (const Release& release, const Manifest& manifest);

// The release body without the mandatory markers, with LF line ends, trimmed.
juce::String stripMandatoryMarker (const juce::String& body);
} // namespace Update
