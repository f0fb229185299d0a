#pragma once

#include "OrvanJuce.h"

#include <functional>

class ScriptEngine;
class Session;

// Runs JavaScript against the active project with one global object,
// `orvan`, whose functions read and edit it (all edits of a run form one
// undo step "Script"). Scripts are ECMAScript 5.1 (ScriptEngine): var,
// functions, closures, try/catch/throw, switch, for-in, regular expressions,
// JSON, Math, Date; not the syntax that came later (let, arrow functions,
// classes, template strings, modules). A run fails with an "ERRO: " line when
// the script throws, passes its time or memory limit, or nests its calls too
// deep.
//
// The functions of `orvan` (tracks and items counted from 0, bars from 1,
// times in seconds, volumes in dB, pan -1..+1; an index that names nothing
// makes a setter do nothing and a getter return undefined):
//   log (values...)                    one line of the values joined by " ";
//                                      fails once a run's log passes 1 MB
//   trackCount()                       number of tracks
//   addTrack (name)                    appends a track; its index
//   trackName (i) / setTrackName (i, name)
//   setVolume (i, dB)                  gain 0 at -100 dB or below, at most +12 dB
//   setPan (i, pan)  setMute (i, on)  setSolo (i, on)
//   itemCount (i)  itemStart (i, j)  itemLength (i, j)
//   moveItem (i, j, start)             start below 0 moves to 0
//   importFile (path, i, start)        an absolute path; a new track when i
//                                      names none; stops the script on failure
//   addMarker (time, name)  addRegion (start, end, name)
//   cursor() / setCursor (t)           the edit cursor
//   bpm() / setBpm (bpm)               tempo at time 0, 20..400
//   bpmAt (t)                          tempo in force at t
//   addTempoChange (time, bpm, num, den)  bpm 1..960, num and den 4 when left out
//   barToTime (bar)                    start of the bar
//   projectLength()                    end of the last item
//   action (name)                      runs a command by its short name; true
//                                      when one was found and run
// A number that a function stores must be finite, or the script stops with
// an error. Arguments are converted as the script's own operators would (a
// text with String (x), a number with Number (x), a flag with !!x). The
// errors of the functions can be caught in the script.
//
// Message thread only; a run blocks it until the script ends.
class ScriptHost
{
public:
    explicit ScriptHost (Session& session);

    // Set by the owner; unset, cursor() reads 0, setCursor does nothing and
    // action answers false.
    std::function<double()> getCursorTime;
    std::function<void (double)> setCursorTime;
    std::function<bool (const juce::String&)> invokeAction;
    // Called with every log line when set.
    std::function<void (const juce::String&)> onLogLine;

    // Runs the code in a fresh interpreter. True when it ended without
    // error. output receives every log line followed by "\n" and, on a
    // failure (syntax, script exception, time or memory limit, calls nested
    // too deep, failed native call), "ERRO: " + the Portuguese message +
    // "\n". Edits made before a failure stay.
    bool run (const juce::String& code, juce::String& output);

    // A run is stopped after this long; 20 s unless a test shortens it.
    void setTimeLimit (juce::RelativeTime limit)    { timeLimit = limit; }

    // What the script's values may take at once; 256 MB unless a test
    // shortens it.
    void setMemoryLimit (size_t bytes)              { memoryLimit = bytes; }

    // The n-th ITEM child of the track (other children not counted), or an
    // invalid tree.
    static juce::ValueTree itemOfTrack (const juce::ValueTree& track, int n);

    // The body of orvan.importFile; throws the error text as a juce::String.
    juce::var importFileFromScript (const juce::var::NativeFunctionArgs& args);

    // The most a run's log may hold: orvan.log fails past it.
    static constexpr size_t maxLogBytes = 1 << 20;

private:
    void addFunctions (ScriptEngine& orvan);

    Session& session;
    juce::RelativeTime timeLimit { juce::RelativeTime::seconds (20.0) };
    size_t memoryLimit = 256 << 20;
    // A stream, not a text: appending to a juce::String copies all of it.
    juce::MemoryOutputStream log;

    JUCE_DECLARE_NON_COPYABLE (ScriptHost)
};
