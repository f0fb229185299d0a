/*
 * Checks that live effect instances follow the FX nodes of the project tree as nodes are inserted,
 * removed, undone, frozen or loaded with damaged state. The tests edit the tree through a session
 * and look instances up by the node's id. The graph a fake engine receives shows what would be
 * played. Graphs and change notices arrive through the message queue, so the tests call
 * drainMessages() before they read them, while instances can be looked up straight after the edit.
 * Other tests cover the sample rate and block size given to processors, locking against the audio
 * thread, and the values and labels of automation targets.
 */
#include "SessionTestSupport.h"

#include "effects/FilterSaturationUtility.h"
#include "engine/PluginHost.h"
#include "model/ProjectFile.h"

#include <thread>

using namespace sessiontest;

namespace
{
// Reads the chain with the flag that does not create it, so looking at a track without effects
// leaves the tree unchanged and gives an empty list.
juce::StringArray chainTypes (const juce::ValueTree& node)
{
    juce::StringArray types;

    for (const auto& fx : getFxChain (node, false, nullptr))
        types.add (fx[IDs::type].toString());

    return types;
}

// Builds an FX node by hand, outside any session and without undo, so a test can place it where it
// likes or damage it first. The fixed name is what the missing-plug-in message is later expected
// to quote.
juce::ValueTree fxNode (const juce::String& kind, const juce::String& type)
{
    juce::ValueTree fx (IDs::FX);
    fx.setProperty (IDs::id, newId(), nullptr);
    fx.setProperty (IDs::kind, kind, nullptr);
    fx.setProperty (IDs::type, type, nullptr);
    fx.setProperty (IDs::name, "Efeito X", nullptr);
    return fx;
}
} // namespace

TEST (SessionEffects, InsertionAtAnIndexAndItsUndo)
{
    FakeEngine engine;
    Session session (&engine, nullptr);
    auto* undo = session.getUndoManager();
    auto track = addTrack (session, "A");
    // Drops the track's own creation from the history, so the undo calls below meet nothing but
    // the three insertions.
    undo->clearUndoHistory();

    // Every insertion opens its own transaction; without that, one undo() would take back several
    // effects at once and the three undo steps below would not match.
    undo->beginNewTransaction ("Inserir efeito");
    auto first = session.addBuiltinEffect (track, "utility", -1);
    EXPECT_EQ (first[IDs::name].toString(), juce::String::fromUTF8 ("Orvan Utilitário"));
    EXPECT_EQ (first[IDs::kind].toString(), "builtin");
    EXPECT_FALSE ((bool) first[IDs::bypass]);
    EXPECT_EQ (first[IDs::id].toString().length(), 13);
    ASSERT_NE (session.getFx (first[IDs::id].toString()), nullptr);

    undo->beginNewTransaction ("Inserir efeito");
    session.addBuiltinEffect (track, "eq", 0);
    undo->beginNewTransaction ("Inserir efeito");
    // An index past the end appends, as -1 does. The chain grows from "utility" to "eq,utility"
    // with index 0, then to "eq,utility,delay" with index 99.
    session.addBuiltinEffect (track, "delay", 99);
    EXPECT_EQ (chainTypes (track).joinIntoString (","), "eq,utility,delay");

    drainMessages();
    // This has to be an ASSERT, because the next line indexes tracks[0] and would read out of
    // bounds on an empty graph.
    ASSERT_EQ (engine.lastGraph().tracks.size(), 1u);
    EXPECT_EQ (engine.lastGraph().tracks[0].fx.size(), 3u);

    // The first insertion also made the chain; its undo removes both.
    ASSERT_TRUE (undo->undo());
    ASSERT_TRUE (undo->undo());
    ASSERT_TRUE (undo->undo());
    EXPECT_FALSE (track.getChildWithName (IDs::FXCHAIN).isValid());
    // The id is still readable from the handle after the undo, because a ValueTree is reference
    // counted; the session, however, no longer finds an instance for it.
    EXPECT_EQ (session.getFx (first[IDs::id].toString()), nullptr);

    // Effects go on the master too.
    session.addBuiltinEffect (getMaster (session.getProject()), "limiter", -1);
    drainMessages();
    EXPECT_EQ (engine.lastGraph().masterFx.size(), 1u);
}

