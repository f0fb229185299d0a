/*
 * Tests ScriptHost, which runs a script against a session and exposes the project to it as the
 * object orvan. A test calls run or logOf, then checks the returned text, the project tree and the
 * undo history. The text holds the logged lines, followed by one ERRO line if the run failed. The
 * cases cover logging and errors, the limits on time, memory and nesting, and the single orvan
 * functions with their clamping and bad indices. The limits set on a host stay for its later runs.
 */
#include "TestBuilders.h"
#include "model/SessionTestSupport.h"
#include "script/ScriptFolder.h"
#include "script/ScriptHost.h"
#include "ui/TextFormats.h"

namespace
{
// The members depend on each other in this order: the session uses the engine and the host uses
// the session. Destruction runs the other way round, so nothing outlives what it refers to.
struct ScriptFixture : ::testing::Test
{
    sessiontest::FakeEngine engine;
    Session session { &engine, nullptr };
    ScriptHost host { session };
    juce::String output;

    // Asks the session each time instead of keeping the tree, because the shown project can change
    // when a tab is closed. The undo manager below is fetched anew for the same reason.
    juce::ValueTree project() { return session.getProject(); }
    juce::ValueTree track (int i) { return getTracks (project()).getChild (i); }
    juce::UndoManager& undo() { return *session.getUndoManager(); }

    // Runs the code and gives what it logged (with an error line, if any).
    juce::String logOf (const juce::String& code)
    {
        // The result of run is dropped: a failure shows as an ERRO line in the text, which then
        // doesn't match what the test expects.
        host.run (code, output);
        return output;
    }

    // Goes straight to the tree without an undo manager, so the set-up leaves no step in the
    // history.
    void addItem (int trackIndex, double start, double length)
    {
        track (trackIndex).appendChild (createItem ("/x.wav", start, length), nullptr);
    }
};

//==============================================================================
using ScriptRun = ScriptFixture;

TEST_F (ScriptRun, AnEmptyScriptSucceedsSilentlyWithoutAnUndoStep)
{
    // Cleared first, so that canUndo speaks for this run alone.
    undo().clearUndoHistory();
    EXPECT_TRUE (host.run ({}, output));
    EXPECT_EQ (output, "");
    EXPECT_FALSE (undo().canUndo());
}

TEST_F (ScriptRun, LogJoinsItsValuesIntoOneLine)
{
    juce::StringArray lines;
    // The callback gets each line without its line break, while the collected output has one after
    // each line.
    host.onLogLine = [&lines] (const juce::String& line) { lines.add (line); };

    EXPECT_EQ (logOf ("orvan.log();"), "\n");
    EXPECT_EQ (logOf ("orvan.log (4, 'x');"), "4 x\n");
    EXPECT_EQ (logOf (utf8 ("orvan.log ('a', 'ção', 2.5); orvan.log ('b');")), utf8 ("a ção 2.5\nb\n"));
    // The empty first entry comes from the log call without arguments, which still counts as a
    // line.
    EXPECT_EQ (lines.joinIntoString ("|"), utf8 ("|4 x|a ção 2.5|b"));
}

TEST_F (ScriptRun, FailuresEndWithAnErrorLineAfterWhatWasLogged)
{
    // Nothing runs when the text does not parse.
    EXPECT_FALSE (host.run ("orvan.log ('antes'); var = ;", output));
    // The error comes first in the output: the log call stands before the bad statement but never
    // ran.
    EXPECT_TRUE (output.startsWith ("ERRO: Linha 1: ")) << output;

    struct Case { const char* code; const char* error; };
    // 0 / 0 is NaN in the script. The first two rows leave the wording open, the third fixes it
    // along with the function's name and the argument's number, counted from 1.
    const Case cases[] = {
        { "orvan.log ('antes'); orvan.naoExiste();", "ERRO: " },
        { "orvan.log ('antes'); naoExiste (1);", "ERRO: " },
        { "orvan.log ('antes'); orvan.setBpm (0 / 0);", "ERRO: orvan.setBpm: o argumento 1 precisa ser um número finito.\n" },
    };

    for (const auto& c : cases)
    {
        EXPECT_FALSE (host.run (c.code, output)) << c.code;
        EXPECT_TRUE (output.startsWith ("antes\n" + utf8 (c.error))) << output;
        EXPECT_TRUE (output.endsWith ("\n")) << output;
        EXPECT_EQ (output.trimEnd().indexOf ("\n"), 5) << output;  // one line after the log
    }
}

TEST_F (ScriptRun, AnEndlessLoopIsStoppedAndItsEditsAreOneUndoStep)
{
    // Short enough for a quick test, yet long enough for the three calls before the loop to
    // finish.
    host.setTimeLimit (juce::RelativeTime::milliseconds (300));
    undo().clearUndoHistory();

    const auto started = juce::Time::getMillisecondCounter();
    EXPECT_FALSE (host.run (utf8 ("orvan.addTrack ('A'); orvan.setBpm (90); orvan.log ('laço'); while (true) {}"), output));
    // Far above the 300 ms limit, to leave room for a slow machine. The counter is unsigned, so
    // the difference is right even if it wraps between the two readings.
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 5000u);

