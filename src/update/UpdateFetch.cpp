/*
 * Fetches texts over HTTP and copies a body from a stream to a target under limits of size and
 * silence. openCheckedStream walks the redirect chain itself, with a new stream for each address,
 * and hands back the first answer that is neither an error nor a redirect. fetchText builds on it
 * and lets copyBody move the bytes into memory, turning a cut or oversized body into status 0.
 */
#include "update/UpdateFetch.h"

#include "update/UpdateFeed.h"

namespace Update
{
namespace
{
// Counts the hops after the first request: the loop runs from 0 to 5, so at most six requests go
// out.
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

    // A leading "//" would name another host, so it is refused along with relative paths; the
    // empty result ends the request.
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
        // With zero redirects the stream hands back the redirect answer itself, so the loop can
        // check the next address before connecting to it.
        stream->withExtraHeaders (headers)
               .withConnectionTimeout (connectionTimeoutMs)
               .withNumRedirectsToFollow (0);

        if (onConnecting)
            onConnecting (stream.get());

        const bool connected = stream->connect (nullptr);
        statusCode = juce::jmax (0, stream->getStatusCode());

        if (! connected || statusCode == 0 || stream->isError())
        {
            // The pointer given out before is withdrawn while the stream still exists; the return
            // destroys it.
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

    juce::MemoryOutputStream body;

    // A stated length over the limit is refused before anything is read.
    if (stream->getTotalLength() > maxFeedBytes
        || ! copyBody (*stream, body, maxFeedBytes, connectionTimeoutMs)
        || stream->isError())
    {
        // Status 200 may already be stored here; zeroing it keeps callers from parsing a partial
        // body.
        statusCode = 0;
        return {};
    }

    return body.toString();
}

bool copyBody (juce::InputStream& source, juce::OutputStream& target, juce::int64 maxBytes, int stallTimeoutMs,
               const std::function<bool()>& shouldStop, const std::function<void (juce::int64)>& progress)
{
    constexpr int chunkBytes = 65536;
    constexpr int retryPauseMs = 20;

    juce::HeapBlock<char> buffer (chunkBytes);
    juce::int64 done = 0;
    auto lastArrival = juce::Time::getMillisecondCounterHiRes();

    for (;;)
    {
        if (shouldStop && shouldStop())
            return false;

        if (progress)
            progress (done);

        // One byte more than the limit leaves is enough to tell a body too long.
        const auto wanted = maxBytes < 0 ? chunkBytes : (int) std::min<juce::int64> (chunkBytes, maxBytes - done + 1);
        // With a limit of 10 and 8 bytes done, up to 3 are asked for; getting all 3 makes 11 and
        // fails below before any of them is written.
        const auto got = source.read (buffer.get(), wanted);

        if (got < 0)
            return false;

        if (got == 0)
        {
            if (source.isExhausted())
                break;

            // Not at the end, nothing yet: a connection that has stalled.
            if (juce::Time::getMillisecondCounterHiRes() - lastArrival >= stallTimeoutMs)
                return false;

            juce::Thread::sleep (retryPauseMs);
            continue;
        }

        if ((maxBytes >= 0 && done + got > maxBytes) || ! target.write (buffer.get(), (size_t) got))
            return false;

        done += got;
        // Each arrival restarts the stall clock, so a slow transfer may run on as long as bytes
        // keep coming.
        lastArrival = juce::Time::getMillisecondCounterHiRes();
    }

    if (progress)
        progress (done);

    return true;
}
} // namespace Update
