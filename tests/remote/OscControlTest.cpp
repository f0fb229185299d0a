/*
 * Drives OscControl from both sides: messages coming in, which run commands or change the project,
 * and feedback going out to a peer. The command and value tests call oscMessageReceived directly,
 * so no socket or message loop is involved. The feedback and reception tests use real datagrams on
 * the loopback interface, where delivery takes time and has to be waited for. All of them build on
 * OscFixture, which supplies a session, a fake transport and a list of the commands asked for.
 */
#include "OscTestSupport.h"
#include "TestBuilders.h"
#include "model/SessionTestSupport.h"
#include "remote/OscControl.h"
#include "remote/OscDatagram.h"
#include "ui/TextFormats.h"

#include <limits>
#include <variant>

namespace
{
using Arg = std::variant<std::monostate, float, int, const char*>;

// Builds a message with one argument of the given type, or with none for the default Arg. The type
// counts, as some cases send a number where text is expected and the reverse.
juce::OSCMessage message (const char* address, Arg arg = {})
{
    juce::OSCMessage m { juce::OSCAddressPattern (address) };
    if (auto* f = std::get_if<float> (&arg)) m.addFloat32 (*f);
    if (auto* i = std::get_if<int> (&arg)) m.addInt32 (*i);
    if (auto* s = std::get_if<const char*> (&arg)) m.addString (utf8 (*s));
    return m;
}

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// The session has a fake engine, while play state and position come from the separate transport,
// so a test can set them freely. Commands are recorded by name instead of being run.
struct OscFixture : ::testing::Test
{
    sessiontest::FakeEngine engine;
    Session session { &engine, nullptr };
    osctest::FakeTransport transport;
    // Declared after the session and the transport, so it is destroyed before the objects it uses.
    OscControl osc { session };
    juce::StringArray commands;

    OscFixture()
    {
        osc.setTransport (&transport);
        osc.onAction = [this] (const juce::String& name) { commands.add (name); return true; };
    }

