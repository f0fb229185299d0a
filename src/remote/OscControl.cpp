/*
 * Lets an OSC device control the session and shows it the state in return. Incoming messages go
 * from the listener to oscMessageReceived, which either runs a named command through onAction or
 * writes a property into the project tree with the session's undo manager. In the other direction
 * a timer calls sendFeedback, which sends the transport state on each tick and the track list only
 * when its signature has changed. Feedback is optional: start succeeds once the listening port is
 * open, even if the sender cannot connect.
 */
#include "remote/OscControl.h"

#include "model/ProjectTree.h"
#include "model/Session.h"
#include "engine/EngineLink.h"
#include "ui/TextFormats.h"

#include <cmath>

OscControl::OscControl (Session& s) : session (s) {}

OscControl::~OscControl()
{
    stop();
}

void OscControl::setTransport (EngineLink* t)
{
    transport = t;
}

bool OscControl::start (int listenPort, const juce::String& feedbackHost, int feedbackPort, juce::String& error)
{
    // Makes a second start a clean restart: the old port, timer and signature are dropped before
    // the new port is opened.
    stop();

    if (! listener.start (listenPort, feedbackHost, [this] (const juce::OSCMessage& m) { oscMessageReceived (m); }))
    {
        error = utf8 ("Não foi possível abrir a porta OSC ") + juce::String (listenPort) + " (em uso?).";
        return false;
    }

    if (feedbackHost.isNotEmpty() && feedbackPort > 0 && feedbackPort <= 65535
        && sender.connect (feedbackHost, feedbackPort))
    {
        feedbackOn = true;
        // Every 100 ms, so about ten updates a second.
        startTimer (100);
    }

    return true;
}

void OscControl::stop()
{
    stopTimer();
    listener.stop();
    sender.disconnect();
    feedbackOn = false;
    // Forgetting the signature makes the next start send the tracks again, even if none has
    // changed.
    lastTrackSignature.clear();
}

// Reads only the first argument, as a float or an int. No argument, another type, NaN or infinity
// gives an empty result, so callers change nothing.
std::optional<double> OscControl::numberArgument (const juce::OSCMessage& message)
{
    if (message.isEmpty())
        return {};

    const auto& argument = message[0];
    double value = 0;

    if (argument.isFloat32())
        value = argument.getFloat32();
    else if (argument.isInt32())
        value = argument.getInt32();
    else
        return {};

    if (! std::isfinite (value))
        return {};

    return value;
}

double OscControl::decibelsToGain (double decibels)
{
    // -100 dB and below is full silence, matching the -100 that sendFeedback reports for a gain of
    // 0.
    if (decibels <= -100.0)
        return 0.0;

    // -6 dB gives about 0.501; the ceiling of 4.0 is reached at about +12 dB.
    return juce::jlimit (0.0, 4.0, std::pow (10.0, decibels / 20.0));
}

void OscControl::runCommand (const char* name)
{
    if (onAction)
        onAction (utf8 (name));
}

EngineLink* OscControl::currentTransport()
{
    // A transport set by setTransport wins; otherwise the session's engine is asked for on each
    // call, and may be null.
    return transport != nullptr ? transport : session.getEngine();
}

void OscControl::oscMessageReceived (const juce::OSCMessage& message)
{
    // Compared as plain text, so OSC wildcards in an address match nothing here.
    const auto address = message.getAddressPattern().toString();
    auto project = session.getProject();
    auto* undo = session.getUndoManager();

    if (address == "/play")
        runCommand ("Tocar / parar");
    else if (address == "/stop")
    {
        // The command toggles playback, so it runs only while playing; otherwise /stop would start
        // the transport.
        if (auto* t = currentTransport(); t != nullptr && t->isPlaying())
            runCommand ("Tocar / parar");
    }
    else if (address == "/record")
        runCommand ("Gravar");
    else if (address == "/start")
        runCommand ("Ir para o início");
    else if (address == "/marker/next")
        runCommand ("Próximo marcador");
    else if (address == "/marker/prev")
        runCommand ("Marcador anterior");
    else if (address == "/action")
    {
        // The text goes to onAction as received, so the sender can name any command that onAction
        // accepts.
        if (! message.isEmpty() && message[0].isString() && onAction)
            onAction (message[0].getString());
    }
    else if (address == "/tempo")
    {
        if (auto bpm = numberArgument (message))
            project.setProperty (IDs::bpm, juce::jlimit (20.0, 400.0, *bpm), undo);
    }
    else if (address == "/master/volume")
    {
        if (auto db = numberArgument (message))
            getMaster (project).setProperty (IDs::volume, decibelsToGain (*db), undo);
    }
    else
    {
        // "/track/3/volume" becomes "track", "3", "volume"; an address with more or fewer parts is
        // ignored.
        juce::StringArray pieces;
        pieces.addTokens (address, "/", {});
        pieces.trim();
        pieces.removeEmptyStrings();

        if (pieces.size() == 3 && pieces[0] == "track")
            handleTrackAddress (pieces, message);
    }
}

