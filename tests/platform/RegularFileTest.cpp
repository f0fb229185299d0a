/*
 * Puts one example of each kind of path in a temporary folder (file, links, named pipe, socket,
 * folder, missing target) and asks isRegularFile about them, together with /dev/null and an empty
 * path. The pipe also records whether it was opened, which shows that the question is answered
 * without touching the content.
 */
#include "NamedPipe.h"
#include "TestSupport.h"
#include "platform/RegularFile.h"

#include <sys/socket.h>
#include <sys/un.h>

namespace
{
// A listening-free Unix socket bound at the path; false when none could be made.
bool bindSocketAt (const juce::File& file, int& fd)
{
    fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const auto path = file.getFullPathName();

    // The path must fit the fixed array together with its closing zero, hence ">=": with 108
    // bytes, as on Linux, 107 is the longest path accepted. A longer one would make the copy below
    // overrun it.
    if (fd < 0 || (size_t) path.getNumBytesAsUTF8() >= sizeof (address.sun_path))
        return false;

    std::strcpy (address.sun_path, path.toRawUTF8());
    // Binding is what creates the socket's entry in the folder.
    return ::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0;
}
} // namespace

// Links are followed to what they name; everything that is not a plain file
// of bytes is refused, and asking never opens it.
TEST (RegularFile, OnlyPlainFilesCountWhereverTheirLinksLead)
{
    orvantest::TempFolder folder;
    const auto plain = folder.child ("tambor.wav");
    ASSERT_TRUE (plain.replaceWithText ("RIFF"));
    ASSERT_TRUE (folder.child ("subpasta").createDirectory());

    orvantest::NamedPipe pipe (folder.child ("x.wav"));
    ASSERT_TRUE (pipe.wasMade());

    int socketFd = -1;
    const auto socket = folder.child ("s.wav");
    ASSERT_TRUE (bindSocketAt (socket, socketFd));

    ASSERT_TRUE (plain.createSymbolicLink (folder.child ("link.wav"), false));
    ASSERT_TRUE (pipe.get().createSymbolicLink (folder.child ("pipe-link.wav"), false));
    // The target is never created, so the link exists but leads nowhere.
    ASSERT_TRUE (folder.child ("nada.wav").createSymbolicLink (folder.child ("dangling.wav"), false));

    // The pipe and the socket carry a .wav name as well, so an answer based on the extension would
    // fail here.
    const struct { const char* name; juce::File file; bool regular; } cases[] = {
        { "plain file", plain, true },
        { "link to a plain file", folder.child ("link.wav"), true },
        { "named pipe", pipe.get(), false },
        { "link to a named pipe", folder.child ("pipe-link.wav"), false },
        { "socket", socket, false },
        { "character device", juce::File ("/dev/null"), false },
        { "folder", folder.child ("subpasta"), false },
        { "missing file", folder.child ("nada.wav"), false },
        { "dangling link", folder.child ("dangling.wav"), false },
        { "no path at all", juce::File(), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isRegularFile (c.file), c.regular) << c.name;

    // Asked after the loop, so it covers both the pipe itself and the link to it.
    EXPECT_FALSE (pipe.wasOpened());
    ::close (socketFd);
}
