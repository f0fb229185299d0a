#pragma once

#include "OrvanJuce.h"

#include <atomic>
#include <functional>
#include <memory>

// Receives the OSC datagrams of one peer. A loopback peer (the default) is
// heard on the loopback interface only; any other peer on every interface.
// Either way a datagram counts only when its source address is one of the
// peer's addresses: the messages can start, record, save and close projects,
// so nobody else on the network may send them.
//
// The socket is read on a thread of its own; each accepted message reaches
// the handler on the message thread. start, stop and the destructor are for
// the message thread.
class OscListener : private juce::Thread
{
public:
    OscListener();
    ~OscListener() override;

    // Stops any reception, then listens on the port for the peer host (a
    // name or an IPv4 address; empty means the loopback address). False
    // when the port cannot be opened. A peer name that resolves to nothing
    // still listens, and then accepts no datagram.
    bool start (int port, const juce::String& peerHost, std::function<void (const juce::OSCMessage&)> handler);
    void stop();

    bool isListening() const                        { return socket != nullptr; }

    // How many datagrams from the peer were decoded and posted to the message
    // thread since construction, delivered or not. Any thread.
    int getNumPosted() const                        { return posted.load(); }

    // The IPv4 addresses of a host, as a socket reports a sender; empty
    // when the name resolves to nothing.
    static juce::StringArray resolve (const juce::String& host);

    // Whether every address is a loopback one (127.0.0.0/8).
    static bool allLoopback (const juce::StringArray& addresses);

private:
    struct Mailbox;

    void run() override;

    std::unique_ptr<juce::DatagramSocket> socket;
    juce::StringArray peerAddresses;
    std::shared_ptr<Mailbox> mailbox;
    std::atomic<int> posted { 0 };
};
