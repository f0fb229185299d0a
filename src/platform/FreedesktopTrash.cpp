/*
 * Moves a file into the desktop trash by first claiming a name with an info entry, then renaming
 * the file under that name. The entry's exclusive creation acts as the lock between concurrent
 * moves, so it has to come before the rename. When the move fails after that, the half-made copy
 * and the entry are both taken back, and the caller gets a sentence for the user.
 */
#include "platform/FreedesktopTrash.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Works on UTF-8 bytes, not characters, so "é" becomes "%C3%A9". The cast to unsigned char keeps
// bytes above 127 from turning into negative numbers with eight hex digits.
juce::String pathEncoded (const juce::String& path)
{
    juce::String out;
    const auto bytes = path.toRawUTF8();
    for (size_t i = 0; bytes[i] != 0; ++i)
    {
        const auto c = (unsigned char) bytes[i];
        if (juce::CharacterFunctions::isLetterOrDigit ((char) c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
            out << (char) c;
        else
            out << "%" << juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
    }
    return out;
}

juce::String cannotMove (const juce::File& file)
{
    return juce::String::fromUTF8 ("Não foi possível mover para a lixeira: ") + file.getFullPathName();
}

// Creates the entry only when no entry of that name exists, so two moves
// never pick the same name.
bool createExclusive (const juce::File& file, const juce::String& text)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        return false;
    const auto* data = text.toRawUTF8();
    const auto size = (ssize_t) std::strlen (data);
    // A short write counts as a failure, since a cut-off entry could not restore the file.
    const bool written = ::write (fd, data, (size_t) size) == size;
    return (::close (fd) == 0) && written;
}
} // namespace

namespace FreedesktopTrash
{
juce::File folder()
{
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    // An unset or relative value falls back to the home folder.
    const auto base = juce::File::isAbsolutePath (dataHome)
                          ? juce::File (dataHome)
                          : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
    return base.getChildFile ("Trash");
}

juce::String infoText (const juce::File& original, juce::Time deletion)
{
    return "[Trash Info]\nPath=" + pathEncoded (original.getFullPathName()) + "\nDeletionDate="
           + deletion.formatted ("%Y-%m-%dT%H:%M:%S") + "\n";
}

bool moveToTrash (const juce::File& file, juce::String& error)
{
    error.clear();
    if (! file.existsAsFile() || file.isSymbolicLink())
    {
        error = cannotMove (file);
        return false;
    }

    const auto trash = folder();
    const auto files = trash.getChildFile ("files");
    const auto info = trash.getChildFile ("info");
    // The parent comes first, so each folder made here gets mode 0700; folders that already exist
    // keep theirs.
    for (const auto& dir : { trash, files, info })
        if (! dir.isDirectory() && (! dir.createDirectory() || ::chmod (dir.getFullPathName().toRawUTF8(), 0700) != 0))
        {
            error = cannotMove (file);
            return false;
        }

    const auto text = infoText (file, juce::Time::getCurrentTime());
    const auto stem = file.getFileNameWithoutExtension();
    const auto extension = file.getFileExtension();

    for (int n = 1; n < 10000; ++n)
    {
        const auto name = n == 1 ? file.getFileName() : stem + "." + juce::String (n) + extension;
        const auto entry = info.getChildFile (name + ".trashinfo");
        const auto target = files.getChildFile (name);

        // exists() follows links, so a dangling link needs its own test. A taken name moves on to
        // the next: "a.wav", "a.2.wav", up to "a.9999.wav".
        if (target.exists() || target.isSymbolicLink() || ! createExclusive (entry, text))
            continue;

        if (std::rename (file.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
            return true;

        // Another file system: copy, then remove the original only once the
        // copy is complete.
        if (errno == EXDEV && file.copyFileTo (target) && target.getSize() == file.getSize() && file.deleteFile())
            return true;

        // Also reached when the copy succeeded but the original could not be deleted; the copy
        // goes, so the file is not in both places.
        target.deleteFile();
        entry.deleteFile();
        break;
    }

    error = cannotMove (file);
    return false;
}
} // namespace FreedesktopTrash
