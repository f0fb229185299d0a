#include "remote/OscListener.h"
#include "remote/OscDatagram.h"

#if JUCE_WINDOWS
 #include <ws2tcpip.h>
#else
 #include <netdb.h>
 #include <arpa/inet.h>
 #include <sys/socket.h>
#endif

// The handler lives on the message thread; the messages posted by the
// reading thread find it through this box, which stop empties, so a message
// still in the queue after a stop (or after the listener is gone) is dropped.
struct OscListener::Mailbox
{
    std::function<void (const juce::OSCMessage&)> handler;
};

OscListener::OscListener() : juce::Thread ("Orvan OSC") {}

OscListener::~OscListener()
{
    stop();
}

juce::StringArray OscListener::resolve (const juce::String& host)
{
    juce::StringArray result;
    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* info = nullptr;

    if (host.isEmpty() || getaddrinfo (host.toRawUTF8(), nullptr, &hints, &info) != 0)
        return result;

    for (auto* i = info; i != nullptr; i = i->ai_next)
    {
        char text[INET_ADDRSTRLEN] = {};
        const auto* address = reinterpret_cast<const sockaddr_in*> (i->ai_addr);
        if (inet_ntop (AF_INET, &address->sin_addr, text, sizeof (text)) != nullptr)
            result.addIfNotAlreadyThere (text);
    }

    freeaddrinfo (info);
    return result;
}

bool OscListener::allLoopback (const juce::StringArray& addresses)
{
    if (addresses.isEmpty())
        return false;

    for (const auto& a : addresses)
        if (! a.startsWith ("127."))
            return false;

    return true;
}

bool OscListener::start (int port, const juce::String& peerHost, std::function<void (const juce::OSCMessage&)> handler)
{
    stop();

    if (port < 1 || port > 65535)
        return false;

    const auto host = peerHost.trim().isEmpty() ? juce::String ("127.0.0.1") : peerHost.trim();
    auto addresses = resolve (host);
    auto newSocket = std::make_unique<juce::DatagramSocket> (false);
    // JUCE makes its sockets share their address; a port another program
    // listens on must fail here instead of splitting the datagrams.
    newSocket->setEnablePortReuse (false);
    const bool bound = allLoopback (addresses) ? newSocket->bindToPort (port, "127.0.0.1")
                                               : newSocket->bindToPort (port);
    if (! bound)
        return false;

    socket = std::move (newSocket);
    peerAddresses = std::move (addresses);
    mailbox = std::make_shared<Mailbox>();
    mailbox->handler = std::move (handler);
    startThread();
    return true;
}

void OscListener::stop()
{
    if (socket == nullptr)
        return;

    // The thread wakes at least every 100 ms to look for this.
    stopThread (2000);
    socket.reset();
    mailbox->handler = nullptr;
    mailbox.reset();
    peerAddresses.clear();
}

void OscListener::run()
{
    juce::HeapBlock<char> buffer (65536);

    while (! threadShouldExit())
    {
        const int ready = socket->waitUntilReady (true, 100);
        if (ready < 0)
            wait (100);
        if (ready != 1)
            continue;

        juce::String sender;
        int senderPort = 0;
        const int size = socket->read (buffer, 65536, false, sender, senderPort);

        if (size <= 0 || ! peerAddresses.contains (sender))
            continue;

        if (auto message = OscDatagram::decode (buffer, (size_t) size))
        {
            juce::MessageManager::callAsync ([box = mailbox, m = std::move (*message)]
            {
                if (box->handler)
                    box->handler (m);
            });
            ++posted;
        }
    }
}
