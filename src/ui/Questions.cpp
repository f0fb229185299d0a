/*
 * Puts questions to the user through JUCE's asynchronous boxes, menus and choosers and hands the
 * answers to callbacks. The three text prompts build a Form and pass it to the virtual askForm, so
 * overriding that one method answers them all. The JUCE file and folder choosers meet in
 * launchChooser, which keeps the open one in a member until its answer is delivered. ask and
 * askForm translate JUCE's button numbers into an index in the order the buttons were given.
 * Callers reach the object through current(), which prefers an installed one to its built-in
 * standard.
 */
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

// Not owned. It must be set back to null before the object it points to is destroyed, or current()
// would return a dangling reference.
Questions* installed = nullptr;

// Forwards each change of a colour selector to a function.
struct ColourForwarder : juce::ChangeListener
{
    explicit ColourForwarder (std::function<void (juce::Colour)> f) : forward (std::move (f)) {}

    void changeListenerCallback (juce::ChangeBroadcaster* source) override
    {
        // The callback receives the broadcaster base, so the cast is needed to read the colour.
        if (auto* selector = dynamic_cast<juce::ColourSelector*> (source))
            if (forward != nullptr)
                forward (selector->getCurrentColour());
    }

    std::function<void (juce::Colour)> forward;
};

// Ties the forwarder's life to the selector's: both go when the call-out box
// deletes the selector. By then the selector's broadcaster part is gone, and
// with it its listener list, so only the component listener is removed.
struct ForwarderDeleter : juce::ComponentListener
{
    ForwarderDeleter (juce::ColourSelector& s, std::unique_ptr<ColourForwarder> f)
        : selector (s), forwarder (std::move (f))
    {
        // Two registrations: the forwarder hears colour changes, and this object hears the
        // selector's deletion. The second is what frees both.
        selector.addChangeListener (forwarder.get());
        selector.addComponentListener (this);
    }

    void componentBeingDeleted (juce::Component&) override
    {
        selector.removeComponentListener (this);
        // Has to be the last statement, and the object has to come from new: nothing else holds a
        // pointer that frees it. The forwarder goes with it.
        delete this;
    }

    juce::ColourSelector& selector;
    std::unique_ptr<ColourForwarder> forwarder;
};
} // namespace

// Returns the first match when names repeat. The pointer leads into this form's vector, so it dies
// with the form or when fields is changed.
const Questions::Field* Questions::Form::find (const juce::String& name) const
{
    for (const auto& field : fields)
        if (field.name == name)
            return &field;
    return nullptr;
}

