#pragma once

#include "OrvanJuce.h"

// Replaces a file only with contents known to be complete. The new bytes go to
// a hidden temporary beside the target; every write's result is checked, the
// data is flushed to the disk and the temporary's size compared with what was
// written, and only then may it be renamed over the target. JUCE's own writer
// drops the result of its final buffer flush, so on a full disk it reports a
// short file as written and replaces the good one with it.
//
// A process killed at any moment leaves the target whole (old or new) and at
// most one temporary, which removeStaleTemporaries clears at the next save.
// Message thread or any one thread per target; blocking file I/O.
class ReplacementFile
{
public:
    explicit ReplacementFile (const juce::File& target);

    // Removes the temporary unless it was committed.
    ~ReplacementFile();

    // Writes the whole contents to the temporary and checks it; false when any
    // byte did not reach the disk (the temporary is then gone again). Once only.
    bool write (const void* data, size_t numBytes);

    // Renames the checked temporary over the target; false when there is none
    // or the rename fails, the target then being untouched.
    bool commit();

    // write and commit in one.
    static bool replace (const juce::File& target, const void* data, size_t numBytes);

    // Deletes the temporaries that an interrupted replacement of this target
    // left beside it: ours, and those of JUCE's writer ("name_tempXXXX.ext").
    static void removeStaleTemporaries (const juce::File& target);

    // The name pattern of this target's temporaries (for tests and cleanup).
    static bool isTemporaryOf (const juce::File& candidate, const juce::File& target);

private:
    juce::File target, temporary;
    bool written = false, committed = false;

    JUCE_DECLARE_NON_COPYABLE (ReplacementFile)
};
