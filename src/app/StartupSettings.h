#pragma once

#include "OrvanJuce.h"

class OrvanLookAndFeel;

// The settings file and what start-up does with it before anything else.
namespace StartupSettings
{
// Where the settings live: "Orvan.settings" in the folder "Orvan" of the
// user's configuration folder ($XDG_CONFIG_HOME, else ~/.config), never a
// visible folder in the home.
juce::PropertiesFile::Options options();

// The one-time look migrations, each recorded by its own flag, so that a
// first start ends on the theme "Orvan" with the orange accent and a later
// start keeps what the user chose.
void runMigrations (juce::PropertiesFile& settings);

// Writes the stored theme and accent into the palette, then the theme of
// "--tema=" for this run only (never stored), and pushes the palette into
// the look-and-feel.
void applyLook (juce::PropertiesFile& settings, const juce::StringArray& arguments, OrvanLookAndFeel& lookAndFeel);
} // namespace StartupSettings
