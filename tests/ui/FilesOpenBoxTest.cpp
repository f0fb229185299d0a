#include "FrameworkTexts.h"
#include "ui/FilesOpenBox.h"
#include "ui/Questions.h"

namespace
{
// A folder with two WAVs and one in a subfolder, and a WAV elsewhere.
struct ImportFolders
{
    orvantest::TempFolder shown, elsewhere;
    juce::File a = shown.child ("a.wav"), b = shown.child ("b.wav"), nested = shown.child ("sub/c.wav"),
               outside = elsewhere.child ("fora.wav");

    ImportFolders()
    {
        for (auto* file : { &a, &b, &nested, &outside })
            file->create();
    }
};

// Types the text over whatever the box holds, as a user's typing or paste.
void typeInto (juce::TextEditor& box, const juce::String& text)
{
    box.selectAll();
    box.insertTextAtCaret (text);
    ASSERT_TRUE (orvantest::deliverPostedMessages());
}

} // namespace

TEST (FilesOpenBox, ATypedOrPastedPathIsTheChoice)
{
    ImportFolders folders;
    FilesOpenBox box ("Importar", folders.shown.get(), "*.wav");
    ASSERT_FALSE (box.getFileBox().isReadOnly());

    const auto nothing = juce::Array<juce::File>();
    const std::pair<juce::String, juce::Array<juce::File>> cases[] = {
        { folders.outside.getFullPathName(), { folders.outside } },
        { "a.wav", { folders.a } },
        { "sub/c.wav", { folders.nested } },
        // Pasted with blanks or quotes around it.
        { "  '" + folders.outside.getFullPathName() + "' ", { folders.outside } },
        { "\"" + folders.b.getFullPathName() + "\"", { folders.b } },
        { "nada.wav", nothing },
        { folders.elsewhere.get().getFullPathName(), nothing },
        { "   ", nothing },
    };
    for (const auto& [typed, expected] : cases)
    {
        typeInto (box.getFileBox(), typed);
        EXPECT_EQ (box.getChosenFiles(), expected) << typed;
        EXPECT_EQ (box.getOkButton().isEnabled(), ! expected.isEmpty()) << typed;
    }
}

TEST (FilesOpenBox, SelectedFilesAreTheChoiceUntilAPathIsTyped)
{
    ImportFolders folders;
    FilesOpenBox box ("Importar", folders.shown.get(), "*.wav");
    auto* found = orvantest::findInside<juce::ListBox> (box.getBrowser());
    ASSERT_NE (found, nullptr);
    auto& list = *found;
    // The folder is read on a thread: "sub", a.wav and b.wav.
    ASSERT_TRUE (orvantest::runMessageLoopUntil ([&] { return list.getModel()->getNumRows() == 3; }));

    list.updateContent();
    list.selectRangeOfRows (0, 2);
    EXPECT_EQ (box.getChosenFiles(), juce::Array<juce::File> ({ folders.a, folders.b }));
    EXPECT_EQ (box.getFileBox().getText(), "a.wav, b.wav");
    EXPECT_TRUE (box.getOkButton().isEnabled());

    typeInto (box.getFileBox(), folders.outside.getFullPathName());
    EXPECT_EQ (list.getNumSelectedRows(), 0);
    EXPECT_EQ (box.getChosenFiles(), juce::Array<juce::File> ({ folders.outside }));
    EXPECT_TRUE (box.getOkButton().isEnabled());
}

// What the import command opens on a system without a chooser of its own:
// a path typed into the box is imported.
TEST (Questions, TheImportChooserTakesATypedPath)
{
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the system's own chooser would open";

    ImportFolders folders;
    orvantest::ScopedTranslation portuguese;
    Questions questions;
    bool answered = false;
    juce::Array<juce::URL> chosen;
    questions.chooseFilesToOpen (juce::String::fromUTF8 ("Importar áudio"), folders.shown.get(), "*.wav",
                                 [&] (juce::Array<juce::URL> urls) { answered = true; chosen = urls; });

    auto* dialog = orvantest::openFileChooser();
    ASSERT_NE (dialog, nullptr);
    auto* browser = orvantest::findInside<juce::FileBrowserComponent> (*dialog);
    ASSERT_NE (browser, nullptr);
    auto* fileBox = orvantest::findInside<juce::TextEditor> (*browser);
    ASSERT_NE (fileBox, nullptr);
    EXPECT_FALSE (fileBox->isReadOnly());

    typeInto (*fileBox, folders.outside.getFullPathName());
    auto* open = orvantest::buttonInside (*dialog, "Abrir");
    ASSERT_NE (open, nullptr);
    open->triggerClick();

    ASSERT_TRUE (orvantest::runMessageLoopUntil ([&] { return answered; }));
    ASSERT_EQ (chosen.size(), 1);
    EXPECT_EQ (chosen[0].getLocalFile(), folders.outside);
    // The box goes after its answer, while the questions object lives.
    ASSERT_TRUE (orvantest::deliverPostedMessages());
}