    EXPECT_TRUE (output.startsWith (utf8 ("laço\nERRO: "))) << output;
    // The limit is given in seconds with a decimal comma, so 300 ms reads as 0,3.
    EXPECT_EQ (output, utf8 ("laço\nERRO: O script foi interrompido: passou do tempo limite de 0,3 segundo.\n"));
    // The edits made before the stop are kept, not rolled back.
    EXPECT_EQ (getTracks (project()).getNumChildren(), 1);
    EXPECT_EQ (undo().getUndoDescription(), "Script");

    // This one undo must take back both the track and the tempo, which returns from 90 to 120.
    // That nothing is left to undo afterwards shows the run made a single step.
    undo().undo();
    EXPECT_EQ (getTracks (project()).getNumChildren(), 0);
    EXPECT_EQ ((double) project()[IDs::bpm], 120.0);
    EXPECT_FALSE (undo().canUndo());
}

TEST_F (ScriptRun, EveryRunStartsWithFreshGlobals)
{
    EXPECT_TRUE (host.run ("var contador = 5;", output));
    EXPECT_EQ (logOf ("orvan.log (typeof contador);"), "undefined\n");
}

TEST_F (ScriptRun, TheExampleScriptBuildsItsProject)
{
    // Runs the same text that a first start writes to disk, so the example can't stop working
    // unnoticed.
    EXPECT_TRUE (host.run (ScriptFolder::exampleText(), output)) << output;
    EXPECT_EQ (output, "Trilhas no projeto: 4\n");
    EXPECT_EQ (getTracks (project()).getNumChildren(), 4);
    EXPECT_EQ (track (3)[IDs::name].toString(), "Voz");

    juce::StringArray markers;
    // A marker has a time and a region a start, hence the fallback. A marker has no end, which
    // reads as 0.
    for (const auto& m : getMarkers (project()))
        markers.add (m.getType().toString() + " " + m[IDs::name].toString() + " "
                     + juce::String ((int) m.getProperty (IDs::time, m[IDs::start])) + " " + juce::String ((int) m[IDs::end]));
    // At the project's 120 bpm a bar of four beats lasts 4 * 60 / 120 = 2 s. Verso at bar 8 is
    // therefore at 16 s, and Refrao runs from 8 * 2 * 2 = 32 s to 24 * 2 = 48 s.
    EXPECT_EQ (markers.joinIntoString ("|"), "MARKER Intro 0 0|MARKER Verso 16 0|REGION Refrao 32 48");
}

