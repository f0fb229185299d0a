#include "TestSupport.h"
#include "app/MainLayout.h"
#include "app/StartupSettings.h"

namespace
{
// How many distinct colours an area of the image holds (capped).
int colourVariety (const juce::Image& image, juce::Rectangle<int> area)
{
    std::set<juce::uint32> colours;
    for (int y = area.getY(); y < area.getBottom() && colours.size() < 64; y += 1)
        for (int x = area.getX(); x < area.getRight(); x += 1)
            colours.insert (image.getPixelAt (x, y).getARGB());
    return (int) colours.size();
}
} // namespace

// The real program in snapshot mode on an empty project: it writes the whole
// main window and quits by itself.
TEST (Snapshot, WritesTheWholeMainWindowAndQuits)
{
    orvantest::TempFolder folder;
    const auto png = folder.child ("tela.png");

    // The window state of an earlier run; a snapshot run leaves it alone.
    const auto settingsFile = StartupSettings::options().getDefaultFile();
    {
        juce::PropertiesFile earlier (StartupSettings::options());
        earlier.setValue ("windowState", "40 40 900 600");
    }

    juce::ChildProcess program;
    ASSERT_TRUE (program.start (juce::StringArray { ORVAN_PROGRAM, "--no-splash", "--sem-atualizacao",
                                                    "--snapshot=" + png.getFullPathName(), "--snapshot-w=1800" },
                                0));
    ASSERT_TRUE (program.waitForProcessToFinish (60000));
    EXPECT_EQ (program.getExitCode(), 0u);
    ASSERT_TRUE (png.existsAsFile());

    EXPECT_EQ (juce::PropertiesFile (StartupSettings::options()).getValue ("windowState"), "40 40 900 600");
    EXPECT_TRUE (settingsFile.existsAsFile());

    const auto image = juce::ImageFileFormat::loadFrom (png);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 1800);
    EXPECT_EQ (image.getHeight(), 1040);

    // The logo and the tab strip in the top strip (below the menu bar).
    EXPECT_GT (colourVariety (image, { 0, 0, 132, 100 }), 8);
    EXPECT_GT (colourVariety (image, { 132, 0, 400, 100 }), 8);

    // The transport bar at the right of the strip: its buttons and its cells.
    const auto barX = 1800 - MainLayout::rightGap - TransportBar::idealWidth (true);
    EXPECT_GT (colourVariety (image, { barX, 0, 262, 100 }), 8);
    EXPECT_GT (colourVariety (image, { barX + 272, 0, 196, 100 }), 8);
    EXPECT_GT (colourVariety (image, { barX + 910, 0, 112, 100 }), 8);
}