    // Counts from 0, whereas the addresses count from 1: "/track/2/mute" concerns track (1).
    juce::ValueTree track (int index) { return getTracks (session.getProject()).getChild (index); }
};

//==============================================================================
using OscCommands = OscFixture;

TEST_F (OscCommands, TransportAddressesRunTheirCommandsByName)
{
    struct Case { const char* address; Arg arg; bool playing; const char* expected; };
    // "/play" and "/stop" share one toggling command, so "/stop" must ask for it only while
    // playing; when stopped it would start playback. "/action" takes the command's name as text,
    // and an address has to match in full, including its case.
    const Case cases[] = {
        { "/play", {}, false, "Tocar / parar" },
        { "/play", {}, true, "Tocar / parar" },  // the command toggles: this stops
        { "/stop", {}, true, "Tocar / parar" },
        { "/stop", {}, false, "" },
        { "/record", {}, false, "Gravar" },
        { "/start", {}, false, "Ir para o início" },
        { "/marker/next", {}, false, "Próximo marcador" },
        { "/marker/prev", {}, false, "Marcador anterior" },
        { "/action", "Gravar", false, "Gravar" },
        { "/action", 5, false, "" },
        { "/action", {}, false, "" },
        { "/Play", {}, false, "" },
        { "/play/now", {}, false, "" },
    };

    for (const auto& c : cases)
    {
        commands.clear();
        transport.playing = c.playing;
        osc.oscMessageReceived (message (c.address, c.arg));
        EXPECT_EQ (commands.joinIntoString ("|"), utf8 (c.expected)) << c.address;
    }
}

TEST_F (OscCommands, StopWithoutAnyEngineDoesNothing)
{
    // With no transport there is nothing to say whether it is playing, so the toggle must not be
    // sent.
    osc.setTransport (nullptr);  // the fake engine is no real one
    osc.oscMessageReceived (message ("/stop"));
    EXPECT_TRUE (commands.isEmpty());
}

//==============================================================================
using OscValues = OscFixture;

TEST_F (OscValues, TempoAndMasterVolumeAreClampedAndBadArgumentsIgnored)
{
    struct Case { const char* address; Arg arg; double expected; };
    // Tempo is held between 20 and 400. Volume arrives in decibels and is stored as a gain: -6
    // gives 10^(-6/20) = 0.501187, -100 and below give 0, and the top is 4. NaN and infinity are
    // ignored and not clamped, so an infinite tempo leaves 90 and does not become 400.
    const Case cases[] = {
        { "/tempo", 1000.0f, 400.0 },
        { "/tempo", 10, 20.0 },
        { "/tempo", 133.0f, 133.0 },
        { "/tempo", {}, 90.0 },
        { "/tempo", "140", 90.0 },
        { "/tempo", nan, 90.0 },
        { "/tempo", inf, 90.0 },
        { "/master/volume", -100.0f, 0.0 },
        { "/master/volume", -150.0f, 0.0 },
        { "/master/volume", 0.0f, 1.0 },
        { "/master/volume", -6, 0.501187 },
        { "/master/volume", 6.0f, 1.995262 },
        { "/master/volume", 1000.0f, 4.0 },
        { "/master/volume", {}, 0.5 },
        { "/master/volume", nan, 0.5 },
        { "/master/volume", -inf, 0.5 },
        { "/master/volume", inf, 0.5 },
    };

    for (const auto& c : cases)
    {
        auto project = session.getProject();
        // Both values are set again for each case and differ from the results of the accepted
        // messages, so an ignored message can be told from one that was applied.
        project.setProperty (IDs::bpm, 90.0, nullptr);
        getMaster (project).setProperty (IDs::volume, 0.5, nullptr);

        osc.oscMessageReceived (message (c.address, c.arg));

        const bool tempo = juce::String (c.address) == "/tempo";
        const double got = tempo ? (double) project[IDs::bpm] : (double) getMaster (project)[IDs::volume];
        EXPECT_NEAR (got, c.expected, 1e-5) << c.address << " case " << (&c - cases);
    }
}

TEST_F (OscValues, TrackAddressesChangeOnePropertyOfTheNamedTrack)
{
    // A null property, with track -1, means that the project must stay exactly as it was.
    struct Case { const char* address; Arg arg; int track; const juce::Identifier* property; juce::var value; };
    // Empty parts of an address are skipped, and a track number is read from its leading digits,
    // so "2abc" means track 2 while "x" names no track. For the switches, 0.6 turns on and 0.4
    // leaves an unmuted track unmuted.
    const Case cases[] = {
        { "/track/2/mute", 0.6f, 1, &IDs::mute, true },
        { "/track/2/mute", 1, 1, &IDs::mute, true },
        { "//track//2//mute", 1, 1, &IDs::mute, true },
        { "/track/2abc/solo", 1.0f, 1, &IDs::solo, true },
        { "/track/1/arm", 0.9f, 0, &IDs::armed, true },
        { "/track/1/volume", -6.0f, 0, &IDs::volume, 0.501187 },
        { "/track/1/volume", 40.0f, 0, &IDs::volume, 4.0 },
        { "/track/1/pan", 5.0f, 0, &IDs::pan, 1.0 },
        { "/track/1/pan", -0.25f, 0, &IDs::pan, -0.25 },
        // nothing at all:
        { "/track/2/mute", 0.4f, -1, nullptr, {} },
        { "/track/0/mute", 1, -1, nullptr, {} },
        { "/track/x/mute", 1, -1, nullptr, {} },
        { "/track/3/mute", 1, -1, nullptr, {} },
        { "/track/-1/mute", 1, -1, nullptr, {} },
        { "/track/2/mute/x", 1, -1, nullptr, {} },
        { "/track/2/gain", 1, -1, nullptr, {} },
        { "/track/2/mute", {}, -1, nullptr, {} },
        { "/track/2/mute", "1", -1, nullptr, {} },
        { "/track/1/volume", nan, -1, nullptr, {} },
        { "/track/1/pan", inf, -1, nullptr, {} },
        { "/tracks/1/mute", 1, -1, nullptr, {} },
    };

    for (const auto& c : cases)
    {
        // A new project for each case, so that a change made by one cannot hide a missing change
        // in the next.
        session.newProject();
        orvantest::addTrack (session, "A", false);
        orvantest::addTrack (session, "B", false);
        // The copy receives just the expected change, and comparing whole trees then also reveals
        // a change to the wrong track or property.
        auto expected = session.getProject().createCopy();
        if (c.property != nullptr)
            getTracks (expected).getChild (c.track).setProperty (*c.property, c.value, nullptr);

        osc.oscMessageReceived (message (c.address, c.arg));

        const auto got = session.getProject();
        // Gains such as 0.501187 are rounded in the table, so decimal values are compared with a
        // tolerance, which the tree comparison does not have.
        if (c.property != nullptr && c.value.isDouble())
            EXPECT_NEAR ((double) track (c.track)[*c.property], (double) c.value, 1e-5) << c.address;
        else
            EXPECT_TRUE (got.isEquivalentTo (expected)) << c.address << " case " << (&c - cases);
    }
}

TEST_F (OscValues, ChangesJoinTheOpenTransaction)
{
    auto t = orvantest::addTrack (session, "A", false);
    auto* undo = session.getUndoManager();
    // Forgets the adding of the track, so that canUndo at the end speaks about this transaction
    // alone.
    undo->clearUndoHistory();
    undo->beginNewTransaction ("Volume");
    t.setProperty (IDs::volume, 0.7, undo);

    osc.oscMessageReceived (message ("/track/1/mute", 1));
    osc.oscMessageReceived (message ("/tempo", 150.0f));

    // The volume set above plus the mute and the tempo. Had a message opened its own transaction,
    // the count would be lower and a single undo would not take everything back.
    EXPECT_EQ (undo->getNumActionsInCurrentTransaction(), 3);
    undo->undo();
    EXPECT_FALSE ((bool) t[IDs::mute]);
    EXPECT_EQ ((double) t[IDs::volume], 1.0);
    EXPECT_FALSE (undo->canUndo());
}

//==============================================================================
// The feedback as a peer receives it: real datagrams on the loopback interface.
struct OscFeedback : OscFixture
{
    juce::DatagramSocket peer { false };

