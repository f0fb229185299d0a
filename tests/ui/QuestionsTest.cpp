/*
 * Drives the question boxes as a user would and checks what their callers get back. The boxes are
 * asynchronous: a call opens one and returns, the test runs the message loop until the box is
 * there, changes its fields, ends its modal state with a result number, and runs the loop again
 * until the callback has come. The shorthand prompts need no window, as a subclass catches the
 * forms they build. Callbacks write to locals of the test, so each box has to be finished before
 * its test returns.
 */
#include "FrameworkTexts.h"
#include "TestSupport.h"
#include "ui/Questions.h"

namespace
{
// Waits up to two seconds for an alert box to be the front modal component and returns it, or null
// if none came. Another kind of modal component, such as the file chooser, fails the cast, so the
// wait goes on until an alert lies over it. The caller does not own the box.
juce::AlertWindow* openAlert()
{
    juce::AlertWindow* found = nullptr;
    orvantest::runMessageLoopUntil ([&]
    {
        found = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        return found != nullptr;
    }, 2000);
    return found;
}
} // namespace

// The real box: fields as given, the answer counted the way `ask` counts it
// (the last button is also Escape), the fields read back as the user left them.
TEST (Questions, TheFormBoxAnswersTheButtonIndexAndTheFieldsAsLeft)
{
    Questions questions;
    Questions::Form form;
    form.title = "T";
    // A field without choices becomes a text editor, one with choices a combo box; the last value
    // is the index chosen at first, so "sens" opens on "Alta".
    form.fields.push_back ({ "gap", "Gap", "60", {}, 0 });
    form.fields.push_back ({ "sens", "Sens", {}, { "Baixa", "Alta" }, 1 });
    form.buttons = { "Ativar", "Desativar", "Cancelar" };

    struct Case { int result; int answer; };
    // Button results count from 1 and the last button gives 0, so the answer is the result less
    // one, and 0 becomes the last index: with three buttons 1, 2, 0 turn into 0, 1, 2.
    for (const auto c : { Case { 1, 0 }, Case { 2, 1 }, Case { 0, 2 } })
    {
        // Marks "not answered yet", since 0 is a valid answer; the wait below relies on it.
        int answer = -1;
        Questions::Form filled;
        questions.askForm (form, [&] (int a, const Questions::Form& f) { answer = a; filled = f; });

        auto* box = openAlert();
        ASSERT_NE (box, nullptr);
        ASSERT_EQ (box->getNumButtons(), 3);
        // The same form is opened in each pass, so these checks also show that the edits of the
        // pass before did not leak into it.
        EXPECT_EQ (box->getTextEditorContents ("gap"), "60");
        EXPECT_EQ (box->getComboBoxComponent ("sens")->getSelectedItemIndex(), 1);
        box->getTextEditor ("gap")->setText ("15");
        box->getComboBoxComponent ("sens")->setSelectedItemIndex (0);
        box->exitModalState (c.result);

        // Ending the modal state only schedules the callback, which arrives through the message
        // loop.
        ASSERT_TRUE (orvantest::runMessageLoopUntil ([&] { return answer >= 0; }));
        EXPECT_EQ (answer, c.answer) << c.result;
        EXPECT_EQ (filled.find ("gap")->text, "15");
        EXPECT_EQ (filled.find ("sens")->chosen, 0);
    }

    // askText calls back on "OK" only.
    juce::StringArray got;
    // 1 is "OK" and 0 is cancelling. Both runs carry the same text, so a single "abc" in the list
    // shows that the second one did not call back.
    for (const int result : { 1, 0 })
    {
        questions.askText ("T", "M", "abc", nullptr, [&] (const juce::String& text) { got.add (text); });
        auto* box = openAlert();
        ASSERT_NE (box, nullptr);
        box->exitModalState (result);
        // A cancelled prompt gives no sign to wait for, so the pending messages are delivered
        // instead.
        ASSERT_TRUE (orvantest::deliverPostedMessages());
    }
    EXPECT_EQ (got, juce::StringArray ("abc"));
}