void OscControl::handleTrackAddress (const juce::StringArray& pieces, const juce::OSCMessage& message)
{
    // Tracks count from 1 on the wire and from 0 in the tree: "3" reaches child 2. A piece without
    // leading digits gives 0, which is refused below.
    const int number = pieces[1].initialSectionContainingOnly ("0123456789").getIntValue();
    auto track = getTracks (session.getProject()).getChild (number - 1);
    const auto value = numberArgument (message);

    // A number is needed for the switches too: mute, solo and arm are on above 0.5 and off
    // otherwise, they do not toggle.
    if (! track.isValid() || number < 1 || ! value)
        return;

    auto* undo = session.getUndoManager();
    const auto& word = pieces[2];

    if (word == "volume")
        track.setProperty (IDs::volume, decibelsToGain (*value), undo);
    else if (word == "pan")
        track.setProperty (IDs::pan, juce::jlimit (-1.0, 1.0, *value), undo);
    else if (word == "mute")
        track.setProperty (IDs::mute, *value > 0.5, undo);
    else if (word == "solo")
        track.setProperty (IDs::solo, *value > 0.5, undo);
    else if (word == "arm")
        track.setProperty (IDs::armed, *value > 0.5, undo);
}

//==============================================================================
void OscControl::timerCallback()
{
    sendFeedback();
}

void OscControl::send (juce::OSCMessage message)
{
    sender.send (message);
}

juce::String OscControl::trackSignature() const
{
    // Holds what sendFeedback sends per track: name, volume, mute and solo. A value added to that
    // feedback must be added here as well, or a change to it alone would never be sent.
    juce::String signature;

    for (const auto& track : getTracks (session.getProject()))
        signature << track[IDs::name].toString() << '\x01' << (double) track.getProperty (IDs::volume, 1.0)
                  << '\x01' << (int) (bool) track[IDs::mute] << (int) (bool) track[IDs::solo] << ';';

    return signature;
}

void OscControl::sendFeedback()
{
    if (! feedbackOn)
        return;

    auto* t = currentTransport();
    send ({ "/time", t != nullptr ? (float) t->getPositionSeconds() : 0.0f });
    send ({ "/playing", (juce::int32) (t != nullptr && t->isPlaying() ? 1 : 0) });
    send ({ "/recording", (juce::int32) (t != nullptr && t->isRecording() ? 1 : 0) });

    const auto signature = trackSignature();
    // Nothing about the tracks has changed since the last send, so this tick ends with the
    // transport state.
    if (signature == lastTrackSignature)
        return;

    lastTrackSignature = signature;
    const auto tracks = getTracks (session.getProject());
    // The count goes first, then each track in full, even if only one of them changed.
    send ({ "/tracks", (juce::int32) tracks.getNumChildren() });

    for (int i = 0; i < tracks.getNumChildren(); ++i)
    {
        const auto track = tracks.getChild (i);
        // The same 1-based number that handleTrackAddress takes, so a device can answer on the
        // address it received.
        const auto prefix = "/track/" + juce::String (i + 1) + "/";
        const double gain = track.getProperty (IDs::volume, 1.0);
        // Turns the stored gain back into decibels: 0.5 gives about -6.02. Zero is handled apart,
        // because its logarithm is minus infinity.
        const double db = gain > 0.0 ? juce::jmax (-100.0, 20.0 * std::log10 (gain)) : -100.0;

        send ({ juce::OSCAddressPattern (prefix + "name"), track[IDs::name].toString() });
        send ({ juce::OSCAddressPattern (prefix + "volume"), (float) db });
        send ({ juce::OSCAddressPattern (prefix + "mute"), (juce::int32) ((bool) track[IDs::mute] ? 1 : 0) });
        send ({ juce::OSCAddressPattern (prefix + "solo"), (juce::int32) ((bool) track[IDs::solo] ? 1 : 0) });
    }
}
