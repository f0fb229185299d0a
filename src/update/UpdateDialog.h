#pragma once

#include "update/Updater.h"

// What the update dialog shows for one state of the updater.
struct UpdateDialogLook
{
    juce::String status;
    juce::String firstButton;
    bool firstEnabled = true;
    juce::String secondButton; // hidden when empty
    bool progressVisible = false;
};

// The texts and buttons of the dialog. inPlace: Updater::canInstallInPlace.
// errorText: why the last step failed (error state only).
UpdateDialogLook updateDialogLook (Updater::State state, bool mandatory, bool inPlace, const juce::String& errorText);

// The window that offers a newer version and follows its download,
// verification and installation. The Updater fills it, binds its buttons and
// decides when it shows; a mandatory release makes it modal and impossible to
// close except by updating or quitting.
class UpdateDialog final : public juce::DialogWindow
{
public:
    class Content final : public juce::Component
    {
    public:
        Content();

        void resized() override;

        juce::Label title, versionLine, status;
        juce::TextEditor notes;
        double progressValue = 0.0; // -1 runs the bar without a fraction
        juce::ProgressBar progressBar { progressValue };
        juce::TextButton firstButton, secondButton;
    };

    UpdateDialog();
    ~UpdateDialog() override;

    Content& getContent() noexcept { return content; }

    // Called by the close box and by Escape.
    std::function<void()> onClose;

    void closeButtonPressed() override;

protected:
    bool escapeKeyPressed() override;

private:
    Content content;

    JUCE_DECLARE_NON_COPYABLE (UpdateDialog)
};
