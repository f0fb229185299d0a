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
        ++pending;
        juce::MessageManager::callAsync ([this, alive = alive, answer, onAnswer]
        {
            if (! *alive)
                return;
            --pending;
            onAnswer (answer);
        });
    }

    // Text boxes take the next scripted answer: the button pressed and the
    // texts typed, an empty list keeping the offered ones. Without one they
    // are cancelled (their last button). The title and the offered texts are
    // recorded.
    struct TextAnswer
    {
        int button;
        juce::StringArray texts;
    };
    std::deque<TextAnswer> textAnswers;
    juce::StringArray offeredTexts;

    void askTexts (juce::Component*, const juce::String& title, const juce::String&,
                   const std::vector<TextField>& fields, const juce::StringArray& buttons,
                   std::function<void (int, const juce::StringArray&)> onAnswer) override
    {
        asked.add (title);
        offeredTexts.clear();
        for (const auto& field : fields)
            offeredTexts.add (field.text);

        TextAnswer answer { juce::jmax (0, buttons.size() - 1), {} };
        if (! textAnswers.empty())
        {
            answer = textAnswers.front();
            textAnswers.pop_front();
        }
        if (answer.texts.isEmpty())
            answer.texts = offeredTexts;

        ++pending;
        juce::MessageManager::callAsync ([this, alive = alive, onAnswer, answer]
        {
            if (! *alive)
                return;
            --pending;
            onAnswer (answer.button, answer.texts);
        });
    }

    void chooseFileToSave (const juce::String&, const juce::File&, const juce::String&,
                           std::function<void (juce::File)> onChosen) override
    {
        ++pending;
        juce::MessageManager::callAsync ([this, alive = alive, onChosen]
        {
            if (! *alive)
                return;
            --pending;
            onChosen (fileToSave);
        });
    }

    // The name dialog: answered with nameAnswer and choiceAnswer, or
    // cancelled when nameAnswer is empty. Records the text it offered.
    juce::String nameAnswer;
    int choiceAnswer = 0;
    juce::StringArray offeredNames;

    void askTextAndChoice (const juce::String&, const juce::String&, const juce::String& initialText,
                           const juce::String&, const juce::StringArray&, const juce::String&, juce::Component*,
                           std::function<void (const juce::String&, int)> onConfirmed) override
    {
        offeredNames.add (initialText);
        ++pending;
        juce::MessageManager::callAsync ([this, alive = alive, text = nameAnswer, choice = choiceAnswer, onConfirmed]
        {
            if (! *alive)
                return;
            --pending;
            if (text.isNotEmpty())
                onConfirmed (text, choice);
        });
    }

    // A form's answer: the button's index and the texts typed into fields
    // (by field name); without one the form is cancelled.
    struct FormAnswer
    {
        int button = 0;
        std::map<juce::String, juce::String> texts;
    };
    std::deque<FormAnswer> formAnswers;
    std::vector<Form> forms;

    void askForm (const Form& form, std::function<void (int, const Form&)> onAnswer) override
    {
        forms.push_back (form);
        auto filled = form;
        int button = juce::jmax (0, form.buttons.size() - 1);
        if (! formAnswers.empty())
        {
            button = formAnswers.front().button;
            for (auto& field : filled.fields)
                if (auto typed = formAnswers.front().texts.find (field.name); typed != formAnswers.front().texts.end())
                    field.text = typed->second;
            formAnswers.pop_front();
        }
        ++pending;
        juce::MessageManager::callAsync ([this, button, filled, onAnswer]
        {
            --pending;
            onAnswer (button, filled);
        });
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
