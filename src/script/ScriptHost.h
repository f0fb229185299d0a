#pragma once

#include "OrvanJuce.h"

#include <functional>

class Session;

// Runs JavaScript against the active project with one global object,
// `orvan`, whose functions read and edit it (all edits of a run form one
// undo step "Script"). Scripts run in JUCE's own small interpreter, an ES3
// subset: var, function, if/else, for, while, do, break, continue, return,
// new, typeof, arrays, objects, Math and JSON; no let, const, arrow
// functions, classes, template strings, switch, for-in, delete, throw,
// try/catch or regular expressions.
//
// The functions of `orvan` (tracks and items counted from 0, bars from 1,
// times in seconds, volumes in dB, pan -1..+1; an index that names nothing
// makes a setter do nothing and a getter return undefined):
//   log (values...)                    one line of the values joined by " "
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
// an error.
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
    // failure (syntax, script exception, time limit, failed native call),
    // "ERRO: " + the message + "\n". Edits made before a failure stay.
    bool run (const juce::String& code, juce::String& output);

    // A run is stopped after this long; 20 s unless a test shortens it.
    void setTimeLimit (juce::RelativeTime limit)    { timeLimit = limit; }

    // The n-th ITEM child of the track (other children not counted), or an
    // invalid tree.
    static juce::ValueTree itemOfTrack (const juce::ValueTree& track, int n);

    // The body of orvan.importFile; throws the error text as a juce::String.
    juce::var importFileFromScript (const juce::var::NativeFunctionArgs& args);

private:
    void addFunctions (juce::DynamicObject& orvan);

    Session& session;
    juce::RelativeTime timeLimit { juce::RelativeTime::seconds (20.0) };
    juce::String log;

    JUCE_DECLARE_NON_COPYABLE (ScriptHost)
};
