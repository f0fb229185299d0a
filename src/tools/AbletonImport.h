#pragma once

#include "OrvanJuce.h"

class Session;

// Reading Ableton Live sets and turning one into the active tab's project.
//
// Everything here is free functions without state, run on the message thread.
// The set is outside input: every path, number and name in it is treated as
// possibly hostile, and nothing in it can make the program write anywhere.
namespace AbletonImport
{
//==============================================================================
// Finding and reading

// The largest text a set may expand to, in bytes, compressed or plain.
constexpr juce::int64 maxSetTextBytes = (juce::int64)512 * 1024 * 1024;

// The deepest folder level and the most folder entries that one name search
// visits below its start folder.
constexpr int maxSearchDepth = 8;
constexpr int maxSearchEntries = 20000;

// True when the path can be imported: an existing ".als" file, or a ".cfg"
// file or folder for which findLiveSet finds an existing set.
bool canImport (const juce::File& path);

// The Live set for a ".als" or ".cfg" file or a folder: the ".als" itself when
// it exists, else the newest ".als" in the folder (the file's own folder for a
// file), else the newest in that folder's parent. A default File when none.
juce::File findLiveSet (const juce::File& path);

// The root element ("Ableton") of the set, owned by the caller. On failure
// null, with error set to "Não foi possível ler <name>" (unreadable, 3 bytes
// or fewer, or a text larger than maxTextBytes, expanded or not) or
// "<name> não parece ser um Live Set do Ableton." (not XML, wrong root).
std::unique_ptr<juce::XmlElement> readLiveSet (const juce::File& file, juce::String& error,
                                               juce::int64 maxTextBytes = maxSetTextBytes);

//==============================================================================
// Walking the set's tree

// The element reached from start by taking, at each "/"-separated name, the
// first child of that name; null when start is null or the path breaks off.
const juce::XmlElement* childAtPath (const juce::XmlElement* start, const juce::String& path);

// The "Value" attribute of the element at the path; empty when either is missing.
juce::String valueAtPath (const juce::XmlElement* start, const juce::String& path);

// The value at the path read as a number:
// the default when empty, 0 when not a finite number.
double numberAtPath (const juce::XmlElement* start, const juce::String& path, double defaultValue);

// The "Value" attribute at the path: the default when empty, else true exactly
// for "true" in any case.
bool boolAtPath (const juce::XmlElement* start, const juce::String& path, bool defaultValue);

// The static value of an automatable parameter: its "Manual" value, else the
// value of the first event under "ArrangerAutomation/Events", else empty.
juce::String automatableText (const juce::XmlElement* parameter);
double automatableNumber (const juce::XmlElement* parameter, double defaultValue);

//==============================================================================
// Finding samples

// The existing file a "FileRef" element names, tried in order: an absolute
// "Path"; the relative steps from the set's folder and then from its parent;
// the folder hint; a name search below the set's folder. Both "/" and "\"
// separate steps in the set's texts. A default File when nothing is found.
juce::File resolveFileRef (const juce::XmlElement* fileRef, const juce::File& liveSetFolder);

// A file whose name is exactly the given one, below the folder: its direct
// child first, then a depth-first walk that follows symbolic links but enters
// no folder twice, goes at most maxSearchDepth levels down and stops after
// maxSearchEntries entries. A name with a separator, "." or ".." never matches.
juce::File searchByName (const juce::File& folder, const juce::String& fileName);

//==============================================================================
// Importing

// What one import did; reset by importLiveSet.
struct Result
{
    juce::File liveSet;
    int tracks = 0;
    int clips = 0;
    int markers = 0;
    double bpm = 0.0;               // the tempo every conversion used
    juce::StringArray missingFiles; // samples not found or not readable, no repeats
    juce::StringArray notes;        // remarks for the user, in the order made

    // The text shown after an import: counts and tempo, the first 12 missing
    // files with the number of the others, then the notes.
    juce::String summary() const;
};

// Replaces the active tab's project by one built from the Live set that the
// opened path (a ".als" or ".cfg" file, or a folder) leads to, and clears its
// undo history. Everything that can fail is checked first: on false the error
// says why and the tab is exactly as it was. Missing samples do not fail the
// import; they are listed in the result. Message thread.
bool importLiveSet (Session& session, const juce::File& opened, Result& result, juce::String& error);

// The position in the sample, in seconds, of a beat of the clip, through the
// clip's warp markers (linear between them, extrapolated beyond them); with
// fewer than two markers beat * 60 / bpm.
double warpedBeatToSeconds (const juce::XmlElement& audioClip, double beat, double bpm);
} // namespace AbletonImport
