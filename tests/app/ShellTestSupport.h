#pragma once

#include "MenuTestSupport.h"
#include "TestSupport.h"
#include "app/MainComponent.h"
#include "app/StartupSettings.h"
#include "engine/AudioEngine.h"
#include "model/Session.h"
#include "platform/ProcessLauncher.h"
#include "ui/Questions.h"

#include <deque>
#include <memory>
#include <vector>
#include <map>

namespace shelltest
{
// Answers the program's questions from a script, one answer per question,
// delivered later from the message loop as real boxes do. Records what was
// asked and every message shown.
struct ScriptedQuestions : Questions
{
    ScriptedQuestions()  { Questions::install (this); }
    ~ScriptedQuestions() override
    {
        *alive = false;
        Questions::install (nullptr);
    }

    // Answers still queued when the test ends are dropped: they would reach
    // a finished test's objects.
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    std::deque<int> answers;
    juce::StringArray asked, messages;
    juce::File fileToSave;
    int pending = 0;

    void showMessage (const juce::String&, const juce::String& text, Icon) override { messages.add (text); }

    void ask (const juce::String&, const juce::String& text, const juce::StringArray&, Icon,
              std::function<void (int)> onAnswer) override
    {
        asked.add (text);
        const int answer = answers.empty() ? 2 : answers.front();
        if (! answers.empty())
            answers.pop_front();
        answerLater ([onAnswer, answer] { onAnswer (answer); });
    }

    void chooseFileToSave (const juce::String&, const juce::File&, const juce::String&,
                           std::function<void (juce::File)> onChosen) override
    {
        answerLater ([this, onChosen] { onChosen (fileToSave); });
    }

    // The open choosers answer filesToOpen (the one-file chooser its first)
    // and folderToChoose (empty or juce::File(): cancelled); their titles,
    // start folders and patterns are kept in order.
    juce::Array<juce::File> filesToOpen;
    juce::File folderToChoose;
    juce::StringArray chooserTitles, chooserPatterns;
    juce::Array<juce::File> chooserStarts;

    void chooseFilesToOpen (const juce::String& title, const juce::File& start, const juce::String& pattern,
                            std::function<void (juce::Array<juce::URL>)> onChosen) override
    {
        keepChooser (title, start, pattern);
        juce::Array<juce::URL> urls;
        for (const auto& file : filesToOpen)
            urls.add (juce::URL (file));
        answerLater ([onChosen, urls] { onChosen (urls); });
    }

    void chooseFileToOpen (const juce::String& title, const juce::File& start, const juce::String& pattern,
                           std::function<void (juce::File)> onChosen) override
    {
        keepChooser (title, start, pattern);
        answerLater ([onChosen, file = filesToOpen.isEmpty() ? juce::File() : filesToOpen.getFirst()] { onChosen (file); });
    }

    void chooseFolder (const juce::String& title, const juce::File& start, std::function<void (juce::File)> onChosen) override
    {
        keepChooser (title, start, {});
        answerLater ([onChosen, folder = folderToChoose] { onChosen (folder); });
    }

    void keepChooser (const juce::String& title, const juce::File& start, const juce::String& pattern)
    {
        chooserTitles.add (title);
        chooserStarts.add (start);
        chooserPatterns.add (pattern);
    }

    // Runs the answer from the message loop, unless the test has ended.
    void answerLater (std::function<void()> answer)
    {
        ++pending;
        juce::MessageManager::callAsync ([this, alive = alive, answer]
        {
            if (! *alive)
                return;
            --pending;
            answer();
        });
    }

    // Every form is kept in forms, and the texts it offered (in field
    // order) in offeredTexts. A form takes the next scripted answer: a form
    // answer (the button's index and texts by field name) or else a text
    // answer (the button's index and the texts in field order, an empty list
    // keeping the offered ones). Without one it is cancelled (its last
    // button).
    struct FormAnswer
    {
        int button = 0;
        std::map<juce::String, juce::String> texts;
    };
    std::deque<FormAnswer> formAnswers;
    struct TextAnswer
    {
        int button;
        juce::StringArray texts;
    };
    std::deque<TextAnswer> textAnswers;
    std::vector<Form> forms;
    juce::StringArray offeredTexts;

    // The titles of the forms asked so far, in order.
    juce::StringArray formTitles() const
    {
        juce::StringArray titles;
        for (const auto& form : forms)
            titles.add (form.title);
        return titles;
    }

    // The name box (a "name" field beside an "items" choice) is answered
    // with nameAnswer and choiceAnswer instead, or cancelled when nameAnswer
    // is empty; offeredNames records the name it offered.
    juce::String nameAnswer;
    int choiceAnswer = 0;
    juce::StringArray offeredNames;

