#pragma once

#include "ui/Questions.h"

// Answers the name-and-choice form at once with a prepared text and choice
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

    // The name box (a "name" field beside an "items" choice) gets the
    // prepared answer; any other form is cancelled.
    void askForm (const Form& form, std::function<void (int, const Form&)> onAnswer) override
    {
        const int cancel = juce::jmax (0, form.buttons.size() - 1);
        const auto* items = form.find ("items");
        if (items == nullptr || form.find ("name") == nullptr)
        {
            if (onAnswer != nullptr)
                onAnswer (cancel, form);
            return;
        }

        askedTitle = form.title;
        offeredText = form.find ("name")->text;
        offeredChoices = items->choices;
        if (onAnswer == nullptr)
            return;

        auto filled = form;
        for (auto& field : filled.fields)
        {
            if (field.name == "name")
                field.text = text;
            else if (field.name == "items")
                field.chosen = choice;
        }
        onAnswer (confirm ? 0 : cancel, filled);
    }

    void showMessage (const juce::String& title, const juce::String& message, Icon) override
    {
        messageTitles.add (title);
        messages.add (message);
    }
};