// An unknown type keeps its node, so the chain holds two effects while the graph carries one. Code
// that pairs nodes with instances must therefore accept a node whose lookup gives null.
TEST (SessionEffects, UnknownBuiltinStaysInTheTreeWithoutInstance)
{
    FakeEngine engine;
    Session session (&engine, nullptr);
    auto track = addTrack (session, "A");

    session.addBuiltinEffect (track, "utility", -1);
    auto unknown = session.addBuiltinEffect (track, "nada", -1);
    EXPECT_FALSE (unknown.hasProperty (IDs::name));
    EXPECT_EQ (session.getFx (unknown[IDs::id].toString()), nullptr);

    juce::String error;
    // Inserting the effect gave back no error text, so the instance is requested directly here to
    // check the message, which quotes the type.
    EXPECT_EQ (session.createFxInstance (unknown, error), nullptr);
    EXPECT_EQ (error, "Efeito desconhecido: nada");

    drainMessages();
    EXPECT_EQ (engine.lastGraph().tracks[0].fx.size(), 1u);
}

// A host that knows no plug-ins and a missing host must fail in the same way. The message quotes
// the node's name property, "Efeito X", and not the "Nada" inside the stored description.
TEST (SessionEffects, MissingPluginIsReportedByName)
{
    PluginHost host;
    Session withHost (nullptr, &host);
    Session withoutHost (nullptr, nullptr);

    auto fx = fxNode ("plugin", {});
    fx.setProperty (IDs::desc, "<PLUGIN name=\"Nada\"/>", nullptr);

    for (auto* session : { &withHost, &withoutHost })
    {
        juce::String error;
        EXPECT_EQ (session->createFxInstance (fx, error), nullptr);
        EXPECT_EQ (error, juce::String::fromUTF8 ("Plugin não encontrado: Efeito X"));

        juce::PluginDescription description;
        description.name = "Fantasma";
        description.pluginFormatName = "VST3";
        description.fileOrIdentifier = "/nada/Fantasma.vst3";
        auto track = addTrack (*session, "A");
        // Cleared so that the text checked below can only come from addPluginEffect and not from
        // the createFxInstance call above.
        error = {};
        EXPECT_FALSE (session->addPluginEffect (track, description, error, -1).isValid());
        EXPECT_TRUE (error.isNotEmpty());
        // The failed insertion must not leave an empty chain behind, which shows that the tree is
        // untouched when the plug-in cannot be loaded.
        EXPECT_FALSE (track.getChildWithName (IDs::FXCHAIN).isValid());
    }
}

TEST (SessionEffects, RemovedEffectComesBackWithItsSettings)
{
    Session session (nullptr, nullptr);
    auto* undo = session.getUndoManager();
    auto track = addTrack (session, "A");
    auto fx = session.addBuiltinEffect (track, "utility", -1);
    setFxParameter (session, fx, 0, 0.9f);
    fx.setProperty (IDs::bypass, true, undo);

    // Separates the removal from the insertion and the bypass change before it. Otherwise the
    // single undo below would revert those as well, and there would be no effect left to inspect.
    undo->beginNewTransaction ("Remover efeito");
    session.removeEffect (fx);
    // Removing the last effect leaves an empty chain.
    EXPECT_EQ (getFxChain (track, false, nullptr).getNumChildren(), 0);
    EXPECT_EQ (session.getFx (fx[IDs::id].toString()), nullptr);

    ASSERT_TRUE (undo->undo());
    auto restored = session.getFx (fx[IDs::id].toString());
    ASSERT_NE (restored, nullptr);
    // The parameter was set on the instance that has since been removed, so finding 0.9 again
    // means its state was kept with the node and loaded into the restored instance.
    EXPECT_NEAR (getFxParameter (session, fx, 0), 0.9f, 1.0e-4f);
    EXPECT_TRUE (restored->bypass.load());
}