    OscFeedback()
    {
        // Port 0 lets the system pick a free one, which startFeedback then reads back with
        // getBoundPort.
        peer.bindToPort (0, "127.0.0.1");
    }

    void startFeedback()
    {
        juce::String error;
        // The first port is the one the control listens on, the second the one it sends feedback
        // to.
        ASSERT_TRUE (osc.start (osctest::freePort(), "127.0.0.1", peer.getBoundPort(), error)) << error;
        ASSERT_TRUE (osc.isFeedbackOn());
    }

    // One tick and everything it sent, "address value" per message.
    juce::StringArray tick()
    {
        osc.sendFeedback();
        juce::StringArray got;
        char buffer[2048];

        // The tick counts as complete once nothing has arrived for 200 ms, so a message too many
        // is caught as well as one too few.
        while (peer.waitUntilReady (true, 200) == 1)
        {
            const int n = peer.read (buffer, sizeof (buffer), false);
            // A failed read returns a negative count, which would turn into a huge size when
            // converted; it is passed on as 0.
            auto m = OscDatagram::decode (buffer, (size_t) juce::jmax (0, n));
            if (! m || m->size() != 1)
            {
                // A datagram that cannot be decoded, or that does not carry exactly one value,
                // leaves a mark in the list, so the comparison fails instead of the message
                // vanishing.
                got.add ("?");
                continue;
            }

            const auto& a = (*m)[0];
            // Decimals are cut to two places, so a gain of 0.5 (-6.0206 dB) reads "-6.02".
            juce::String value = a.isInt32() ? juce::String (a.getInt32())
                               : a.isFloat32() ? juce::String (a.getFloat32(), 2)
                               : a.getString();
            got.add (m->getAddressPattern().toString() + " " + value);
        }
        return got;
    }

