/*
 * Runs a script against the open project through a global object named orvan. run makes a fresh
 * engine, lets addFunctions fill that object, opens an undo transaction and executes the code; the
 * functions read the project's tree and change it directly or through session. Tracks and items
 * are named by numbers from 0 that are looked up at each call, so a number can mean another track
 * once the project changes. Log lines gather in log, which run hands over as the output, followed
 * by the error if there was one.
 */
#include "script/ScriptHost.h"

#include "engine/TempoMap.h"
#include "model/ProjectTree.h"
#include "model/Session.h"
#include "script/ScriptEngine.h"
#include "ui/TextFormats.h"

#include <cmath>

namespace
{
using Args = juce::var::NativeFunctionArgs;

// Reading past numArguments would leave the array, so a missing argument becomes an empty var,
// which converts to 0, to the empty text or to false.
juce::var argument (const Args& a, int i)
{
    return i < a.numArguments ? a.arguments[i] : juce::var();
}

double number (const Args& a, int i)
{
    return (double) argument (a, i);
}

// A number the function stores: NaN or infinity would spread through every
// time and gain computed from it, so the script stops instead.
double finiteNumber (const Args& a, int i, const char* function)
{
    // The check comes before the callers clamp or store the value. The message counts arguments
    // from 1: a NaN volume, at i = 1, is reported as "orvan.setVolume: o argumento 2 precisa ser
    // um número finito."
    const double value = number (a, i);
    if (! std::isfinite (value))
        throw utf8 ("orvan.") + function + utf8 (": o argumento ") + juce::String (i + 1)
              + utf8 (" precisa ser um número finito.");
    return value;
}

// The fraction dropped; what is no number or too large names nothing.
int index (const Args& a, int i)
{
    const double value = number (a, i);
    // The range is tested before the cast, because converting a double that does not fit an int is
    // undefined behaviour. 2.7 gives 2, NaN gives -1, and getChild answers -1 with an invalid
    // tree.
    return std::isfinite (value) && std::abs (value) < 1.0e9 ? (int) value : -1;
}

// Texts and flags reach the functions already converted by the engine; a
// missing argument reads as the empty text and as false.
juce::String text (const Args& a, int i)
{
    return argument (a, i).toString();
}

bool flag (const Args& a, int i)
{
    return (bool) argument (a, i);
}

// Gains as the model keeps them: 0 at -100 dB or below, at most 4.
double gainFromDecibels (double decibels)
{
    // 0 dB gives 1 and -6 dB about 0.5; +20 dB would give 10 and is held at 4, which is about +12
    // dB.
    return decibels <= -100.0 ? 0.0 : juce::jlimit (0.0, 4.0, std::pow (10.0, decibels / 20.0));
}
} // namespace

ScriptHost::ScriptHost (Session& s) : session (s) {}

// Finds the n-th ITEM child, counting from 0 and passing over children of other types. An invalid
// track has no children, so it gives an invalid item, as does a number past the last one.
juce::ValueTree ScriptHost::itemOfTrack (const juce::ValueTree& track, int n)
{
    if (n < 0)
        return {};

    // n goes down only when the type matches, since && skips its right side otherwise. With
    // children ITEM, another type, ITEM and n = 1, the second ITEM is returned.
    for (const auto& child : track)
        if (child.hasType (IDs::ITEM) && n-- == 0)
            return child;

    return {};
}

// Either returns true or throws the text that becomes the script's error; it does not return
// false. The path and the start are checked before anything is imported, and a negative start
// becomes 0.
juce::var ScriptHost::importFileFromScript (const Args& args)
{
    const auto path = text (args, 0);

    // A relative path would be taken from wherever the program was started.
    if (! juce::File::isAbsolutePath (path))
        throw utf8 ("orvan.importFile precisa de um caminho absoluto: \"") + path + "\".";

    const auto track = getTracks (session.getProject()).getChild (index (args, 1));
    const double start = juce::jmax (0.0, finiteNumber (args, 2, "importFile"));
    const auto imported = session.importFiles ({ juce::File (path) }, start, track);

    // Reading element 0 of an empty StringArray gives an empty string, so it may come before the
    // isEmpty test. Just the first error is reported; one without text is replaced by a sentence
    // naming the path.
    if (const auto error = imported.errors[0]; ! imported.errors.isEmpty())
        throw error.isNotEmpty() ? error : utf8 ("Não foi possível importar \"") + path + "\".";

    return true;
}

