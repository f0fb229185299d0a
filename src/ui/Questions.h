#pragma once

#include "OrvanJuce.h"
#include "ui/FilesOpenBox.h"

#include <functional>
#include <vector>

// Every message box, question and file chooser of the program goes through
// the installed Questions object, so that tests answer them. All of it is
// asynchronous: the answer arrives later on the message thread. The default
// object shows JUCE's own boxes and choosers.
class Questions
{
public:
    virtual ~Questions() = default;

    enum class Icon { none, info, warning, question };

    // A box with a text and one "OK" button.
    virtual void showMessage (const juce::String& title, const juce::String& text, Icon icon);

    // A box with the buttons in the order given, the cancelling one last; the
    // answer is the index of the button pressed (closing the box counts as the
    // last button).
    virtual void ask (const juce::String& title, const juce::String& text, const juce::StringArray& buttons,
                      Icon icon, std::function<void (int answer)> onAnswer);

    // A save-file chooser starting at initialFile with a wildcard pattern such
    // as "*.orvan"; the answer is juce::File() when the user cancelled.
    virtual void chooseFileToSave (const juce::String& title, const juce::File& initialFile,
                                   const juce::String& pattern, std::function<void (juce::File)> onChosen);

    // An open-file chooser for one existing file, starting in initialFolder;
    // the answer is juce::File() when the user cancelled.
    virtual void chooseFileToOpen (const juce::String& title, const juce::File& initialFolder,
                                   const juce::String& pattern, std::function<void (juce::File)> onChosen);

    // An open-file chooser for one or more existing files, starting in
    // initialFolder; the answer is their URLs (mobile systems hand out
    // documents that are no local files), empty when the user cancelled.
    virtual void chooseFilesToOpen (const juce::String& title, const juce::File& initialFolder,
                                    const juce::String& pattern,
                                    std::function<void (juce::Array<juce::URL>)> onChosen);

    // A chooser for one existing folder, starting at initialFolder; the
    // answer is juce::File() when the user cancelled.
    virtual void chooseFolder (const juce::String& title, const juce::File& initialFolder,
                               std::function<void (juce::File)> onChosen);

    // One entry of a form: a one-line text field, or a choice box when it
    // has choices (then `chosen` is the index shown and answered).
    struct Field
    {
        juce::String name, label, text;
        juce::StringArray choices;
        int chosen = 0;
    };

    // A box with a message, fields, a text block below them and buttons in
    // the order given, the cancelling one last. The first button answers
    // Return, the last Escape. Shown over `owner` when there is one.
    struct Form
    {
        juce::String title, message;
        std::vector<Field> fields;
        juce::String textBlock;
        juce::StringArray buttons { "OK", "Cancelar" };
        Icon icon = Icon::none;
        juce::Component* owner = nullptr;

        // The field of that name, or null.
        const Field* find (const juce::String& name) const;
    };

    // The answer is the index of the button pressed, as for ask, and the
    // fields as the user left them; none comes when the owner was deleted
    // while the box was open. The prompts below are all forms.
    virtual void askForm (const Form& form, std::function<void (int answer, const Form& filled)> onAnswer);

    // A one-line prompt (one field "v" holding the initial text, "OK" and
    // "Cancelar"); onOk gets the text only after "OK".
    void askText (const juce::String& title, const juce::String& message, const juce::String& initial,
                  juce::Component* owner, std::function<void (const juce::String&)> onOk);

    // One text field of askTexts: its name, the label shown with it (may be
    // empty) and the text it starts with.
    struct TextField
    {
        juce::String name, label, text;
    };

    // A form over owner (null: centred on the screen) with the text fields in
    // order and the buttons in the order given, the cancelling one last;
    // Return presses the first button, Escape the last. The answer is the
    // index of the button pressed (closing the box counts as the last) with
    // the fields' texts in the same order as the fields.
    void askTexts (juce::Component* owner, const juce::String& title, const juce::String& text,
                   const std::vector<TextField>& fields, const juce::StringArray& buttons,
                   std::function<void (int answer, const juce::StringArray& texts)> onAnswer);

    // A form with a text field "name" labelled textLabel holding initialText
    // above a choice box "items" labelled choiceLabel with the choices (the
    // first one chosen), and the buttons confirmButton (Return) and
    // "Cancelar" (Escape). onConfirmed gets the text as typed and the index of
    // the chosen entry, only when confirmButton was pressed. The box is
    // centred over near when that is given.
    void askTextAndChoice (const juce::String& title, const juce::String& textLabel,
                           const juce::String& initialText, const juce::String& choiceLabel,
                           const juce::StringArray& choices, const juce::String& confirmButton,
                           juce::Component* near,
                           std::function<void (const juce::String& text, int choice)> onConfirmed);

    // A colour selector in a call-out box pointing at the middle of target;
    // onChange gets every colour the user picks while it is open.
    virtual void chooseColour (juce::Component& target, juce::Colour initial,
                               std::function<void (juce::Colour)> onChange);

    // A popup menu; its items run their own actions.
    virtual void showMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options);

    // Where a context menu opened by a mouse press goes: at the pointer, in
    // the look of the component pressed (which it closes with).
    static juce::PopupMenu::Options atPointer (const juce::MouseEvent& press);

    // A dialog window launched asynchronously; it owns the content.
    virtual void showDialog (juce::DialogWindow::LaunchOptions& options);

    // The clock of what waits on the user, such as help that shows once an
    // item has stayed highlighted for a while: milliseconds that only go
    // forward (wrapping after 49 days), the system's counter by default.
    virtual juce::uint32 millisecondCounter();

    // The object in use; the default one until another is installed.
    static Questions& current();

    // Installs another object (null: the default one again); the caller keeps
    // it alive while it is installed.
    static void install (Questions* questions);

private:
    void launchChooser (int flags, const juce::String& title, const juce::File& initial,
                        const juce::String& pattern, std::function<void (const juce::FileChooser&)> onChosen);

    std::unique_ptr<juce::FileChooser> chooser;
    std::unique_ptr<FilesOpenBox> filesBox;
};
