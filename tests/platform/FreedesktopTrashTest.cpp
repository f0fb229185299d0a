/*
 * Moves files into a trash under a temporary data home and looks at the result on disk: the
 * content in Trash/files and the matching entry in Trash/info. ScopedDataHome decides where
 * FreedesktopTrash::folder() leads, so it has to be alive before the trash is used. The failing
 * cases check the opposite, that the file stays where it was.
 */
#include "ScopedDataHome.h"
#include "TestSupport.h"
#include "platform/FreedesktopTrash.h"

#include <sys/stat.h>

namespace
{
using TrashIn = orvantest::ScopedDataHome;

// Gives an empty string when there is no such entry, which lets a test check for its presence.
juce::String infoOf (const juce::String& name)
{
    return FreedesktopTrash::folder().getChildFile ("info").getChildFile (name + ".trashinfo").loadFileAsString();
}
} // namespace

TEST (FreedesktopTrash, MovesIntoFilesWithARestorableEntryAndUniqueNames)
{
    orvantest::TempFolder project, data;
    TrashIn trash (data.get());
    ASSERT_EQ (FreedesktopTrash::folder(), data.child ("Trash"));   // made when missing

    const auto first = project.child ("a b%.wav");
    // Same name, other folder: the second move has to find a free name, and the number goes before
    // the extension, as "a b%.2.wav".
    const auto second = project.child ("sub/a b%.wav");
    ASSERT_TRUE (first.replaceWithText ("one"));
    ASSERT_TRUE (second.create() && second.replaceWithText ("two"));

    juce::String error;
    ASSERT_TRUE (FreedesktopTrash::moveToTrash (first, error)) << error;
    ASSERT_TRUE (FreedesktopTrash::moveToTrash (second, error)) << error;

    const auto files = data.child ("Trash/files");
    EXPECT_FALSE (first.exists());
    EXPECT_FALSE (second.exists());
    EXPECT_EQ (files.getChildFile ("a b%.wav").loadFileAsString(), "one");
    EXPECT_EQ (files.getChildFile ("a b%.2.wav").loadFileAsString(), "two");

    // The entry names where the file was, percent-encoded, and when.
    const auto info = infoOf ("a b%.2.wav");
    EXPECT_TRUE (info.startsWith ("[Trash Info]\nPath="));
    // "%" must be replaced first. In the other order the "%" of "%20" would be encoded again,
    // giving "%2520".
    const auto encoded = second.getFullPathName().replace ("%", "%25").replace (" ", "%20");
    EXPECT_TRUE (info.contains ("\nPath=" + encoded + "\n")) << info;
    // Compares the day alone, as the time of day may have moved on since the file was trashed.
    EXPECT_TRUE (info.contains ("\nDeletionDate=" + juce::Time::getCurrentTime().formatted ("%Y-%m-%d")));
    EXPECT_TRUE (infoOf ("a b%.wav").isNotEmpty());

    struct stat st {};
    ASSERT_EQ (::stat (data.child ("Trash").getFullPathName().toRawUTF8(), &st), 0);
    EXPECT_EQ (st.st_mode & 0777, 0700u);
}

TEST (FreedesktopTrash, AFailureLeavesTheFileAndNoEntry)
{
    orvantest::TempFolder project, data;
    const auto file = project.child ("take.wav");
    ASSERT_TRUE (file.replaceWithText ("take"));
    juce::String error;

    {
        // The trash cannot be made: its place is taken by a file.
        ASSERT_TRUE (data.child ("blocked").replaceWithText ("x"));
        // The data home is itself a plain file here, so no Trash folder can be created beneath it.
        TrashIn trash (data.child ("blocked"));
        EXPECT_FALSE (FreedesktopTrash::moveToTrash (file, error));
        EXPECT_TRUE (error.startsWith (juce::String::fromUTF8 ("Não foi possível mover para a lixeira: "))) << error;
        EXPECT_TRUE (file.existsAsFile());
    }

    if (::geteuid() != 0)   // root writes anywhere
    {
        // The file cannot leave its folder: the entry made for it goes again.
        TrashIn trash (data.child ("share"));
        ::chmod (project.get().getFullPathName().toRawUTF8(), 0555);
        // Moving a file out needs write permission on its folder, which 0555 takes away; the
        // file's own mode plays no part.
        EXPECT_FALSE (FreedesktopTrash::moveToTrash (file, error));
        ::chmod (project.get().getFullPathName().toRawUTF8(), 0755);
        EXPECT_TRUE (file.existsAsFile());
        EXPECT_EQ (data.child ("share/Trash/info").getNumberOfChildFiles (juce::File::findFiles), 0);
    }

    // A link is never moved (what it points at is not ours to trash).
    const auto link = project.child ("link.wav");
    ASSERT_TRUE (file.createSymbolicLink (link, true));
    TrashIn trash (data.child ("share"));
    // The project folder is writable again by now, so this refusal comes from the link and not
    // from the permissions.
    EXPECT_FALSE (FreedesktopTrash::moveToTrash (link, error));
    EXPECT_TRUE (link.isSymbolicLink());
}
