/*
 * Checks how findFfmpeg chooses a program from PATH, and how runFfmpegToFloatWav passes its
 * arguments, reports the exit status and ends a program that takes too long. Shell scripts from
 * writeFakeFfmpeg play the part of ffmpeg, and what they leave behind (exit code, logged
 * arguments, process id) is what the tests compare. The search test works on a folder tree built
 * in SetUp, while the run tests make their own folders. PATH and the current folder belong to the
 * whole process, so a test that changes them puts them back.
 */
#include "platform/Ffmpeg.h"
#include "platform/FakeFfmpegTool.h"

#include <cerrno>
#include <csignal>

using mediatest::ScopedEnvironment;
using mediatest::writeFakeFfmpeg;

namespace
{
class FfmpegSearch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Two working programs, so that a case shows which entry won and not just that something
        // was found.
        writeFakeFfmpeg (folder ("first"), "exit 0");
        writeFakeFfmpeg (folder ("second"), "exit 0");
        folder ("empty").createDirectory();
        // A folder with the program's name: a search that asked only whether the path exists would
        // stop here.
        folder ("dir").getChildFile ("ffmpeg").createDirectory();
        // Becomes reachable as "rel" once the test makes "cwd" the current folder, so resolving a
        // relative entry would return this one instead of "second".
        writeFakeFfmpeg (folder ("cwd").getChildFile ("rel"), "exit 0");
        writeFakeFfmpeg (orvantest::testHome().getChildFile ("tilde"), "exit 0");
    }

    // This folder lies in the test home and not under temp, so it needs a removal of its own.
    void TearDown() override { orvantest::testHome().getChildFile ("tilde").deleteRecursively(); }

    juce::File folder (const juce::String& name) const { return temp.child (name); }
    juce::String path (const juce::String& name) const { return folder (name).getFullPathName(); }

    orvantest::TempFolder temp;
};
} // namespace

TEST_F (FfmpegSearch, TakesTheFirstAbsolutePathFolderHoldingTheProgram)
{
    struct Case
    {
        juce::String pathVariable;
        juce::String expectedFolder; // empty: not found
    };

    const Case cases[] = {
        { path ("empty") + ":" + path ("first") + ":" + path ("second"), "first" },
        { path ("second") + ":" + path ("first"), "second" },
        { "\"" + path ("first") + "\":" + path ("second"), "second" },     // quoted entry
        { "rel:" + path ("second"), "second" },                              // relative entry
        { "./rel:" + path ("second"), "second" },
        { "~/tilde:" + path ("second"), "second" },                          // "~" is not expanded by the system
        { "  " + path ("first") + "  :" + path ("second"), "first" },      // white space trimmed
        { path ("dir") + ":" + path ("second"), "second" },                  // a folder named ffmpeg
        { "::" + path ("empty") + "::", "" },
        { "", "" },
    };

    const auto previousCwd = juce::File::getCurrentWorkingDirectory();
    // Gives "rel" and "./rel" something to find; elsewhere those cases would pass merely because
    // the folder did not exist.
    folder ("cwd").setAsCurrentWorkingDirectory();

    for (const auto& c : cases)
    {
        ScopedEnvironment env ("PATH", c.pathVariable);
        const auto found = findFfmpeg();

        // A default File has an empty path, so a "not found" case compares empty with empty.
        const auto expected = c.expectedFolder.isEmpty() ? juce::String()
                                                         : folder (c.expectedFolder).getChildFile ("ffmpeg").getFullPathName();
        EXPECT_EQ (found.getFullPathName(), expected) << c.pathVariable;
    }

    previousCwd.setAsCurrentWorkingDirectory();
}

TEST (FfmpegRun, PassesPathsAsSingleArgumentsThatNoShellReads)
{
    orvantest::TempFolder temp;
    const auto log = temp.child ("args.txt");
    const auto marker = temp.child ("injected");
    // The script's first loop reads the arguments without consuming them, so this one sees the
    // full list again and logs one per line.
    const auto ffmpeg = writeFakeFfmpeg (temp.child ("bin"),
                                         "for a; do printf '%s\\n' \"$a\"; done > '" + log.getFullPathName() + "'");

    const auto input = temp.child ("a b; $(touch injected) `touch injected` \"q\" 'x' | & -.m4a");
    ASSERT_TRUE (input.replaceWithText ("x"));
    const auto output = temp.child ("out put.wav");

    // A shell reading the text would create the marker in the current folder.
    const auto previousCwd = juce::File::getCurrentWorkingDirectory();
    temp.get().setAsCurrentWorkingDirectory();
    const bool ran = runFfmpegToFloatWav (ffmpeg, input, output, 10000);
    previousCwd.setAsCurrentWorkingDirectory();
    ASSERT_TRUE (ran);

    // Order matters as well as content. A path split at its spaces would add entries to the
    // received list and break the equality.
    juce::StringArray expected { "-nostdin", "-v", "error", "-y", "-i", input.getFullPathName(),
                                 "-vn", "-c:a", "pcm_f32le", output.getFullPathName() };
    juce::StringArray received;
    received.addLines (log.loadFileAsString());
    received.removeEmptyStrings (false);

    EXPECT_EQ (received, expected);
    EXPECT_FALSE (marker.exists());
}

TEST (FfmpegRun, FailsOnErrorExitAndOnTimeOut)
{
    orvantest::TempFolder temp;
    const auto input = temp.child ("in.m4a");
    input.replaceWithText ("x");
    const auto output = temp.child ("out.wav");

    struct Case
    {
        const char* name;
        const char* body;
        bool expected;
    };

    const Case cases[] = {
        { "clean exit", "exit 0", true },
        { "error exit", "exit 1", false },
    };

    // Each script goes into a folder named after its case, so no case overwrites the program of
    // another.
    for (const auto& c : cases)
        EXPECT_EQ (runFfmpegToFloatWav (writeFakeFfmpeg (temp.child (c.name), c.body), input, output, 10000),
                   c.expected)
            << c.name;
}

TEST (FfmpegRun, KillsAndReapsAProgramThatOutlivesTheTimeOut)
{
    orvantest::TempFolder temp;
    const auto input = temp.child ("in.m4a");
    input.replaceWithText ("x");
    const auto pidFile = temp.child ("pid");
    // exec keeps the process id, so the number written is that of the sleeping program itself.
    // Without it, sleep would be a child with another id, and the check below would look at the
    // shell alone.
    const auto ffmpeg = writeFakeFfmpeg (temp.child ("bin"),
                                         "echo $$ > '" + pidFile.getFullPathName() + "'\nexec /bin/sleep 60");

    // 300 ms against a sleep of 60 s: the program cannot end by itself in time.
    EXPECT_FALSE (runFfmpegToFloatWav (ffmpeg, input, temp.child ("out.wav"), 300));

    const int pid = pidFile.loadFileAsString().trim().getIntValue();
    // An empty or missing file reads as 0, and kill with 0 would address the test's own process
    // group.
    ASSERT_GT (pid, 0);
    // Neither running nor left as a zombie.
    EXPECT_EQ (::kill (pid, 0), -1);
    // A zombie still counts as an existing process and kill would return 0 for it, so ESRCH shows
    // that the program was waited for too.
    EXPECT_EQ (errno, ESRCH);
}
