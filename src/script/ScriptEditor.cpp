/*
 * Shows one script as editable text, runs it and moves it between the editor and the disk. The
 * document holds the text: load fills it, runScript hands it to the ScriptHost and puts the result
 * in the output box, and saveFile writes it out. currentFile follows a successful load or save and
 * is where the next save dialog starts. The file dialogs answer through callbacks, which check
 * that the editor still exists before they touch it.
 */
#include "script/ScriptEditor.h"

#include "platform/RegularFile.h"
#include "script/ScriptFolder.h"
#include "script/ScriptHost.h"
#include "ui/Palette.h"
#include "ui/PanelTexts.h"
#include "ui/Questions.h"
#include "ui/TextFormats.h"

// The code editor takes Return itself whatever the modifiers, so the run key
// has to be caught before it does.
class ScriptEditor::CodeEditor : public juce::CodeEditorComponent
{
public:
    CodeEditor (juce::CodeDocument& d, juce::CodeTokeniser* t, std::function<void()> run)
        : juce::CodeEditorComponent (d, t), onRun (std::move (run)) {}

    bool keyPressed (const juce::KeyPress& key) override
    {
        if (isRunKey (key))
        {
            // Returning true ends the key's journey here, so the editor inserts no line break and
            // the parent's keyPressed does not run the script a second time.
            onRun();
            return true;
        }
        return juce::CodeEditorComponent::keyPressed (key);
    }

private:
    std::function<void()> onRun;
};

ScriptEditor::ScriptEditor (ScriptHost& h) : host (h)
{
    // The code editor keeps references to the document and the tokeniser. Both are declared before
    // it in the class, so they are destroyed after it; keep that order.
    codeEditor = std::make_unique<CodeEditor> (document, &tokeniser, [this] { runScript(); });
    load (ScriptFolder::ensureExample());

    auto& code = *codeEditor;
    applyColours();
    code.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 14.0f, juce::Font::plain));
    code.setTabSize (4, true);
    addAndMakeVisible (code);

    output.setMultiLine (true, true);
    output.setReadOnly (true);
    output.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 13.0f, juce::Font::plain));
    addAndMakeVisible (output);

    runButton.setButtonText ("Executar (Ctrl+Enter)");
    openButton.setButtonText (utf8 ("Abrir..."));
    saveButton.setButtonText (utf8 ("Salvar..."));
    runButton.setColour (juce::TextButton::buttonColourId, Palette::accent.darker (0.3f));
    runButton.onClick = [this] { runScript(); };
    openButton.onClick = [this] { openFile(); };
    saveButton.onClick = [this] { saveFile(); };
    addAndMakeVisible (runButton);
    addAndMakeVisible (openButton);
    addAndMakeVisible (saveButton);

    // Has to come last: setting the size calls resized, which uses codeEditor without a null
    // check.
    setSize (760, 600);
}

// Defined here because the unique_ptr needs the complete CodeEditor to delete it, and the header
// only declares that class.
ScriptEditor::~ScriptEditor() = default;

juce::CodeEditorComponent::ColourScheme ScriptEditor::colourScheme()
{
    // The tokeniser's own scheme is made for a white page; these hues are
    // pushed towards the theme's text until they read on its background.
    struct Type { const char* name; juce::uint32 onDark, onLight; };
    // The rows must keep the order of CPlusPlusCodeTokeniser's token types. The code editor looks
    // a colour up by the token's number, not by its name, and set appends each new name: Error is
    // 0, Comment 1, Keyword 2. A row moved or left out would shift the colours of the rows after
    // it.
    const Type types[] = {
        { "Error",             0xffff6b6b, 0xffc62828 },
        { "Comment",           0xff7fa87f, 0xff4a7a4a },
        { "Keyword",           0xff79b8ff, 0xff1a4fb0 },
        { "Operator",          0xffd0d0d0, 0xff404040 },
        { "Identifier",        0xffe6e6e6, 0xff202020 },
        { "Integer",           0xfff0a868, 0xff9a4a00 },
        { "Float",             0xfff0c068, 0xff8a5a00 },
        { "String",            0xffe08ee0, 0xff8e2a8e },
        { "Bracket",           0xffc8c8ff, 0xff30307a },
        { "Punctuation",       0xffc0d0c0, 0xff3a4a3a },
        { "Preprocessor Text", 0xffe0a0a0, 0xff7a2a2a },
    };
    const auto background = Palette::windowBackground;
    const bool dark = background.getPerceivedBrightness() < 0.5f;
    juce::CodeEditorComponent::ColourScheme scheme;
    for (const auto& t : types)
        scheme.set (t.name, withContrast (juce::Colour (dark ? t.onDark : t.onLight), background, 4.5));
    return scheme;
}