// A project file whose effect state is damaged opens with the effect at its
// defaults, and saving it again keeps the damaged text for a later repair.
TEST (SessionEffects, DamagedStateInTheFileOpensWithDefaultsAndIsSavedAsItWas)
{
    Session session (nullptr, nullptr);
    auto track = addTrack (session, "A");
    auto fx = fxNode ("builtin", "utility");
    // In JUCE's base64 form the digits before the dot are the byte count, so this text announces
    // 3000000000 bytes and carries four characters.
    fx.setProperty (IDs::state, "3000000000.AAAA", nullptr);

    // Appending the node directly takes the path of a tree change instead of addBuiltinEffect, and
    // the instance must exist as soon as appendChild returns. An exception from decoding the state
    // would surface here.
    ASSERT_NO_THROW (getFxChain (track, true, nullptr).appendChild (fx, nullptr));
    ASSERT_NE (session.getFx (fx[IDs::id].toString()), nullptr);

    // Flushing normally writes the instance's current state into the node. Here that would replace
    // the damaged text with the defaults, so this node must be passed over.
    session.flushFxStates();
    EXPECT_EQ (fx[IDs::state].toString(), "3000000000.AAAA");
}

TEST (SessionEffects, FlushingStatesLeavesModifiedFlagAndHistoryAlone)
{
    orvantest::TempFolder folder;
    FakeEngine engine;
    Session session (&engine, nullptr);
    auto track = addTrack (session, "A");
    auto fx = session.addBuiltinEffect (track, "utility", -1);
    session.getUndoManager()->clearUndoHistory();
    ASSERT_TRUE (session.saveProject (folder.child ("a.orvan")));
    // Delivers whatever the edits and the save have queued, so that the counter and the graph
    // count taken next start from a settled session.
    drainMessages();

    ChangeCounter counter (session.changes);
    const auto graphs = engine.graphCount();
    setFxParameter (session, fx, 0, 0.2f);
    // Read after the parameter change on purpose: the change lives in the instance, and the node
    // still holds the older text until the flush. That makes the inequality below a test of the
    // flush itself.
    const auto before = fx[IDs::state].toString();

    session.flushFxStates();

    EXPECT_NE (fx[IDs::state].toString(), before);
    EXPECT_EQ (fx[IDs::state].toString(), session.getFx (fx[IDs::id].toString())->getStateBase64());
    EXPECT_FALSE (session.isDirty());
    EXPECT_FALSE (session.getUndoManager()->canUndo());
    // A notice or graph rebuild caused by the flush would still be waiting in the queue, so it is
    // drained before the two counts are compared.
    drainMessages();
    EXPECT_EQ (counter.count, 0);
    EXPECT_EQ (engine.graphCount(), graphs);

    // The listener is back: the next edit counts.
    track.setProperty (IDs::name, "B", nullptr);
    EXPECT_TRUE (session.isDirty());
}

