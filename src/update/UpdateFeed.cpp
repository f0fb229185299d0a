/*
 * Turns the feed's JSON into releases and manifests, and decides which addresses and versions are
 * acceptable. Feed text goes through parseLatestRelease or parseReleaseList into parseRelease,
 * which reads the tag with parseVersion and picks the downloads with parseAsset. The address
 * checks all rest on parseUrl. The manifest is parsed on its own and then tied to a release by
 * manifestMatches. Nothing is cached: the environment override is read anew on each call that
 * depends on it.
 */
#include "update/UpdateFeed.h"

#include <algorithm>
#include <vector>

namespace Update
{
namespace
{
const char* const publicApiBase = "https://api.github.com/repos/kovrel/orvan-releases";
const char* const releasePageHost = "github.com";

// Lower-cases one character. towlower follows the C locale, which leaves
// accented capitals alone, so the Latin-1 ones are mapped here.
juce::juce_wchar foldChar (juce::juce_wchar c)
{
    // The capitals lie 0x20 below their small letters, so 0xc9 (É) becomes 0xe9 (é). 0xd7 is the
    // multiplication sign, which sits in the middle of that range and has no small form.
    if (c >= 0xc0 && c <= 0xde && c != 0xd7)
        return c + 0x20;

    return juce::CharacterFunctions::toLowerCase (c);
}

// A text as its characters, with a terminating 0. Release texts can be long,
// and appending to a juce::String one character at a time measures the whole
// string at every step; these helpers keep every pass over a text linear.
std::vector<juce::juce_wchar> charactersOf (const juce::String& text)
{
    std::vector<juce::juce_wchar> characters;
    // A character takes at least one UTF-8 byte, so this reserves enough for the whole text and
    // its terminator.
    characters.reserve (text.getNumBytesAsUTF8() + 1);

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        characters.push_back (*p);

    characters.push_back (0);
    return characters;
}

juce::String textOf (const std::vector<juce::juce_wchar>& terminatedCharacters)
{
    // The pointer carries no length: the string is read up to the first 0, so the vector must end
    // with one.
    return juce::String (juce::CharPointer_UTF32 (terminatedCharacters.data()));
}

juce::String foldCase (const juce::String& text)
{
    auto characters = charactersOf (text);

    for (auto& c : characters)
        c = foldChar (c);

    return textOf (characters);
}

const juce::String& markerPlain()
{
    static const juce::String m ("[obrigatoria]");
    return m;
}

const juce::String& markerAccented()
{
    static const juce::String m (juce::String::fromUTF8 ("[obrigatória]"));
    return m;
}

// Removes every occurrence of the (already folded) marker, comparing folded
// text, also one that only forms where another was taken out. One pass: the
// characters kept so far are a stack, and a marker completed at its top goes.
juce::String removeIgnoringCase (const juce::String& text, const juce::String& foldedMarker)
{
    auto marker = charactersOf (foldedMarker);
    // The terminator must go, or the marker would never match inside a text.
    marker.pop_back();

    const auto characters = charactersOf (text);
    // Two stacks in step: kept holds the original characters for the result, keptFolded their
    // folded forms for comparing. Folding maps one character to one, so both must shrink by the
    // same count. With "[obri[obrigatoria]gatoria]" the inner marker is taken off first, leaving
    // "[obri", and the remaining "gatoria]" then completes a second marker, which goes as well.
    std::vector<juce::juce_wchar> kept, keptFolded;
    kept.reserve (characters.size());
    keptFolded.reserve (characters.size());

    for (size_t i = 0; i + 1 < characters.size(); ++i)
    {
        kept.push_back (characters[i]);
        keptFolded.push_back (foldChar (characters[i]));

        if (! marker.empty() && keptFolded.size() >= marker.size()
            && std::equal (marker.begin(), marker.end(), keptFolded.end() - (std::ptrdiff_t) marker.size()))
        {
            kept.resize (kept.size() - marker.size());
            keptFolded.resize (keptFolded.size() - marker.size());
        }
    }

    kept.push_back (0);
    return textOf (kept);
}

// Every CR LF as LF.
juce::String withLineFeeds (const juce::String& text)
{
    auto characters = charactersOf (text);
    // Points at the terminator, not past it, so a CR as the last character is kept and in[1] is
    // read only within the text. Writing in place works because out never overtakes in.
    const auto end = characters.end() - 1;
    auto out = characters.begin();

    for (auto in = characters.begin(); in != end; ++in)
        if (! (*in == '\r' && in + 1 != end && in[1] == '\n'))
            *out++ = *in;

    *out++ = 0;
    characters.erase (out, characters.end());
    return textOf (characters);
}

struct ParsedUrl
{
    juce::String scheme; // lower case
    juce::String host;   // lower case, brackets of an IPv6 address removed
    int port = -1;       // -1 when absent, 0 when malformed
    bool hasUserInfo = false;
};

// The first test covers the blank and all control characters below it. The backslash is refused
// because some programs read it as a slash and would find a different host in the same address.
bool hasUnsafeCharacters (const juce::String& url)
{
    for (auto p = url.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (c <= 0x20 || c == 0x7f || c == '\\' || c == '"' || c == '\'' || c == '<' || c == '>'
            || c == '`' || c == '{' || c == '}' || c == '|' || c == '^')
            return true;
    }

    return false;
}

std::optional<ParsedUrl> parseUrl (const juce::String& url)
{
    if (hasUnsafeCharacters (url))
        return std::nullopt;

    const auto schemeEnd = url.indexOf ("://");

    // Refuses both a missing "://" (-1) and an empty scheme (0).
    if (schemeEnd <= 0)
        return std::nullopt;

    ParsedUrl parsed;
    parsed.scheme = url.substring (0, schemeEnd).toLowerCase();

    const auto rest = url.substring (schemeEnd + 3);
    // The authority ends at the first slash, question mark or hash, so an "@" or ":" in a path or
    // query is not taken for a user name or port.
    auto authorityEnd = rest.indexOfAnyOf ("/?#");

    if (authorityEnd < 0)
        authorityEnd = rest.length();

    auto authority = rest.substring (0, authorityEnd);

    if (authority.containsChar ('@'))
    {
        parsed.hasUserInfo = true;
        authority = authority.fromLastOccurrenceOf ("@", false, false);
    }

    juce::String portText;
    bool hasPort = false;

    // An IPv6 address has colons of its own, so the port is looked for only after the bracket:
    // "[::1]:8080" gives the host "::1" and the port 8080.
    if (authority.startsWithChar ('['))
    {
        const auto close = authority.indexOfChar (']');

        if (close < 0)
            return std::nullopt;

        parsed.host = authority.substring (1, close).toLowerCase();
        const auto after = authority.substring (close + 1);

        if (after.isNotEmpty())
        {
            if (! after.startsWithChar (':'))
                return std::nullopt;

            hasPort = true;
            portText = after.substring (1);
        }
    }
    else
    {
        const auto colon = authority.indexOfChar (':');
        parsed.host = (colon < 0 ? authority : authority.substring (0, colon)).toLowerCase();

        if (colon >= 0)
        {
            hasPort = true;
            portText = authority.substring (colon + 1);
        }
    }

    if (parsed.host.isEmpty())
        return std::nullopt;

    if (hasPort)
    {
        // At most five digits, so the number cannot overflow an int. "host:", "host:0" and
        // "host:70000" all give port 0; the address still parses, and it is up to the callers to
        // check the port.
        const bool digitsOnly = portText.isNotEmpty() && portText.length() <= 5
                                && portText.containsOnly ("0123456789");
        const auto value = digitsOnly ? portText.getIntValue() : 0;
        parsed.port = (value >= 1 && value <= 65535) ? value : 0;
    }

    return parsed;
}

// The test address from the environment, or an empty string when it is unset or refused, in which
// case apiBase falls back to the public address.
juce::String testOverride()
{
    auto value = juce::SystemStats::getEnvironmentVariable ("ORVAN_UPDATE_API", {}).trim();

    if (! isLoopbackHttpUrl (value))
        return {};

    // The release paths are appended with a leading slash, so every trailing one is taken off
    // here.
    while (value.endsWithChar ('/'))
        value = value.dropLastCharacters (1);

    return value;
}

bool isDecimalPiece (const juce::String& piece)
{
    // Six digits keep the value at 999999 or less, well inside an int, and an empty piece fails.
    return piece.length() >= 1 && piece.length() <= 6 && piece.containsOnly ("0123456789");
}

// Either sign is enough: the feed's flag, or a label in the tag even when the flag is off.
bool isPrereleaseOf (const Release& release)
{
    return release.prerelease || release.version.suffix.isNotEmpty();
}
} // namespace

bool Version::operator< (const Version& other) const
{
    if (major != other.major) return major < other.major;
    if (minor != other.minor) return minor < other.minor;
    if (patch != other.patch) return patch < other.patch;

    // The numbers are equal from here on. A version without a label is the final release, so it is
    // never the smaller one.
    if (suffix == other.suffix || suffix.isEmpty())
        return false;

    if (other.suffix.isEmpty())
        return true;

    return suffix.compareNatural (other.suffix, false) < 0;
}

juce::String Version::toString() const
{
    auto text = juce::String (major) + "." + juce::String (minor) + "." + juce::String (patch);
    return suffix.isEmpty() ? text : text + "-" + suffix;
}

bool Release::isNewerThan (const juce::String& currentVersion, bool allowPrerelease) const
{
    if (! allowPrerelease && isPrereleaseOf (*this))
        return false;

    const auto current = parseVersion (currentVersion);
    // The comparison is strict, so the version already running does not count as newer.
    return ! current.has_value() || *current < version;
}

bool isLoopbackHttpUrl (const juce::String& url)
{
    const auto parsed = parseUrl (url);

    return parsed.has_value()
        && parsed->scheme == "http"
        && ! parsed->hasUserInfo
        && parsed->port >= 1
        && (parsed->host == "127.0.0.1" || parsed->host == "::1" || parsed->host == "localhost")
        && url.startsWith ("http://"); // the scheme letter for letter, as the override is documented
}

bool testOverrideActive()
{
    return testOverride().isNotEmpty();
}

juce::String apiBase()
{
    const auto value = testOverride();
    return value.isNotEmpty() ? value : juce::String (publicApiBase);
}

juce::String latestReleaseUrl() { return apiBase() + "/releases/latest"; }
juce::String releaseListUrl()   { return apiBase() + "/releases?per_page=20"; }

bool isAllowedTransferUrl (const juce::String& url)
{
    if (url.startsWith ("https://"))
    {
        const auto parsed = parseUrl (url);
        // Port 0 marks a malformed port; an absent one (-1) passes.
        return parsed.has_value() && parsed->port != 0;
    }

    return testOverrideActive() && isLoopbackHttpUrl (url);
}

bool isReleasePageUrl (const juce::String& url)
{
    const auto parsed = parseUrl (url);

    // The host must be equal as a whole, so a subdomain fails. Port 443 is the https default and
    // names the same place as no port.
    return url.startsWith ("https://")
        && parsed.has_value()
        && ! parsed->hasUserInfo
        && (parsed->port == -1 || parsed->port == 443)
        && parsed->host == releasePageHost;
}

std::optional<Version> parseVersion (const juce::String& text)
{
    auto t = text.trim();

    if (t.startsWithChar ('v') || t.startsWithChar ('V'))
        t = t.substring (1);

    Version v;
    auto core = t;
    // The label is split off before the dots are counted: "v1.6.2-beta.2" gives the core "1.6.2"
    // and the suffix "beta.2". Later dashes stay in the suffix, and "1.6.2-" with nothing after
    // the dash is refused.
    const auto dash = t.indexOfChar ('-');

    if (dash >= 0)
    {
        core = t.substring (0, dash);
        v.suffix = t.substring (dash + 1);

        if (v.suffix.isEmpty())
            return std::nullopt;
    }

    juce::StringArray pieces;
    pieces.addTokens (core, ".", {});

    // addTokens keeps the empty pieces between two dots, which then fail the digit test.
    if (pieces.size() != 3 || ! isDecimalPiece (pieces[0]) || ! isDecimalPiece (pieces[1]) || ! isDecimalPiece (pieces[2]))
        return std::nullopt;

    v.major = pieces[0].getIntValue();
    v.minor = pieces[1].getIntValue();
    v.patch = pieces[2].getIntValue();
    return v;
}

std::optional<Asset> parseAsset (const juce::var& assets, std::function<bool (const juce::String&)> nameTest)
{
    const auto* array = assets.getArray();

    if (array == nullptr)
        return std::nullopt;

    for (const auto& element : *array)
    {
        const auto name = element["name"].toString();
        const auto url = element["browser_download_url"].toString();

        // An element with a fitting name but a refused address is passed over, and the search goes
        // on. Missing properties read as empty text, and a missing size as 0.
        if (nameTest (name) && isAllowedTransferUrl (url))
            return Asset { name, url, (juce::int64) element["size"] };
    }

    return std::nullopt;
}

std::optional<Release> parseRelease (const juce::var& json, bool allowPrerelease)
{
    // A missing "draft" reads as false, so only an explicit true rejects the release.
    if (! json.isObject() || (bool) json["draft"])
        return std::nullopt;

    Release r;
    r.tag = json["tag_name"].toString();
    r.prerelease = (bool) json["prerelease"];

    const auto version = parseVersion (r.tag);

    if (! version.has_value())
        return std::nullopt;

    // Must be set before isPrereleaseOf, which looks at the version's suffix.
    r.version = *version;

    if (! allowPrerelease && isPrereleaseOf (r))
        return std::nullopt;

    const auto body = json["body"].toString();
    // The folded copy serves only the search for the markers; the notes are made from the original
    // body and keep their letter case.
    const auto folded = foldCase (body);
    r.mandatory = folded.contains (markerPlain()) || folded.contains (markerAccented());
    r.notes = stripMandatoryMarker (body);
    r.htmlUrl = json["html_url"].toString();

    const auto& assets = json["assets"];
    // A release without a matching asset is still returned, with installer or manifestAsset empty,
    // so users of these fields must test them first.
    r.installer = parseAsset (assets, [] (const juce::String& name)
    {
        return name.startsWithIgnoreCase ("Orvan-") && name.endsWithIgnoreCase ("-Setup.exe");
    });
    r.manifestAsset = parseAsset (assets, [] (const juce::String& name) { return name == "latest.json"; });
    return r;
}

std::optional<Release> parseLatestRelease (const juce::String& json)
{
    return parseRelease (juce::JSON::parse (json), false);
}

std::optional<Release> parseReleaseList (const juce::String& json)
{
    const auto parsed = juce::JSON::parse (json);
    const auto* array = parsed.getArray();

    if (array == nullptr)
        return std::nullopt;

    std::optional<Release> best;

    // Elements that parseRelease refuses are skipped. The strict comparison keeps the first of
    // equal versions, and a list without a usable release gives none.
    for (const auto& element : *array)
        if (auto release = parseRelease (element, true))
            if (! best.has_value() || best->version < release->version)
                best = std::move (release);

    return best;
}

std::optional<Manifest> parseManifest (const juce::String& json)
{
    const auto parsed = juce::JSON::parse (json);

    if (! parsed.isObject())
        return std::nullopt;

    Manifest m;
    m.version = parsed["version"].toString();
    m.setupName = parsed["setup"]["name"].toString();
    // Trimmed and lower-cased before the check below, so a digest in capitals is accepted and
    // later comparisons can rely on lower case.
    m.sha256 = parsed["setup"]["sha256"].toString().trim().toLowerCase();
    m.isSigned = (bool) parsed["signed"];

    // Only the digest is checked here. A missing version or name stays an empty string;
    // manifestMatches refuses an empty version.
    if (m.sha256.length() != 64 || ! m.sha256.containsOnly ("0123456789abcdef"))
        return std::nullopt;

    return m;
}

bool manifestMatches (const Release& release, const Manifest& manifest)
{
    if (! release.installer.has_value() || manifest.setupName != release.installer->name)
        return false;

    const auto stated = parseVersion (manifest.version);

    // Version has no equality operator, so equal means that neither is less. Both sides are
    // parsed, so "1.6.2" matches the tag "v1.6.2". The last test compares the labels as text, so
    // that equal rank in natural order is not enough.
    return stated.has_value()
        && ! (*stated < release.version) && ! (release.version < *stated)
        && stated->suffix.equalsIgnoreCase (release.version.suffix);
}

juce::String stripMandatoryMarker (const juce::String& body)
{
    auto notes = removeIgnoringCase (body, markerPlain());
    notes = removeIgnoringCase (notes, markerAccented());
    // Line ends come after the removal, because a marker between a CR and an LF leaves the pair
    // joined. Trimming last also takes the blanks left by a marker at either end.
    return withLineFeeds (notes).trim();
}
} // namespace Update
