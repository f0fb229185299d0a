#pragma once

#include "OrvanJuce.h"

#include <functional>
#include <memory>

namespace Update
{
// How long a connection to the feed or the download may take to answer, and
// how long a transfer under way may bring no bytes before it counts as broken.
constexpr int connectionTimeoutMs = 15000;

// The most a feed or manifest answer may hold. Twenty releases with long notes
// stay far below it; a larger answer is refused as no answer.
constexpr juce::int64 maxFeedBytes = 4 * 1024 * 1024;

// The request header lines every updater request sends ("User-Agent"), and the
// API ones the release feed asks for.
juce::String userAgentHeader();
juce::String apiHeaders();

// Opens a GET of url and follows at most 5 redirects itself, so that every
// address on the way, the final one included, passes isAllowedTransferUrl: a
// redirect to plain HTTP (or to anything but the active loopback test address)
// ends the request. statusCode gets the last HTTP status (0 when no response
// arrived). Returns the connected stream of the final answer, or nullptr when
// there is none. Any thread but the message thread; it blocks while connecting.
// onConnecting, when set, gets each stream before it connects and nullptr
// before it is dropped, so another thread can cancel a connection under way.
std::unique_ptr<juce::WebInputStream> openCheckedStream (const juce::String& url, const juce::String& headers,
                                                         int& statusCode,
                                                         const std::function<void (juce::WebInputStream*)>& onConnecting = {});

// The whole body of a GET of url as text (empty when nothing could be opened),
// with the API headers when apiHeaders is set. statusCode as above. A body of
// more than maxFeedBytes, or one that breaks off, counts as no answer: the
// empty text and status 0.
juce::String fetchText (const juce::String& url, int& statusCode, bool apiHeaders);

// Copies what is left of source into target. A read that brings nothing before
// the end is tried again after a short pause; once nothing has come for
// stallTimeoutMs the copy fails, and so does a source holding more than
// maxBytes (-1: no limit; never more than that is written) or a write that
// fails. shouldStop, when set, is asked before every read and ends the copy as
// a failure; progress, when set, gets the bytes copied before every read and
// at the end. True once the source is exhausted.
bool copyBody (juce::InputStream& source, juce::OutputStream& target, juce::int64 maxBytes, int stallTimeoutMs,
               const std::function<bool()>& shouldStop = {},
               const std::function<void (juce::int64)>& progress = {});
} // namespace Update
