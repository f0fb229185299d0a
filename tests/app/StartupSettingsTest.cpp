/*
 * Checks where the settings file lives, what the migrations write on a first and a later start,
 * and how the look follows the stored theme or a command-line switch. The settings are stored in
 * temporary folders, but the palette is global and shared with other tests.
 */
#include "ShellTestSupport.h"
#include "ui/OrvanLookAndFeel.h"
#include "ui/TextFormats.h"

TEST (StartupSettings, FileLivesInTheConfigFolderNotTheHome)
{
    const auto file = StartupSettings::options().getDefaultFile();
    const juce::File config (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}));
    EXPECT_EQ (file, config.getChildFile ("Orvan").getChildFile ("Orvan.settings"));
    EXPECT_FALSE (file.isAChildOf (orvantest::testHome().getChildFile ("Orvan")));
}

// The second start reads the same file, so migrations that ran again in full would overwrite the
// theme and accent chosen in between.
TEST (StartupSettings, FirstStartEndsOnOrvanAndLaterStartsKeepTheChoice)
{
    orvantest::TempFolder folder;
    const auto options = shelltest::settingsIn (folder.get());
    {
        // The file saves pending changes when it is destroyed, so the end of this block puts the
        // choice on disk for the second start.
        juce::PropertiesFile first (options);
        StartupSettings::runMigrations (first);
        EXPECT_TRUE (first.getBoolValue ("classicLayout"));
        EXPECT_TRUE (first.getBoolValue ("stageLook"));
        EXPECT_TRUE (first.getBoolValue ("orvanLook"));
        EXPECT_EQ (first.getValue ("theme"), "Orvan");
        EXPECT_EQ (first.getValue ("accent"), "ffff8a3d");

        first.setValue ("theme", "Grafite");   // the user's choice
        first.setValue ("accent", juce::Colour (0xff4f9dde).toString());
    }
    juce::PropertiesFile second (options);
    StartupSettings::runMigrations (second);
    EXPECT_EQ (second.getValue ("theme"), "Grafite");
    EXPECT_EQ (second.getValue ("accent"), "ff4f9dde");
}

TEST (StartupSettings, ThemeSwitchHoldsForThisRunOnly)
{
    orvantest::TempFolder folder;
    juce::PropertiesFile settings (shelltest::settingsIn (folder.get()));
    StartupSettings::runMigrations (settings);
    settings.setValue ("accent", juce::Colour (0xff9b7ae0).toString());
    OrvanLookAndFeel lf;

    // The switch changes the palette and the look and feel, while the accent still comes from the
    // settings and the stored theme stays "Orvan".
    StartupSettings::applyLook (settings, { "--tema=Claro", "--mobile" }, lf);
    EXPECT_EQ (Palette::windowBackground, juce::Colour (0xffe9eaee));
    EXPECT_EQ (Palette::accent, juce::Colour (0xff9b7ae0));
    EXPECT_EQ (lf.findColour (juce::ResizableWindow::backgroundColourId), juce::Colour (0xffe9eaee));
    EXPECT_EQ (settings.getValue ("theme"), "Orvan");

    // An unknown theme name gives the "Escuro" colours, not the stored theme.
    StartupSettings::applyLook (settings, { "--tema=Inventado" }, lf);
    EXPECT_EQ (Palette::windowBackground, juce::Colour (0xff1b1d22));   // "Escuro"

    // Without a theme switch the stored "Orvan" theme is back.
    StartupSettings::applyLook (settings, { "--no-splash" }, lf);
    EXPECT_EQ (Palette::windowBackground, juce::Colour (0xff07080b));
    EXPECT_TRUE (themedLook);
    // Puts the global accent back to the first-start colour, as the violet one would stay for
    // later tests.
    OrvanLookAndFeel::setAccentColour (juce::Colour (0xffff8a3d));
}