TEST_F (ScriptRun, TheLanguageIsEcmaScript51)
{
    // Covers for-in, switch, a regular expression with a callback, JSON, sort and map, try and
    // catch, and closures. In the replace, the matched texts '12' and '7' turn into numbers when
    // multiplied, giving 24 and 14. The counter is called twice before its value is logged, hence
    // the 2.
    const char* code = R"(
        var tipos = [];
        var valores = { a: 1, b: 'dois', c: [3] };
        for (var k in valores)
            switch (typeof valores[k]) {
                case 'number': tipos.push (k + ':n'); break;
                case 'string': tipos.push (k + ':t'); break;
                default: tipos.push (k + ':o');
            }
        orvan.log (tipos.join (' '));
        orvan.log ('Faixa 12 e 7'.replace (/\d+/g, function (n) { return n * 2; }));
        orvan.log (JSON.stringify ({ x: [1, 'y'] }), [3, 1, 2].sort ().map (function (n) { return n * n; }));
        try { orvan.setBpm (1 / 0); } catch (e) { orvan.log ('pego:', e.message); }
        function contador () { var n = 0; return function () { return ++n; }; }
        var c = contador (); c (); orvan.log (c (), typeof undefined, null === undefined);
    )";

    ASSERT_TRUE (host.run (code, output)) << output;
    // A caught orvan error carries the same text that an uncaught one puts after ERRO.
    EXPECT_EQ (output, utf8 ("a:n b:t c:o\nFaixa 24 e 14\n{\"x\":[1,\"y\"]} 1,4,9\n"
                             "pego: orvan.setBpm: o argumento 1 precisa ser um número finito.\n2 undefined false\n"));
}

//==============================================================================
// Scripts that would run out of stack, memory or time end as a failed run
// with its error line; the program goes on, and so does the project.
using ScriptLimits = ScriptFixture;

