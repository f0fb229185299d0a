#pragma once

#include "OrvanJuce.h"

class ScriptHost;
class ScriptEditor;

// The top-level "Scripts" window around one ScriptEditor. Closing only hides
// it, so the text, the current file and the last output stay.
class ScriptWindow : public juce::DocumentWindow
{
public:
    explicit ScriptWindow (ScriptHost& host);

    ScriptEditor& getEditor();

    void closeButtonPressed() override;
};
