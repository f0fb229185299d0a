#include "TestSupport.h"
#include "app/MainLayout.h"
#include "app/StartupSettings.h"
#include "ShellTestSupport.h"
#include "model/Identifiers.h"
#include "model/ProjectTree.h"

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

// The shell hands over a path with a blank as one argument: the picture goes
// to that file, and a file named like the path's first word stays as it was.
TEST (Snapshot, APathWithABlankIsWrittenAndNoOtherFileIsTouched)
{
    orvantest::TempFolder folder;
    const auto png = folder.child ("minhas fotos.png");
    const auto unrelated = folder.child ("minhas");
    ASSERT_TRUE (unrelated.replaceWithText ("notas da banda"));

    juce::ChildProcess program;
    ASSERT_TRUE (program.start (juce::StringArray { ORVAN_PROGRAM, "--no-splash", "--sem-atualizacao",
                                                    "--snapshot=" + png.getFullPathName() },
                                0));
    ASSERT_TRUE (program.waitForProcessToFinish (60000));
    EXPECT_EQ (program.getExitCode(), 0u);

    EXPECT_EQ (unrelated.loadFileAsString(), "notas da banda");
    const auto image = juce::ImageFileFormat::loadFrom (png);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 1600);
}

// The main window on a project with sends, a hidden track and a master chain,
// painted in-process: the mixer shows the master strip at the left and one
// strip per shown track. ORVAN_SNAPSHOT_DIR keeps the picture for a look.
TEST (Snapshot, MixerOfAProjectWithSendsAndAMasterChain)
{
    shelltest::ShellRig rig;
    auto& session = rig.session;
    auto voice = session.addTrack ("Voz");
    auto guitar = session.addTrack ("Guitarra");
    auto hidden = session.addTrack ("Escondida");
    auto bus = session.addTrack ("Bus");
    hidden.setProperty (IDs::hideMixer, true, nullptr);
    session.addSend (voice, bus).setProperty (IDs::pre, true, nullptr);
    session.addSend (guitar, bus);
    session.addBuiltinEffect (guitar, "eq", -1);
    session.addBuiltinEffect (getMaster (session.getProject()), "limiter", -1);
    voice.setProperty (IDs::volume, 0.5, nullptr);
    rig.main.getEditState().selTrack = guitar[IDs::id].toString();
    rig.main.setSize (1800, 1040);

    auto& mixer = rig.main.getMixerPanel();
    ASSERT_TRUE (mixer.isVisible());
    EXPECT_EQ (mixer.getBounds(), rig.main.getMixerArea());
    ASSERT_EQ (mixer.getNumTrackStrips(), 3);
    EXPECT_EQ (mixer.getTrackStrip (0)->getNumSendRows(), 1);
    EXPECT_TRUE (mixer.getTrackStrip (1)->getButton (ChannelStrip::Control::effects).getToggleState());
    EXPECT_TRUE (mixer.getMasterStrip()->getButton (ChannelStrip::Control::effects).getToggleState());

    const auto image = rig.main.createComponentSnapshot (rig.main.getLocalBounds(), true, 1.0f);
    const auto area = rig.main.getMixerArea();
    const auto master = mixer.getMasterStrip()->getBounds() + area.getPosition();
    EXPECT_GT (colourVariety (image, master), 8);
    const auto firstStrip = mixer.getTrackStrip (0)->getScreenBounds() - rig.main.getScreenPosition();
    EXPECT_GT (colourVariety (image, firstStrip.withWidth (88)), 8);

    const auto keep = juce::SystemStats::getEnvironmentVariable ("ORVAN_SNAPSHOT_DIR", {});
    if (keep.isNotEmpty())
    {
        juce::FileOutputStream out (juce::File (keep).getChildFile ("mixer.png"));
        if (out.openedOk())
        {
            out.setPosition (0);
            out.truncate();
            juce::PNGImageFormat().writeImageToStream (image, out);
        }
    }
}