// The component stores these colours as fixed values, so a change of the Palette shows only after
// this has run again; lookAndFeelChanged does that.
void ScriptEditor::applyColours()
{
    auto& code = *codeEditor;
    using CE = juce::CodeEditorComponent;
    code.setColourScheme (colourScheme());
    code.setColour (CE::backgroundColourId, Palette::windowBackground);
    code.setColour (CE::defaultTextColourId, Palette::text);
    code.setColour (CE::lineNumberBackgroundId, Palette::panelBackground);
    code.setColour (CE::lineNumberTextId, Palette::textDim);
    code.setColour (CE::highlightColourId, Palette::accent.withAlpha (0.3f));
    code.setColour (juce::CaretComponent::caretColourId, Palette::text);
}

void ScriptEditor::lookAndFeelChanged()
{
    if (codeEditor != nullptr)
        applyColours();
}

juce::CodeEditorComponent& ScriptEditor::getCodeEditor()
{
    return *codeEditor;
}

bool ScriptEditor::isRunKey (const juce::KeyPress& key)
{
    // Only Ctrl is tested, so Ctrl+Shift+Return counts as the run key too.
    return key.getKeyCode() == juce::KeyPress::returnKey && key.getModifiers().isCtrlDown();
}

void ScriptEditor::load (const juce::File& file)
{
    // Reading a named pipe or a device would wait for ever or never end. (A
    // missing example, which the disk refused to write, shows as empty.)
    if (file.exists() && ! isRegularFile (file))
    {
        Questions::current().showMessage ("Orvan", utf8 ("Não foi possível ler o script ") + file.getFullPathName() + ".",
                                          Questions::Icon::warning);
        return;
    }

    // Reached only once the file is accepted; a refusal above leaves both the text and currentFile
    // as they were.
    currentFile = file;
    document.replaceAllContent (file.loadFileAsString());
    // Without this, undo could bring back the previous script's text while currentFile already
    // names the new one.
    document.clearUndoHistory();
}

void ScriptEditor::runScript()
{
    juce::String result;
    // Runs the text as it stands in the editor, saved or not.
    const bool ok = host.run (document.getAllContent(), result);
    output.setText (ok ? "OK\n" + result : result, false);
}

void ScriptEditor::openFile()
{
    juce::Component::SafePointer<ScriptEditor> safe (this);
    Questions::current().chooseFileToOpen ("Abrir script", ScriptFolder::folder(), "*.js", [safe] (juce::File chosen)
    {
        // A cancelled dialog gives an empty File, which fails existsAsFile and so changes nothing.
        if (safe != nullptr && chosen.existsAsFile())
            safe->load (chosen);
    });
}

void ScriptEditor::saveFile()
{
    juce::Component::SafePointer<ScriptEditor> safe (this);
    Questions::current().chooseFileToSave ("Salvar script", currentFile, "*.js", [safe] (juce::File chosen)
    {
        if (safe == nullptr || chosen == juce::File())
            return;

        const auto target = ScriptFolder::withScriptExtension (chosen);

        // The write, currentFile and the error message all use target, since its name can differ
        // from the chosen one. currentFile changes only after a successful write.
        if (ScriptFolder::write (target, safe->document.getAllContent()))
            safe->currentFile = target;
        else
            Questions::current().showMessage ("Orvan", utf8 ("Não foi possível salvar o script em ")
                                                           + target.getFullPathName() + ".",
                                              Questions::Icon::warning);
    });
}

// Key presses that the focused child leaves unhandled travel up to here, so the run key also works
// when the focus is outside the code editor.
bool ScriptEditor::keyPressed (const juce::KeyPress& key)
{
    if (! isRunKey (key))
        return false;

    runScript();
    return true;
}

void ScriptEditor::paint (juce::Graphics& g)
{
    g.fillAll (Palette::panelBackground);
}

void ScriptEditor::resized()
{
    // Each cut shrinks what is left for the next, and the code editor takes the remainder. At 760
    // by 600 the margin leaves 744 by 584; minus the row (30), a gap (8), the output (130) and
    // another gap (8), the code editor gets 744 by 408.
    auto area = getLocalBounds().reduced (8);
    auto row = area.removeFromTop (30);
    openButton.setBounds (row.removeFromLeft (90));
    row.removeFromLeft (6);
    saveButton.setBounds (row.removeFromLeft (90));
    runButton.setBounds (row.removeFromRight (180));

    area.removeFromTop (8);
    output.setBounds (area.removeFromBottom (130));
    area.removeFromBottom (8);
    codeEditor->setBounds (area);
}
