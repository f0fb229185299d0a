#pragma once

#include "OrvanJuce.h"
#include "remote/OscListener.h"

#include <functional>
#include <memory>
#include <optional>

class Session;
class EngineLink;

// Remote control over OSC for phone and tablet apps: transport, markers,
// any command by its short name, tempo, master volume and the volume, pan,
// mute, solo and arm of single tracks; while feedback is on, the position,
// the transport state and the track list go back to the peer ten times a
// second.
//
// Only the configured peer is heard (see OscListener). Edits go through the
// active project's undo manager and open no transaction of their own, so
// they join whatever transaction is open. Message thread only.
class OscControl : private juce::Timer
{
public:
    explicit OscControl (Session& session);
    ~OscControl() override;

    // Runs a command by its short name; its result is ignored. Unset: the
    // transport addresses and "/action" do nothing.
    std::function<bool (const juce::String&)> onAction;

    // What "/stop" and the feedback ask about the transport. Null (the
    // default): the Session's engine when it has one, else nothing.
    // The object must outlive its use here.
    void setTransport (EngineLink* transport);

    // Stops any reception and feedback, then listens on listenPort for the
    // feedback host (the only peer heard). False with error "Não foi
    // possível abrir a porta OSC <port> (em uso?)." when the port cannot be
    // opened. Feedback starts only with a non-empty host, a port above 0 and
    // a sender that connects.
    bool start (int listenPort, const juce::String& feedbackHost, int feedbackPort, juce::String& error);
    void stop();

    bool isListening() const                        { return listener.isListening(); }
    bool isFeedbackOn() const                       { return feedbackOn; }

    // Messages from the peer read off the socket and waiting for, or already
    // past, the message thread (see OscListener::getNumPosted).
    int getNumReceived() const                      { return listener.getNumPosted(); }

    // Handles one incoming message. Missing, non-numeric and non-finite
    // number arguments leave everything as it was.
    void oscMessageReceived (const juce::OSCMessage& message);

    // One feedback tick, as the 10 Hz timer runs it; nothing while feedback is off.
    void sendFeedback();

    // The first argument when it is a finite int32 or float32.
    static std::optional<double> numberArgument (const juce::OSCMessage& message);

    // Decibels from a peer as a linear gain: 0 at -100 dB or below, at most
    // 4 (the model's largest volume).
    static double decibelsToGain (double decibels);

private:
    void timerCallback() override;
    void runCommand (const char* name);
    void handleTrackAddress (const juce::StringArray& pieces, const juce::OSCMessage& message);
    EngineLink* currentTransport();
    juce::String trackSignature() const;
    void send (juce::OSCMessage message);

    Session& session;
    OscListener listener;
    juce::OSCSender sender;
    bool feedbackOn = false;
    juce::String lastTrackSignature;

    EngineLink* transport = nullptr;

    JUCE_DECLARE_NON_COPYABLE (OscControl)
};
