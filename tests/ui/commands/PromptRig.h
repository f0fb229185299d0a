/*
 * Extends the command fixture so that commands which ask for text run without a dialog.
 * Navigation, track and item commands get a context whose askText reads a queue and logs what was
 * asked; the transport and time selection commands keep the plain context. Tests fill the queue,
 * call a command, then inspect the log or the project.
 */
#pragma once

#include "CommandTestSupport.h"
#include "model/ItemOps.h"
#include "ui/commands/ItemCommands.h"
#include "ui/commands/NavigationCommands.h"
#include "ui/commands/RandomColours.h"
#include "ui/commands/TimeSelectionCommands.h"
#include "ui/commands/TrackCommands.h"
#include "ui/commands/TransportCommands.h"

namespace commandtest
{
// The fixture's commands with a prompt that answers with the queued text,
// or cancels when none is queued.
struct PromptRig : CommandFixture
{
    // Answers are used from the front, one per prompt. The titles and initial texts are logged for
    // cancelled prompts too.
    juce::StringArray answers;
    juce::StringArray titles, initials;
    RandomColours colours;
    TransportCommands transportCommands { context() };
    TimeSelectionCommands timeSelection { context(), clipboard };
    // Members are built in declaration order, so the command objects and colours passed to a
    // constructor have to stay above it.
    NavigationCommands navigation { promptContext(), transportCommands };
    TrackCommands trackCommands { promptContext(), colours };
    ItemCommands itemCommands { promptContext(), timeSelection, colours };

    CommandContext promptContext()
    {
        auto c = context();
        // The lambda holds a pointer to this rig, so the rig has to stay in place while its
        // commands are in use.
        c.askText = [this] (const juce::String& title, const juce::String& initial, const juce::String&,
                            std::function<void (juce::String)> onOk)
        {
            titles.add (title);
            initials.add (initial);
            if (! answers.isEmpty())
            {
                const auto answer = answers[0];
                // The answer is copied and taken off the queue before the callback, so a prompt
                // opened from inside it would get the next answer.
                answers.remove (0);
                onOk (answer);
            }
        };
        return c;
    }

    juce::ValueTree itemWithTakes (juce::ValueTree track, int numTakes, int active)
    {
        auto i = item (track, 1.0, 2.0);
        for (int n = 0; n < numTakes; ++n)
        {
            juce::ValueTree take (IDs::TAKE);
            take.setProperty (IDs::file, "/nada/take" + juce::String (n) + ".wav", nullptr);
            take.setProperty (IDs::offset, 0.0, nullptr);
            take.setProperty (IDs::name, "Tomada " + juce::String (n + 1), nullptr);
            i.appendChild (take, nullptr);
        }
        // Runs last, because the take it selects has to exist by then. None of these writes goes
        // through an undo manager.
        selectTake (i, active, nullptr);
        return i;
    }

    static juce::StringArray takeFiles (const juce::ValueTree& i)
    {
        juce::StringArray files;
        for (const auto& child : i)
            if (child.hasType (IDs::TAKE))
                files.add (child[IDs::file].toString());
        return files;
    }
};
} // namespace commandtest
