/*
 * Checks how PluginHost fills its list of known plug-ins, matches stored descriptions against that
 * list and creates processors, and how FxInstance then prepares, runs, bypasses and saves them. A
 * test that needs a plug-in first calls scan(), which both fills the host's list and returns the
 * entry found. That entry goes to the host either directly or as XML through descriptionText(),
 * and makeInstance() wraps the created processor in an FxInstance. prepare() comes before the
 * first process(), since bus layout, channel count and latency are read after it.
 */
#include "HostileXml.h"
#include "TestSupport.h"

#include "engine/FxInstance.h"
#include "engine/PluginHost.h"

#include <cmath>

// These tests host real VST3 plug-ins: the zam-plugins bundles that the setup
// script installs in /usr/lib/vst3. ZamCompX2 is a stereo compressor whose
// sidechain input takes mono only, ZamComp its mono twin, ZaMaximX2 a stereo
// limiter that reports look-ahead latency.
namespace
{
const juce::File vst3Folder ("/usr/lib/vst3");

// Returns the first plug-in of the bundle and, as a side effect, leaves it in host.knownList,
// which the later describe() and createInstance() calls depend on. On failure the test is marked
// failed but goes on with an empty description, so callers still assert on what they got.
juce::PluginDescription scan (PluginHost& host, const juce::String& bundleName)
{
    const auto bundle = vst3Folder.getChildFile (bundleName + ".vst3");

    if (! bundle.exists())
    {
        // ADD_FAILURE rather than a fatal assertion: GoogleTest's ASSERT macros return void and
        // cannot be used in a function that returns a value.
        ADD_FAILURE() << bundle.getFullPathName() << " is missing: install zam-plugins (scripts/setup.sh)";
        return {};
    }

    juce::OwnedArray<juce::PluginDescription> found;
    host.knownList.scanAndAddFile (bundle.getFullPathName(), true, found, *host.formatManager.getFormat (0));

    if (found.isEmpty())
    {
        ADD_FAILURE() << "no plug-in found in " << bundle.getFullPathName();
        return {};
    }

    // Returned by value, because found owns the descriptions and deletes them on return.
    return *found[0];
}

juce::String descriptionText (const juce::PluginDescription& d)
{
    return d.createXml()->toString (juce::XmlElement::TextFormat().singleLine());
}

// Writes the same wave to every channel. A step of 0.05 radians gives a period of about 126
// samples, so a block of 256 holds two full cycles and reaches its peaks.
juce::AudioBuffer<float> sine (int channels, int numSamples, float amplitude)
{
    juce::AudioBuffer<float> buffer (channels, numSamples);

    for (int i = 0; i < numSamples; ++i)
        for (int c = 0; c < channels; ++c)
            buffer.setSample (c, i, amplitude * (float) std::sin (0.05 * i));

    return buffer;
}

bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (c, i)))
                return false;

    return true;
}

// Linux lists every file mapped into the process here, so a loaded shared library shows up under
// its path. The match is by substring: pass a full path that no other loaded file contains.
bool processMapsMention (const juce::String& path)
{
    return juce::File ("/proc/self/maps").loadFileAsString().contains (path);
}

// The processor may be null on return, as EXPECT does not stop the test. Callers assert on it
// before they dereference it.
std::unique_ptr<FxInstance> makeInstance (PluginHost& host, const juce::PluginDescription& d, double rate, int block)
{
    juce::String error;
    auto fx = std::make_unique<FxInstance>();
    fx->processor = host.createInstance (d, rate, block, error);
    EXPECT_NE (fx->processor, nullptr) << error;
    return fx;
}
} // namespace

TEST (PluginHost, HostsVst3Only)
{
    PluginHost host;
    // scan() takes format 0 without looking, which is right only while VST3 is the sole format.
    ASSERT_EQ (host.formatManager.getNumFormats(), 1);
    EXPECT_EQ (host.formatManager.getFormat (0)->getName(), "VST3");
    EXPECT_EQ (host.knownList.getNumTypes(), 0);
}

