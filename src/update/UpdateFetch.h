#pragma once

#include "OrvanJuce.h"

#include <functional>
#include <memory>

namespace Update
{
// How long a connection to the feed or the download may take to answer.
constexpr int connectionTimeoutMs = 15000;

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
// with the API headers when apiHeaders is set. statusCode as above.
juce::String fetchText (const juce::String& url, int& statusCode, bool apiHeaders);
} // namespace Update
