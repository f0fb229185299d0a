#pragma once

#include "OrvanJuce.h"

#include <functional>
#include <memory>

// JUCE's own chooser for one or more files to open, for systems without a
// chooser of their own, whose file box takes a typed or pasted path: JUCE
// makes that box read-only as soon as several files may be chosen. A path
// typed there (absolute, or relative to the folder shown) is the choice;
// otherwise the files selected in the list are.
class FilesOpenBox : private juce::FileBrowserListener
{
public:
    FilesOpenBox (const juce::String& title, const juce::File& initialFolder, const juce::String& pattern);
    ~FilesOpenBox() override;

    // Shows the box, modal; onChosen gets the chosen files, none when the
    // user cancelled.
    void launch (std::function<void (juce::Array<juce::File>)> onChosen);

    // What "OK" would answer now: existing files only.
    juce::Array<juce::File> getChosenFiles() const;

    juce::FileChooserDialogBox& getDialog() noexcept   { return *dialog; }
    juce::FileBrowserComponent& getBrowser() noexcept  { return browser; }
    juce::TextEditor& getFileBox() noexcept            { return *fileBox; }
    juce::Button& getOkButton() noexcept               { return *okButton; }

private:
    void selectionChanged() override;
    void fileClicked (const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked (const juce::File&) override;
    void browserRootChanged (const juce::File&) override {}

    void updateOkButton();

    juce::WildcardFileFilter filter;
    juce::FileBrowserComponent browser;
    std::unique_ptr<juce::FileChooserDialogBox> dialog;
    juce::TextEditor* fileBox = nullptr;
    juce::Button* okButton = nullptr;
    juce::DirectoryContentsDisplayComponent* list = nullptr;
};