    // The track part of a tick.
    juce::StringArray trackMessages()
    {
        auto all = tick();
        // The time, playing and recording messages come first in each tick; what follows is the
        // track list, if it was sent.
        all.removeRange (0, 3);
        return all;
    }
};

TEST_F (OscFeedback, SendsTransportEveryTickAndTheTrackListOnChange)
{
    auto a = orvantest::addTrack (session, "Bateria", false);
    auto b = orvantest::addTrack (session, "Voz", false);
    b.setProperty (IDs::volume, 0.5, nullptr);
    b.setProperty (IDs::solo, true, nullptr);
    transport.playing = true;
    transport.position = 1.5;
    startFeedback();

    // The first tick after a start carries the whole list: the number of tracks, then name,
    // volume, mute and solo for each. Volumes go out in decibels, so the untouched gain of 1 is
    // sent as 0.00.
    EXPECT_EQ (tick().joinIntoString ("|"),
               "/time 1.50|/playing 1|/recording 0|/tracks 2"
               "|/track/1/name Bateria|/track/1/volume 0.00|/track/1/mute 0|/track/1/solo 0"
               "|/track/2/name Voz|/track/2/volume -6.02|/track/2/mute 0|/track/2/solo 1");

    transport.recordingNow = true;
    // A change in the transport alone does not bring the track list along.
    EXPECT_EQ (tick().joinIntoString ("|"), "/time 1.50|/playing 1|/recording 1");

    // What the list does not show sends nothing.
    a.setProperty (IDs::pan, -0.5, nullptr);
    a.setProperty (IDs::armed, true, nullptr);
    EXPECT_TRUE (trackMessages().isEmpty());

    struct Change { const juce::Identifier* property; juce::var value; };
    const Change changes[] = { { &IDs::name, "Baixo" }, { &IDs::volume, 0.0 }, { &IDs::mute, true }, { &IDs::solo, true } };
    for (const auto& c : changes)
    {
        a.setProperty (*c.property, c.value, nullptr);
        const auto sent = trackMessages();
        // One changed property sends the whole list again, unchanged track included: 1 count + 2
        // tracks x 4 values = 9.
        EXPECT_EQ (sent.size(), 9) << c.property->toString();
        EXPECT_EQ (sent[0], "/tracks 2");
        if (c.property == &IDs::name)
        {
            EXPECT_EQ (sent[1], "/track/1/name Baixo");
        }
    }
}

TEST_F (OscFeedback, AnEmptyProjectSendsNoListAndRemovingTheLastTrackSendsZeroOnce)
{
    startFeedback();
    // With no tracks from the beginning there is no change to report, so not even a count of zero
    // is sent.
    EXPECT_TRUE (trackMessages().isEmpty());

    auto t = orvantest::addTrack (session, "A", false);
    // The count and the four values of the single track.
    EXPECT_EQ (trackMessages().size(), 5);

    getTracks (session.getProject()).removeChild (t, nullptr);
    // The step from one track to none is a change, and without this message the peer would go on
    // showing the removed track.
    EXPECT_EQ (trackMessages().joinIntoString ("|"), "/tracks 0");
    EXPECT_TRUE (trackMessages().isEmpty());
}

TEST_F (OscFeedback, EveryStartSendsTheWholeListAgainAndStopEndsFeedback)
{
    orvantest::addTrack (session, "A", false);
    startFeedback();
    EXPECT_EQ (trackMessages().size(), 5);
    // Starting again while running is allowed and forgets what was already sent, since a peer that
    // has just joined needs the full list.
    startFeedback();
    EXPECT_EQ (trackMessages().size(), 5);

    osc.stop();
    EXPECT_FALSE (osc.isListening());
    EXPECT_FALSE (osc.isFeedbackOn());
    // Uses tick and not trackMessages, which would cut away the transport messages and hide that
    // they were still being sent.
    EXPECT_TRUE (tick().isEmpty());
}

TEST_F (OscFeedback, NoHostOrPortMeansListeningWithoutFeedback)
{
    // Either one missing is enough to turn feedback off, but the control must still start and
    // listen.
    for (auto [host, port] : { std::pair { "", 9000 }, std::pair { "127.0.0.1", 0 } })
    {
        juce::String error;
        EXPECT_TRUE (osc.start (osctest::freePort(), host, port, error));
        EXPECT_TRUE (osc.isListening());
        EXPECT_FALSE (osc.isFeedbackOn());
    }
}

//==============================================================================
// Real datagrams to a started control, from chosen source addresses.
using OscReception = OscFixture;

TEST_F (OscReception, OnlyTheConfiguredPeerIsHeard)
{
    struct Case { const char* peer; const char* source; bool heard; };
    const Case cases[] = {
        { "127.0.0.1", "127.0.0.1", true },
        { "", "127.0.0.1", true },
        { "localhost", "127.0.0.1", true },
        { "127.0.0.1", "127.0.0.2", false },
        { "127.0.0.2", "127.0.0.2", true },
        { "127.0.0.2", "127.0.0.1", false },
    };

    for (const auto& c : cases)
    {
        const int port = osctest::freePort();
        juce::String error;
        // Started again for each case without a stop in between, each time on a new port. Feedback
        // port 0 leaves feedback off, as just reception matters here.
        ASSERT_TRUE (osc.start (port, c.peer, 0, error)) << error;

        // The tested datagram first, then one from the peer itself: once the
        // second has arrived, the first would have too.
        juce::DatagramSocket stranger (false), peer (false);
        ASSERT_TRUE (stranger.bindToPort (0, c.source));
        ASSERT_TRUE (peer.bindToPort (0, juce::String (c.peer).isEmpty() || juce::String (c.peer) == "localhost"
                                             ? "127.0.0.1" : c.peer));
        juce::OSCSender fromSource, fromPeer;
        ASSERT_TRUE (fromSource.connectToSocket (stranger, "127.0.0.1", port));
        ASSERT_TRUE (fromPeer.connectToSocket (peer, "127.0.0.1", port));

        commands.clear();
        fromSource.send (message ("/action", "Gravar"));
        fromPeer.send (message ("/action", "Marcador anterior"));

        // Reception ends on the message thread, so the loop has to run until the peer's command
        // arrives. That one is accepted in each case, which makes a time-out here a failure of the
        // setup and not of the filter.
        ASSERT_TRUE (orvantest::runMessageLoopUntil ([this] { return commands.contains (utf8 ("Marcador anterior")); }))
            << c.peer << " <- " << c.source;
        EXPECT_EQ (commands.contains ("Gravar"), c.heard) << c.peer << " <- " << c.source;
    }
}

TEST_F (OscReception, MessagesQueuedBeforeAStopAreDropped)
{
    const int port = osctest::freePort();
    juce::String error;
    ASSERT_TRUE (osc.start (port, "127.0.0.1", 0, error));

    juce::OSCSender sender;
    ASSERT_TRUE (sender.connect ("127.0.0.1", port));
    sender.send (message ("/record"));
    // Read and posted, not yet delivered: the message thread is not run meanwhile.
    const auto end = juce::Time::getMillisecondCounter() + 10000;
    // The count rises at reception, while this thread sleeps and delivers nothing. The limit of 10
    // seconds keeps a lost datagram from hanging the test.
    while (osc.getNumReceived() == 0 && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (1);
    ASSERT_EQ (osc.getNumReceived(), 1);
    // Must come before the delivery below: the message is then already waiting when the control
    // stops, which is the case under test.
    osc.stop();

    ASSERT_TRUE (orvantest::deliverPostedMessages());
    // Had the waiting message survived the stop, "Gravar" would be recorded here.
    EXPECT_TRUE (commands.isEmpty());
}

TEST_F (OscReception, AUsedPortGivesTheMessage)
{
    juce::DatagramSocket holder (false);
    // Keeps the port taken until the test ends, so the start below cannot bind it.
    ASSERT_TRUE (holder.bindToPort (0, "127.0.0.1"));
    const int port = holder.getBoundPort();

    juce::String error;
    // Host and port for the feedback are valid here, yet a failed start must leave both halves off
    // and not send without listening.
    EXPECT_FALSE (osc.start (port, "127.0.0.1", 9000, error));
    EXPECT_EQ (error, utf8 ("Não foi possível abrir a porta OSC ") + juce::String (port) + " (em uso?).");
    EXPECT_FALSE (osc.isListening());
    EXPECT_FALSE (osc.isFeedbackOn());
}
} // namespace