TEST (PluginHost, KnownListSurvivesSaveAndLoad)
{
    PluginHost host;
    scan (host, "ZamCompX2");
    scan (host, "ZaMaximX2");
    // Also stops the test when a scan failed, since scan() itself cannot.
    ASSERT_EQ (host.knownList.getNumTypes(), 2);

    const auto text = host.saveKnownPlugins();
    EXPECT_TRUE (text.startsWith ("<?xml"));

    PluginHost other;
    other.loadKnownPlugins (text);
    ASSERT_EQ (other.knownList.getNumTypes(), 2);

    for (const auto& d : host.knownList.getTypes())
    {
        auto copy = other.knownList.getTypeForIdentifierString (d.createIdentifierString());
        ASSERT_NE (copy, nullptr) << d.name;
        // isDuplicateOf compares the plug-in's identity only, so details such as version and
        // channel count need checks of their own.
        EXPECT_TRUE (copy->isDuplicateOf (d));
        EXPECT_EQ (copy->version, d.version);
        EXPECT_EQ (copy->numInputChannels, d.numInputChannels);
    }

    // Text that is no XML leaves the list alone.
    other.loadKnownPlugins ("kein xml");
    other.loadKnownPlugins ({});
    EXPECT_EQ (other.knownList.getNumTypes(), 2);

    for (const auto& hostile : orvantest::hostileXmlTexts ("KNOWNPLUGINS"))
    {
        other.loadKnownPlugins (juce::String::fromUTF8 (hostile.bytes.data(), (int) hostile.bytes.size()));
        EXPECT_EQ (other.knownList.getNumTypes(), 2) << hostile.what;
    }
}

TEST (PluginHost, DescribeAnswersWithTheKnownEntry)
{
    PluginHost host;
    const auto known = scan (host, "ZamCompX2");

    // A project saved with an older install: same plug-in, stale details.
    auto stored = known;
    // These three fields play no part in identity. The path and the plug-in's id stay as they
    // were, so the entry must still be found, and the answer must carry the list's values instead
    // of these.
    stored.version = "0.0.1";
    stored.numInputChannels = 7;
    stored.lastFileModTime = juce::Time (1000);

    juce::PluginDescription result;
    ASSERT_TRUE (host.describe (descriptionText (stored), result));
    EXPECT_EQ (result.version, known.version);
    EXPECT_EQ (result.numInputChannels, known.numInputChannels);
    EXPECT_EQ (result.fileOrIdentifier, known.fileOrIdentifier);

    struct Case
    {
        const char* what;
        juce::String text;
    };

    auto elsewhere = known;
    // Only the path differs. A match on name or id alone would wrongly accept this one.
    elsewhere.fileOrIdentifier = "/tmp/outro/ZamCompX2.vst3";

    const Case refused[] = {
        { "empty text", "" },
        { "no XML", "<PLUGIN name=" },
        { "another element", "<FX name=\"ZamCompX2\"/>" },
        { "an empty description", "<PLUGIN/>" },
        { "the plug-in at another path", descriptionText (elsewhere) },
    };

    std::vector<Case> all (std::begin (refused), std::end (refused));
    for (const auto& hostile : orvantest::hostileXmlTexts ("PLUGIN"))
        all.push_back ({ hostile.what, juce::String::fromUTF8 (hostile.bytes.data(), (int) hostile.bytes.size()) });

    for (const auto& c : all)
    {
        SCOPED_TRACE (c.what);
        // A fresh result with a marked name for each case: a refusal must leave the caller's
        // description as it was, not half filled.
        juce::PluginDescription untouched;
        untouched.name = "intocado";
        EXPECT_FALSE (host.describe (c.text, untouched));
        EXPECT_EQ (untouched.name, "intocado");
    }
}