TEST_F (ScriptLimits, RunawayScriptsFailAndTheProjectSurvives)
{
    // Recursion without an end must stop at the engine's nesting limit with a script error, before
    // it can exhaust the program's own stack.
    const auto tooDeep = utf8 ("Erro de intervalo: chamadas aninhadas demais (uma recursão sem fim?).");
    const auto outOfTime = utf8 ("O script foi interrompido: passou do tempo limite de 1 segundo.");
    const auto outOfMemory = utf8 ("O script foi interrompido: passou do limite de memória de 4 MB.");

    // The time-outs run under a shorter limit, the memory cases under a
    // smaller one, which they reach sooner.
    struct Case { const char* what; const char* code; juce::String error; double seconds = 20.0; size_t memory = 256 << 20; };
    const Case cases[] = {
        { "endless recursion", "function f (n) { return 1 + f (n + 1); } f (0);", "Linha 2: " + tooDeep },
        { "mutual recursion", "function a (n) { return 1 + b (n); } function b (n) { return 1 + a (n); } a (0);",
          "Linha 2: " + tooDeep },
        { "recursion through orvan's conversions",
          "var o = { toString: function () { orvan.setTrackName (0, o); return 'x'; } }; orvan.log (o);",
          "Linha 2: " + tooDeep },
        { "recursion through the built-ins' callbacks", "[1].map (function f () { return [1].map (f); });",
          "Linha 2: " + tooDeep },
        { "recursion through a getter",
          "var o = {}; Object.defineProperty (o, 'x', { get: function () { return this.x; } }); o.x;",
          "Linha 2: " + tooDeep },
        { "endless tail call", "function f (n) { return f (n + 1); } f (0);", outOfTime, 1.0 },
        { "a time-out caught and ignored", "for (;;) { try { for (;;) {} } catch (e) {} }", outOfTime, 1.0 },
        { "a built-in walking a sparse array", "var a = []; a.length = 4294967295; a.forEach (function () {});",
          outOfTime, 1.0 },
        { "a join of four billion", "var a = []; a.length = 4294967295; a.join ('x');", outOfTime, 1.0 },
        { "a huge string", "var s = 'x'; for (;;) s += s;", outOfMemory, 20.0, 4 << 20 },
        { "a huge array", "var a = []; for (;;) a.push (a.length);", outOfMemory, 20.0, 4 << 20 },
        { "arrays nested without end", "var a = []; for (;;) a = [a];", outOfMemory, 20.0, 4 << 20 },
        { "a log without end", "var linha = new Array (1001).join ('x'); for (;;) orvan.log (linha);",
          utf8 ("orvan.log: o registro do script passou de 1 MB.") },
        { "code nested too deep", "eval (new Array (100000).join ('(') + '1');",
          utf8 ("Linha 1: Erro de intervalo: código aninhado demais.") },
        { "JSON nested too deep", "JSON.parse (new Array (100000).join ('['));",
          utf8 ("Linha 2: Erro de intervalo: valores aninhados demais no texto.") },
        { "a regular expression that backtracks", "/(a*)*b/.test (new Array (50).join ('a'));",
          utf8 ("Linha 2: Erro de intervalo: a expressão regular passou do limite de recursão.") },
    };

    // Made once for all cases. Each pass renames this track and undoes that again, so the next
    // pass finds the name Antes.
    orvantest::addTrack (session, "Antes", false);

    for (const auto& c : cases)
    {
        // With the history empty, the undo further down can take back nothing but this run.
        undo().clearUndoHistory();
        // Both limits are set in each pass, since the host keeps the values of the pass before.
        host.setTimeLimit (juce::RelativeTime::seconds (c.seconds));
        host.setMemoryLimit (c.memory);
        const auto started = juce::Time::getMillisecondCounter();

        EXPECT_FALSE (host.run (juce::String ("orvan.setTrackName (0, 'Durante');\n") + c.code, output)) << c.what;
        const auto lines = juce::StringArray::fromLines (output.trimEnd());
        // Just the last line is compared, because the log case has its many logged lines in front
        // of the error.
        EXPECT_EQ (lines[lines.size() - 1], "ERRO: " + c.error) << c.what;
        // The log itself stays within its limit; the 100 bytes are room for the error line.
        EXPECT_LE (output.getNumBytesAsUTF8(), ScriptHost::maxLogBytes + 100) << c.what;
        EXPECT_LT (juce::Time::getMillisecondCounter() - started, 15000u) << c.what;  // no case waits for 20 s

        // The edit before the runaway is kept, as one step.
        EXPECT_EQ (track (0)[IDs::name].toString(), "Durante") << c.what;
        // One undo brings the old name back, so the stopped run closed its undo step properly.
        undo().undo();
        EXPECT_EQ (track (0)[IDs::name].toString(), "Antes") << c.what;
        // A further run on the same host, still under the same limits, must work as if nothing had
        // happened.
        EXPECT_EQ (logOf ("orvan.log (orvan.trackCount (), orvan.trackName (0));"), "1 Antes\n") << c.what;
    }
}

TEST_F (ScriptLimits, DeepRecursionThatEndsRuns)
{
    orvantest::addTrack (session, "A", false);
    // The second script needs an even start: b has no end test, so an odd number would pass zero
    // inside b and never stop. The third adds 1 for each of 19999 calls to a track count of 1,
    // which also gives 20000, and calls into orvan at each level.
    const char* scripts[] = {
        "function f (n) { return n == 0 ? 0 : 1 + f (n - 1); } orvan.log (f (20000));",
        "function a (n) { return n == 0 ? 0 : 1 + b (n - 1); } function b (n) { return 1 + a (n - 1); } orvan.log (a (20000));",
        "function f (n) { orvan.setVolume (0, -n / 1000); return n == 0 ? orvan.trackCount () : 1 + f (n - 1); }"
        " orvan.log (f (19999));",
    };

    for (const auto* code : scripts)
        EXPECT_EQ (logOf (code), "20000\n") << code;
    // The deepest call comes last with n = 0, so the volume ends at 0 dB, which is a gain of 1.
    EXPECT_EQ ((double) track (0)[IDs::volume], 1.0);
}