// Picks reach the function while the box is open; once the box goes, the
// forwarding goes with it.
TEST (Questions, TheColourChooserForwardsPicksWhileItLives)
{
    Questions questions;
    juce::Component target;
    target.setBounds (0, 0, 400, 400);
    // The chooser is put inside this component, so it needs a real window of its own and room for
    // the box.
    target.addToDesktop (0);
    target.setVisible (true);

    juce::Array<juce::Colour> picks;
    questions.chooseColour (target, juce::Colours::red, [&] (juce::Colour c) { picks.add (c); });

    juce::ColourSelector* selector = nullptr;
    ASSERT_TRUE (orvantest::runMessageLoopUntil ([&]
    {
        // The selector sits two levels down, in the call-out box that is a child of the target.
        // The assignment inside the condition leaves it in the outer variable when the search
        // succeeds.
        for (auto* child : target.getChildren())
            if (auto* box = dynamic_cast<juce::CallOutBox*> (child))
                for (auto* inner : box->getChildren())
                    if ((selector = dynamic_cast<juce::ColourSelector*> (inner)) != nullptr)
                        return true;
        return false;
    }));
    EXPECT_EQ (selector->getCurrentColour(), juce::Colours::red);
    EXPECT_EQ (selector->getBounds().getWidth(), 320);

    // The selector reports changes asynchronously, hence the wait. The first pick being blue also
    // shows that the starting red was not forwarded as a pick.
    selector->setCurrentColour (juce::Colours::blue);
    ASSERT_TRUE (orvantest::runMessageLoopUntil ([&] { return picks.size() == 1; }));
    EXPECT_EQ (picks[0], juce::Colours::blue);

    auto* box = dynamic_cast<juce::CallOutBox*> (selector->getParentComponent());
    ASSERT_NE (box, nullptr);
    box->dismiss();   // deletes the box with the selector
    // The box goes away through a posted message. After this neither box nor selector may be
    // touched; only the list of picks is still valid.
    ASSERT_TRUE (orvantest::runMessageLoopUntil ([&] { return target.getNumChildComponents() == 0; }));
    EXPECT_EQ (picks.size(), 1);
}

// The shorthand prompts are forms: placed over their component, fields and
// buttons in order, and their answers read back from the form; the
// name-and-choice prompt answers only its confirming button.
TEST (Questions, ThePromptsAreFormsPlacedOverTheirComponent)
{
    // Stands in for the window: the prompts built on askForm end here, where the form is kept and
    // the callback stored. The test then plays the user by editing a copy of the form and calling
    // reply with a button index.
    struct Held : Questions
    {
        std::vector<Form> forms;
        std::function<void (int, const Form&)> reply;
        void askForm (const Form& form, std::function<void (int, const Form&)> onAnswer) override
        {
            forms.push_back (form);
            reply = std::move (onAnswer);
        }
    } held;
    juce::Component owner;

    int answer = -1;
    juce::StringArray texts;
    held.askTexts (&owner, "T", "M", { { "a", "A", "1" }, { "b", {}, "2" } }, { "OK", "Remover", "Cancelar" },
                   [&] (int a, const juce::StringArray& t) { answer = a; texts = t; });
    ASSERT_EQ (held.forms.size(), 1u);
    // A copy, not a reference: the edits must leave the kept form alone, and the next prompt's
    // push_back may move the vector's elements.
    auto form = held.forms.back();
    EXPECT_EQ (form.owner, &owner);
    EXPECT_EQ (form.message, "M");
    EXPECT_EQ (form.buttons, juce::StringArray ({ "OK", "Remover", "Cancelar" }));
    ASSERT_EQ (form.fields.size(), 2u);
    EXPECT_EQ (form.fields[0].label, "A");
    form.fields[0].text = "x";
    form.fields[1].text = "y";
    // Index 1 is "Remover". This prompt passes on every button's index, with the texts in field
    // order, and leaves the decision to its caller.
    held.reply (1, form);
    EXPECT_EQ (answer, 1);
    EXPECT_EQ (texts, juce::StringArray ({ "x", "y" }));

    juce::StringArray confirmed;
    held.askTextAndChoice ("T", "Nome", "Voz", "Itens", { "Sem", "Com" }, "Salvar", &owner,
                           [&] (const juce::String& text, int choice) { confirmed.add (text + juce::String (choice)); });
    form = held.forms.back();
    EXPECT_EQ (form.owner, &owner);
    EXPECT_EQ (form.buttons, juce::StringArray ({ "Salvar", "Cancelar" }));
    ASSERT_NE (form.find ("name"), nullptr);
    ASSERT_NE (form.find ("items"), nullptr);
    EXPECT_EQ (form.find ("name")->text, "Voz");
    EXPECT_EQ (form.find ("items")->choices, juce::StringArray ({ "Sem", "Com" }));
    EXPECT_EQ (form.find ("items")->chosen, 0);
    // Set on every field, so the loop need not know which one holds the choice; the text field's
    // value is not used.
    for (auto& field : form.fields)
        field.chosen = 1;
    form.fields[0].text = "Baixo";
    const auto reply = held.reply;
    // Had "Cancelar" called back as well, the list would hold "Baixo1" twice.
    reply (1, form);   // "Cancelar"
    reply (0, form);
    EXPECT_EQ (confirmed, juce::StringArray ("Baixo1"));
}

