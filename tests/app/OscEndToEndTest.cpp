#include "JackServer.h"
#include "TestSupport.h"
#include "app/StartupSettings.h"

#include <string>

namespace
{
int freePort()
{
    juce::DatagramSocket probe;
    probe.bindToPort (0, "127.0.0.1");
    return probe.getBoundPort();
}

// What oscdump prints, one "stamp /address types values" line per message,
// collected while it runs.
class Dump : private juce::Thread
{
public:
    explicit Dump (int port) : juce::Thread ("oscdump reader")
    {
        started = process.start ({ "oscdump", "-L", juce::String (port) }, juce::ChildProcess::wantStdOut);
        if (started)
            startThread();
    }

    ~Dump() override
    {
        process.kill();
        stopThread (5000);
    }

    bool isRunning() const { return started; }

    juce::String text() const
    {
        const juce::ScopedLock sl (lock);
        return received;
    }

    // The messages with the address received after the mark (a length of text()).
    juce::StringArray valuesOf (const juce::String& address, int mark = 0) const
    {
        juce::StringArray lines, values;
        lines.addLines (text().substring (mark));
        for (const auto& line : lines)
            if (line.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false) == address)
                values.add (line.fromFirstOccurrenceOf (" ", false, false).fromFirstOccurrenceOf (" ", false, false));
        return values;
    }

    bool waitFor (const juce::String& address, const juce::String& value, int mark = 0, int timeoutMs = 15000) const
    {
        return orvantest::runMessageLoopUntil ([&] { return valuesOf (address, mark).contains (value); }, timeoutMs);
    }

private:
    void run() override
    {
        // The pipe is read with fread, which waits until the whole request
        // is filled: byte by byte, each line is seen when it is printed.
        std::string line;
        char c = 0;
        while (! threadShouldExit())
        {
            if (process.readProcessOutput (&c, 1) != 1)
            {
                if (! process.isRunning())
                    return;
                wait (10);
                continue;
            }
            line.push_back (c);
            if (c == '\n')
            {
                const juce::ScopedLock sl (lock);
                received += juce::String::fromUTF8 (line.data(), (int) line.size());
                line.clear();
            }
        }
    }

    juce::ChildProcess process;
    bool started = false;
    juce::CriticalSection lock;
    juce::String received;
};

double lastTime (const Dump& dump, int mark = 0)
{
    const auto times = dump.valuesOf ("/time", mark);
    return times.isEmpty() ? -1.0 : times[times.size() - 1].fromFirstOccurrenceOf ("f ", false, false).getDoubleValue();
}
} // namespace

// The real program on a JACK server with remote control on: liblo's own
// tools are the phone app. A datagram from another address changes nothing.
TEST (OscEndToEnd, APeerDrivesTheRunningProgramAndAStrangerCannot)
{
    if (! orvantest::haveTool ("oscsend") || ! orvantest::haveTool ("oscdump"))
        GTEST_SKIP() << "liblo-tools (oscsend, oscdump) is not installed";

    orvantest::JackServer jack;
    if (! jack.isRunning())
        GTEST_SKIP() << "JACK cannot start here (" << jack.problem << ")";

    const int listenPort = freePort();
    const int feedbackPort = freePort();
    {
        juce::PropertiesFile settings (StartupSettings::options());
        settings.setValue ("oscEnabled", true);
        settings.setValue ("oscPort", listenPort);
        settings.setValue ("oscSendHost", "127.0.0.1");
        settings.setValue ("oscSendPort", feedbackPort);
        juce::XmlElement device ("DEVICESETUP");
        device.setAttribute ("deviceType", "JACK");
        device.setAttribute ("audioOutputDeviceName", "system");
        device.setAttribute ("audioInputDeviceName", "system");
        settings.setValue ("audioDevice", &device);
        ASSERT_TRUE (settings.saveIfNeeded());
    }

    Dump dump (feedbackPort);
    ASSERT_TRUE (dump.isRunning());

    // Ended however the test ends.
    struct Program : juce::ChildProcess
    {
        ~Program() { kill(); }
    } program;
    ASSERT_TRUE (program.start (juce::StringArray { ORVAN_PROGRAM, "--no-splash", "--sem-atualizacao" }, 0));

    const auto send = [listenPort] (juce::StringArray message)
    {
        message.insert (0, "oscsend");
        message.insert (1, "127.0.0.1");
        message.insert (2, juce::String (listenPort));
        return orvantest::runTool (message, nullptr, 10000);
    };

    // Feedback from the start; an empty project sends no track list.
    ASSERT_TRUE (dump.waitFor ("/playing", "i 0", 0, 60000)) << dump.text();
    EXPECT_TRUE (dump.valuesOf ("/recording").contains ("i 0"));
    EXPECT_TRUE (dump.valuesOf ("/tracks").isEmpty());

    ASSERT_TRUE (send ({ "/action", "s", "Nova trilha" }));
    ASSERT_TRUE (dump.waitFor ("/tracks", "i 1")) << dump.text();
    EXPECT_TRUE (dump.waitFor ("/track/1/mute", "i 0"));

    ASSERT_TRUE (send ({ "/play" }));
    ASSERT_TRUE (dump.waitFor ("/playing", "i 1")) << dump.text();
    ASSERT_TRUE (orvantest::runMessageLoopUntil ([&] { return lastTime (dump) > 0.6; }, 15000)) << dump.text();

    const double before = lastTime (dump);
    int mark = dump.text().length();
    ASSERT_TRUE (send ({ "/action", "s", juce::String::fromUTF8 ("Ir para o início") }));
    EXPECT_TRUE (orvantest::runMessageLoopUntil ([&] { auto t = lastTime (dump, mark); return t >= 0 && t < before - 0.3; },
                                                 10000))
        << "before " << before << ", after: " << dump.valuesOf ("/time", mark).joinIntoString (" ");

    // A stranger on another loopback address: stop and a new track, both ignored.
    mark = dump.text().length();
    {
        juce::DatagramSocket stranger (false);
        ASSERT_TRUE (stranger.bindToPort (0, "127.0.0.2"));
        juce::OSCSender sender;
        ASSERT_TRUE (sender.connectToSocket (stranger, "127.0.0.1", listenPort));
        EXPECT_TRUE (sender.send (juce::OSCMessage ("/play")));
        EXPECT_TRUE (sender.send (juce::OSCMessage ("/action", juce::String ("Nova trilha"))));
    }
    // A second of feedback after them.
    EXPECT_TRUE (orvantest::runMessageLoopUntil ([&] { return dump.valuesOf ("/playing", mark).size() >= 10; }, 20000));
    EXPECT_FALSE (dump.valuesOf ("/playing", mark).contains ("i 0")) << dump.text().substring (mark);
    EXPECT_TRUE (dump.valuesOf ("/tracks", mark).isEmpty());

    // The peer itself still is heard.
    ASSERT_TRUE (send ({ "/stop" }));
    EXPECT_TRUE (dump.waitFor ("/playing", "i 0", mark));
}