// No limit is set here, so this checks the one a new host starts with: 256 MB.
TEST_F (ScriptLimits, TheMemoryLimitStopsAHugeStringFromTheFirstRun)
{
    EXPECT_FALSE (host.run ("var s = 'x'; for (;;) s += s;", output));
    EXPECT_EQ (output, utf8 ("ERRO: O script foi interrompido: passou do limite de memória de 256 MB.\n"));
    // The host must recover from having filled its memory and run the next script normally.
    EXPECT_EQ (logOf ("orvan.log ('depois');"), "depois\n");
}

//==============================================================================
using ScriptFunctions = ScriptFixture;

TEST_F (ScriptFunctions, VolumesAndTempoAreConvertedAndClamped)
{
    orvantest::addTrack (session, "A", false);

    struct Volume { const char* db; double gain; };
    // Decibels become gain by 10 to the power of dB / 20, so 6 dB gives 1.995262. At -100 dB and
    // below the gain is exactly 0, and at the top it stops at 4.
    for (auto [db, gain] : { Volume { "-100", 0.0 }, { "-150", 0.0 }, { "0", 1.0 }, { "6", 1.995262 }, { "1000", 4.0 } })
    {
        ASSERT_TRUE (host.run (juce::String ("orvan.setVolume (0, ") + db + ");", output)) << output;
        EXPECT_NEAR ((double) track (0)[IDs::volume], gain, 1e-5) << db;
    }

    struct Tempo { const char* code; double bpm; };
    // setBpm keeps to 20 to 400, while a tempo change may go up to 960. The change at -5 is moved
    // to time 0, where it sets the project's own tempo instead of adding a point to the map.
    for (auto [code, bpm] : { Tempo { "orvan.setBpm (10)", 20.0 }, { "orvan.setBpm (1000)", 400.0 },
                              { "orvan.setBpm (97.5)", 97.5 }, { "orvan.addTempoChange (-5, 2000)", 960.0 } })
    {
        ASSERT_TRUE (host.run (code, output)) << output;
        EXPECT_EQ ((double) project()[IDs::bpm], bpm) << code;
    }
    EXPECT_FALSE (project().getChildWithName (IDs::TEMPOMAP).isValid());  // the change went to time 0

    // The 960 is left over from the last row above. The pan of -7 stops at -1, fully to the left.
    EXPECT_EQ (logOf ("orvan.setPan (0, -7); orvan.log (orvan.bpm());"), "960\n");
    EXPECT_EQ ((double) track (0)[IDs::pan], -1.0);
}

TEST_F (ScriptFunctions, TempoQueriesFollowTheTempoMap)
{
    // The fourth argument, the lower number of the time signature, is left out and must come out
    // as 4.
    ASSERT_TRUE (host.run ("orvan.addTempoChange (4, 60, 3);", output)) << output;  // bar 2 at 120 bpm 4/4
    const auto tempo = project().getChildWithName (IDs::TEMPOMAP).getChild (0);
    EXPECT_EQ ((int) tempo[IDs::timeSigNum], 3);
    EXPECT_EQ ((int) tempo[IDs::timeSigDen], 4);

    // Bars count from 1. At 120 bpm in 4/4 a bar lasts 2 s, so bar 3 starts at 4 s, right at the
    // change, and bar 0 lies at -2. From there a bar has three beats of 1 s, which puts bar 4 at 4
    // + 3 = 7.
    EXPECT_EQ (logOf ("orvan.log (orvan.barToTime (1), orvan.barToTime (0), orvan.barToTime (3), orvan.barToTime (4));"),
               "0 -2 4 7\n");
    // A change holds from its own time on: 3.999 still has the old tempo, 4 has the new one.
    EXPECT_EQ (logOf ("orvan.log (orvan.bpmAt (0), orvan.bpmAt (3.999), orvan.bpmAt (4), orvan.bpmAt (100));"),
               "120 120 60 60\n");
}

