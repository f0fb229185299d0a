/*
 * Tests the script editor against real files: the example it writes on a first start, saving,
 * opening, layout, keys and colours. The fixture clears the scripts' parent folder before and
 * after each test and builds a ScriptHost on a session with a fake engine. File choosers and
 * messages go to ChosenFiles, which answers at once, so saveFile and openFile have finished when
 * they return. A test therefore sets the answer first, calls the editor, then compares the current
 * file, the document and the bytes on disk.
 */
#include "TestBuilders.h"
#include "model/SessionTestSupport.h"
#include "script/ScriptEditor.h"
#include "script/ScriptFolder.h"
#include "script/ScriptHost.h"
#include "script/ScriptWindow.h"
#include "ui/OrvanLookAndFeel.h"
#include "ui/PanelTexts.h"
#include "ui/Palette.h"
#include "ui/Questions.h"
#include "ui/TextFormats.h"

namespace
{
// The example as a user's disk must hold it, byte for byte.
const char* const exampleBytes =
    "// Exemplo: cria uma trilha por instrumento e marca a estrutura da musica.\r\n"
    "// API completa: veja o comentario em src/script/ScriptHost\r\n"
    "var nomes = [\"Bateria\", \"Baixo\", \"Guitarra\", \"Voz\"];\r\n"
    "for (var i = 0; i < nomes.length; ++i)\r\n"
    "    orvan.addTrack (nomes[i]);\r\n"
    "\r\n"
    "var compasso = 4 * 60 / orvan.bpm();\r\n"
    "orvan.addMarker (0, \"Intro\");\r\n"
    "orvan.addMarker (8 * compasso, \"Verso\");\r\n"
    "orvan.addRegion (16 * compasso, 24 * compasso, \"Refrao\");\r\n"
    "\r\n"
    "orvan.log (\"Trilhas no projeto:\", orvan.trackCount());\r\n";

// Gives an empty block when the file can't be read, so a missing file shows up as a failed
// comparison.
juce::MemoryBlock bytesOf (const juce::File& f)
{
    juce::MemoryBlock b;
    f.loadFileAsData (b);
    return b;
}

// The ending zero is left out, as a file on disk doesn't hold it.
juce::MemoryBlock bytesOf (const char* text)
{
    return juce::MemoryBlock (text, std::strlen (text));
}

// Answers the file choosers with the file the test sets, at once.
struct ChosenFiles : Questions
{
    // Questions keeps a plain pointer to this object, so the destructor must take it back before
    // the object is gone.
    ChosenFiles()  { Questions::install (this); }
    ~ChosenFiles() override { Questions::install (nullptr); }

    // An empty File stands for a cancelled chooser.
    juce::File answer;
    juce::StringArray titles, messages;

    void showMessage (const juce::String& title, const juce::String& text, Icon) override
    {
        messages.add (title + ": " + text);
    }

    void chooseFileToSave (const juce::String& title, const juce::File&, const juce::String&,
                           std::function<void (juce::File)> onChosen) override
    {
        titles.add (title);
        onChosen (answer);
    }

    void chooseFileToOpen (const juce::String& title, const juce::File&, const juce::String&,
                           std::function<void (juce::File)> onChosen) override
    {
        titles.add (title);
        onChosen (answer);
    }
};

struct EditorFixture : ::testing::Test
{
    sessiontest::FakeEngine engine;
    Session session { &engine, nullptr };
    ScriptHost host { session };
    ChosenFiles questions;
    juce::File scripts = ScriptFolder::folder();

    EditorFixture()
    {
        // The member initialisers have run by now, so the path is known. Clearing here as well as
        // in the destructor keeps the leftovers of an aborted run out of the test.
        scripts.getParentDirectory().deleteRecursively();  // "Orvan" in the documents: a first start
    }

