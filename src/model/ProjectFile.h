#pragma once

#include "OrvanJuce.h"

// Reading and writing project files (".orvan": the project tree as XML), and the
// tree rewrites that go with them. All run on the caller's thread and change
// trees without an undo manager.

// Reads a project file. On failure the result is an invalid tree and error holds
// a full sentence for the user; on success error is left as it was. Media paths
// stored relative to the file's folder come back absolute. Never writes.
juce::ValueTree loadProjectFile (const juce::File& file, juce::String& error);

// Parses a file of the program's own XML (a project or a track template), or
// gives null: a file cut short, malformed, not UTF-8, nested too deep or with
// declarations of its own is refused (see parseXmlSafely).
std::unique_ptr<juce::XmlElement> parseTreeFile (const juce::File& file);

// Writes the tree as XML, every double as text that reads back to the same
// number. The tree passed in is not changed. The file is replaced only by a
// complete, checked new version (ReplacementFile): false, with the old file
// untouched, when any byte does not reach the disk. Stale temporaries of
// earlier, interrupted writes of this file are removed first.
bool writeTreeFile (const juce::ValueTree& tree, const juce::File& file);

// Writes the tree to the file, with media inside the file's folder stored
// relative to it. The tree passed in is not changed. Replaces as writeTreeFile.
bool writeProjectFile (const juce::ValueTree& project, const juce::File& file);

// The safety copy beside a project file: its extension replaced by "orvan-bak".
juce::File safetyCopyOf (const juce::File& projectFile);

// Saves the project over its file keeping the previous version as the safety
// copy: the new version is written and checked first, then the file it
// replaces is copied (through a temporary, so the copy is whole or the old
// copy stays), then the new version renamed into place. A failure before the
// rename leaves the file and the safety copy as they were. A safety copy
// that cannot be written does not stop the save: safetyCopyWritten (when
// given) becomes false then, and stays true when there was nothing to keep.
bool replaceProjectFile (const juce::ValueTree& project, const juce::File& file, bool* safetyCopyWritten = nullptr);

// Rewrites the "file" and "reversedFrom" of every ITEM and TAKE in the
// subtree: to a path relative to the project folder when the media lies inside
// it (with "/" separators where the system's own is "\\"), or back to an
// absolute path. Paths that are absolute for another system (a Windows drive
// or network path) are left as they are in both directions.
void convertMediaPaths (juce::ValueTree tree, const juce::File& projectFolder, bool toRelative);

// Removes the items and frozen states of the subtree and clears every armed and
// frozen flag, leaving tracks, effects, sends, envelopes, markers and tempo.
void stripForTemplate (juce::ValueTree tree);

// "Templates" in the "Orvan" folder of the user's documents folder (not created).
juce::File templatesFolder();

// Gives every node of the subtree a new id and remaps the folder links, send
// targets and envelope targets that point inside it. Folder links to tracks
// outside become empty and sends to tracks outside are removed.
void renewIds (juce::ValueTree tree);
