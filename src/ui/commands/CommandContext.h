#pragma once

#include "OrvanJuce.h"
#include "ui/EditState.h"
#include "engine/EngineLink.h"

#include <functional>

class Session;

// What the commands work on: the Session's active project, the window's
// EditState and, when there is one, the engine; and the few things of the
// window they call back into. The main component fills it; tests fill it
// with fakes. Message thread.
struct CommandContext
{
    Session& session;
    EditState& edit;
    // The engine to drive, or null when there is none.
    std::function<EngineLink*()> transport;
    // An asynchronous warning box titled "Orvan".
    std::function<void (const juce::String&)> showMessage;
    // The width of the timeline canvas in pixels.
    std::function<int()> timelineWidth;
    // The user settings (the settings file), or null.
    std::function<juce::PropertySet*()> settings;
    // Opens the piano roll of a MIDI item.
    std::function<void (juce::ValueTree item)> showPianoRoll;
    // Shows the whole project in the timeline.
    std::function<void()> zoomToFit;
    // A one-line prompt: title, initial text, message, and the callback that
    // receives the text entered when "OK" is pressed; unset: the commands
    // that prompt do nothing.
    std::function<void (const juce::String& title, const juce::String& initial, const juce::String& message,
                        std::function<void (juce::String)> onOk)>
        askText;

    EngineLink* engine() const { return transport ? transport() : nullptr; }

    void message (const juce::String& text) const
    {
        if (showMessage)
            showMessage (text);
    }

    // Opens the undo transaction of a command on the active undo manager.
    void beginTransaction (const juce::String& name) const;

    // The selected ITEM trees, in selection order; ids no longer in the
    // project are skipped and the selection is left as it is.
    juce::Array<juce::ValueTree> selectedItems() const;

    // The play position while the engine plays, else the edit cursor.
    double playOrEditPosition() const;
};