TEST (SessionEffects, FrozenEffectsGetNoInstance)
{
    orvantest::TempFolder folder;

    // A saved project with a frozen track whose kept chain holds two effects.
    auto project = createEmptyProject();
    auto track = createTrack ("A", colourForTrack (0));
    track.setProperty (IDs::frozen, true, nullptr);
    juce::ValueTree frozen (IDs::FROZEN);
    juce::ValueTree keptChain (IDs::FXCHAIN);
    auto keptBuiltin = fxNode ("builtin", "utility");
    auto keptPlugin = fxNode ("plugin", {});
    keptChain.appendChild (keptBuiltin, nullptr);
    keptChain.appendChild (keptPlugin, nullptr);
    frozen.appendChild (keptChain, nullptr);
    track.appendChild (frozen, nullptr);
    getTracks (project).appendChild (track, nullptr);
    const auto file = folder.child ("frozen.orvan");
    // The file is written without a session, so the kept effects reach the session below purely by
    // opening the project.
    ASSERT_TRUE (writeProjectFile (project, file));

    Session session (nullptr, nullptr);
    juce::String error;
    ASSERT_TRUE (session.openProject (file, error));
    EXPECT_EQ (session.getFx (keptBuiltin[IDs::id].toString()), nullptr);

    // A chain moved under FROZEN while the project is open loses its instances
    // and gets none back.
    auto live = getTracks (session.getProject()).getChild (0);
    // The track's frozen property is still true, yet this effect gets an instance. What decides is
    // whether the chain sits under the FROZEN node, not the flag on the track.
    auto fx = session.addBuiltinEffect (live, "eq", -1);
    ASSERT_NE (session.getFx (fx[IDs::id].toString()), nullptr);
    auto chain = live.getChildWithName (IDs::FXCHAIN);
    // A ValueTree has one parent at a time, so the chain is detached before it is attached under
    // FROZEN.
    live.removeChild (chain, nullptr);
    live.getChildWithName (IDs::FROZEN).appendChild (chain, nullptr);
    EXPECT_EQ (session.getFx (fx[IDs::id].toString()), nullptr);

    // A pass over the whole project must skip frozen chains too, not just the handling of single
    // tree changes.
    session.createFxInstances (session.getProject());
    EXPECT_EQ (session.getFx (fx[IDs::id].toString()), nullptr);
}

TEST (SessionEffects, InstancesArePreparedAtTheEngineValues)
{
    struct Case
    {
        const char* label;
        bool withEngine;
        double rate;
        int block;
        double expectedRate;
        int expectedBlock;
    };

    // Without an engine, processors are prepared at 48000 and 4096, whatever the fake's fields
    // hold. With one, its values are used, but the block size stops at 8192: 256 passes unchanged
    // and 16384 becomes 8192.
    const std::vector<Case> cases {
        { "no engine", false, 0.0, 0, 48000.0, 4096 },
        { "engine", true, 44100.0, 256, 44100.0, 256 },
        { "large block capped", true, 96000.0, 16384, 96000.0, 8192 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Declared before the session, so it is destroyed after it and the session's pointer stays
        // valid to the end.
        FakeEngine engine;
        engine.sampleRate = c.rate;
        engine.blockSize = c.block;
        Session session (c.withEngine ? &engine : nullptr, nullptr);
        auto fx = session.addBuiltinEffect (addTrack (session, "A"), "utility", -1);
        auto& processor = *session.getFx (fx[IDs::id].toString())->processor;
        EXPECT_EQ (processor.getSampleRate(), c.expectedRate);
        EXPECT_EQ (processor.getBlockSize(), c.expectedBlock);
    }
}

TEST (SessionEffects, DeviceRestartPreparesAgainAndRebuilds)
{
    FakeEngine engine;
    Session session (&engine, nullptr);
    auto fx = session.addBuiltinEffect (addTrack (session, "A"), "utility", -1);
    drainMessages();
    const auto graphs = engine.graphCount();

    engine.sampleRate = 44100.0;
    engine.blockSize = 1024;
    ASSERT_TRUE (engine.onDeviceStarted != nullptr);
    // Calls the hook as a starting device would. The processor must have the new values on return,
    // before any message is delivered, while the rebuilt graph comes through the queue and is sent
    // exactly once.
    engine.onDeviceStarted();

    auto& processor = *session.getFx (fx[IDs::id].toString())->processor;
    EXPECT_EQ (processor.getSampleRate(), 44100.0);
    EXPECT_EQ (processor.getBlockSize(), 1024);
    drainMessages();
    EXPECT_EQ (engine.graphCount(), graphs + 1);

    session.prepareFx (22050.0, 512);
    EXPECT_EQ (processor.getSampleRate(), 22050.0);
}

namespace
{
// Notices a preparation that runs while a block is being processed.
struct OverlapProbe : UtilityProcessor
{
    // Tests the flag on entry, before the base class touches its buffers. The overlapped flag is
    // never reset, so a single overlap among hundreds of calls is still seen at the end.
    void prepareToPlay (double rate, int block) override
    {
        if (processing.load())
            overlapped = true;

        UtilityProcessor::prepareToPlay (rate, block);
        ++prepares;
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        processing = true;

        // Long enough for a preparation from another thread to fall inside.
        for (int i = 0; i < 50; ++i)
            UtilityProcessor::processBlock (buffer, midi);

        processing = false;
        ++blocks;
    }

    std::atomic<bool> processing { false };
    std::atomic<bool> overlapped { false };
    std::atomic<int> prepares { 0 };
    std::atomic<int> blocks { 0 };
};
} // namespace

TEST (SessionEffects, PreparationNeverOverlapsProcessing)
{
    FakeEngine engine;
    Session session (&engine, nullptr);
    auto fx = session.addBuiltinEffect (addTrack (session, "A"), "utility", -1);
    auto instance = session.getFx (fx[IDs::id].toString());

    auto probe = std::make_unique<OverlapProbe>();
    // Moving a unique_ptr hands over ownership without moving the object, so this raw pointer
    // still reaches the probe's counters once the instance owns it.
    auto* p = probe.get();
    instance->processor = std::move (probe);
    // The replacement processor has not been prepared yet, so this must happen before the audio
    // thread starts sending it blocks.
    instance->prepare (48000.0, 512);

    std::atomic<bool> stop { false };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> track (4, 512), scratch (4, 512);
        juce::MidiBuffer midi;
        track.clear();

        while (! stop.load())
        {
            instance->process (track, 512, scratch, midi);
            std::this_thread::yield();
        }
    });

    // Waits until five blocks have gone through, which proves that the audio thread is running
    // before the preparations begin. Without it the loop could finish before the first block.
    while (p->blocks.load() < 5)
        std::this_thread::yield();

    for (int i = 0; i < 200; ++i)
    {
        if (i % 2 == 0)
            session.prepareFxAndRebuild();
        else
            session.prepareFx (44100.0, 512);
    }

    // The thread uses locals of this test by reference, so it has to be stopped and joined before
    // they go out of scope.
    stop = true;
    audio.join();

    EXPECT_GE (p->prepares.load(), 200);
    EXPECT_FALSE (p->overlapped.load());
}

