#include "update/UpdateFetch.h"

#include "update/UpdateFeed.h"

namespace Update
{
namespace
{
constexpr int maxRedirects = 5;

bool isRedirect (int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The absolute address a Location header points at, from the address that sent it.
juce::String resolveLocation (const juce::String& from, const juce::String& location)
{
    if (location.startsWithIgnoreCase ("http://") || location.startsWithIgnoreCase ("https://"))
        return location;

    if (location.startsWith ("/") && ! location.startsWith ("//"))
    {
        const auto schemeEnd = from.indexOf ("://") + 3;
        auto authorityEnd = from.indexOfAnyOf ("/?#", schemeEnd);

        if (authorityEnd < 0)
            authorityEnd = from.length();

        return from.substring (0, authorityEnd) + location;
    }

    return {};
}
} // namespace

juce::String userAgentHeader()
{
    return "User-Agent: Orvan-Updater";
}

juce::String apiHeaders()
{
    return userAgentHeader() + "\r\nAccept: application/vnd.github+json\r\nX-GitHub-Api-Version: 2022-11-28";
}

std::unique_ptr<juce::WebInputStream> openCheckedStream (const juce::String& url, const juce::String& headers,
                                                         int& statusCode,
                                                         const std::function<void (juce::WebInputStream*)>& onConnecting)
{
    statusCode = 0;
    auto address = url;

    for (int hop = 0; hop <= maxRedirects; ++hop)
    {
        if (! isAllowedTransferUrl (address))
            return nullptr;

        auto stream = std::make_unique<juce::WebInputStream> (juce::URL (address), false);
        stream->withExtraHeaders (headers)
               .withConnectionTimeout (connectionTimeoutMs)
               .withNumRedirectsToFollow (0);

        if (onConnecting)
            onConnecting (stream.get());

        const bool connected = stream->connect (nullptr);
        statusCode = juce::jmax (0, stream->getStatusCode());

        if (! connected || statusCode == 0 || stream->isError())
        {
            if (onConnecting)
                onConnecting (nullptr);

            statusCode = connected ? statusCode : 0;
            return nullptr;
        }

        if (! isRedirect (statusCode))
            return stream;

        const auto location = stream->getResponseHeaders()["Location"].trim();

        if (onConnecting)
            onConnecting (nullptr);

        address = resolveLocation (address, location);

        if (address.isEmpty())
            return nullptr;
    }

    return nullptr;
}

juce::String fetchText (const juce::String& url, int& statusCode, bool withApiHeaders)
{
    auto stream = openCheckedStream (url, withApiHeaders ? apiHeaders() : userAgentHeader(), statusCode);

    if (stream == nullptr)
        return {};

    return stream->readEntireStreamAsString();
}
} // namespace Update