TEST_F (ScriptFunctions, ItemsTracksAndBadIndices)
{
    orvantest::addTrack (session, "A", false);
    orvantest::addTrack (session, "B", false);
    track (0).appendChild (juce::ValueTree (IDs::FXCHAIN), nullptr);  // not counted as an item
    addItem (0, 1.0, 2.0);
    addItem (0, 5.0, 1.5);

    // The project's length is the end of its last item, 5 + 1.5 = 6.5.
    EXPECT_EQ (logOf ("orvan.log (orvan.trackCount(), orvan.trackName (1), orvan.itemCount (0), orvan.itemStart (0, 1),"
                      " orvan.itemLength (0, 1), orvan.projectLength());"),
               "2 B 2 5 1.5 6.5\n");

    // Item 1 is moved to the front first, its -3 becoming 0, yet index 0 still means the same item
    // afterwards. Indices follow the order in the tree, not the order in time.
    ASSERT_TRUE (host.run ("orvan.moveItem (0, 1, -3); orvan.moveItem (0, 0, 2.5);", output)) << output;
    EXPECT_EQ ((double) ScriptHost::itemOfTrack (track (0), 1)[IDs::start], 0.0);
    EXPECT_EQ ((double) ScriptHost::itemOfTrack (track (0), 0)[IDs::start], 2.5);

    // A bad index doesn't stop the script: names and times read as undefined, and a count as 0.
    EXPECT_EQ (logOf ("orvan.log (typeof orvan.trackName (2), orvan.itemCount (9), typeof orvan.itemStart (0, 2),"
                      " typeof orvan.itemLength (5, 0), typeof orvan.trackName (-1));"),
               "undefined 0 undefined undefined undefined\n");

    // A deep copy, since a plain ValueTree would share the data and change along with the project.
    // The calls below must be ignored without an error, even with an index of 1e12, which doesn't
    // fit into an int.
    const auto before = project().createCopy();
    ASSERT_TRUE (host.run ("orvan.setVolume (2, 0); orvan.setTrackName (-1, 'x'); orvan.setMute (7, true);"
                           " orvan.setSolo (2, 1); orvan.setPan (9, 0); orvan.moveItem (0, 2, 9); orvan.moveItem (1, 0, 9);"
                           " orvan.setTrackName (1e12, 'y');", output)) << output;
    EXPECT_TRUE (project().isEquivalentTo (before));

    // An index loses its fraction, so 1.9 means track 1. Flags follow the language's own truth
    // rules: 1 and 'sim' both count as true. addTrack returns the new track's index, hence 2 and
    // 3.
    ASSERT_TRUE (host.run ("orvan.setTrackName (1.9, 'Baixo'); orvan.setMute (1, 1); orvan.setSolo (1, 'sim');"
                           " orvan.log (orvan.addTrack (''), orvan.addTrack ('C'));", output)) << output;
    EXPECT_EQ (output, "2 3\n");
    EXPECT_EQ (track (1)[IDs::name].toString(), "Baixo");
    EXPECT_TRUE ((bool) track (1)[IDs::mute]);
    EXPECT_TRUE ((bool) track (1)[IDs::solo]);
    // A track added with an empty name is given one.
    EXPECT_TRUE (track (2)[IDs::name].toString().isNotEmpty());
}

