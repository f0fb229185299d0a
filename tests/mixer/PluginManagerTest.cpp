#include "FrameworkTexts.h"
#include "MixerTestSupport.h"
#include "engine/PluginHost.h"
#include "mixer/FxChainComponent.h"
#include "mixer/PluginManagerWindow.h"
#include "ui/Questions.h"
#include "OrvanBinaryData.h"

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

// The scanned plug-in of that name, or an empty description.
juce::PluginDescription knownType (PluginHost& host, const juce::String& name)
{
    for (const auto& d : host.knownList.getTypes())
        if (d.name == name)
            return d;
    return {};
}

const juce::File zamFolder ("/usr/lib/vst3");

// A track's effect chain in a session whose host has scanned the bundles of
// that folder.
struct ScannedChain
{
    sessiontest::FakeEngine engine;
    PluginHost host;
    Session session { &engine, &host };
    juce::ValueTree track = orvantest::addTrack (session, "Voz", false);
    FxChainComponent chain { session, track, {} };

    ScannedChain() { scanFolder (host, zamFolder); }
};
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

    ScannedChain rig;
    ASSERT_GT (rig.host.knownList.getNumTypes(), 0);

    // Read anew, without a restart.
    auto menu = rig.chain.buildAddMenu();
    auto* plugins = MixerFixture::findItem (menu, "Plugins")->subMenu.get();
    ASSERT_NE (plugins, nullptr);
    const auto comp = knownType (rig.host, "ZamComp");
    ASSERT_EQ (comp.name, "ZamComp");
    auto* maker = MixerFixture::findItem (*plugins, comp.manufacturerName);
    ASSERT_NE (maker, nullptr);
    EXPECT_NE (MixerFixture::findItem (*maker->subMenu, "ZamComp  [VST3]"), nullptr);

    rig.chain.insertPlugin (comp);
    auto fx = getFxChain (rig.track, false, nullptr).getChild (0);
    ASSERT_TRUE (fx.isValid());
    EXPECT_NE (rig.chain.getEditor(), nullptr);
    auto instance = rig.session.getFx (fx[IDs::id].toString());
    ASSERT_NE (instance, nullptr);

    // Its state goes into the project and back.
    const auto saved = instance->getStateBase64();
    ASSERT_TRUE (saved.isNotEmpty());
    orvantest::TempFolder folder;
    juce::String error;
    ASSERT_TRUE (rig.session.saveProject (folder.child ("zam.orvan"), error)) << error;
    ASSERT_TRUE (rig.session.openProject (folder.child ("zam.orvan"), error)) << error;
    juce::ValueTree reloaded;
    std::function<void (juce::ValueTree)> find = [&] (juce::ValueTree node)
    {
        if (node.hasType (IDs::FX))
            reloaded = node;
        for (auto child : node)
            find (child);
    };
    find (rig.session.getProject());
    ASSERT_TRUE (reloaded.isValid());
    auto back = rig.session.getFx (reloaded[IDs::id].toString());
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (reloaded[IDs::state].toString(), saved);
    EXPECT_EQ (back->getStateBase64(), saved);
}

// A hosted plug-in, inserted from the scanned list, must hear its own
// parameters: the level of a steady tone before and after raising the
// equaliser's master gain.
TEST (PluginManager, AScannedPluginsParameterChangesItsSound)
{
    if (! zamFolder.getChildFile ("ZamEQ2.vst3").isDirectory())
        GTEST_SKIP() << "zam-plugins is not installed";

    ScannedChain rig;

    const auto eq = knownType (rig.host, "ZamEQ2");
    ASSERT_EQ (eq.name, "ZamEQ2");
    rig.chain.insertPlugin (eq);
    auto fx = rig.session.getFx (getFxChain (rig.track, false, nullptr).getChild (0)[IDs::id].toString());
    ASSERT_NE (fx, nullptr);
    ASSERT_NE (fx->processor, nullptr);

    juce::AudioProcessorParameter* masterGain = nullptr;
    for (auto* p : fx->processor->getParameters())
        if (p->getName (64) == "Master Gain")
            masterGain = p;
    ASSERT_NE (masterGain, nullptr);

    constexpr int blockSize = 512;
    fx->prepare (48000.0, blockSize);
    juce::AudioBuffer<float> block (2, blockSize), scratch (4, 8192);
    juce::MidiBuffer midi;
    int phase = 0;
    // The RMS of the last of a few blocks of a 1 kHz tone, once any smoothing has settled.
    const auto level = [&]
    {
        for (int b = 0; b < 16; ++b)
        {
            for (int i = 0; i < blockSize; ++i, ++phase)
            {
                const auto v = 0.1f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * phase / 48000.0);
                block.setSample (0, i, v);
                block.setSample (1, i, v);
            }
            fx->process (block, blockSize, scratch, midi);
        }
        return block.getRMSLevel (0, 0, blockSize);
    };

    const float before = level();
    ASSERT_GT (before, 0.05f);   // about the tone's own 0.071: the equaliser is flat
    masterGain->setValueNotifyingHost (0.9f);
    const float after = level();
    EXPECT_GT (after, before * 1.5f) << masterGain->getCurrentValueAsText();

    // Back to the middle, back to the tone's own level.
    masterGain->setValueNotifyingHost (0.5f);
    EXPECT_NEAR (level(), before, before * 0.05f);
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

