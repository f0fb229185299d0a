#pragma once

#include "OrvanJuce.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvantest
{
// A named pipe that catches whoever opens it for reading. A watcher keeps
// trying to open its writing end without waiting, which succeeds only while a
// reader has it open; it then notes the open and closes at once, so the
// reader gets end-of-file. A reader that should have refused the pipe is
// caught and released instead of hanging the test run.
class NamedPipe
{
public:
    explicit NamedPipe (const juce::File& where) : file (where)
    {
        made = ::mkfifo (file.getFullPathName().toRawUTF8(), 0644) == 0;

        if (made)
            watcher = std::thread ([this] { watch(); });
    }

    ~NamedPipe()
    {
        stop = true;

        if (watcher.joinable())
            watcher.join();

        file.deleteFile();
    }

    bool wasMade() const     { return made; }
    bool wasOpened() const   { return opened.load(); }
    const juce::File& get() const { return file; }

private:
    void watch()
    {
        const auto path = file.getFullPathName();

        while (! stop)
        {
            const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_NONBLOCK);

            if (fd >= 0)
            {
                opened = true;
                ::close (fd);
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    juce::File file;
    bool made = false;
    std::atomic<bool> stop { false }, opened { false };
    std::thread watcher;

    JUCE_DECLARE_NON_COPYABLE (NamedPipe)
};
} // namespace orvantest