TEST_F (ScriptFunctions, NonFiniteNumbersStopTheScriptAndChangeNothing)
{
    orvantest::addTrack (session, "A", false);
    addItem (0, 1.0, 2.0);
    // Each row is a script of its own, because the first bad number ends the run.
    const char* calls[] = {
        "orvan.setVolume (0, 0 / 0)", "orvan.setVolume (0, 1 / 0)", "orvan.setPan (0, 0 / 0)",
        "orvan.setBpm (0 / 0)", "orvan.setBpm (-1 / 0)", "orvan.addTempoChange (0 / 0, 100)",
        "orvan.addTempoChange (3, 1 / 0)", "orvan.moveItem (0, 0, 0 / 0)", "orvan.addMarker (1 / 0, 'x')",
        "orvan.addRegion (0, 1 / 0, 'x')", "orvan.setCursor (0 / 0)",
    };

    double cursor = 1.0;
    // Set so that setCursor really has somewhere to write; otherwise an unchanged cursor would
    // prove nothing.
    host.setCursorTime = [&cursor] (double t) { cursor = t; };

    for (const auto* call : calls)
    {
        const auto before = project().createCopy();
        EXPECT_FALSE (host.run (call, output)) << call;
        EXPECT_TRUE (output.startsWith ("ERRO: orvan.")) << output;
        EXPECT_TRUE (output.contains (utf8 ("precisa ser um número finito."))) << output;
        // Compared after each call, so that a half-made edit, such as a region with a start but no
        // end, would be found.
        EXPECT_TRUE (project().isEquivalentTo (before)) << call;
    }
    EXPECT_EQ (cursor, 1.0);
}

TEST_F (ScriptFunctions, CursorAndActionUseTheCallbacksWhenSet)
{
    // Without callbacks the cursor reads 0, setting it has no effect, and an action reports false.
    EXPECT_EQ (logOf ("orvan.setCursor (5); orvan.log (orvan.cursor(), orvan.action ('Gravar'));"), "0 false\n");

    double cursor = 2.5;
    juce::StringArray actions;
    // The callbacks share the local variable, so the script reads back what it has just set.
    host.getCursorTime = [&cursor] { return cursor; };
    host.setCursorTime = [&cursor] (double t) { cursor = t; };
    host.invokeAction = [&actions] (const juce::String& name) { actions.add (name); return name == "Gravar"; };

    // A cursor before the start is moved to 0. What invokeAction returns is passed on to the
    // script, true for the known name and false for the other.
    EXPECT_EQ (logOf ("orvan.log (orvan.cursor()); orvan.setCursor (-4); orvan.log (orvan.cursor());"
                      " orvan.setCursor (7.25); orvan.log (orvan.action ('Gravar'), orvan.action ('nada'));"),
               "2.5\n0\ntrue false\n");
    EXPECT_EQ (cursor, 7.25);
    // The unknown name was handed over as well: the host leaves it to the callback to decide which
    // actions exist.
    EXPECT_EQ (actions.joinIntoString ("|"), "Gravar|nada");
}

TEST_F (ScriptFunctions, ImportFileNeedsAnAbsolutePathToAReadableFile)
{
    orvantest::TempFolder folder;
    const auto wav = folder.child ("tom.wav");
    ASSERT_TRUE (orvantest::writeSineWav (wav, 48000.0, 2, 1.0));
    const auto broken = folder.child ("quebrado.wav");
    // It exists and has the right extension, so the failure has to come from its content.
    ASSERT_TRUE (broken.replaceWithText ("isto nao e audio"));
    orvantest::addTrack (session, "A", false);

    const auto quoted = [] (const juce::File& f) { return "'" + f.getFullPathName() + "'"; };

    // The arguments after the path are the track's index and the start time. A start of -1 is
    // moved to 0.
    ASSERT_TRUE (host.run ("orvan.log (orvan.importFile (" + quoted (wav) + ", 0, 2));"
                           " orvan.importFile (" + quoted (wav) + ", 5, -1);", output)) << output;
    EXPECT_EQ (output, "true\n");
    EXPECT_EQ ((double) ScriptHost::itemOfTrack (track (0), 0)[IDs::start], 2.0);
    EXPECT_EQ (track (1)[IDs::name].toString(), "tom");  // no track 5: a new one named after the file
    EXPECT_EQ ((double) ScriptHost::itemOfTrack (track (1), 0)[IDs::start], 0.0);

    // Taken after the good imports, so the last check of this test covers the failing ones alone.
    const auto tracksBefore = getTracks (project()).createCopy();
    // A failed import throws into the script, so the second log call is not reached.
    EXPECT_FALSE (host.run ("orvan.log ('um'); orvan.importFile (" + quoted (broken) + "); orvan.log ('dois');", output));
    EXPECT_TRUE (output.startsWith ("um\nERRO: ")) << output;
    EXPECT_FALSE (output.contains ("dois"));
    // "um", the line break and "ERRO: " make up 9 characters, so the error line must hold some
    // text of its own.
    EXPECT_GT (output.length(), 12);

    // The empty path is refused as a relative one too, with the empty text between the quotes.
    for (const char* relative : { "tom.wav", "../tom.wav", "" })
    {
        EXPECT_FALSE (host.run (juce::String ("orvan.importFile ('") + relative + "');", output)) << relative;
        EXPECT_EQ (output, utf8 ("ERRO: orvan.importFile precisa de um caminho absoluto: \"") + relative + "\".\n");
    }
    EXPECT_TRUE (getTracks (project()).isEquivalentTo (tracksBefore));
}