// The list component's own texts reach the user through the program's
// translation; those of a scan that went wrong matter most.
TEST (PluginManager, TheListsScanAndCrashTextsAreTranslated)
{
    const juce::LocalisedStrings portuguese (juce::String::fromUTF8 (OrvanBinaryData::translation_ptbr_txt,
                                                                      OrvanBinaryData::translation_ptbr_txtSize),
                                             false);
    for (const char* text : { "Options...", "Scan for new or updated VST3 plug-ins", "Scanning for plug-ins...",
                              "Testing", "Scan complete",
                              "The following files encountered fatal errors during validation",
                              "The following files appeared to be plugin files, but failed to load correctly",
                              "Deactivated after failing to initialise correctly", "Remove plug-in from list",
                              "Show folder containing plug-in", "Name", "Manufacturer" })
        EXPECT_NE (portuguese.translate (text), text);
}

// What the manager puts on screen reads in Portuguese, the texts JUCE writes
// without its translation function included: the options button and menu,
// the table and the window that asks where to scan.
TEST (PluginManager, TheWindowItsOptionsAndTheScanFoldersReadInPortuguese)
{
    struct MenuQuestions : Questions
    {
        MenuQuestions()  { Questions::install (this); }
        ~MenuQuestions() override { Questions::install (nullptr); }
        void showMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options&) override { shown = menu; }
        juce::PopupMenu shown;
    } questions;

    orvantest::ScopedTranslation portuguese;
    PluginHost host;
    PluginManagerWindow window (host, nullptr);

    const auto texts = orvantest::shownTexts (*window.getContentComponent());
    EXPECT_TRUE (texts.contains (juce::String::fromUTF8 ("Opções..."))) << texts.joinIntoString (" | ");
    EXPECT_TRUE (texts.contains ("Fabricante")) << texts.joinIntoString (" | ");
    EXPECT_EQ (orvantest::leftInEnglish (texts).joinIntoString (" | "), juce::String());

    window.getList().getOptionsButton().onClick();
    const auto entries = orvantest::menuTexts (questions.shown);
    EXPECT_TRUE (entries.contains ("Remover todos os plugins VST3")) << entries.joinIntoString (" | ");
    EXPECT_TRUE (entries.contains ("Procurar plugins VST3 novos ou atualizados")) << entries.joinIntoString (" | ");
    EXPECT_TRUE (entries.contains ("Limpar lista"));
    EXPECT_EQ (orvantest::leftInEnglish (entries).joinIntoString (" | "), juce::String());

    auto* vst3 = vst3Of (host);
    ASSERT_NE (vst3, nullptr);
    window.getList().scanFor (*vst3);
    auto* folders = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (folders, nullptr);
    const auto asked = orvantest::shownTexts (*folders);
    for (const char* text : { "Escolher pastas para procurar...", "mudar...", "Procurar", "Cancelar" })
        EXPECT_TRUE (asked.contains (text)) << text << " in " << asked.joinIntoString (" | ");
    EXPECT_EQ (orvantest::leftInEnglish (asked).joinIntoString (" | "), juce::String());

    folders->exitModalState (0);
    ASSERT_TRUE (orvantest::deliverPostedMessages());
}