TEST (SessionEffects, AutomationTargetValuesAndLabels)
{
    Session session (nullptr, nullptr);
    auto a = addTrack (session, "A");
    auto b = addTrack (session, "Baixo");
    a.setProperty (IDs::volume, 0.5, nullptr);
    a.setProperty (IDs::pan, -0.5, nullptr);

    juce::ValueTree sends (IDs::SENDS);
    juce::ValueTree send (IDs::SEND), orphan (IDs::SEND);
    send.setProperty (IDs::id, "s1", nullptr);
    send.setProperty (IDs::target, b[IDs::id], nullptr);
    send.setProperty (IDs::volume, 0.25, nullptr);
    orphan.setProperty (IDs::id, "s2", nullptr);
    // No track has this id, so the label keeps its "Send > " prefix with nothing after it. The
    // missing volume property makes the value fall back to 1.0.
    orphan.setProperty (IDs::target, "ninguem", nullptr);
    sends.appendChild (send, nullptr);
    sends.appendChild (orphan, nullptr);
    a.appendChild (sends, nullptr);

    auto fx = session.addBuiltinEffect (a, "utility", -1);
    setFxParameter (session, fx, 1, 0.4f);
    const auto fxId = fx[IDs::id].toString();
    // The parameter count is one past the last valid index, so the table uses it, along with -1,
    // to probe both ends of the range.
    const auto count = session.getFx (fxId)->processor->getParameters().size();
    const auto paramName = session.getFx (fxId)->processor->getParameters()[1]->getName (40);

    struct Case
    {
        juce::String param;
        float value;
        juce::String label;
    };

    // Parameters that cannot be resolved give 0.0 and their own text as label. "Volume" is among
    // them because matching is case sensitive: it yields 0.0, not the track's 0.5. An unknown send
    // is different and behaves like a send without target, at 1.0.
    const std::vector<Case> cases {
        { "volume", 0.5f, "Volume" },
        { "pan", -0.5f, "Pan" },
        { "send:s1", 0.25f, "Send > Baixo" },
        { "send:s2", 1.0f, "Send > " },
        { "send:nenhum", 1.0f, "Send > " },
        { "fx:" + fxId + ":1", 0.4f, juce::String::fromUTF8 ("Orvan Utilitário: ") + paramName },
        { "fx:" + fxId + ":-1", 0.0f, "fx:" + fxId + ":-1" },
        { "fx:" + fxId + ":" + juce::String (count), 0.0f, "fx:" + fxId + ":" + juce::String (count) },
        { "fx:nada:0", 0.0f, "fx:nada:0" },
        { "Volume", 0.0f, "Volume" },
        { "outra", 0.0f, "outra" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.param.toStdString());
        EXPECT_NEAR (session.getParamCurrentValue (a, c.param), c.value, 1.0e-4f);
        EXPECT_EQ (session.getParamLabel (a, c.param), c.label);
    }
}

