#pragma once

#include "OrvanJuce.h"

#include <functional>
#include <vector>

class EditState;
class Session;

// The menus of a track header, built as plain popup menus from the session,
// the edit state and the track. Their actions keep the session, the edit
// state and copies of the trees, never a header: adding, removing or nesting
// a track recreates every header while the chosen action still runs. Each
// edit is a named undo step unless it is view-only (height, lane
// visibility). Message thread.
namespace TrackHeaderMenus
{
// What the audio and MIDI devices offer the menus.
struct Devices
{
    bool hasEngine = false;                         // the session plays through an audio engine
    juce::StringArray inputs, outputs;              // names of the active channels
    juce::Array<juce::MidiDeviceInfo> midiInputs;   // the inputs the engine opened
    juce::Array<juce::MidiDeviceInfo> midiOutputs;  // the outputs available now

    // Read from the session's engine and the system's MIDI outputs.
    static Devices of (Session& session);
};

// One entry of the recording-input submenu.
struct InputChoice
{
    juce::String text;
    int channel = 0;       // first input channel, 0-based
    bool stereo = false;   // channel and channel + 1
};

// "Mono: " per channel, then "Estéreo: a / b" for each whole pair (0+1,
// 2+3, ...). Without names the single name "Entrada 1" stands in.
std::vector<InputChoice> inputChoices (const juce::StringArray& inputNames);

// One entry of the extra hardware output submenu; channel -1 is "Nenhuma".
struct OutputChoice
{
    juce::String text;
    int channel = -1;
};

// "Nenhuma", then one entry per whole pair of outputs.
std::vector<OutputChoice> hardwareOutputChoices (const juce::StringArray& outputNames);

// The track's context menu. rename opens the header's name editor; it is
// only called while the menu is open.
juce::PopupMenu contextMenu (Session& session, EditState& editState, juce::ValueTree track, const Devices& devices,
                             std::function<void()> rename);

// Volume, pan, the sends and the effects' parameters as lanes to show (ticked
// when the envelope exists), show/hide all, and the four automation modes.
juce::PopupMenu automationMenu (Session& session, juce::ValueTree track);

// "Ativo", "Ocultar" and "Excluir envelope" for one ENVELOPE.
juce::PopupMenu envelopeLaneMenu (Session& session, juce::ValueTree envelope);

// One undo step "Mostrar automação": the track's envelope of param, created
// at the parameter's current value when missing, made visible.
void showAutomationLane (Session& session, juce::ValueTree track, const juce::String& param);
} // namespace TrackHeaderMenus
