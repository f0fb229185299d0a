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

    const auto line = "--no-splash " + plain.getFullPathName().quoted() + " --snapshot=" + plain.getFullPathName()
                      + " b.wav " + sub.getFullPathName() + " " + folder.child ("nada.wav").getFullPathName()
                      + " \"" + spaced.getFullPathName() + "\" " + plain.getFullPathName();
    const auto files = CommandLine::files (line);

    ASSERT_EQ (files.size(), 3);
    EXPECT_EQ (files[0], plain);
    EXPECT_EQ (files[1], spaced);
    EXPECT_EQ (files[2], plain);
    EXPECT_TRUE (CommandLine::files ("").isEmpty());
}

TEST (CommandLine, ThemeSwitch)
{
    const std::pair<const char*, const char*> cases[] = {
        { "--tema=Claro --mobile", "Claro" },
        { "--tema=\"Preto e laranja\" --no-splash", "Preto e laranja" },
        { "--mobile --tema= Grafite ", "Grafite" },
        { "--tema=", "" },
    };
    for (const auto& [line, theme] : cases)
    {
        EXPECT_TRUE (CommandLine::hasTheme (line)) << line;
        EXPECT_EQ (CommandLine::theme (line), juce::String (theme)) << line;
    }
    EXPECT_FALSE (CommandLine::hasTheme ("--mobile"));
}

TEST (CommandLine, SnapshotSwitches)
{
    EXPECT_EQ (CommandLine::snapshotPath ("--no-splash --snapshot=/tmp/a.png --snapshot-w=1800"), "/tmp/a.png");
    EXPECT_EQ (CommandLine::snapshotPath ("--no-splash"), "");
    EXPECT_EQ (CommandLine::snapshotWidth ("--snapshot=/tmp/a.png --snapshot-w=1800 --x"), 1800);
    EXPECT_EQ (CommandLine::snapshotWidth ("--snapshot-w=largo"), 0);
    EXPECT_EQ (CommandLine::snapshotWidth ("--snapshot=/tmp/a.png"), 0);

    EXPECT_EQ (CommandLine::snapshotBounds (1800), juce::Rectangle<int> (20, 20, 1800, 1040));
    EXPECT_EQ (CommandLine::snapshotBounds (0), juce::Rectangle<int> (20, 20, 1600, 940));
    EXPECT_EQ (CommandLine::snapshotBounds (1700), juce::Rectangle<int> (20, 20, 1700, 940));

    EXPECT_EQ (CommandLine::snapshotFile ("/tmp/tela.png.old"), juce::File ("/tmp/tela.png"));
    EXPECT_EQ (CommandLine::snapshotFile ("/tmp/TELA.PNG"), juce::File ("/tmp/TELA.PNG"));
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
