#include "script/ScriptEngine.h"

#include "platform/Utf8.h"
#include "script/ScriptErrors.h"
#include "script/duktape/DuktapeHeap.h"

#include <cmath>
#include <string>
#include <vector>

// The interpreter leaves a failing call with a long jump through the frames
// below it. So the frames it may jump through (the native call and the runs
// handed to it) hold nothing that needs destroying: what they build lives in
// the state, and the C++ work happens in calls that have returned before the
// interpreter is called again.
struct ScriptEngine::State
{
    struct Native
    {
        juce::String name;
        std::string kinds;
        Function body;
    };

    enum class Outcome { nothing, number, flag, text, error };

    juce::String objectName;
    double seconds = 0.0;
    OrvanDuktapeLimits limits {};
    duk_context* ctx = nullptr;
    std::vector<Native> natives;
    juce::String source;

    // What the native call in progress gives back.
    Outcome outcome = Outcome::nothing;
    double number = 0.0;
    juce::String text;

    void invoke (const Native& native, duk_idx_t count);
    juce::String failure();
};

namespace
{
// Marks the errors that the native functions raise: their text is the whole
// message.
const char* const nativeErrorKey = DUK_HIDDEN_SYMBOL ("orvanNative");

ScriptEngine::State& stateOf (duk_context* ctx)
{
    return *static_cast<ScriptEngine::State*> (orvan_duktape_limits (ctx)->owner);
}

bool repeatsLast (const std::string& kinds)
{
    return ! kinds.empty() && kinds.back() == '*';
}

char kindAt (const std::string& kinds, size_t i)
{
    const size_t fixed = repeatsLast (kinds) ? kinds.size() - 1 : kinds.size();
    if (i < fixed)
        return kinds[i];
    return repeatsLast (kinds) && fixed > 0 ? kinds[fixed - 1] : 0;
}

// Conversions as the script's own operators make them; they may run the
// script's toString and valueOf, and so may throw.
void convert (duk_context* ctx, duk_idx_t i, char kind)
{
    if (kind == 'n' && ! duk_is_undefined (ctx, i))
        duk_to_number (ctx, i);
    else if (kind == 't')
        duk_to_string (ctx, i);
    else if (kind == 'f')
        duk_to_boolean (ctx, i);
}

juce::var valueAt (duk_context* ctx, duk_idx_t i)
{
    switch (duk_get_type (ctx, i))
    {
        case DUK_TYPE_NUMBER: return duk_get_number (ctx, i);
        case DUK_TYPE_BOOLEAN: return duk_get_boolean (ctx, i) != 0;
        case DUK_TYPE_UNDEFINED: return juce::var::undefined();
        case DUK_TYPE_STRING:
        {
            duk_size_t bytes = 0;
            const char* text = duk_get_lstring (ctx, i, &bytes);
            return juce::String::fromUTF8 (text, (int) bytes);
        }
        default: return {};
    }
}

juce::String stringAt (duk_context* ctx, duk_idx_t i)
{
    duk_size_t bytes = 0;
    const char* text = duk_get_lstring (ctx, i, &bytes);
    return text != nullptr ? juce::String::fromUTF8 (text, (int) bytes) : juce::String();
}

duk_ret_t callNative (duk_context* ctx)
{
    auto& state = stateOf (ctx);
    const auto& native = state.natives[(size_t) duk_get_current_magic (ctx)];

    duk_idx_t count = duk_get_top (ctx);
    if (! repeatsLast (native.kinds))
        count = std::min (count, (duk_idx_t) native.kinds.size());
    duk_set_top (ctx, count);

    for (duk_idx_t i = 0; i < count; ++i)
        convert (ctx, i, kindAt (native.kinds, (size_t) i));

    state.invoke (native, count);

    switch (state.outcome)
    {
        case ScriptEngine::State::Outcome::nothing: return 0;
        case ScriptEngine::State::Outcome::number: duk_push_number (ctx, state.number); return 1;
        case ScriptEngine::State::Outcome::flag: duk_push_boolean (ctx, state.number != 0.0); return 1;
        case ScriptEngine::State::Outcome::text:
            duk_push_lstring (ctx, state.text.toRawUTF8(), state.text.getNumBytesAsUTF8());
            return 1;
        case ScriptEngine::State::Outcome::error: break;
    }

    duk_push_error_object (ctx, DUK_ERR_ERROR, "%s", state.text.toRawUTF8());
    duk_push_true (ctx);
    duk_put_prop_string (ctx, -2, nativeErrorKey);
    return duk_throw (ctx);
}

duk_ret_t runScript (duk_context* ctx, void* udata)
{
    auto& state = *static_cast<ScriptEngine::State*> (udata);

    duk_push_global_object (ctx);
    // The interpreter's own object (its collector, coroutines, error hooks)
    // is no part of what a script is given.
    duk_del_prop_string (ctx, -1, "Duktape");

    duk_push_object (ctx);
    for (size_t i = 0; i < state.natives.size(); ++i)
    {
        duk_push_c_function (ctx, callNative, DUK_VARARGS);
        duk_set_magic (ctx, -1, (duk_int_t) i);
        duk_put_prop_string (ctx, -2, state.natives[i].name.toRawUTF8());
    }
    duk_put_prop_string (ctx, -2, state.objectName.toRawUTF8());
    duk_pop (ctx);

    duk_push_string (ctx, "script");
    duk_compile_lstring_filename (ctx, 0, state.source.toRawUTF8(), state.source.getNumBytesAsUTF8());
    duk_call (ctx, 0);
    return 1;
}

// Replaces the error with four values: its type name, its message, its line
// (0 when unknown) and whether a native function raised it. Reading them may
// run the script's getters, which may throw in turn.
duk_ret_t describeError (duk_context* ctx, void*)
{
    if (duk_is_error (ctx, 0))
    {
        duk_get_prop_string (ctx, 0, "name");
        duk_to_string (ctx, -1);
        duk_get_prop_string (ctx, 0, "message");
        duk_to_string (ctx, -1);
        duk_get_prop_string (ctx, 0, "lineNumber");
        duk_push_int (ctx, duk_is_number (ctx, -1) ? duk_get_int (ctx, -1) : 0);
        duk_remove (ctx, -2);
        duk_get_prop_string (ctx, 0, nativeErrorKey);
        duk_to_boolean (ctx, -1);
    }
    else
    {
        duk_push_string (ctx, "");
        duk_dup (ctx, 0);
        duk_to_string (ctx, -1);
        duk_push_int (ctx, 0);
        duk_push_false (ctx);
    }

    return 4;
}

// "20 segundos", "0,3 segundo"
juce::String secondsText (double seconds)
{
    auto text = juce::String (seconds, 1).replaceCharacter ('.', ',');
    if (text.endsWith (",0"))
        text = text.dropLastCharacters (2);
    return text + (seconds < 2.0 ? " segundo" : " segundos");
}
} // namespace

