#pragma once

#include "ui/Questions.h"

// Answers the name-and-choice dialog at once with a prepared text and choice
// (or cancels it), and records the warnings shown; installed while it lives.
struct NameAnswers : Questions
{
    NameAnswers()  { Questions::install (this); }
    ~NameAnswers() override { Questions::install (nullptr); }

    juce::String text;
    int choice = 0;
    bool confirm = true;

    juce::String askedTitle, offeredText;
    juce::StringArray offeredChoices;
    juce::StringArray messageTitles, messages;

    void askTextAndChoice (const juce::String& title, const juce::String&, const juce::String& initialText,
                           const juce::String&, const juce::StringArray& choices, const juce::String&,
                           juce::Component*, std::function<void (const juce::String&, int)> onConfirmed) override
    {
        askedTitle = title;
        offeredText = initialText;
        offeredChoices = choices;
        if (confirm && onConfirmed != nullptr)
            onConfirmed (text, choice);
    }

    void showMessage (const juce::String& title, const juce::String& message, Icon) override
    {
        messageTitles.add (title);
        messages.add (message);
    }
};