// Builds an AlertWindow from the form, opens it modally and returns at once. On dismissal the
// callback copies the form, reads the controls back into the copy and passes that on. The controls
// are looked up by field name, so names within one form must differ, or two fields would read the
// same control.
void Questions::askForm (const Form& form, std::function<void (int, const Form&)> onAnswer)
{
    auto* box = new juce::AlertWindow (form.title, form.message, iconType (form.icon), form.owner);

    for (const auto& field : form.fields)
    {
        // An empty choices list is what makes a field a text field; the reading loop below applies
        // the same test, and the two must agree.
        if (field.choices.isEmpty())
        {
            box->addTextEditor (field.name, field.text, field.label);
        }
        else
        {
            box->addComboBox (field.name, field.choices, field.label);
            box->getComboBoxComponent (field.name)->setSelectedItemIndex (field.chosen, juce::dontSendNotification);
        }
    }

    if (form.textBlock.isNotEmpty())
        box->addTextBlock (form.textBlock);

    // JUCE answers Escape with 0, so the cancelling last button is 0 and the
    // others count from 1.
    const int count = form.buttons.size();
    for (int i = 0; i < count; ++i)
    {
        const bool last = i == count - 1;
        // Three buttons get the values 1, 2 and 0, with Return on the first and Escape on the
        // third; middle ones have no key. A lone button counts as the last, so it gets 0 and
        // Escape.
        const auto key = i == 0 && ! last ? juce::KeyPress (juce::KeyPress::returnKey)
                         : last           ? juce::KeyPress (juce::KeyPress::escapeKey)
                                          : juce::KeyPress();
        box->addButton (form.buttons[i], last ? 0 : i + 1, key);
    }

    // The safe pointer turns null when the owner is deleted, but it is also null when there was
    // none. hadOwner tells the two apart, so a form without an owner still gets its answer.
    juce::Component::SafePointer<juce::Component> owner (form.owner);
    const bool hadOwner = form.owner != nullptr;
    // The closing true makes JUCE delete the box after dismissal. The callback runs before that,
    // which is why it may still read the controls through the raw pointer.
    box->enterModalState (true, juce::ModalCallbackFunction::create ([box, form, count, owner, hadOwner, onAnswer] (int result)
    {
        if (onAnswer == nullptr || (hadOwner && owner == nullptr))
            return;

        // The captured form is const inside the lambda, so the answers go into a copy. Its owner
        // is cleared, and the receiver gets no raw component pointer.
        auto filled = form;
        filled.owner = nullptr;
        for (auto& field : filled.fields)
        {
            if (field.choices.isEmpty())
                field.text = box->getTextEditorContents (field.name);
            else if (auto* combo = box->getComboBoxComponent (field.name))
                field.chosen = combo->getSelectedItemIndex();
        }

        // Undoes the numbering above: with three buttons 1 becomes 0, 2 becomes 1 and 0 becomes 2.
        // The jmax gives 0 instead of -1 for a form without buttons.
        onAnswer (result == 0 ? juce::jmax (0, count - 1) : result - 1, filled);
    }), true);

    // The box gives its focus to the first button; typing belongs in the
    // first text field (a rename, a name), its text selected to be replaced.
    for (const auto& field : form.fields)
        if (field.choices.isEmpty())
        {
            // JUCE expects a component to be on screen before it takes the focus, hence the
            // isShowing test.
            if (auto* editor = box->getTextEditor (field.name); editor != nullptr && editor->isShowing())
                editor->grabKeyboardFocus();
            break;
        }
}

void Questions::askText (const juce::String& title, const juce::String& message, const juce::String& initial,
                         juce::Component* owner, std::function<void (const juce::String&)> onOk)
{
    Form form;
    form.title = title;
    form.message = message;
    // The empty choices make this a text field. The form keeps its default buttons, so answer 0
    // below means "OK".
    form.fields.push_back ({ "v", {}, initial, {}, 0 });
    form.owner = owner;

    askForm (form, [onOk] (int answer, const Form& filled)
    {
        // front() needs the field to be there: an override of askForm must answer with the form's
        // fields still in place.
        if (answer == 0 && onOk != nullptr)
            onOk (filled.fields.front().text);
    });
}

void Questions::askTexts (juce::Component* owner, const juce::String& title, const juce::String& text,
                          const std::vector<TextField>& fields, const juce::StringArray& buttons,
                          std::function<void (int, const juce::StringArray&)> onAnswer)
{
    Form form;
    form.title = title;
    form.message = text;
    // Fields are pushed in the caller's order and read back in that order, so texts[i] belongs to
    // fields[i].
    for (const auto& field : fields)
        form.fields.push_back ({ field.name, field.label, field.text, {}, 0 });
    form.buttons = buttons;
    form.owner = owner;

    askForm (form, [onAnswer] (int answer, const Form& filled)
    {
        // Unlike askText, this reports the cancelling button as well, so the receiver has to check
        // the answer before it uses the texts.
        if (onAnswer == nullptr)
            return;
        juce::StringArray texts;
        for (const auto& field : filled.fields)
            texts.add (field.text);
        onAnswer (answer, texts);
    });
}

