#pragma once

#include "OrvanJuce.h"

#include <atomic>

// Downloads one installer to a file on a thread of its own. Redirects are
// followed only to addresses the updater accepts, and connecting happens on
// that thread too, so a slow server never holds up the window.
class InstallerDownload final : private juce::Thread
{
public:
    // Both calls come on the download thread.
    struct Listener
    {
        virtual ~Listener() = default;
        // bytes so far and the length the server stated (-1 when it stated none).
        virtual void transferProgress (juce::int64 bytes, juce::int64 total) = 0;
        // ok: HTTP status 200, every stated byte received and written.
        virtual void transferFinished (bool ok) = 0;
    };

    // Starts at once; target is deleted first and written anew.
    InstallerDownload (const juce::String& url, const juce::File& target, Listener& listener);

    // Cancels a transfer under way and waits for the thread; no listener call
    // follows once it has returned.
    ~InstallerDownload() override;

private:
    void run() override;
    bool transfer();

    const juce::String url;
    const juce::File target;
    Listener& listener;
    juce::CriticalSection streamLock;
    juce::WebInputStream* currentStream = nullptr;

    JUCE_DECLARE_NON_COPYABLE (InstallerDownload)
};
