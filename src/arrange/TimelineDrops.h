#pragma once

#include "OrvanJuce.h"

// What a file drop on the timeline accepts and how it sorts the paths, as
// plain functions shared by the canvas, the arrange page and the tests.
namespace TimelineDrops
{
// The accepted extensions with their dots (".wav", ...): every pattern of the
// media wildcard ("*.wav;*.flac", as MediaCache::getFileWildcard gives it),
// then MIDI files, Ableton sets and project files.
juce::StringArray acceptedExtensions (const juce::String& mediaWildcard);

// True when the path's extension is one of the list, ignoring case.
bool isAccepted (const juce::String& path, const juce::StringArray& extensions);

// A file the main window opens as a project instead of importing it:
// ".orvan", or an Ableton ".als" / ".cfg".
bool isProjectFile (const juce::File& file);

// The absolute paths of the list, in order: a drop never resolves a path
// against the working folder.
juce::StringArray absolutePaths (const juce::StringArray& paths);
} // namespace TimelineDrops