    void askForm (const Form& form, std::function<void (int, const Form&)> onAnswer) override
    {
        forms.push_back (form);
        offeredTexts.clear();
        for (const auto& field : form.fields)
            offeredTexts.add (field.text);

        auto filled = form;
        int button = juce::jmax (0, form.buttons.size() - 1);
        if (form.find ("name") != nullptr && form.find ("items") != nullptr)
        {
            offeredNames.add (form.find ("name")->text);
            if (nameAnswer.isNotEmpty())
            {
                button = 0;
                for (auto& field : filled.fields)
                {
                    if (field.name == "name")
                        field.text = nameAnswer;
                    else if (field.name == "items")
                        field.chosen = choiceAnswer;
                }
            }
        }
        else if (! formAnswers.empty())
        {
            button = formAnswers.front().button;
            for (auto& field : filled.fields)
                if (auto typed = formAnswers.front().texts.find (field.name); typed != formAnswers.front().texts.end())
                    field.text = typed->second;
            formAnswers.pop_front();
        }
        else if (! textAnswers.empty())
        {
            button = textAnswers.front().button;
            if (const auto& texts = textAnswers.front().texts; ! texts.isEmpty())
                for (size_t i = 0; i < filled.fields.size(); ++i)
                    filled.fields[i].text = texts[(int) i];
            textAnswers.pop_front();
        }
        answerLater ([button, filled, onAnswer] { onAnswer (button, filled); });
    }

    // The colour chooser open last: its start colour and where picks go.
    juce::Colour colourShown;
    std::function<void (juce::Colour)> pickColour;
    int coloursAsked = 0;

    void chooseColour (juce::Component&, juce::Colour initial, std::function<void (juce::Colour)> onChange) override
    {
        ++coloursAsked;
        colourShown = initial;
        pickColour = std::move (onChange);
    }

    // The menu shown last and how many were shown.
    juce::PopupMenu menuShown;
    int menusShown = 0;

    void showMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options&) override
    {
        ++menusShown;
        menuShown = menu;
    }

    // Dialogs are kept here, never opened: their titles and their contents.
    juce::StringArray dialogTitles;
    std::vector<std::unique_ptr<juce::Component>> dialogContents;

    void showDialog (juce::DialogWindow::LaunchOptions& options) override
    {
        dialogTitles.add (options.dialogTitle);
        dialogContents.emplace_back (options.content.release());
    }

    // Runs the message loop until every question asked so far is answered.
    void settle()
    {
        for (int round = 0; round < 20; ++round)
        {
            bool reached = false;
            juce::MessageManager::callAsync ([&reached] { reached = true; });
            orvantest::runMessageLoopUntil ([&reached] { return reached; });
            if (pending == 0)
                return;
        }
    }
};

// Records what would have been started instead of starting it.
struct RecordingLauncher : ProcessLauncher
{
    std::vector<juce::StringArray> launched;
    bool launch (const juce::StringArray& arguments) override
    {
        launched.push_back (arguments);
        return true;
    }
};

using menutest::entry;
using menutest::texts;

// Settings in a folder of their own.
inline juce::PropertiesFile::Options settingsIn (const juce::File& folder)
{
    auto options = StartupSettings::options();
    options.folderName = folder.getFullPathName();
    return options;
}

// Application settings stored in the given folder, ready when constructed.
struct FolderSettings : juce::ApplicationProperties
{
    explicit FolderSettings (const juce::File& folder) { setStorageParameters (settingsIn (folder)); }
};

// A main component on a real engine (no device opened) and session.
struct ShellRig
{
    orvantest::TempFolder folder;
    ScriptedQuestions questions;
    AudioEngine engine;
    Session session { &engine, nullptr };
    FolderSettings settings { folder.get() };
    juce::ApplicationCommandManager commands;
    MainComponent main { session, commands, settings };

    // A box a command left open goes before the window it sits on, instead
    // of at the framework's shutdown after everything it refers to.
    ~ShellRig()
    {
        auto* modal = juce::ModalComponentManager::getInstanceWithoutCreating();
        if (modal == nullptr || modal->getNumModalComponents() == 0)
            return;
        modal->cancelAllModalComponents();
        orvantest::runMessageLoopUntil ([modal] { return modal->getNumModalComponents() == 0; });
        bool reached = false;
        juce::MessageManager::callAsync ([&reached] { reached = true; });
        orvantest::runMessageLoopUntil ([&reached] { return reached; });
    }

    // Gives the active tab an unsaved edit.
    void makeActiveDirty() { session.addTrack ("Trilha"); }
};
} // namespace shelltest