// A box with a text field gives the field the focus, so that a rename can be
// typed at once; its buttons would take it otherwise.
TEST (Questions, TheFirstTextFieldTakesTheFocus)
{
    Questions questions;
    questions.askText ("Renomear trilha", {}, "Baixo", nullptr, [] (const juce::String&) {});
    auto* box = openAlert();
    ASSERT_NE (box, nullptr);
    // "v" is the name askText gives its only field.
    auto* field = box->getTextEditor ("v");
    ASSERT_NE (field, nullptr);
    EXPECT_TRUE (orvantest::runMessageLoopUntil ([field] { return field->hasKeyboardFocus (false); }, 2000));
    // Becomes null once the box is deleted, so the last wait can tell that no modal box is left
    // for the next test.
    juce::Component::SafePointer<juce::Component> gone (box);
    box->exitModalState (0);
    orvantest::runMessageLoopUntil ([&gone] { return gone == nullptr; }, 2000);
}

// JUCE's own chooser (no system one here) and its question before it
// overwrites a file read in Portuguese.
TEST (Questions, TheFrameworkChooserAndItsOverwriteQuestionReadInPortuguese)
{
    // A system dialog has no JUCE components whose texts could be read or whose buttons could be
    // clicked.
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the system's own chooser would open";

    // Has to be in place before the chooser is built, because JUCE looks up its labels while
    // creating them.
    orvantest::ScopedTranslation portuguese;
    orvantest::TempFolder folder;
    const auto existing = folder.child ("mix.wav");
    // The file must really exist, or saving under its name would raise no question.
    ASSERT_TRUE (existing.create());
    Questions questions;
    bool answered = false;
    questions.chooseFileToSave ("Renderizar", existing, "*.wav", [&] (juce::File) { answered = true; });

    auto* dialog = orvantest::openFileChooser();
    ASSERT_NE (dialog, nullptr);
    const auto texts = orvantest::shownTexts (*dialog);
    for (const char* text : { "Nome:", "Salvar", "Cancelar", "Nova pasta", "Pasta pessoal" })
        EXPECT_TRUE (texts.contains (text)) << text << " in " << texts.joinIntoString (" | ");
    // Compared as joined text, so that a failure prints the labels still in English.
    EXPECT_EQ (orvantest::leftInEnglish (texts).joinIntoString (" | "), juce::String());

    auto* save = orvantest::buttonInside (*dialog, "Salvar");
    ASSERT_NE (save, nullptr);
    // The click is posted, not run at once; openAlert runs the loop that delivers it.
    save->triggerClick();

    auto* overwrite = openAlert();
    ASSERT_NE (overwrite, nullptr);
    const auto asked = orvantest::shownTexts (*overwrite);
    for (const char* text : { "O arquivo já existe", "Substituir", "Cancelar" })
        EXPECT_TRUE (asked.contains (juce::String::fromUTF8 (text))) << text << " in " << asked.joinIntoString (" | ");
    EXPECT_EQ (orvantest::leftInEnglish (asked).joinIntoString (" | "), juce::String());

    // Closed from the top down: 0 declines the overwrite, then 0 cancels the chooser. The callback
    // comes on cancelling too, and the wait keeps the locals it refers to alive until then.
    overwrite->exitModalState (0);
    dialog->exitModalState (0);
    ASSERT_TRUE (orvantest::runMessageLoopUntil ([&] { return answered; }));
    ASSERT_TRUE (orvantest::deliverPostedMessages());
}
