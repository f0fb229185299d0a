#pragma once

#include "OrvanJuce.h"

#include <functional>
#include <memory>

// One run's JavaScript interpreter: ECMAScript 5.1 (var, functions, closures,
// try/catch/throw, switch, for-in, regular expressions, JSON, Math, Date),
// with one global object of native functions. No script can take the program
// down: a run fails with an error once it passes its time limit (checked
// inside loops and inside the built-ins that walk huge arrays), its memory
// limit, or the depth of nested calls the interpreter allows (a catchable
// RangeError, before the machine's stack runs out). Errors come back as
// Portuguese sentences.
class ScriptEngine
{
public:
    using Function = std::function<juce::var (const juce::var::NativeFunctionArgs&)>;

    // The global object's name; the run starts its clock when execute is called.
    ScriptEngine (const juce::String& objectName, juce::RelativeTime timeLimit, size_t memoryLimitBytes);
    ~ScriptEngine();

    // A function of the global object. The arguments reach the
    // body converted as the script's own operators would, one letter of kinds
    // per argument: 'n' a number (undefined is left undefined, which reads 0),
    // 't' a text, 'f' a flag (true or false); a final '*' converts every
    // further argument as the letter before it. Arguments past the kinds are
    // dropped. A juce::String thrown by the body becomes the script's error
    // with that text, which the script may catch; left uncaught, it is the
    // run's error word for word.
    void addFunction (const juce::String& name, const char* kinds, Function body);

    // Runs the code with the globals that earlier runs left, under a time
    // limit of its own; the result's message is the error the user reads.
    juce::Result execute (const juce::String& code);

    struct State;

private:
    std::unique_ptr<State> state;

    JUCE_DECLARE_NON_COPYABLE (ScriptEngine)
};
