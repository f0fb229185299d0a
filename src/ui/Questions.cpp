#include "ui/Questions.h"

namespace
{
juce::MessageBoxIconType iconType (Questions::Icon icon)
{
    switch (icon)
    {
        case Questions::Icon::info:     return juce::MessageBoxIconType::InfoIcon;
        case Questions::Icon::warning:  return juce::MessageBoxIconType::WarningIcon;
        case Questions::Icon::question: return juce::MessageBoxIconType::QuestionIcon;
        case Questions::Icon::none:     break;
    }
    return juce::MessageBoxIconType::NoIcon;
}

Questions* installed = nullptr;
} // namespace

void Questions::showMessage (const juce::String& title, const juce::String& text, Icon icon)
{
    juce::AlertWindow::showMessageBoxAsync (iconType (icon), title, text);
}

void Questions::ask (const juce::String& title, const juce::String& text, const juce::StringArray& buttons,
                     Icon icon, std::function<void (int)> onAnswer)
{
    auto options = juce::MessageBoxOptions().withTitle (title).withMessage (text).withIconType (iconType (icon));
    for (const auto& b : buttons)
        options = options.withButton (b);

    // JUCE numbers the buttons 1, 2, ... with the last one as 0, which is
    // also the answer of Escape: the cancelling choice comes last in every
    // question of the program, so both mean the same.
    const int count = buttons.size();
    juce::AlertWindow::showAsync (options, [count, onAnswer] (int result)
    {
        if (onAnswer != nullptr)
            onAnswer (count <= 1 || result == 0 ? juce::jmax (0, count - 1) : result - 1);
    });
}

void Questions::askTexts (juce::Component* owner, const juce::String& title, const juce::String& text,
                          const std::vector<TextField>& fields, const juce::StringArray& buttons,
                          std::function<void (int, const juce::StringArray&)> onAnswer)
{
    auto* box = new juce::AlertWindow (title, text, juce::MessageBoxIconType::NoIcon, owner);
    for (const auto& field : fields)
        box->addTextEditor (field.name, field.text, field.label);

    // Result codes as in ask: 1, 2, ... in order and 0 for the last button,
    // which Escape and closing the box also give.
    const int count = buttons.size();
    for (int i = 0; i < count; ++i)
    {
        const bool last = i == count - 1;
        box->addButton (buttons[i], last ? 0 : i + 1,
                        last ? juce::KeyPress (juce::KeyPress::escapeKey)
                             : (i == 0 ? juce::KeyPress (juce::KeyPress::returnKey) : juce::KeyPress()));
    }

    juce::StringArray names;
    for (const auto& field : fields)
        names.add (field.name);

    box->enterModalState (true, juce::ModalCallbackFunction::create ([box, names, count, onAnswer] (int result)
    {
        juce::StringArray texts;
        for (const auto& name : names)
            texts.add (box->getTextEditorContents (name));

        if (onAnswer != nullptr)
            onAnswer (result == 0 ? juce::jmax (0, count - 1) : result - 1, texts);
    }), true);
}

void Questions::launchChooser (int flags, const juce::String& title, const juce::File& initial,
                               const juce::String& pattern, std::function<void (juce::File)> onChosen)
{
    chooser = std::make_unique<juce::FileChooser> (title, initial, pattern);
    chooser->launchAsync (flags, [this, onChosen] (const juce::FileChooser& fc)
    {
        if (onChosen != nullptr)
            onChosen (fc.getResult());
        // Not kept until static destruction, when the window system it
        // belongs to is gone.
        juce::MessageManager::callAsync ([this, done = &fc]
        {
            if (chooser.get() == done)
                chooser.reset();
        });
    });
}

void Questions::chooseFileToSave (const juce::String& title, const juce::File& initialFile,
                                  const juce::String& pattern, std::function<void (juce::File)> onChosen)
{
    launchChooser (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                       | juce::FileBrowserComponent::warnAboutOverwriting,
                   title, initialFile, pattern, std::move (onChosen));
}

void Questions::chooseFileToOpen (const juce::String& title, const juce::File& initialFolder,
                                  const juce::String& pattern, std::function<void (juce::File)> onChosen)
{
    launchChooser (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                   title, initialFolder, pattern, std::move (onChosen));
}

void Questions::askTextAndChoice (const juce::String& title, const juce::String& textLabel,
                                  const juce::String& initialText, const juce::String& choiceLabel,
                                  const juce::StringArray& choices, const juce::String& confirmButton,
                                  juce::Component* near,
                                  std::function<void (const juce::String&, int)> onConfirmed)
{
    auto* window = new juce::AlertWindow (title, {}, juce::MessageBoxIconType::NoIcon, near);
    window->addTextEditor ("name", initialText, textLabel);
    window->addComboBox ("items", choices, choiceLabel);
    if (auto* combo = window->getComboBoxComponent ("items"))
        combo->setSelectedItemIndex (0, juce::dontSendNotification);
    window->addButton (confirmButton, 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancelar", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The window deletes itself when dismissed; the answer is read before.
    window->enterModalState (true, juce::ModalCallbackFunction::create ([window, onConfirmed] (int result)
    {
        if (result != 1 || onConfirmed == nullptr)
            return;
        const auto text = window->getTextEditorContents ("name");
        const auto* combo = window->getComboBoxComponent ("items");
        onConfirmed (text, combo != nullptr ? juce::jmax (0, combo->getSelectedItemIndex()) : 0);
    }), true);
}

Questions& Questions::current()
{
    static Questions standard;
    return installed != nullptr ? *installed : standard;
}

void Questions::install (Questions* questions)
{
    installed = questions;
}
