/*
 * Prepares the settings file and the look at start-up. options says where the file lives,
 * runMigrations brings its stored look up to date, and applyLook carries the stored values into
 * the palette. Migrations have to run before applyLook for their values to show in the same start.
 */
#include "app/StartupSettings.h"

#include "app/CommandLine.h"
#include "ui/OrvanLookAndFeel.h"
#include "ui/TextFormats.h"

namespace StartupSettings
{
juce::PropertiesFile::Options options()
{
    juce::PropertiesFile::Options o;
    o.applicationName = "Orvan";
    o.filenameSuffix = ".settings";
    // On Linux JUCE puts a relative folder name straight into the home; an
    // absolute one is taken as it is.
    o.folderName = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                       .getChildFile ("Orvan")
                       .getFullPathName();
    o.osxLibrarySubFolder = "Application Support";
    return o;
}

// The steps run oldest first and later ones overwrite the theme. A new file passes through all
// three and ends on "Orvan"; one that already has the first two flags takes only the last step.
void runMigrations (juce::PropertiesFile& settings)
{
    // Stored as text that applyLook reads back with Colour::fromString.
    const auto orange = juce::Colour (0xffff8a3d).toString();

    if (! settings.getBoolValue ("classicLayout", false))
    {
        settings.setValue ("classicLayout", true);
        settings.setValue ("theme", utf8 ("Clássico"));
    }
    if (! settings.getBoolValue ("stageLook", false))
    {
        settings.setValue ("stageLook", true);
        settings.setValue ("theme", "Preto e laranja");
        settings.setValue ("accent", orange);
    }
    if (! settings.getBoolValue ("orvanLook", false))
    {
        settings.setValue ("orvanLook", true);
        settings.setValue ("theme", "Orvan");
        settings.setValue ("accent", orange);
    }
}

void applyLook (juce::PropertiesFile& settings, const juce::StringArray& arguments, OrvanLookAndFeel& lookAndFeel)
{
    OrvanLookAndFeel::applyTheme (settings.getValue ("theme", "Orvan"));

    const auto accent = settings.getValue ("accent", {});
    if (accent.isNotEmpty())
        OrvanLookAndFeel::setAccentColour (juce::Colour::fromString (accent));

    if (CommandLine::hasTheme (arguments))
        OrvanLookAndFeel::applyTheme (CommandLine::theme (arguments));

    // Comes last, so that the look-and-feel receives the palette with every change above.
    lookAndFeel.applyPalette();
}
} // namespace StartupSettings
