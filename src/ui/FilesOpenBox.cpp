#include "ui/FilesOpenBox.h"

namespace
{
constexpr int browserFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                             | juce::FileBrowserComponent::canSelectMultipleItems;

template <typename Type>
Type* findChild (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* found = dynamic_cast<Type*> (child))
            return found;
    return nullptr;
}
} // namespace

FilesOpenBox::FilesOpenBox (const juce::String& title, const juce::File& initialFolder, const juce::String& pattern)
    : filter (pattern.isNotEmpty() ? pattern : juce::String ("*"), {}, {}),
      browser (browserFlags, initialFolder, &filter, nullptr)
{
    // Added before the dialog adds itself, so this object hears of each
    // change after it and has the last word on the OK button.
    browser.addListener (this);
    dialog = std::make_unique<juce::FileChooserDialogBox> (title, juce::String(), browser, false,
                                                           browser.findColour (juce::AlertWindow::backgroundColourId));

    fileBox = findChild<juce::TextEditor> (browser);
    list = findChild<juce::FileListComponent> (browser);
    jassert (fileBox != nullptr && list != nullptr);

    const auto verb = browser.getActionVerb();
    for (auto* child : dialog->getContentComponent()->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == verb)
            okButton = button;
    jassert (okButton != nullptr);

    fileBox->setReadOnly (false);

    // Typing makes the typed path the choice: the list lets go of its
    // selection, which would otherwise win and rewrite the box.
    auto notifyBrowser = fileBox->onTextChange;
    fileBox->onTextChange = [this, notifyBrowser]
    {
        browser.deselectAllFiles();
        if (notifyBrowser != nullptr)
            notifyBrowser();
    };

    updateOkButton();
}

FilesOpenBox::~FilesOpenBox()
{
    dialog.reset();
    browser.removeListener (this);
}

void FilesOpenBox::launch (std::function<void (juce::Array<juce::File>)> onChosen)
{
    dialog->centreWithDefaultSize (nullptr);
    dialog->enterModalState (true, juce::ModalCallbackFunction::create ([this, onChosen] (int result)
    {
        if (onChosen != nullptr)
            onChosen (result != 0 ? getChosenFiles() : juce::Array<juce::File>());
    }));
}

juce::Array<juce::File> FilesOpenBox::getChosenFiles() const
{
    juce::Array<juce::File> files;

    for (int i = 0; i < list->getNumSelectedFiles(); ++i)
        if (const auto file = list->getSelectedFile (i); file.existsAsFile())
            files.add (file);

    if (! files.isEmpty())
        return files;

    const auto typed = fileBox->getText().trim().unquoted();
    if (typed.isEmpty())
        return {};

    // An absolute path (or one from ~) stands for itself.
    const auto file = browser.getRoot().getChildFile (typed);
    return file.existsAsFile() ? juce::Array<juce::File> { file } : juce::Array<juce::File>();
}

void FilesOpenBox::updateOkButton()
{
    okButton->setEnabled (! getChosenFiles().isEmpty());
}

void FilesOpenBox::selectionChanged()
{
    updateOkButton();
}

void FilesOpenBox::fileDoubleClicked (const juce::File&)
{
    // The dialog has already asked for the click, which runs later and only
    // while the button is enabled.
    updateOkButton();
}
