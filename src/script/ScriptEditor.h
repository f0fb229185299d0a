#pragma once

#include "OrvanJuce.h"

class ScriptHost;

// The script window's content: a code editor, an output box and the run,
// open and save buttons. On construction it makes sure the scripts folder
// holds "exemplo.js" and shows that file. Files are chosen through the
// program's Questions. Message thread only.
class ScriptEditor : public juce::Component
{
public:
    explicit ScriptEditor (ScriptHost& host);
    ~ScriptEditor() override;

    // Runs the whole text; the output box then shows "OK\n" and the log, or
    // the log ending in the error line.
    void runScript();
    // Asks for a script and shows it; cancelling or a missing file changes
    // nothing, and what is no regular file is refused with a message.
    void openFile();
    // Asks where to save; the file gets the extension ".js". A failed write
    // is reported and leaves the current file as it was.
    void saveFile();

    juce::CodeDocument& getDocument()               { return document; }
    juce::CodeEditorComponent& getCodeEditor();
    juce::String getOutputText() const              { return output.getText(); }
    const juce::File& getCurrentFile() const        { return currentFile; }

    bool keyPressed (const juce::KeyPress& key) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // Ctrl+Return, which runs the script.
    static bool isRunKey (const juce::KeyPress& key);

    // The code colours for the current theme: one hue per token type, each
    // at least 4.5:1 against the editor's background.
    static juce::CodeEditorComponent::ColourScheme colourScheme();

    void lookAndFeelChanged() override;

private:
    class CodeEditor;

    void load (const juce::File& file);
    void applyColours();

    ScriptHost& host;
    juce::CodeDocument document;
    juce::CPlusPlusCodeTokeniser tokeniser;
    std::unique_ptr<CodeEditor> codeEditor;
    juce::TextEditor output;
    juce::TextButton runButton, openButton, saveButton;
    juce::File currentFile;

    JUCE_DECLARE_NON_COPYABLE (ScriptEditor)
};