    ~EditorFixture() override
    {
        scripts.getParentDirectory().deleteRecursively();
    }
};

using ScriptEditorFiles = EditorFixture;

TEST_F (ScriptEditorFiles, AFirstStartWritesTheExampleAndRunsIt)
{
    ScriptEditor editor (host);
    const auto example = scripts.getChildFile ("exemplo.js");

    ASSERT_TRUE (example.existsAsFile());
    EXPECT_EQ (bytesOf (example), bytesOf (exampleBytes));
    EXPECT_EQ (editor.getCurrentFile(), example);
    // The bytes on disk are checked above, so line ends are evened out on both sides and just the
    // text is compared.
    EXPECT_EQ (editor.getDocument().getAllContent().replace ("\r\n", "\n"), juce::String (exampleBytes).replace ("\r\n", "\n"));

    editor.runScript();
    // A successful run puts OK before the log. The four tracks come from the four names in the
    // example.
    EXPECT_EQ (editor.getOutputText(), "OK\nTrilhas no projeto: 4\n");
    EXPECT_EQ (getTracks (session.getProject()).getNumChildren(), 4);
    // Two markers and one region: regions are children of the same list.
    EXPECT_EQ (getMarkers (session.getProject()).getNumChildren(), 3);

    editor.getDocument().replaceAllContent ("orvan.log ('x'); orvan.nada();");
    editor.runScript();
    // A failed run has no OK line: what was logged before the failure comes first, then the error.
    EXPECT_TRUE (editor.getOutputText().startsWith ("x\nERRO: ")) << editor.getOutputText();
}

TEST_F (ScriptEditorFiles, AnEditedExampleIsKept)
{
    // The fixture has removed the folder, so it is made again. The file must be there before the
    // editor is built, because the constructor is what writes a missing example.
    ASSERT_TRUE (scripts.createDirectory());
    const auto example = scripts.getChildFile ("exemplo.js");
    ASSERT_TRUE (example.replaceWithText ("orvan.log ('meu');\r\n"));

    ScriptEditor editor (host);
    EXPECT_EQ (bytesOf (example), bytesOf ("orvan.log ('meu');\r\n"));
    EXPECT_EQ (editor.getDocument().getAllContent(), "orvan.log ('meu');\r\n");
}

TEST_F (ScriptEditorFiles, SavingWritesAJsFileWithCrLf)
{
    ScriptEditor editor (host);
    orvantest::TempFolder folder;
    // One line ends in a bare line feed, the other already in CR LF. Both must end up as a single
    // CR LF, with no doubled carriage return.
    editor.getDocument().replaceAllContent (utf8 ("orvan.log ('um');\norvan.log ('ção');\r\n"));

    for (const char* name : { "x", "x.txt", "y.js" })
    {
        questions.answer = folder.child (name);
        editor.saveFile();
        // The expected name drops what follows the first dot and adds .js: "x" and "x.txt" both
        // give x.js, "y.js" stays as it is. The second pass thus saves over the file of the first,
        // and must do so without a message.
        const auto written = folder.child (juce::String (name).upToFirstOccurrenceOf (".", false, false) + ".js");
        EXPECT_EQ (editor.getCurrentFile(), written) << name;
        EXPECT_EQ (bytesOf (written), bytesOf ("orvan.log ('um');\r\norvan.log ('ção');\r\n")) << name;
    }
    EXPECT_FALSE (folder.child ("x.txt").exists());
    EXPECT_TRUE (questions.messages.isEmpty());

    // Cancelled: nothing changes.
    questions.answer = juce::File();
    editor.saveFile();
    EXPECT_EQ (editor.getCurrentFile(), folder.child ("y.js"));
}

TEST_F (ScriptEditorFiles, AFailedSaveIsReportedAndKeepsTheCurrentFile)
{
    ScriptEditor editor (host);
    orvantest::TempFolder folder;
    // A plain file where the path needs a folder: nothing can be created below it, whatever rights
    // the test runs with.
    const auto blocker = folder.child ("arquivo");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    const auto before = editor.getCurrentFile();

    // The name has no extension, yet the message below must show script.js, the path that was
    // really tried.
    questions.answer = blocker.getChildFile ("dentro/script");
    editor.saveFile();

    EXPECT_EQ (editor.getCurrentFile(), before);
    EXPECT_EQ (questions.messages.joinIntoString ("|"),
               utf8 ("Orvan: Não foi possível salvar o script em ") + blocker.getChildFile ("dentro/script.js").getFullPathName() + ".");
    // The file that was open before must not have been touched by the failed attempt.
    EXPECT_EQ (bytesOf (before), bytesOf (exampleBytes));
}

TEST_F (ScriptEditorFiles, OpeningShowsAnExistingScriptOnly)
{
    ScriptEditor editor (host);
    orvantest::TempFolder folder;
    const auto other = folder.child ("outro.js");
    ASSERT_TRUE (other.replaceWithText ("orvan.log (1);"));

    questions.answer = other;
    editor.openFile();
    EXPECT_EQ (editor.getCurrentFile(), other);
    EXPECT_EQ (editor.getDocument().getAllContent(), "orvan.log (1);");

    // A file that doesn't exist and a cancelled chooser must both leave the current file and the
    // text alone.
    for (const auto& missing : { folder.child ("sumiu.js"), juce::File() })
    {
        questions.answer = missing;
        editor.openFile();
        EXPECT_EQ (editor.getCurrentFile(), other);
        EXPECT_EQ (editor.getDocument().getAllContent(), "orvan.log (1);");
    }
    // One title for the successful opening and two for the loop, so the chooser was shown each
    // time.
    EXPECT_EQ (questions.titles.joinIntoString ("|"), "Abrir script|Abrir script|Abrir script");
}

TEST_F (ScriptEditorFiles, LayoutFollowsTheWindowSize)
{
    ScriptEditor editor (host);
    EXPECT_EQ (editor.getWidth(), 760);
    EXPECT_EQ (editor.getHeight(), 600);
    // 744 is the width of 760 less a margin of 8 on both sides. The code ends at 46 + 408 = 454,
    // which leaves 146 pixels below it.
    EXPECT_EQ (editor.getCodeEditor().getBounds(), juce::Rectangle<int> (8, 46, 744, 408));

    editor.setSize (100, 120);  // less room than the pieces ask for
    EXPECT_GE (editor.getCodeEditor().getHeight(), 0);
    EXPECT_LE (editor.getCodeEditor().getBottom(), 120);
}

//==============================================================================
// A real window under Xvfb. The key goes to the code editor first, as it does
// whenever the code editor has the keyboard focus (the focus itself is not
// waited for: parallel test windows on one display take it from each other).
using ScriptWindowKeys = EditorFixture;

TEST_F (ScriptWindowKeys, CtrlReturnRunsAndReturnBreaksTheLine)
{
    ScriptWindow window (host);
    window.setVisible (true);
    auto& editor = window.getEditor();
    editor.getDocument().replaceAllContent ("orvan.log ('tecla');");
    auto& code = editor.getCodeEditor();
    // The line break typed next goes in at the caret, so the caret must stand behind the text for
    // the result to be predictable.
    code.moveCaretToEnd (false);

    EXPECT_TRUE (code.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    // The empty output shows that a plain Return didn't run the script.
    EXPECT_EQ (editor.getDocument().getAllContent(), "orvan.log ('tecla');\r\n");
    EXPECT_EQ (editor.getOutputText(), "");

    EXPECT_TRUE (code.keyPressed (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_EQ (editor.getOutputText(), "OK\ntecla\n");
    // The text is as before: Ctrl+Return must not also insert a line break.
    EXPECT_EQ (editor.getDocument().getAllContent(), "orvan.log ('tecla');\r\n");

    // Elsewhere in the window the editor itself takes it.
    editor.getDocument().replaceAllContent ("orvan.log ('outra');");
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_EQ (editor.getOutputText(), "OK\noutra\n");
    // A plain Return is left unused here, so that it can go on to whoever else handles keys.
    EXPECT_FALSE (editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));

    // Closing hides the window and keeps its editor, so the reference taken above is still valid
    // and the output is still there.
    window.closeButtonPressed();
    EXPECT_FALSE (window.isVisible());
    EXPECT_EQ (editor.getOutputText(), "OK\noutra\n");
}
} // namespace

// Every token type reads on the code's background in every theme: at least
// 4.5:1, also on the dark themes the tokeniser's own light-page colours
// nearly vanish on.
TEST_F (ScriptEditorFiles, CodeColoursReadInEveryTheme)
{
    for (const auto& theme : OrvanLookAndFeel::getThemeNames())
    {
        OrvanLookAndFeel::applyTheme (theme);
        // Built anew after the theme is applied, so these are the colours an editor starts with. A
        // theme change under an open editor isn't covered.
        ScriptEditor editor (host);
        const auto& code = editor.getCodeEditor();
        const auto background = code.findColour (juce::CodeEditorComponent::backgroundColourId);
        EXPECT_EQ (background, Palette::windowBackground) << theme;
        const auto scheme = code.getColourScheme();
        // Guards the loop below: a scheme that lacked token types would otherwise pass with those
        // types unchecked.
        ASSERT_EQ (scheme.types.size(), juce::CPlusPlusCodeTokeniser().getDefaultColourScheme().types.size());
        for (const auto& type : scheme.types)
            EXPECT_GE (contrastRatio (type.colour, background), 4.5) << theme << ": " << type.name;
        EXPECT_GE (contrastRatio (code.findColour (juce::CodeEditorComponent::defaultTextColourId), background), 4.5) << theme;
    }
    // The theme is set through a static call and outlives this test, so it is put back for the
    // tests that follow.
    OrvanLookAndFeel::applyTheme ("Orvan");
}