// A project may name any file as its plug-in; only plug-ins the user scanned
// are ever loaded into the program.
TEST (PluginHost, PluginOutsideTheKnownListIsNeverLoaded)
{
    orvantest::TempFolder temp;
    const auto copy = temp.child ("ZamCompX2.vst3");
    // A VST3 bundle is a directory. The copy is complete, so a refusal below cannot be put down to
    // a broken plug-in.
    ASSERT_TRUE (vst3Folder.getChildFile ("ZamCompX2.vst3").copyDirectoryTo (copy));

    PluginHost host;
    const auto known = scan (host, "ZamCompX2");

    auto foreign = known;
    foreign.fileOrIdentifier = copy.getFullPathName();

    juce::PluginDescription result;
    EXPECT_FALSE (host.describe (descriptionText (foreign), result));

    juce::String error;
    // Asked directly, without describe() in between, so createInstance() has to make its own check
    // against the known list.
    EXPECT_EQ (host.createInstance (foreign, 48000.0, 512, error), nullptr);
    EXPECT_EQ (error, juce::String::fromUTF8 ("Plugin não encontrado: ZamCompX2"));
    EXPECT_EQ (host.knownList.getNumTypes(), 1);
    EXPECT_FALSE (processMapsMention (copy.getFullPathName()));

    // The check above can see a load: JUCE itself would have loaded the copy.
    juce::String message;
    // Has to come after the check that the copy is not mapped, because this call bypasses the
    // known list and maps it.
    auto direct = host.formatManager.createPluginInstance (foreign, 48000.0, 512, message);
    ASSERT_NE (direct, nullptr) << message;
    EXPECT_TRUE (processMapsMention (copy.getFullPathName()));
}

