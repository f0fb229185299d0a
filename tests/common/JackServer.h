#pragma once

#include "TestSupport.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/types.h>
#include <unistd.h>

namespace orvantest
{
// A JACK server of this test's own, on the dummy backend at 48 kHz with
// 256-sample periods, under a name no other test uses. Stopped and forgotten
// when the object goes. One runs at a time on the machine: servers that
// start side by side share JACK's registry in shared memory, and then
// clients find the wrong server's ports or a damaged heap.
class JackServer
{
public:
    JackServer()
        : name ("orvan-test-" + juce::String ((int) getpid()) + "-"
                + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()))
    {
        // Not inherited by the server, so the lock goes with this object.
        lock = ::open ("/tmp/orvan-test-jack.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0666);
        if (lock >= 0)
            ::flock (lock, LOCK_EX);

        if (! orvantest::haveTool ("jackd") || ! orvantest::haveTool ("jack_wait"))
        {
            problem = "jackd or jack_wait is not installed";
            return;
        }

        // JUCE's JACK client connects to the server named here.
        setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);

        // Output goes to /dev/null: an unread pipe would stall the server.
        if (! server.start ({ "jackd", "-n", name, "-r", "-d", "dummy", "-r", "48000", "-p", "256" }, 0))
        {
            problem = "jackd could not be started";
            return;
        }

        juce::String output;

        if (! orvantest::runTool ({ "jack_wait", "-s", name, "-w", "-t", "10" }, &output, 20000))
            problem = "the JACK server did not come up: " + output.trim();
    }

    ~JackServer()
    {
        stop();
        unsetenv ("JACK_DEFAULT_SERVER");
        if (lock >= 0)
            ::close (lock);
    }

    bool isRunning() const { return problem.isEmpty(); }

    // A saved device state that opens this server's "system" device.
    static juce::XmlElement systemDeviceState()
    {
        juce::XmlElement state ("DEVICESETUP");
        state.setAttribute ("deviceType", "JACK");
        state.setAttribute ("audioOutputDeviceName", "system");
        state.setAttribute ("audioInputDeviceName", "system");
        return state;
    }

    juce::String problem;
    const juce::String name;

private:
    juce::ChildProcess server;
    int lock = -1;

    // jackd cleans up its shared memory on SIGTERM, not on the SIGKILL of
    // ChildProcess::kill, so the server is found among this process's
    // children by its unique name and asked to end first.
    void stop()
    {
        if (! server.isRunning())
            return;

        if (const auto pid = findServerPid(); pid > 0)
        {
            ::kill (pid, SIGTERM);

            if (server.waitForProcessToFinish (10000))
                return;
        }

        server.kill();
        server.waitForProcessToFinish (5000);
    }

    // Files under /proc report a size of 0, so they are read to their end
    // rather than to their size.
    static juce::String readProcFile (const juce::File& file)
    {
        std::string text;

        if (auto* f = std::fopen (file.getFullPathName().toRawUTF8(), "rb"))
        {
            char chunk[4096];

            for (size_t n; (n = std::fread (chunk, 1, sizeof (chunk), f)) > 0;)
                text.append (chunk, n);

            std::fclose (f);
        }

        // The NUL separators of cmdline become line breaks.
        for (auto& c : text)
            if (c == '\0')
                c = '\n';

        return juce::String::fromUTF8 (text.data(), (int) text.size());
    }

    pid_t findServerPid() const
    {
        for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*",
                                                                juce::File::findDirectories))
        {
            const auto pid = entry.getFile().getFileName().getIntValue();

            if (pid <= 0)
                continue;

            // The parent is the fourth field of stat, after the command in
            // parentheses.
            const auto stat = readProcFile (entry.getFile().getChildFile ("stat"));
            const auto parent = stat.fromLastOccurrenceOf (")", false, false).trim()
                                    .fromFirstOccurrenceOf (" ", false, false).getIntValue();

            if (parent != (int) getpid())
                continue;

            juce::StringArray args;
            args.addTokens (readProcFile (entry.getFile().getChildFile ("cmdline")), "\n", {});

            if (args.contains ("jackd") || args[0].endsWith ("/jackd"))
                if (args.contains (name))
                    return (pid_t) pid;
        }

        return -1;
    }
};
} // namespace orvantest