void Questions::askTextAndChoice (const juce::String& title, const juce::String& textLabel,
                                  const juce::String& initialText, const juce::String& choiceLabel,
                                  const juce::StringArray& choices, const juce::String& confirmButton,
                                  juce::Component* near,
                                  std::function<void (const juce::String&, int)> onConfirmed)
{
    Form form;
    form.title = title;
    form.fields.push_back ({ "name", textLabel, initialText, {}, 0 });
    // With an empty choices list askForm would show this as a second text field, and the index
    // reported would stay 0.
    form.fields.push_back ({ "items", choiceLabel, {}, choices, 0 });
    form.buttons = { confirmButton, "Cancelar" };
    form.owner = near;

    askForm (form, [onConfirmed] (int answer, const Form& filled)
    {
        if (answer != 0 || onConfirmed == nullptr)
            return;
        // find is used without a null check because both names were added above; an askForm
        // override must keep them. A combo box with nothing selected reports -1, which becomes 0.
        onConfirmed (filled.find ("name")->text, juce::jmax (0, filled.find ("items")->chosen));
    });
}

void Questions::chooseColour (juce::Component& target, juce::Colour initial, std::function<void (juce::Colour)> onChange)
{
    auto selector = std::make_unique<juce::ColourSelector> (juce::ColourSelector::showSliders
                                                                | juce::ColourSelector::showColourspace,
                                                            4, 7);
    // The call-out box takes its size from the content, so this has to be set before launching.
    selector->setSize (320, 300);
    // Set before the forwarder is attached and without a notification, so the initial colour is
    // not reported as a pick.
    selector->setCurrentColour (initial, juce::dontSendNotification);
    // Not a leak: the object registers itself with the selector and deletes itself when the
    // selector goes. It is attached before the move below, which passes on the pointer and leaves
    // the selector at the same address.
    new ForwarderDeleter (*selector, std::make_unique<ColourForwarder> (std::move (onChange)));

    const auto middle = target.getLocalBounds().getCentre();
    // The area is relative to target, as that is passed as parent: a 200 x 40 target has its
    // middle at (100, 20) and gives a 10 x 10 square from (95, 15).
    juce::CallOutBox::launchAsynchronously (std::move (selector), { middle.x - 5, middle.y - 5, 10, 10 }, &target);
}

void Questions::showMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options)
{
    // showMenuAsync is not const, so a copy is shown and the caller's menu stays as it was.
    auto shown = menu;
    shown.showMenuAsync (options);
}

juce::PopupMenu::Options Questions::atPointer (const juce::MouseEvent& press)
{
    // The order matters: withTargetComponent also sets the target area to the component's bounds,
    // and the later call replaces that with one pixel at the pointer.
    return juce::PopupMenu::Options().withTargetComponent (press.eventComponent)
        .withTargetScreenArea (juce::Rectangle<int> (1, 1).withPosition (press.getScreenPosition()));
}

void Questions::showDialog (juce::DialogWindow::LaunchOptions& options)
{
    options.launchAsync();
}

juce::uint32 Questions::millisecondCounter()
{
    return juce::Time::getMillisecondCounter();
}

void Questions::showMessage (const juce::String& title, const juce::String& text, Icon icon)
{
    juce::AlertWindow::showMessageBoxAsync (iconType (icon), title, text);
}

void Questions::ask (const juce::String& title, const juce::String& text, const juce::StringArray& buttons,
                     Icon icon, std::function<void (int)> onAnswer)
{
    auto options = juce::MessageBoxOptions().withTitle (title).withMessage (text).withIconType (iconType (icon));
    // withButton returns a changed copy and leaves the original alone, so the result must be
    // assigned back.
    for (const auto& b : buttons)
        options = options.withButton (b);

    // JUCE numbers the buttons 1, 2, ... with the last one as 0, which is
    // also the answer of Escape: the cancelling choice comes last in every
    // question of the program, so both mean the same.
    const int count = buttons.size();
    juce::AlertWindow::showAsync (options, [count, onAnswer] (int result)
    {
        // With two buttons, 1 becomes 0 and 0 becomes 1. A single button answers 0 whatever number
        // JUCE reports for it.
        if (onAnswer != nullptr)
            onAnswer (count <= 1 || result == 0 ? juce::jmax (0, count - 1) : result - 1);
    });
}

