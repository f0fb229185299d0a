#include "TestSupport.h"
#include "app/CommandLine.h"

TEST (CommandLine, FilesAreExistingAbsolutePathsInOrder)
{
    orvantest::TempFolder folder;
    const auto spaced = folder.child ("com espaco.orvan");
    const auto plain = folder.child ("b.wav");
    const auto sub = folder.child ("pasta");
    ASSERT_TRUE (spaced.replaceWithText ("x"));
    ASSERT_TRUE (plain.replaceWithText ("x"));
    ASSERT_TRUE (sub.createDirectory());

    const juce::StringArray arguments { "--no-splash", plain.getFullPathName(), "--snapshot=" + plain.getFullPathName(),
                                        "b.wav", sub.getFullPathName(), folder.child ("nada.wav").getFullPathName(),
                                        spaced.getFullPathName(), plain.getFullPathName() };
    const auto files = CommandLine::files (arguments);

    ASSERT_EQ (files.size(), 3);
    EXPECT_EQ (files[0], plain);
    EXPECT_EQ (files[1], spaced);
    EXPECT_EQ (files[2], plain);
    EXPECT_TRUE (CommandLine::files ({}).isEmpty());
}

// The arguments as the shell hands them over: an argument with blanks is
// one argument, and a blank never ends a value.
TEST (CommandLine, SwitchesTakeTheirWholeArgument)
{
    struct Case
    {
        juce::StringArray arguments;
        const char* theme;
        const char* snapshot;
        int width;
        bool mobile;
    };
    const Case cases[] = {
        { { "--tema=Claro", "--mobile" }, "Claro", "", 0, true },
        { { "--tema=Preto e laranja", "--no-splash" }, "Preto e laranja", "", 0, false },
        { { "--tema=Preto e laranja", "/home/ana/projeto.orvan" }, "Preto e laranja", "", 0, false },
        { { "--mobile", "--tema= Grafite " }, "Grafite", "", 0, true },
        { { "--snapshot=PASTA/minhas fotos.png", "--snapshot-w=1800" }, "", "PASTA/minhas fotos.png", 1800, false },
        { { "--no-splash", "--snapshot=/tmp/a.png", "--snapshot-w=largo" }, "", "/tmp/a.png", 0, false },
        // A file whose name holds a switch is no switch.
        { { "/home/ana/--mobile.orvan", "--snapshot-w=1800" }, "", "", 1800, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" | "));
        EXPECT_EQ (CommandLine::hasTheme (c.arguments), juce::String (c.theme).isNotEmpty());
        EXPECT_EQ (CommandLine::theme (c.arguments), juce::String (c.theme));
        EXPECT_EQ (CommandLine::snapshotPath (c.arguments), juce::String (c.snapshot));
        EXPECT_EQ (CommandLine::snapshotWidth (c.arguments), c.width);
        EXPECT_EQ (CommandLine::hasSwitch (c.arguments, "--mobile"), c.mobile);
    }
    EXPECT_TRUE (CommandLine::hasTheme ({ "--tema=" }));
    EXPECT_EQ (CommandLine::theme ({ "--tema=" }), "");
}

TEST (CommandLine, SnapshotSwitches)
{
    EXPECT_EQ (CommandLine::snapshotBounds (1800), juce::Rectangle<int> (20, 20, 1800, 1040));
    EXPECT_EQ (CommandLine::snapshotBounds (0), juce::Rectangle<int> (20, 20, 1600, 940));
    EXPECT_EQ (CommandLine::snapshotBounds (1700), juce::Rectangle<int> (20, 20, 1700, 940));

    // The picture goes to the file named and to no other.
    EXPECT_EQ (CommandLine::snapshotFile ("/tmp/tela.png.old"), juce::File ("/tmp/tela.png.old"));
    EXPECT_EQ (CommandLine::snapshotFile ("/tmp/TELA.PNG"), juce::File ("/tmp/TELA.PNG"));
    EXPECT_EQ (CommandLine::snapshotFile ("/tmp/minhas fotos.png"), juce::File ("/tmp/minhas fotos.png"));
    EXPECT_EQ (CommandLine::snapshotFile ("/tmp/tela"), juce::File ("/tmp/tela"));
}

TEST (CommandLine, SplashStaysAtLeastFourteenHundredMilliseconds)
{
    EXPECT_EQ (CommandLine::splashRemainingMs (1000, 1200), 1200);
    EXPECT_EQ (CommandLine::splashRemainingMs (1000, 3000), 0);
    // The 32-bit counter wrapped while the splash was up: 300 ms have passed,
    // not four billion, and the delay is not four billion either.
    EXPECT_EQ (CommandLine::splashRemainingMs (0xffffff00u, 0x0000002cu), 1100);
    // A start time from the future (clock trouble) never waits more than the full time.
    EXPECT_EQ (CommandLine::splashRemainingMs (5000, 1000), 1400);
}