TEST (PluginHostVst3, InstantiatePrepareProcessAndRestoreState)
{
    PluginHost host;
    const auto known = scan (host, "ZamCompX2");
    ASSERT_EQ (known.numInputChannels, 2);

    juce::PluginDescription described;
    ASSERT_TRUE (host.describe (descriptionText (known), described));

    auto fx = makeInstance (host, described, 48000.0, 512);
    ASSERT_NE (fx->processor, nullptr);
    auto& p = *fx->processor;
    ASSERT_EQ (p.getBusCount (true), 2); // main and sidechain

    // Its sidechain takes no stereo, so it is switched off, and it stays so
    // through a preparation at another rate.
    fx->prepare (48000.0, 512);
    fx->prepare (44100.0, 256);
    EXPECT_EQ (p.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (p.getMainBusNumOutputChannels(), 2);
    // Input bus 1 is the sidechain; bus 0 is the main input.
    EXPECT_FALSE (p.getBus (true, 1)->isEnabled());
    EXPECT_EQ (fx->sidechainChannel, -1);
    EXPECT_EQ (fx->numChannels, 2);
    EXPECT_EQ (p.getSampleRate(), 44100.0);

    // Two channels more than the plug-in uses. Channels 2 and 3 must come through process()
    // untouched, which sample 17 shows below: its input is about 0.68, so clearing it would be
    // noticed.
    auto audio = sine (4, 256, 0.9f);
    const auto input = sine (4, 256, 0.9f);
    juce::AudioBuffer<float> scratch (16, 256);
    juce::MidiBuffer midi;

    for (int i = 0; i < 20; ++i)
    {
        // Each round starts from the original input; otherwise the plug-in would compress its own
        // output again and again.
        audio.makeCopyOf (input);
        fx->process (audio, 256, scratch, midi);
    }

    EXPECT_TRUE (allFinite (audio));
    EXPECT_GT (audio.getMagnitude (0, 0, 256), 0.01f);
    EXPECT_GT (audio.getMagnitude (1, 0, 256), 0.01f);
    EXPECT_EQ (audio.getSample (2, 17), input.getSample (2, 17));

    // The state text carries a changed parameter into a new instance.
    auto& parameters = p.getParameters();
    // If no parameter has this name, the distance equals the size and the assertion below stops
    // the test before the index is used.
    const auto ratio = (int) std::distance (parameters.begin(), std::find_if (parameters.begin(), parameters.end(),
                                                                            [] (auto* q) { return q->getName (20) == "Ratio"; }));
    ASSERT_LT (ratio, parameters.size());
    auto* parameter = parameters[ratio];
    const auto before = parameter->getValue();
    // Picks the value on the far side, at least 0.3 away: 0.5 becomes 0.8 and 0.6 becomes 0.2.
    // That is well beyond the tolerance of 0.02 below, so a state that was not restored cannot
    // pass.
    const auto changed = before > 0.5f ? 0.2f : 0.8f;
    parameter->setValueNotifyingHost (changed);
    audio.makeCopyOf (input);
    fx->process (audio, 256, scratch, midi); // a hosted processor takes parameter changes with a block
    const auto state = fx->getStateBase64();
    // JUCE's text form of a memory block puts a dot between the byte count and the data.
    EXPECT_TRUE (state.containsChar ('.'));

    auto restored = makeInstance (host, described, 48000.0, 512);
    ASSERT_NE (restored->processor, nullptr);
    // The state is set before prepare(), so it must also survive the preparation.
    restored->setStateBase64 (state);
    restored->prepare (48000.0, 512);
    EXPECT_NEAR (restored->processor->getParameters()[ratio]->getValue(), parameter->getValue(), 1e-4);
    EXPECT_NEAR (restored->processor->getParameters()[ratio]->getValue(), changed, 0.02);
    EXPECT_EQ (restored->getStateBase64(), state);
}

TEST (PluginHostVst3, MonoPluginHearsBothSidesAndFeedsBoth)
{
    PluginHost host;
    const auto known = scan (host, "ZamComp");
    ASSERT_EQ (known.numInputChannels, 1);

    auto fx = makeInstance (host, known, 48000.0, 512);
    ASSERT_NE (fx->processor, nullptr);
    fx->prepare (48000.0, 512);
    EXPECT_EQ (fx->processor->getMainBusNumInputChannels(), 1);
    // The instance still handles two channels although the plug-in's bus has one.
    EXPECT_EQ (fx->numChannels, 2);

    // A sound on one side only: the plug-in must hear it whichever side it
    // is on, and neither output side may go silent.
    for (const int soundingSide : { 0, 1 })
    {
        SCOPED_TRACE (soundingSide == 0 ? "left only" : "right only");
        auto audio = sine (4, 512, 0.5f);
        audio.clear (1 - soundingSide, 0, 512);
        juce::AudioBuffer<float> scratch (16, 512);
        juce::MidiBuffer midi;

        fx->process (audio, 512, scratch, midi);

        ASSERT_TRUE (allFinite (audio));
        EXPECT_GT (audio.getMagnitude (0, 0, 512), 0.01f);
        EXPECT_GT (audio.getMagnitude (1, 0, 512), 0.01f);

        // Exact equality: both sides must carry the same mono result, not two similar ones.
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (audio.getSample (0, i), audio.getSample (1, i)) << "sample " << i;
    }
}

TEST (PluginHostVst3, BypassedLimiterKeepsItsReportedLatency)
{
    PluginHost host;
    const auto known = scan (host, "ZaMaximX2");
    auto fx = makeInstance (host, known, 48000.0, 512);
    ASSERT_NE (fx->processor, nullptr);
    fx->prepare (48000.0, 512);

    const auto latency = fx->processor->getLatencySamples();
    ASSERT_GT (latency, 0);
    // Keeps the delayed impulses inside the buffer: 6 + 1499 = 1505, below 2048.
    ASSERT_LT (latency, 1500);
    EXPECT_EQ (fx->latencyDelay.length, latency);

    fx->bypass = true;
    juce::AudioBuffer<float> audio (4, 2048);
    audio.clear();
    // Position and level differ between the channels, so swapped or shared delay lines would show.
    audio.setSample (0, 5, 1.0f);
    audio.setSample (1, 6, 0.5f);
    juce::AudioBuffer<float> scratch (16, 512);
    juce::MidiBuffer midi;

    for (int start = 0; start < 2048; start += 512)
    {
        // Refers to audio's own memory, so process() writes its result back there. With four
        // blocks of 512 the delay must carry samples over from one call to the next.
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 4, start, 512);
        fx->process (block, 512, scratch, midi);
    }

    EXPECT_EQ (audio.getSample (0, 5 + latency), 1.0f);
    EXPECT_EQ (audio.getSample (1, 6 + latency), 0.5f);
    // The range ends just before the delayed impulse, so an undelayed copy at sample 5 would fail
    // here.
    EXPECT_EQ (audio.getMagnitude (0, 0, 5 + latency), 0.0f);
}
