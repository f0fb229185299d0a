#pragma once

#include "OrvanJuce.h"

// The user's trash as file managers on Linux keep it: the file goes into
// "files" and a matching "info/<name>.trashinfo" records where it came from
// and when, so that it can be restored. The trash is "Trash" in
// $XDG_DATA_HOME (else ~/.local/share); both folders are made when missing.
namespace FreedesktopTrash
{
// The trash folder in use now.
juce::File folder();

// Moves one file (not a folder, not a symbolic link) into the trash under a
// name not yet used there ("a.wav", "a.2.wav", ...). False with a sentence
// for the user when it could not; the file is then where it was and no entry
// is left behind. Message thread.
bool moveToTrash (const juce::File& file, juce::String& error);

// The text of a trash entry: the full path percent-encoded, then the local
// time as YYYY-MM-DDThh:mm:ss.
juce::String infoText (const juce::File& original, juce::Time deletion);
} // namespace FreedesktopTrash
