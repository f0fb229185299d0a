#pragma once

#include "OrvanJuce.h"

// The search behind "Limpar pasta do projeto": which media files of a
// project folder nothing names any more. Reads the folder only.
namespace ProjectCleanup
{
// The media files (matching the ";"-separated wildcard, any letter case) in
// folder and below that no path of used names, in directory order. Symbolic
// links are neither followed nor listed; a file counts only when its
// canonical path lies inside the folder's; a path with "Backups" or
// "Renders" in it is never listed. A file is used when its full path or its
// canonical path is one of usedPaths.
juce::Array<juce::File> findUnusedMedia (const juce::File& folder, const juce::StringArray& usedPaths,
                                         const juce::String& wildcard);

// The project files (".orvan", ".orvan-bak") in folder and below, found the
// same way, so that the media other projects and their backups use is kept.
juce::Array<juce::File> findProjectFiles (const juce::File& folder);

// The question: the count, the files relative to the folder one a line, the
// list cut at 1500 characters, then "Mover para a lixeira?".
juce::String questionText (const juce::File& folder, const juce::Array<juce::File>& unused);

// The canonical form of a path (links resolved), or the path itself when it
// cannot be resolved.
juce::String canonicalPath (const juce::File& file);
} // namespace ProjectCleanup