// The helper lambdas are locals, so the functions capture copies of them: they are called later,
// from execute, when this method has returned. They also hold this, so the host has to outlive the
// engine.
void ScriptHost::addFunctions (ScriptEngine& orvan)
{
    auto project = [this] { return session.getProject(); };
    auto track = [this] (const Args& a) { return getTracks (session.getProject()).getChild (index (a, 0)); };
    auto item = [track] (const Args& a) { return itemOfTrack (track (a), index (a, 1)); };
    // Looked up at each call: an action the script runs can park or close its
    // tab, and that tab's history with it.
    auto undo = [this] { return session.getUndoManager(); };
    const auto undefined = juce::var::undefined();

    orvan.addFunction ("log", "t*", [this] (const Args& a)
    {
        juce::StringArray parts;
        for (int i = 0; i < a.numArguments; ++i)
            parts.add (a.arguments[i].toString());

        const auto line = parts.joinIntoString (" ");
        // The extra byte is the line feed. A refused line is not stored, so log never grows past
        // maxLogBytes and the subtraction below cannot go under zero.
        const auto bytes = line.getNumBytesAsUTF8() + 1;

        // The output box shows the whole log: a script logging without end
        // would fill the memory long before its time runs out.
        if (bytes > maxLogBytes - log.getDataSize())
            throw utf8 ("orvan.log: o registro do script passou de ") + juce::String ((int) (maxLogBytes >> 20))
                  + " MB.";

        // The stored log gets a line feed after the line; the listener gets the bare line at once,
        // while the script is still running.
        log << line << "\n";
        if (onLogLine)
            onLogLine (line);
        return juce::var::undefined();
    });

    orvan.addFunction ("trackCount", "", [project] (const Args&) { return getTracks (project()).getNumChildren(); });

    orvan.addFunction ("addTrack", "t", [this] (const Args& a)
    {
        // The number is looked up from the tree, so it is right wherever the session puts the new
        // track.
        auto added = session.addTrack (text (a, 0));
        return getTracks (session.getProject()).indexOf (added);
    });

    orvan.addFunction ("trackName", "n", [track, undefined] (const Args& a)
    {
        auto t = track (a);
        return t.isValid() ? juce::var (t[IDs::name].toString()) : undefined;
    });

    // As in the setters below, a number that names no track changes nothing and raises no error.
    orvan.addFunction ("setTrackName", "nt", [track, undo, undefined] (const Args& a)
    {
        if (auto t = track (a); t.isValid())
            t.setProperty (IDs::name, text (a, 1), undo());
        return undefined;
    });

    orvan.addFunction ("setVolume", "nn", [track, undo, undefined] (const Args& a)
    {
        // Checked before the track is looked up, so NaN or infinity stops the script even when the
        // track does not exist.
        const double db = finiteNumber (a, 1, "setVolume");
        if (auto t = track (a); t.isValid())
            t.setProperty (IDs::volume, gainFromDecibels (db), undo());
        return undefined;
    });

    orvan.addFunction ("setPan", "nn", [track, undo, undefined] (const Args& a)
    {
        const double pan = juce::jlimit (-1.0, 1.0, finiteNumber (a, 1, "setPan"));
        if (auto t = track (a); t.isValid())
            t.setProperty (IDs::pan, pan, undo());
        return undefined;
    });

    orvan.addFunction ("setMute", "nf", [track, undo, undefined] (const Args& a)
    {
        if (auto t = track (a); t.isValid())
            t.setProperty (IDs::mute, flag (a, 1), undo());
        return undefined;
    });

    orvan.addFunction ("setSolo", "nf", [track, undo, undefined] (const Args& a)
    {
        if (auto t = track (a); t.isValid())
            t.setProperty (IDs::solo, flag (a, 1), undo());
        return undefined;
    });

    // Counts by the same rule as itemOfTrack, so the numbers from 0 to the count minus one name
    // items.
    orvan.addFunction ("itemCount", "n", [track] (const Args& a)
    {
        int count = 0;
        for (const auto& child : track (a))
            count += child.hasType (IDs::ITEM) ? 1 : 0;
        return count;
    });

    orvan.addFunction ("itemStart", "nn", [item, undefined] (const Args& a)
    {
        auto i = item (a);
        return i.isValid() ? juce::var ((double) i[IDs::start]) : undefined;
    });

    orvan.addFunction ("itemLength", "nn", [item, undefined] (const Args& a)
    {
        auto i = item (a);
        return i.isValid() ? juce::var ((double) i[IDs::length]) : undefined;
    });

    orvan.addFunction ("moveItem", "nnn", [item, undo, undefined] (const Args& a)
    {
        // A start before the project's beginning becomes 0.
        const double start = juce::jmax (0.0, finiteNumber (a, 2, "moveItem"));
        if (auto i = item (a); i.isValid())
            i.setProperty (IDs::start, start, undo());
        return undefined;
    });

    orvan.addFunction ("importFile", "tnn", [this] (const Args& a) { return importFileFromScript (a); });

    orvan.addFunction ("addMarker", "nt", [this, undefined] (const Args& a)
    {
        session.addMarker (finiteNumber (a, 0, "addMarker"), text (a, 1));
        return undefined;
    });

    orvan.addFunction ("addRegion", "nnt", [this, undefined] (const Args& a)
    {
        session.addRegion (finiteNumber (a, 0, "addRegion"), finiteNumber (a, 1, "addRegion"), text (a, 2));
        return undefined;
    });

    // The cursor callbacks are optional: without them the cursor reads 0 and setCursor does
    // nothing.
    orvan.addFunction ("cursor", "", [this] (const Args&) { return getCursorTime ? getCursorTime() : 0.0; });

    orvan.addFunction ("setCursor", "n", [this, undefined] (const Args& a)
    {
        const double t = juce::jmax (0.0, finiteNumber (a, 0, "setCursor"));
        if (setCursorTime)
            setCursorTime (t);
        return undefined;
    });

    // Reads the project's own tempo property, 120 when it is absent; bpmAt asks the tempo map
    // instead.
    orvan.addFunction ("bpm", "", [project] (const Args&) { return (double) project().getProperty (IDs::bpm, 120.0); });

    orvan.addFunction ("setBpm", "n", [project, undo, undefined] (const Args& a)
    {
        project().setProperty (IDs::bpm, juce::jlimit (20.0, 400.0, finiteNumber (a, 0, "setBpm")), undo());
        return undefined;
    });

    orvan.addFunction ("bpmAt", "n", [project] (const Args& a)
    {
        // The map is built anew at each call, so tempo changes made earlier in the same script
        // count.
        return TempoMap::fromProject (project()).segmentAt (number (a, 0)).bpm;
    });

    orvan.addFunction ("addTempoChange", "nnnn", [this, undefined] (const Args& a)
    {
        const double time = juce::jmax (0.0, finiteNumber (a, 0, "addTempoChange"));
        const double bpm = juce::jlimit (1.0, 960.0, finiteNumber (a, 1, "addTempoChange"));
        // The argument count decides here, because a missing argument would read as 0; left out,
        // both parts of the time signature are 4.
        const int num = a.numArguments > 2 ? index (a, 2) : 4;
        const int den = a.numArguments > 3 ? index (a, 3) : 4;
        session.addTempoChange (time, bpm, num, den);
        return undefined;
    });

    orvan.addFunction ("barToTime", "n", [project] (const Args& a)
    {
        // Scripts count bars from 1 and the map from 0, so barToTime (1) asks for the time at bar
        // 0.
        return TempoMap::fromProject (project()).timeAtBar (number (a, 0) - 1.0);
    });

    orvan.addFunction ("projectLength", "", [project] (const Args&) { return getProjectLength (project()); });

    orvan.addFunction ("action", "t", [this] (const Args& a)
    {
        return invokeAction ? invokeAction (text (a, 0)) : false;
    });
}

// Replaces output with the log and returns whether the script ended without an error. The engine
// is local, so no globals pass from one run to the next.
bool ScriptHost::run (const juce::String& code, juce::String& output)
{
    log.reset();

    ScriptEngine engine ("orvan", timeLimit, memoryLimit);
    addFunctions (engine);

    // Opened before the code runs, so the script's changes do not join the user's previous undo
    // step.
    if (auto* undo = session.getUndoManager())
        undo->beginNewTransaction ("Script");

    const auto result = engine.execute (code);

    // Taken even after a failure, so the user sees what was logged before the error line. The
    // reset below frees the memory instead of holding it until the next run.
    output = log.toUTF8();
    log.reset();

    if (result.failed())
    {
        output << "ERRO: " << result.getErrorMessage() << "\n";
        return false;
    }

    return true;
}
