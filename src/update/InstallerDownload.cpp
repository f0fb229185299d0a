/*
 * Runs one installer transfer on a thread of its own and reports to the listener. run() calls
 * transfer(), which opens the checked stream, copies its body to the target and answers whether
 * the file is complete. The destructor shares the stream pointer with that thread, under
 * streamLock, to interrupt a blocked transfer.
 */
#include "update/InstallerDownload.h"

#include "update/UpdateFetch.h"

InstallerDownload::InstallerDownload (const juce::String& u, const juce::File& t, Listener& l)
    : juce::Thread ("Orvan download"), url (u), target (t), listener (l)
{
    startThread();
}

InstallerDownload::~InstallerDownload()
{
    // The flag goes up before the lock is taken: a stream registered earlier is cancelled here,
    // one registered later sees the flag in setCurrent and is cancelled there. Otherwise
    // stopThread (-1), which has no timeout, could wait on a blocked read.
    signalThreadShouldExit();

    {
        const juce::ScopedLock sl (streamLock);

        if (currentStream != nullptr)
            currentStream->cancel();
    }

    stopThread (-1);
}

void InstallerDownload::run()
{
    const bool ok = transfer();

    if (! threadShouldExit())
        listener.transferFinished (ok);
}

bool InstallerDownload::transfer()
{
    auto setCurrent = [this] (juce::WebInputStream* s)
    {
        const juce::ScopedLock sl (streamLock);
        currentStream = s;

        if (s != nullptr && threadShouldExit())
            s->cancel();
    };

    int status = 0;
    auto stream = Update::openCheckedStream (url, Update::userAgentHeader(), status, setCurrent);

    // Declared after the stream, so it unregisters the stream before the stream goes.
    const juce::ScopeGuard unregister { [&setCurrent] { setCurrent (nullptr); } };

    if (stream == nullptr || status != 200 || threadShouldExit())
        return false;

    // FileOutputStream appends to an existing file, so an old one must go first.
    if (! target.deleteFile())
        return false;

    juce::FileOutputStream out (target, 65536);

    if (! out.openedOk())
        return false;

    const auto total = stream->getTotalLength();
    juce::int64 done = 0;

    const auto copied = Update::copyBody (*stream, out, -1, Update::connectionTimeoutMs,
                                          [this] { return threadShouldExit(); },
                                          [this, total, &done] (juce::int64 bytes)
                                          {
                                              done = bytes;
                                              listener.transferProgress (bytes, total);
                                          });
    // Writes out the buffered bytes, so that a failure shows in getStatus() below.
    out.flush();

    return copied
        && ! threadShouldExit()
        && out.getStatus().wasOk()
        && ! stream->isError()
        && (total < 0 || done == total);
}
