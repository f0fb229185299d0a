#include "MenuTestSupport.h"
#include "NameAnswers.h"
#include "TestBuilders.h"
#include "TestSupport.h"
#include "model/Identifiers.h"
#include "model/ProjectFile.h"
#include "model/Session.h"
#include "ui/TemplateMenus.h"

using menutest::entry;
using menutest::texts;

namespace
{
// Starts and ends without a templates folder, which lives in the test home.
struct TemplatesFixture : ::testing::Test
{
    TemplatesFixture()  { templatesFolder().deleteRecursively(); }
    ~TemplatesFixture() override { templatesFolder().deleteRecursively(); }

    Session session { nullptr, nullptr };
    NameAnswers answers;
};

} // namespace

// A typed name is a file name inside the templates folder whatever it holds:
// separators and the other characters a file name cannot hold go, blanks
// around it go, and a name with nothing left saves nothing.
TEST_F (TemplatesFixture, TypedNamesNeverLeaveTheTemplatesFolder)
{
    struct Case { const char* typed; const char* saved; int choice; };
    const Case cases[] = {
        { "  Bateria  ", "Bateria", 0 },
        { "../../../.bashrc", ".......bashrc", 1 },
        { "/etc/passwd", "etcpasswd", 0 },
        { "..\\..\\Windows", "....Windows", 0 },
        { "a/ b", "a b", 1 },
        { " / x", "x", 0 },
        { "C:\\Temp\\x", "CTempx", 0 },
        { "voz: \"take\" #2?", "voz take 2", 0 },
        { "..", "..", 0 },
        { "/", nullptr, 0 },
        { " \\ / ", nullptr, 0 },
        { "   ", nullptr, 0 },
        { "", nullptr, 0 },
    };

    auto track = orvantest::addTrack (session, "Voz");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        answers.text = c.typed;
        answers.choice = c.choice;
        juce::StringArray names;
        bool withItems = false;
        TemplateMenus::askName (nullptr, "Salvar template de trilha", "Voz",
                                [&] (const juce::String& name, bool items) { names.add (name); withItems = items; });
        EXPECT_EQ (answers.askedTitle, "Salvar template de trilha");
        EXPECT_EQ (answers.offeredText, "Voz");

        if (c.saved == nullptr)
        {
            EXPECT_TRUE (names.isEmpty()) << names[0];
            continue;
        }
        ASSERT_EQ (names.size(), 1);
        ASSERT_EQ (names[0].toStdString(), c.saved);
        EXPECT_EQ (withItems, c.choice == 1);

        ASSERT_TRUE (TemplateMenus::saveTrackTemplate (session, track, names[0], withItems));
        const auto written = TemplateMenus::trackTemplatesFolder().getChildFile (names[0] + ".orvantrack");
        EXPECT_TRUE (written.existsAsFile());
        EXPECT_EQ (written.getParentDirectory(), TemplateMenus::trackTemplatesFolder());
    }

    // Nothing was written anywhere else under the templates folder's parent.
    const auto all = templatesFolder().getParentDirectory().findChildFiles (juce::File::findFiles, true, "*");
    for (const auto& file : all)
        EXPECT_EQ (file.getParentDirectory(), TemplateMenus::trackTemplatesFolder()) << file.getFullPathName();

    // Cancelling the dialog saves nothing either.
    answers.text = "Outro";
    answers.confirm = false;
    bool called = false;
    TemplateMenus::askName (nullptr, "Salvar template de trilha", "Voz", [&] (const juce::String&, bool) { called = true; });
    EXPECT_FALSE (called);
}

// The list shows the matching files by name, sorted; an empty folder says
// so; the folder entry creates a missing folder before handing it on.
TEST_F (TemplatesFixture, ListShowsMatchingTemplatesAndOpensTheFolder)
{
    const auto folder = TemplateMenus::trackTemplatesFolder();
    juce::Array<juce::File> opened, picked;
    const auto pick = [&] (const juce::File& f) { picked.add (f); };
    const auto open = [&] (const juce::File& f) { opened.add (f); };

    const auto empty = TemplateMenus::listMenu (folder, "*.orvantrack", pick, open);
    EXPECT_EQ (texts (empty), juce::StringArray ({ "(nenhum template salvo)", "-", "Abrir pasta de templates" }));
    EXPECT_FALSE (entry (empty, "(nenhum template salvo)")->isEnabled);
    ASSERT_FALSE (folder.exists());
    entry (empty, "Abrir pasta de templates")->action();
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (opened, juce::Array<juce::File> { folder });

    for (const auto* name : { "b.orvantrack", "a.orvantrack", "c.orvan", "d.txt" })
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("x"));
    ASSERT_TRUE (folder.getChildFile ("sub").getChildFile ("e.orvantrack").create());

    const auto listed = TemplateMenus::listMenu (folder, "*.orvantrack", pick, open);
    EXPECT_EQ (texts (listed), juce::StringArray ({ "a", "b", "-", "Abrir pasta de templates" }));
    entry (listed, "b")->action();
    EXPECT_EQ (picked, juce::Array<juce::File> { folder.getChildFile ("b.orvantrack") });
}

// The program's own name box: it offers the default name and the two item
// choices, hands over what was typed and chosen on "Salvar", and nothing on
// "Cancelar".
TEST (NameDialog, SaveHandsOverTheTypedNameAndChoiceCancelNothing)
{
    struct Answer { juce::String name; bool withItems = false; int calls = 0; } answer;
    const auto ask = [&answer]
    {
        TemplateMenus::askName (nullptr, "Salvar template de trilha", "Voz", [&answer] (const juce::String& name, bool items)
        {
            answer = { name, items, answer.calls + 1 };
        });
        auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        EXPECT_NE (box, nullptr);
        return box;
    };

    auto* box = ask();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getTextEditorContents ("name"), "Voz");
    auto* items = box->getComboBoxComponent ("items");
    ASSERT_NE (items, nullptr);
    EXPECT_EQ (items->getNumItems(), 2);
    EXPECT_EQ (items->getSelectedItemIndex(), 0);
    box->getTextEditor ("name")->setText (" Voz/principal ");
    items->setSelectedItemIndex (1);
    box->exitModalState (1);
    ASSERT_TRUE (orvantest::runMessageLoopUntil ([&] { return answer.calls > 0; }));
    EXPECT_EQ (answer.name, "Vozprincipal");
    EXPECT_TRUE (answer.withItems);

    box = ask();
    ASSERT_NE (box, nullptr);
    juce::Component::SafePointer<juce::Component> gone (box);
    box->exitModalState (0);
    ASSERT_TRUE (orvantest::runMessageLoopUntil ([&] { return gone == nullptr; }));
    EXPECT_EQ (answer.calls, 1);
}
