#include "MixerTestSupport.h"
#include "engine/PluginHost.h"
#include "mixer/FxChainComponent.h"
#include "mixer/PluginManagerWindow.h"

namespace
{
juce::VST3PluginFormat* vst3Of (PluginHost& host)
{
    for (auto* format : host.formatManager.getFormats())
        if (auto* vst3 = dynamic_cast<juce::VST3PluginFormat*> (format))
            return vst3;
    return nullptr;
}

// What the manager's list does for one folder: a scan that uses the crash
// marker, filling the host's own list.
void scanFolder (PluginHost& host, const juce::File& folder)
{
    auto* vst3 = vst3Of (host);
    ASSERT_NE (vst3, nullptr);
    juce::PluginDirectoryScanner scanner (host.knownList, *vst3, juce::FileSearchPath (folder.getFullPathName()),
                                          false, PluginManagerWindow::crashFile(), true);
    juce::String name;
    while (scanner.scanNextFile (true, name)) {}
}

const juce::File zamFolder ("/usr/lib/vst3");
} // namespace

TEST (PluginManager, TheWindowUsesTheHostListAndTheCrashMarker)
{
    PluginHost host;
    PluginManagerWindow window (host, nullptr);
    EXPECT_EQ (window.getName(), "Plugins");
    EXPECT_EQ (window.getContentComponent()->getWidth(), 720);
    EXPECT_EQ (window.getContentComponent()->getHeight(), 480);
    EXPECT_EQ (PluginManagerWindow::crashFile(),
               juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                   .getChildFile ("Orvan/plugin-scan.crash"));
    EXPECT_TRUE (PluginManagerWindow::crashFile().getParentDirectory().isDirectory());
    EXPECT_TRUE (PluginManagerWindow::crashFile().isAChildOf (orvantest::testHome()));

    window.closeButtonPressed();
    EXPECT_FALSE (window.isVisible());
}

TEST (PluginManager, AScannedPluginIsInTheAddMenuAndPlays)
{
    if (! zamFolder.getChildFile ("ZamComp.vst3").isDirectory())
        GTEST_SKIP() << "zam-plugins is not installed";

    sessiontest::FakeEngine engine;
    PluginHost host;
    Session session (&engine, &host);
    auto track = orvantest::addTrack (session, "Voz", false);
    FxChainComponent chain (session, track, {});

    scanFolder (host, zamFolder);
    ASSERT_GT (host.knownList.getNumTypes(), 0);

    // Read anew, without a restart.
    auto menu = chain.buildAddMenu();
    auto* plugins = MixerFixture::findItem (menu, "Plugins")->subMenu.get();
    ASSERT_NE (plugins, nullptr);
    juce::PluginDescription comp;
    for (const auto& d : host.knownList.getTypes())
        if (d.name == "ZamComp")
            comp = d;
    ASSERT_EQ (comp.name, "ZamComp");
    auto* maker = MixerFixture::findItem (*plugins, comp.manufacturerName);
    ASSERT_NE (maker, nullptr);
    EXPECT_NE (MixerFixture::findItem (*maker->subMenu, "ZamComp  [VST3]"), nullptr);

    chain.insertPlugin (comp);
    auto fx = getFxChain (track, false, nullptr).getChild (0);
    ASSERT_TRUE (fx.isValid());
    EXPECT_NE (chain.getEditor(), nullptr);
    auto instance = session.getFx (fx[IDs::id].toString());
    ASSERT_NE (instance, nullptr);

    // Its state goes into the project and back.
    const auto saved = instance->getStateBase64();
    ASSERT_TRUE (saved.isNotEmpty());
    orvantest::TempFolder folder;
    juce::String error;
    ASSERT_TRUE (session.saveProject (folder.child ("zam.orvan"), error)) << error;
    ASSERT_TRUE (session.openProject (folder.child ("zam.orvan"), error)) << error;
    juce::ValueTree reloaded;
    std::function<void (juce::ValueTree)> find = [&] (juce::ValueTree node)
    {
        if (node.hasType (IDs::FX))
            reloaded = node;
        for (auto child : node)
            find (child);
    };
    find (session.getProject());
    ASSERT_TRUE (reloaded.isValid());
    auto back = session.getFx (reloaded[IDs::id].toString());
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (reloaded[IDs::state].toString(), saved);
    EXPECT_EQ (back->getStateBase64(), saved);
}

TEST (PluginManager, APluginNamedInTheCrashMarkerIsSkipped)
{
    if (! zamFolder.getChildFile ("ZamComp.vst3").isDirectory())
        GTEST_SKIP() << "zam-plugins is not installed";

    const auto crashed = zamFolder.getChildFile ("ZamDelay.vst3").getFullPathName();
    PluginManagerWindow::crashFile().getParentDirectory().createDirectory();
    ASSERT_TRUE (PluginManagerWindow::crashFile().replaceWithText (crashed));

    PluginHost host;
    scanFolder (host, zamFolder);
    EXPECT_TRUE (host.knownList.getBlacklistedFiles().contains (crashed));
    for (const auto& d : host.knownList.getTypes())
        EXPECT_NE (d.fileOrIdentifier, crashed);
    EXPECT_GT (host.knownList.getNumTypes(), 0);
    PluginManagerWindow::crashFile().deleteFile();
}

// A bundle whose library aborts as it loads, scanned by a separate program the
// way the manager's list scans: the marker names it after the crash, and the
// next scan (in this process, which would die too if it loaded the bundle)
// puts it on the blacklist without loading it.
TEST (PluginManager, ABundleThatCrashesTheScanIsNamedAndSkippedNextTime)
{
    const juce::File folder (ORVAN_CRASHING_PLUGINS);
    const auto bundle = folder.getChildFile ("Quebrado.vst3");
    ASSERT_TRUE (bundle.getChildFile ("Contents").isDirectory());
    const auto marker = PluginManagerWindow::crashFile();
    marker.deleteFile();

    juce::ChildProcess child;
    ASSERT_TRUE (child.start (juce::StringArray { ORVAN_PLUGIN_SCAN_CHILD, bundle.getFullPathName() },
                              juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    const auto output = child.readAllProcessOutput();
    ASSERT_TRUE (child.waitForProcessToFinish (60000));
    ASSERT_FALSE (output.contains ("scan finished")) << output;

    ASSERT_TRUE (marker.existsAsFile());
    EXPECT_EQ (marker.loadFileAsString().trim(), bundle.getFullPathName());

    PluginHost host;
    scanFolder (host, folder);
    EXPECT_TRUE (host.knownList.getBlacklistedFiles().contains (bundle.getFullPathName()));
    EXPECT_EQ (host.knownList.getNumTypes(), 0);

    // Once on the blacklist it stays off later scans, however the list is kept.
    PluginHost restarted;
    restarted.loadKnownPlugins (host.saveKnownPlugins());
    marker.deleteFile();
    scanFolder (restarted, folder);
    EXPECT_EQ (restarted.knownList.getNumTypes(), 0);
    EXPECT_TRUE (restarted.knownList.getBlacklistedFiles().contains (bundle.getFullPathName()));
}