void Questions::launchChooser (int flags, const juce::String& title, const juce::File& initial,
                               const juce::String& pattern, std::function<void (const juce::FileChooser&)> onChosen)
{
    // The chooser must live as long as its dialog, so it is a member and not a local. There is one
    // slot: launching another destroys the previous chooser.
    chooser = std::make_unique<juce::FileChooser> (title, initial, pattern);
    // The reset is posted instead of done here because the chooser is still running this callback.
    // Both lambdas hold this, so the Questions object must outlive them.
    chooser->launchAsync (flags, [this, onChosen] (const juce::FileChooser& fc)
    {
        if (onChosen != nullptr)
            onChosen (fc);
        // Not kept until static destruction, when the window system it
        // belongs to is gone.
        juce::MessageManager::callAsync ([this, done = &fc]
        {
            // done is compared but not dereferenced. If onChosen launched another chooser, the
            // member now holds that one and it has to stay.
            if (chooser.get() == done)
                chooser.reset();
        });
    });
}

namespace
{
// Adapts a single-file callback to launchChooser. The null check sits inside because the wrapper
// itself is never null, so launchChooser's own check would not catch an empty onChosen.
std::function<void (const juce::FileChooser&)> firstResult (std::function<void (juce::File)> onChosen)
{
    return [onChosen] (const juce::FileChooser& fc)
    {
        if (onChosen != nullptr)
            onChosen (fc.getResult());
    };
}
} // namespace

void Questions::chooseFileToSave (const juce::String& title, const juce::File& initialFile,
                                  const juce::String& pattern, std::function<void (juce::File)> onChosen)
{
    // warnAboutOverwriting leaves the question about replacing an existing file to the chooser,
    // before onChosen is called.
    launchChooser (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                       | juce::FileBrowserComponent::warnAboutOverwriting,
                   title, initialFile, pattern, firstResult (std::move (onChosen)));
}

void Questions::chooseFileToOpen (const juce::String& title, const juce::File& initialFolder,
                                  const juce::String& pattern, std::function<void (juce::File)> onChosen)
{
    launchChooser (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                   title, initialFolder, pattern, firstResult (std::move (onChosen)));
}

void Questions::chooseFilesToOpen (const juce::String& title, const juce::File& initialFolder,
                                   const juce::String& pattern, std::function<void (juce::Array<juce::URL>)> onChosen)
{
    // Without a system chooser JUCE's own would not take a typed path.
    if (! juce::FileChooser::isPlatformDialogAvailable())
    {
        filesBox = std::make_unique<FilesOpenBox> (title, initialFolder, pattern);
        // filesBox is already assigned when done is captured, so done identifies this very box.
        filesBox->launch ([this, onChosen, done = filesBox.get()] (juce::Array<juce::File> files)
        {
            // Converted so that onChosen gets the same type here as from the system chooser below.
            juce::Array<juce::URL> urls;
            for (const auto& file : files)
                urls.add (juce::URL (file));
            if (onChosen != nullptr)
                onChosen (urls);
            // Posted for the same reason as in launchChooser: the box must not be destroyed while
            // its own callback is running.
            juce::MessageManager::callAsync ([this, done]
            {
                if (filesBox.get() == done)
                    filesBox.reset();
            });
        });
        return;
    }

    launchChooser (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                       | juce::FileBrowserComponent::canSelectMultipleItems,
                   title, initialFolder, pattern, [onChosen] (const juce::FileChooser& fc)
                   {
                       if (onChosen != nullptr)
                           onChosen (fc.getURLResults());
                   });
}

void Questions::chooseFolder (const juce::String& title, const juce::File& initialFolder,
                              std::function<void (juce::File)> onChosen)
{
    launchChooser (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                   title, initialFolder, {}, firstResult (std::move (onChosen)));
}

Questions& Questions::current()
{
    // Built at the first call, even when another object is installed, and kept until the program's
    // static destruction.
    static Questions standard;
    return installed != nullptr ? *installed : standard;
}

void Questions::install (Questions* questions)
{
    installed = questions;
}
