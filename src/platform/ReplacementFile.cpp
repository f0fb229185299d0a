/*
 * Replaces a file by writing a temporary beside it, flushing and checking that, and renaming it
 * over the target. write has to succeed before commit does anything, and the destructor deletes a
 * temporary that was never committed. The name built in write and the pattern in isTemporaryOf
 * must stay in step, or leftovers of a killed process are no longer found.
 */
#include "platform/ReplacementFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const juce::String temporarySuffix (".orvan-tmp");

bool isHex (const juce::String& text, int minLength, int maxLength)
{
    return text.length() >= minLength && text.length() <= maxLength
        && text.containsOnly ("0123456789abcdefABCDEF");
}

// The system may take fewer bytes than asked: if 4 of 10 go in, the loop continues with the other
// 6. An interrupted call is repeated, and a result of 0 is a failure, so the loop cannot spin
// forever.
bool writeAll (int fd, const char* data, size_t numBytes)
{
    while (numBytes > 0)
    {
        const auto done = ::write (fd, data, numBytes);

        if (done < 0 && errno == EINTR)
            continue;

        if (done <= 0)
            return false;

        data += done;
        numBytes -= (size_t) done;
    }

    return true;
}
} // namespace

ReplacementFile::ReplacementFile (const juce::File& file) : target (file) {}

ReplacementFile::~ReplacementFile()
{
    if (! committed && temporary != juce::File())
        temporary.deleteFile();
}

bool ReplacementFile::write (const void* data, size_t numBytes)
{
    // A failed attempt clears temporary again, so write may be retried; after a success it
    // refuses.
    if (written || temporary != juce::File() || target == juce::File() || target.isDirectory())
        return false;

    // ".name.XXXXXXXX.orvan-tmp": hidden, beside the target so the rename stays
    // on one filesystem, and never an existing file.
    const auto folder = target.getParentDirectory();
    int fd = -1;

    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt)
    {
        const auto name = "." + target.getFileName() + "."
                        + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()).paddedLeft ('0', 8)
                        + temporarySuffix;
        temporary = folder.getChildFile (name);
        fd = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

        // Only a name collision is worth another random name; other errors would just repeat.
        if (fd < 0 && errno != EEXIST)
            break;
    }

    if (fd < 0)
    {
        temporary = juce::File();
        return false;
    }

    struct stat info {};
    auto ok = writeAll (fd, static_cast<const char*> (data), numBytes);
    ok = ok && ::fsync (fd) == 0;
    ok = ok && ::fstat (fd, &info) == 0 && (size_t) info.st_size == numBytes;
    // close stands first so that the descriptor is released even when an earlier step failed.
    ok = (::close (fd) == 0) && ok;

    if (! ok)
    {
        temporary.deleteFile();
        temporary = juce::File();
        return false;
    }

    // Keep the permissions of the file being replaced.
    struct stat old {};
    // The mask drops the file type bits. With no old file, the mode given at open stays.
    if (::stat (target.getFullPathName().toRawUTF8(), &old) == 0)
        ::chmod (temporary.getFullPathName().toRawUTF8(), old.st_mode & 07777);

    written = true;
    return true;
}

bool ReplacementFile::commit()
{
    if (! written || committed)
        return false;

    // On failure committed stays false, so the destructor still removes the temporary.
    if (::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return false;

    committed = true;

    // The rename itself reaches the disk with the folder's entry.
    const auto dir = ::open (target.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    // Best effort: the target is already replaced, so a failure here does not change the result.
    if (dir >= 0)
    {
        ::fsync (dir);
        ::close (dir);
    }

    return true;
}

bool ReplacementFile::replace (const juce::File& file, const void* data, size_t numBytes)
{
    ReplacementFile replacement (file);
    return replacement.write (data, numBytes) && replacement.commit();
}

bool ReplacementFile::isTemporaryOf (const juce::File& candidate, const juce::File& file)
{
    if (candidate.getParentDirectory() != file.getParentDirectory() || candidate == file)
        return false;

    const auto name = candidate.getFileName();

    const auto ours = "." + file.getFileName() + ".";
    // For "song.orv", ".song.orv.0012ab34.orvan-tmp" matches: the text between prefix and suffix
    // is exactly 8 hex digits, which the zero padding in write guarantees.
    if (name.startsWith (ours) && name.endsWith (temporarySuffix))
        return isHex (name.substring (ours.length(), name.length() - temporarySuffix.length()), 8, 8);

    // JUCE's TemporaryFile: base name, "_temp", a hex number, the extension.
    const auto juces = file.getFileNameWithoutExtension() + "_temp";
    const auto extension = file.getFileExtension();
    if (name.startsWith (juces) && name.endsWith (extension))
        return isHex (name.substring (juces.length(), name.length() - extension.length()), 1, 8);

    return false;
}

// Must not run while another ReplacementFile for this target is between write and commit, as its
// temporary matches too. Subfolders are not searched.
void ReplacementFile::removeStaleTemporaries (const juce::File& file)
{
    const auto folder = file.getParentDirectory();

    if (file == juce::File() || ! folder.isDirectory())
        return;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        if (isTemporaryOf (entry.getFile(), file))
            entry.getFile().deleteFile();
}