// The same import as a drop or the import command: a MIDI file adds its own tracks.
TEST_F (ScriptFunctions, ImportFileTakesAMidiFileAsEveryImportDoes)
{
    orvantest::TempFolder folder;
    const auto mid = folder.child ("notas.mid");
    ASSERT_TRUE (orvantest::writeOneNoteMidi (mid));
    orvantest::addTrack (session, "A", false);

    // Track 0 is asked for, but the notes must land on a new track after it. The start time of 1 s
    // still applies.
    EXPECT_EQ (logOf ("orvan.log (orvan.importFile ('" + mid.getFullPathName() + "', 0, 1));"), "true\n");
    ASSERT_EQ (getTracks (project()).getNumChildren(), 2);
    EXPECT_EQ (track (1)[IDs::inputType].toString(), "midi");
    EXPECT_EQ ((double) ScriptHost::itemOfTrack (track (1), 0)[IDs::start], 1.0);
}
} // namespace

// A script can run commands that park or close its tab ("Fechar projeto (aba)"
// on a tab without changes closes it at once, and frees its undo history); the
// edits after that belong to the tab shown then, and to its history.
TEST_F (ScriptFunctions, EditsAfterAnActionThatClosedTheTabGoToTheTabShownThen)
{
    orvantest::addTrack (session, "Primeira", false);
    auto other = createEmptyProject();
    // A ValueTree is a handle to shared data, so kept goes on showing the track inside the other
    // tab's project and can be read directly after the run.
    auto kept = juce::ValueTree (IDs::TRACK);
    kept.setProperty (IDs::name, "Outra", nullptr);
    getTracks (other).appendChild (kept, nullptr);
    session.addTab (other, "Outra");
    // The tab that the script is about to close has to be the shown one when the run begins.
    ASSERT_TRUE (session.switchToTab (0));

    // Closes the shown tab while the script is still running. The host must therefore look up the
    // project and its undo history again after an action, because what it held before may be gone.
    host.invokeAction = [this] (const juce::String&) { session.closeTab (session.getActiveTab()); return true; };
    ASSERT_EQ (logOf ("orvan.action ('Fechar projeto (aba)'); orvan.setTrackName (0, 'Nova'); orvan.setVolume (0, -6);"
                      " orvan.log (orvan.trackName (0));"),
               "Nova\n");

    ASSERT_EQ (session.getNumTabs(), 1);
    EXPECT_EQ (kept[IDs::name].toString(), "Nova");
    // The history asked here is that of the remaining tab. The edits after the action must have
    // been recorded in it, and one undo must give the track its old name back.
    ASSERT_TRUE (undo().canUndo());
    undo().undo();
    EXPECT_EQ (kept[IDs::name].toString(), "Outra");
}
