/*
 * Covers the platform services behind updating: file digests, the private download folder,
 * starting programs, and the checks for an installed copy and a valid signature. The tests use
 * real files, permissions and processes, and take the sha256sum tool as the reference for a large
 * digest.
 */
#include "TestSupport.h"

#include "platform/FileDigest.h"
#include "platform/InstallMarker.h"
#include "platform/SystemProcessLauncher.h"
#include "platform/SystemSignatureVerifier.h"
#include "platform/UpdateFolder.h"

#include <sys/stat.h>

TEST (FileDigest, MatchesSha256sum)
{
    orvantest::TempFolder folder;
    const auto empty = folder.child ("empty.bin");
    empty.create();

    juce::MemoryBlock data (200 * 1024);
    // A fixed seed, so each run hashes the same bytes.
    juce::Random random (3);
    for (size_t i = 0; i < data.getSize(); ++i)
        data[i] = (char) random.nextInt (256);
    const auto big = folder.child ("big.bin");
    big.replaceWithData (data.getData(), data.getSize());

    // The digest of zero bytes: an empty file still has one, unlike the missing file and the
    // folder below, which give an empty string.
    EXPECT_EQ (sha256OfFile (empty), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

    juce::String output;
    ASSERT_TRUE (orvantest::runTool ({ "sha256sum", big.getFullPathName() }, &output));
    // The tool prints the digest, a space and then the file name, so the text is cut at the first
    // space.
    EXPECT_EQ (sha256OfFile (big), output.upToFirstOccurrenceOf (" ", false, false));

    EXPECT_EQ (sha256OfFile (folder.child ("missing.bin")), "");
    EXPECT_EQ (sha256OfFile (folder.get()), "");
}

TEST (UpdateFolder, IsPrivateToTheUserAndNeverALink)
{
    orvantest::TempFolder cache;
    const auto previous = juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {});
    setenv ("XDG_CACHE_HOME", cache.get().getFullPathName().toRawUTF8(), 1);

    const auto folder = userUpdateFolder();
    EXPECT_EQ (folder, cache.child ("Orvan-update"));
    struct stat info {};
    ASSERT_EQ (stat (folder.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u);

    chmod (folder.getFullPathName().toRawUTF8(), 0777);  // loosened by someone: tightened again
    EXPECT_EQ (userUpdateFolder(), folder);
    stat (folder.getFullPathName().toRawUTF8(), &info);
    EXPECT_EQ (info.st_mode & 0777, 0700u);

    // The real folder has to go before a link can take its name.
    folder.deleteRecursively();
    orvantest::TempFolder elsewhere;
    // The link leads to an existing folder, so the empty result comes from its being a link and
    // not from a missing target.
    ASSERT_TRUE (elsewhere.get().createSymbolicLink (folder, true));
    EXPECT_EQ (userUpdateFolder(), juce::File());

    setenv ("XDG_CACHE_HOME", previous.toRawUTF8(), 1);
}

TEST (SystemProcessLauncher, PassesEachArgumentUnchangedAndRefusesEmptyOnes)
{
    orvantest::TempFolder folder;
    // A shell would split this name and run the inner command, leaving other files behind; the
    // count of one file below rules that out.
    const auto target = folder.child ("a b;$(touch x)");
    SystemProcessLauncher launcher;

    ASSERT_TRUE (launcher.launch ({ "touch", target.getFullPathName() }));
    // launch returns without waiting for the program, so the file may appear a little later.
    EXPECT_TRUE (orvantest::runMessageLoopUntil ([&] { return target.existsAsFile(); }));
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFiles), 1);

    EXPECT_FALSE (launcher.launch ({}));
    // One empty argument refuses the whole launch, even with a valid program in front.
    EXPECT_FALSE (launcher.launch ({ "touch", "", target.getFullPathName() }));
    EXPECT_FALSE (launcher.launch ({ folder.child ("missing-program").getFullPathName() }));
    EXPECT_EQ (SystemProcessLauncher::openUrlArguments ("https://a/$(b)"), juce::StringArray ({ "xdg-open", "https://a/$(b)" }));
}

TEST (SystemStandIns, NeverTrustAnInstallerOnThisSystem)
{
    orvantest::TempFolder folder;
    // A file of this name beside the program is not enough to make it count as an installed copy
    // here.
    folder.child ("unins000.exe").create();
    folder.child ("Orvan").create();

    EXPECT_FALSE (isInstalledCopy (folder.child ("Orvan")));
    EXPECT_FALSE (SystemSignatureVerifier().isValid (folder.child ("Orvan")));
}