void ScriptEngine::State::invoke (const Native& native, duk_idx_t count)
{
    outcome = Outcome::nothing;
    text.clear();

    try
    {
        juce::Array<juce::var> arguments;
        for (duk_idx_t i = 0; i < count; ++i)
            arguments.add (valueAt (ctx, i));

        const auto result = native.body (juce::var::NativeFunctionArgs ({}, arguments.begin(), arguments.size()));

        if (result.isBool())
        {
            outcome = Outcome::flag;
            number = (bool) result ? 1.0 : 0.0;
        }
        else if (result.isInt() || result.isInt64() || result.isDouble())
        {
            outcome = Outcome::number;
            number = (double) result;
        }
        else if (result.isString())
        {
            outcome = Outcome::text;
            text = result.toString();
        }
    }
    catch (const juce::String& message)
    {
        outcome = Outcome::error;
        text = message.isNotEmpty() ? message : objectName + "." + native.name + utf8 (" falhou.");
    }
    catch (...)
    {
        outcome = Outcome::error;
        text = objectName + "." + native.name + utf8 (" falhou por um erro interno.");
    }
}

juce::String ScriptEngine::State::failure()
{
    const auto timeText = [this] {
        return utf8 ("O script foi interrompido: passou do tempo limite de ") + secondsText (seconds) + ".";
    };
    const auto memoryText = [this] {
        return utf8 ("O script foi interrompido: passou do limite de memória de ")
               + juce::String ((juce::int64) (limits.memoryLimit >> 20)) + " MB.";
    };

    // Past the deadline nothing of the script runs any more, not even the
    // getters of what it threw.
    if (limits.timedOut)
        return timeText();

    if (duk_safe_call (ctx, describeError, nullptr, 1, 4) != DUK_EXEC_SUCCESS)
    {
        duk_pop_n (ctx, 4);  // the new error and three undefined
        if (limits.timedOut)
            return timeText();
        return limits.memoryRefused ? memoryText() : utf8 ("O script falhou com um erro que não pôde ser lido.");
    }

    const auto name = stringAt (ctx, -4);
    const auto message = stringAt (ctx, -3);
    const int line = duk_get_int (ctx, -2);
    const bool fromNative = duk_get_boolean (ctx, -1) != 0;
    duk_pop_n (ctx, 4);

    if (limits.timedOut)
        return timeText();
    if (fromNative)
        return message;
    if (limits.memoryRefused && (message == "alloc failed" || name == "DoubleError"))
        return memoryText();
    return ScriptErrors::describe (name, message, line);
}

ScriptEngine::ScriptEngine (const juce::String& objectName, juce::RelativeTime timeLimit, size_t memoryLimitBytes)
    : state (std::make_unique<State>())
{
    state->objectName = objectName;
    state->seconds = timeLimit.inSeconds();
    state->limits.deadline = HUGE_VAL;
    state->limits.memoryLimit = memoryLimitBytes;
    state->limits.owner = state.get();
    state->ctx = orvan_duktape_create_heap (&state->limits);
}

ScriptEngine::~ScriptEngine()
{
    if (state->ctx == nullptr)
        return;

    // Tearing down the heap must not be refused anything.
    state->limits.timedOut = 0;
    state->limits.deadline = HUGE_VAL;
    state->limits.memoryLimit = SIZE_MAX;
    duk_destroy_heap (state->ctx);
}

void ScriptEngine::addFunction (const juce::String& name, const char* kinds, Function body)
{
    state->natives.push_back ({ name, kinds, std::move (body) });
}

juce::Result ScriptEngine::execute (const juce::String& code)
{
    if (state->ctx == nullptr)
        return juce::Result::fail (utf8 ("Não foi possível iniciar o interpretador de scripts."));

    state->source = code;
    state->limits.timedOut = 0;
    state->limits.memoryRefused = 0;
    state->limits.deadline = orvan_duktape_now() + state->seconds;

    if (duk_safe_call (state->ctx, runScript, state.get(), 0, 1) == DUK_EXEC_SUCCESS)
    {
        duk_pop (state->ctx);
        return juce::Result::ok();
    }

    auto message = state->failure();
    return juce::Result::fail (message);
}
