#include "TestSupport.h"
#include "ui/Questions.h"

namespace
{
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
    form.fields.push_back ({ "gap", "Gap", "60", {}, 0 });
    form.fields.push_back ({ "sens", "Sens", {}, { "Baixa", "Alta" }, 1 });
    form.buttons = { "Ativar", "Desativar", "Cancelar" };

    struct Case { int result; int answer; };
    for (const auto c : { Case { 1, 0 }, Case { 2, 1 }, Case { 0, 2 } })
    {
        int answer = -1;
        Questions::Form filled;
        questions.askForm (form, [&] (int a, const Questions::Form& f) { answer = a; filled = f; });

        auto* box = openAlert();
        ASSERT_NE (box, nullptr);
        ASSERT_EQ (box->getNumButtons(), 3);
        EXPECT_EQ (box->getTextEditorContents ("gap"), "60");
        EXPECT_EQ (box->getComboBoxComponent ("sens")->getSelectedItemIndex(), 1);
        box->getTextEditor ("gap")->setText ("15");
        box->getComboBoxComponent ("sens")->setSelectedItemIndex (0);
        box->exitModalState (c.result);

        ASSERT_TRUE (orvantest::runMessageLoopUntil ([&] { return answer >= 0; }));
        EXPECT_EQ (answer, c.answer) << c.result;
        EXPECT_EQ (filled.find ("gap")->text, "15");
        EXPECT_EQ (filled.find ("sens")->chosen, 0);
    }

    // askText calls back on "OK" only.
    juce::StringArray got;
    for (const int result : { 1, 0 })
    {
        questions.askText ("T", "M", "abc", nullptr, [&] (const juce::String& text) { got.add (text); });
        auto* box = openAlert();
        ASSERT_NE (box, nullptr);
        box->exitModalState (result);
        orvantest::runMessageLoopUntil ([] { return false; }, 50);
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
    target.addToDesktop (0);
    target.setVisible (true);

    juce::Array<juce::Colour> picks;
    questions.chooseColour (target, juce::Colours::red, [&] (juce::Colour c) { picks.add (c); });

    juce::ColourSelector* selector = nullptr;
    ASSERT_TRUE (orvantest::runMessageLoopUntil ([&]
    {
        for (auto* child : target.getChildren())
            if (auto* box = dynamic_cast<juce::CallOutBox*> (child))
                for (auto* inner : box->getChildren())
                    if ((selector = dynamic_cast<juce::ColourSelector*> (inner)) != nullptr)
                        return true;
        return false;
    }));
    EXPECT_EQ (selector->getCurrentColour(), juce::Colours::red);
    EXPECT_EQ (selector->getBounds().getWidth(), 320);

    selector->setCurrentColour (juce::Colours::blue);
    ASSERT_TRUE (orvantest::runMessageLoopUntil ([&] { return picks.size() == 1; }));
    EXPECT_EQ (picks[0], juce::Colours::blue);

    auto* box = dynamic_cast<juce::CallOutBox*> (selector->getParentComponent());
    ASSERT_NE (box, nullptr);
    box->dismiss();   // deletes the box with the selector
    ASSERT_TRUE (orvantest::runMessageLoopUntil ([&] { return target.getNumChildComponents() == 0; }));
    EXPECT_EQ (picks.size(), 1);
}