TEST (SessionEffects, HostedPluginIsLoadedOnceAndRestoredAfterRemoval)
{
    const juce::File bundle ("/usr/lib/vst3/ZamDelay.vst3");

    if (! bundle.exists())
        GTEST_SKIP() << "zam-plugins not installed";

    PluginHost host;
    juce::OwnedArray<juce::PluginDescription> found;

    for (auto* format : host.formatManager.getFormats())
        if (format->getName() == "VST3")
            host.knownList.scanAndAddFile (bundle.getFullPathName(), true, found, *format);

    ASSERT_FALSE (found.isEmpty());

    Session session (nullptr, &host);
    auto* undo = session.getUndoManager();
    auto track = addTrack (session, "A");
    juce::String error;

    undo->beginNewTransaction ("Inserir efeito");
    auto fx = session.addPluginEffect (track, *found[0], error, -1);
    ASSERT_TRUE (fx.isValid()) << error;
    EXPECT_EQ (fx[IDs::kind].toString(), "plugin");
    EXPECT_TRUE (fx[IDs::desc].toString().startsWith ("<?xml"));
    // The description is XML kept in a tree property, and it has to be on a single line.
    EXPECT_FALSE (fx[IDs::desc].toString().containsChar ('\n'));

    // The instance registered before insertion is the one that plays.
    auto instance = session.getFx (fx[IDs::id].toString());
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->processor->getSampleRate(), 48000.0);

    // The host lists the plug-in's own parameters among some of its own.
    const auto feedbackIndex = [] (juce::AudioProcessor& p)
    {
        const auto& parameters = p.getParameters();

        for (int i = 0; i < parameters.size(); ++i)
            if (parameters[i]->getName (40) == "Feedback")
                return i;

        return -1;
    };

    // Looked up by name, because the position depends on which parameters the host adds. The same
    // index is used again on the restored instance.
    const auto index = feedbackIndex (*instance->processor);
    ASSERT_GE (index, 0);
    auto* parameter = instance->processor->getParameters()[index];
    parameter->setValueNotifyingHost (0.3f);
    // Read back instead of assuming 0.3, since a plug-in may round the value to its own steps.
    const auto value = parameter->getValue();

    // A hosted plug-in hears of the change with its next block.
    juce::AudioBuffer<float> block (std::max (2, instance->processor->getTotalNumOutputChannels()), 512);
    block.clear();
    juce::MidiBuffer midi;
    instance->processor->processBlock (block, midi);

    undo->beginNewTransaction ("Remover efeito");
    session.removeEffect (fx);
    ASSERT_TRUE (undo->undo());

    auto restored = session.getFx (fx[IDs::id].toString());
    ASSERT_NE (restored, nullptr);
    // The undo builds a new instance, so the matching value below comes from saved state and not
    // from the old object being reused.
    EXPECT_NE (restored, instance);
    EXPECT_NEAR (restored->processor->getParameters()[index]->getValue(), value, 1.0e-4f);
}
