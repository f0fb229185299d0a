/*
 * Tests ScriptEngine on its own, without a session: how arguments are converted on the way into a
 * native function, how results come back and how failures are worded. Each test registers native
 * functions on the object t, executes short scripts and reads what those functions wrote to the
 * record. The engine lives as long as the test, so the rows of a table share it and its globals;
 * the record is cleared before each row.
 */
#include "platform/Utf8.h"
#include "script/ScriptEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace
{
// An engine whose object `t` has a function `seen` that describes what its
// body received, one "type value" per argument, and a function `say` that
// writes its arguments to the record.
struct EngineFixture : ::testing::Test
{
    // Five seconds and 16 MB: limits far above what these scripts need, there to end a run that
    // hangs.
    ScriptEngine engine { "t", juce::RelativeTime::seconds (5.0), 16 << 20 };
    juce::StringArray said;

    // Names the type along with the value, so that a number 1 and a text "1" can't be mistaken for
    // each other.
    static juce::String describe (const juce::var& v)
    {
        if (v.isUndefined())
            return "undefined";
        if (v.isVoid())
            return "void";
        if (v.isBool())
            return juce::String ("flag ") + ((bool) v ? "true" : "false");
        if (v.isDouble())
        {
            // Six decimals with the tail cut off: 2.500000 becomes 2.5. Zeros and the point are
            // trimmed in two steps, so 10.000000 stops at "10." and then gives 10, not 1.
            const double d = v;
            return "number " + (std::isnan (d) ? juce::String ("NaN")
                                               : juce::String (d, 6).trimCharactersAtEnd ("0").trimCharactersAtEnd ("."));
        }
        return "text " + v.toString();
    }

    // The kinds hold one letter per argument: n for number, t for text, f for flag. A star lets
    // the letter before it apply to all further arguments.
    void addRecorder (const char* name, const char* kinds)
    {
        engine.addFunction (name, kinds, [this] (const juce::var::NativeFunctionArgs& a)
        {
            juce::StringArray parts;
            for (int i = 0; i < a.numArguments; ++i)
                parts.add (describe (a.arguments[i]));
            said.add (parts.joinIntoString (" | "));
            return juce::var::undefined();
        });
    }

    void addSay()
    {
        engine.addFunction ("say", "t*", [this] (const juce::var::NativeFunctionArgs& a)
        {
            juce::StringArray parts;
            for (int i = 0; i < a.numArguments; ++i)
                parts.add (a.arguments[i].toString());
            said.add (parts.joinIntoString (" "));
            return juce::var::undefined();
        });
    }
};

using ScriptEngineCalls = EngineFixture;

TEST_F (ScriptEngineCalls, ArgumentsReachTheBodyConvertedAsTheirKindsSay)
{
    addRecorder ("ntf", "ntf");
    addRecorder ("texts", "t*");
    addRecorder ("none", "");

    struct Case { const char* call; const char* seen; };
    // Missing arguments are not filled in: one given, one received. Surplus ones are dropped, so
    // five given to ntf arrive as three. An undefined stays undefined for n, but becomes text for
    // t and false for f.
    const Case cases[] = {
        { "t.ntf (' 2.5 ', 7, 'x')", "number 2.5 | text 7 | flag true" },
        { "t.ntf ('abc', 0.1 + 0.2, '')", "number NaN | text 0.30000000000000004 | flag false" },
        { "t.ntf (undefined, undefined, 0)", "undefined | text undefined | flag false" },
        { "t.ntf (null, null, null)", "number 0 | text null | flag false" },
        { "t.ntf ({ valueOf: function () { return 3; } }, { toString: function () { return 'obj'; } }, {})",
          "number 3 | text obj | flag true" },
        { "t.ntf (1)", "number 1" },
        { "t.ntf (1, 'a', true, 99, 100)", "number 1 | text a | flag true" },
        { "t.texts (1, null, [1, 2], true)", "text 1 | text null | text 1,2 | text true" },
        { "t.texts ()", "" },
        { "t.none (1, 2)", "" },
        { "t.ntf (1, 'a\\u00e7\\u00e3o')", "number 1 | text ação" },
    };

    for (const auto& c : cases)
    {
        said.clear();
        const auto result = engine.execute (c.call);
        ASSERT_TRUE (result.wasOk()) << c.call << ": " << result.getErrorMessage();
        // The recorder adds one entry per call, an empty one when there are no arguments, so this
        // shows that the body ran exactly once.
        ASSERT_EQ (said.size(), 1) << c.call;
        EXPECT_EQ (said[0], utf8 (c.seen)) << c.call;
    }
}

TEST_F (ScriptEngineCalls, ResultsReachTheScriptAsItsOwnValues)
{
    addSay();
    // Void and array results both reach the script as undefined. The 64-bit value, 2 to the power
    // of 40, must arrive as 1099511627776 and not be cut to 32 bits.
    const juce::var results[] = { juce::var::undefined(), juce::var(), 3, (juce::int64) 1 << 40, 2.5, true,
                                  false, utf8 ("ção"), juce::var (juce::Array<juce::var> { 1, 2 }) };
    for (size_t i = 0; i < std::size (results); ++i)
        engine.addFunction ("r" + juce::String ((int) i), "", [v = results[i]] (const auto&) { return v; });

    // The loop calls r0 to r8 by name, so its 9 must match the number of results above.
    const auto result = engine.execute ("for (var i = 0; i < 9; ++i) { var v = t['r' + i] (); t.say (typeof v, v); }");
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (said.joinIntoString ("|"), utf8 ("undefined undefined|undefined undefined|number 3|number 1099511627776|"
                                                "number 2.5|boolean true|boolean false|string ção|undefined undefined"));
}

TEST_F (ScriptEngineCalls, AFunctionsErrorCanBeCaughtAndIsTheWholeMessageWhenNot)
{
    addSay();
    // Native functions report errors by throwing a juce::String. An empty one gets a general text
    // with the function's name, and a C++ exception a text that hides its own words: "inner" must
    // not appear.
    engine.addFunction ("fail", "t", [] (const juce::var::NativeFunctionArgs& a) -> juce::var
    {
        throw utf8 ("Não deu: ") + a.arguments[0].toString() + ".";
    });
    engine.addFunction ("failEmpty", "", [] (const auto&) -> juce::var { throw juce::String(); });
    engine.addFunction ("crash", "", [] (const auto&) -> juce::var { throw std::runtime_error ("inner"); });

    struct Case { const char* code; const char* error; const char* said; };
    // A thrown text that nobody catches is the whole message, with no line number in front. An
    // error raised by the script's own code does get one, as the conversion row shows. An empty
    // expected error means that the run succeeded.
    const Case cases[] = {
        { "t.fail ('x'); t.say ('depois');", "Não deu: x.", "" },
        { "t.failEmpty ();", "t.failEmpty falhou.", "" },
        { "t.crash ();", "t.crash falhou por um erro interno.", "" },
        // A conversion that throws stops the call before its body runs.
        { "t.fail ({ toString: function () { throw new TypeError ('sem texto'); } });",
          "Linha 1: Erro de tipo: sem texto", "" },
        { "try { t.fail ('y'); } catch (e) { t.say (e.message, e instanceof Error); }", "", "Não deu: y. true" },
        { "try { t.crash (); } catch (e) { t.say (e.message); } finally { t.say ('fim'); }", "",
          "t.crash falhou por um erro interno.|fim" },
    };

    for (const auto& c : cases)
    {
        said.clear();
        const auto result = engine.execute (c.code);
        EXPECT_EQ (result.getErrorMessage(), utf8 (c.error)) << c.code;
        EXPECT_EQ (said.joinIntoString ("|"), utf8 (c.said)) << c.code;
    }
}
} // namespace
