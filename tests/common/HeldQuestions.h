/*
 * Stands in for the question layer in tests: a request is stored with its callback and returns at
 * once, so the code that asked carries on with nothing decided. The test then inspects the stored
 * request and calls answer or choose, which takes it out of its slot and runs the callback on the
 * spot. Forms and choosers have separate slots, so one of each can wait together.
 */
#pragma once

#include "ui/Questions.h"

#include <gtest/gtest.h>

#include <optional>

// Keeps the last form and the last file or folder chooser instead of showing
// them; the test answers them, or first deletes what asked, as a user can
// while a box is open. Installed while it lives.
struct HeldQuestions : Questions
{
    HeldQuestions()  { Questions::install (this); }
    ~HeldQuestions() override { Questions::install (nullptr); }

    struct Asked
    {
        juce::String title, text;
        std::vector<Field> fields;
        juce::StringArray buttons;
        // Not owned: once the test has deleted the asking component, this pointer must not be
        // followed.
        juce::Component* owner = nullptr;
        std::function<void (int, const Form&)> onAnswer;
    };
    // Empty until a form is asked and again once answered; a second form replaces an unanswered
    // one, whose callback then never runs.
    std::optional<Asked> asked;

    void askForm (const Form& form, std::function<void (int, const Form&)> onAnswer) override
    {
        asked = Asked { form.title, form.message, form.fields, form.buttons, form.owner, std::move (onAnswer) };
    }

    // Presses the named button with the fields' texts in field order (a
    // missing text leaves its field empty).
    void answer (const juce::String& button, const juce::StringArray& texts)
    {
        ASSERT_TRUE (asked.has_value());
        auto pending = std::move (*asked);
        // Emptied before the callback runs, so a follow-up form asked from inside it stays held
        // for the next answer.
        asked.reset();
        // The callback gets the button's position: with buttons "OK" and "Cancel", answering
        // "Cancel" passes 1.
        const int index = pending.buttons.indexOf (button);
        ASSERT_GE (index, 0) << button;
        Form filled;
        filled.fields = pending.fields;
        // Prefilled text is overwritten too: two fields answered with just "A" become "A" and "".
        for (size_t i = 0; i < filled.fields.size(); ++i)
            filled.fields[i].text = texts[(int) i];
        pending.onAnswer (index, filled);
    }

    enum class Kind { save, open, openMany, folder };

    struct Chooser
    {
        Kind kind;
        juce::String title;
        juce::File start;
        juce::String pattern;
        // Takes a file list for every kind; the lambdas stored here convert it to what the asker's
        // own callback expects.
        std::function<void (const juce::Array<juce::File>&)> onChosen;
    };
    std::optional<Chooser> chooser;

    void chooseFileToSave (const juce::String& title, const juce::File& initialFile, const juce::String& pattern,
                           std::function<void (juce::File)> onChosen) override
    {
        holdOne (Kind::save, title, initialFile, pattern, std::move (onChosen));
    }

    void chooseFileToOpen (const juce::String& title, const juce::File& initialFolder, const juce::String& pattern,
                           std::function<void (juce::File)> onChosen) override
    {
        holdOne (Kind::open, title, initialFolder, pattern, std::move (onChosen));
    }

    void chooseFilesToOpen (const juce::String& title, const juce::File& initialFolder, const juce::String& pattern,
                            std::function<void (juce::Array<juce::URL>)> onChosen) override
    {
        chooser = Chooser { Kind::openMany, title, initialFolder, pattern, [onChosen] (const juce::Array<juce::File>& files)
        {
            // A cancelled choice reaches the asker as an empty array.
            juce::Array<juce::URL> urls;
            for (const auto& file : files)
                urls.add (juce::URL (file));
            onChosen (urls);
        } };
    }

    void chooseFolder (const juce::String& title, const juce::File& initialFolder,
                       std::function<void (juce::File)> onChosen) override
    {
        holdOne (Kind::folder, title, initialFolder, {}, std::move (onChosen));
    }

    // Answers the chooser held with these files (none: the user cancelled).
    void choose (const juce::Array<juce::File>& files)
    {
        ASSERT_TRUE (chooser.has_value());
        auto pending = std::move (*chooser);
        chooser.reset();
        pending.onChosen (files);
    }

private:
    void holdOne (Kind kind, const juce::String& title, const juce::File& start, const juce::String& pattern,
                  std::function<void (juce::File)> onChosen)
    {
        chooser = Chooser { kind, title, start, pattern, [onChosen] (const juce::Array<juce::File>& files)
        {
            // A single-file asker sees cancelling as an empty File, and just the first of several
            // files.
            onChosen (files.isEmpty() ? juce::File() : files.getFirst());
        } };
    }
};
