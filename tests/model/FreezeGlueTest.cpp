#include "AudioEngineTestAccess.h"
#include "RecordingTestSupport.h"

#include "effects/FilterSaturationUtility.h"
#include "engine/AudioEngine.h"
#include "engine/RenderJob.h"

#include <atomic>
#include <cmath>
#include <thread>

using namespace sessiontest;
using namespace recordingtest;

namespace
{
juce::ValueTree addItem (juce::ValueTree track, const juce::File& file, double start, double length)
{
    auto item = createItem (file.getFullPathName(), start, length);
    track.appendChild (item, nullptr);
    return item;
}

// What the project sounds like over the range, rendered as playback would.
juce::AudioBuffer<float> renderProject (Session& session, double start, double end)
{
    auto graph = session.buildGraph();
    RenderJob::Options options;
    options.start = start;
    options.end = end;
    juce::AudioBuffer<float> out;
    EXPECT_TRUE (RenderJob::renderOffline (*graph, options, out, {}));
    return out;
}

// The largest difference between two renders, or 1 when the first is silent:
// two silent renders agree without proving anything.
float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getMagnitude (0, a.getNumSamples()) < 0.01f)
        return 1.0f;

    EXPECT_EQ (a.getNumSamples(), b.getNumSamples());
    float worst = 0.0f;

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < std::min (a.getNumSamples(), b.getNumSamples()); ++i)
            worst = std::max (worst, std::abs (a.getSample (c, i) - b.getSample (c, i)));

    return worst;
}

// A session whose project is saved in its own folder, so that its renders
// land in that folder's "Gravacoes".
struct SavedSession
{
    SavedSession()
    {
        EXPECT_TRUE (orvantest::writeSineWav (low, 48000.0, 2, 4.0, 220.0, 0.4f));
        EXPECT_TRUE (orvantest::writeSineWav (high, 48000.0, 1, 4.0, 880.0, 0.3f));
        EXPECT_TRUE (session.saveProject (folder.child ("Projeto.orvan")));
        track = addTrack (session, "Baixo");
    }

    juce::File recordings() const { return folder.child ("Gravacoes"); }

    // An item of a longer tone whose rate and pitch need a processed copy.
    juce::ValueTree processedItem (double length, double rate, double semitones)
    {
        const auto longer = folder.child ("longer.wav");
        EXPECT_TRUE (orvantest::writeSineWav (longer, 48000.0, 2, 20.0, 330.0, 0.5f));
        auto item = addItem (track, longer, 0.0, length);
        item.setProperty (IDs::rate, rate, nullptr);
        item.setProperty (IDs::preservePitch, true, nullptr);
        item.setProperty (IDs::semitones, semitones, nullptr);
        return item;
    }

    orvantest::TempFolder folder;
    juce::File low = folder.child ("low.wav"), high = folder.child ("high.wav");
    FakeEngine engine;
    Session session { &engine, nullptr };
    juce::ValueTree track;
};

bool isFloatWav (const juce::File& file, int& numSamples)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

    if (reader == nullptr)
        return false;

    numSamples = (int) reader->lengthInSamples;
    return reader->bitsPerSample == 32 && reader->usesFloatingPointData && reader->sampleRate == 48000.0;
}

// Remembers the block sizes it was prepared for and whether a block ever
// came larger than that.
struct BlockProbe : UtilityProcessor
{
    void prepareToPlay (double rate, int block) override
    {
        UtilityProcessor::prepareToPlay (rate, block);
        prepared.push_back (block);
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        if (prepared.empty() || buffer.getNumSamples() > prepared.back())
            oversized = true;

        if (suspended != nullptr && ! suspended->load())
            playedLive = true;

        UtilityProcessor::processBlock (buffer, midi);
    }

    std::vector<int> prepared;
    bool oversized = false;
    const std::atomic<bool>* suspended = nullptr;
    bool playedLive = false;
};
} // namespace

//==============================================================================
// The frozen track sounds exactly as it did live: items through the chain,
// with the fader, pan and polarity still applied live on the frozen sound.
// Items and chain wait under FROZEN, the effects are unloaded, and the file is
// 32-bit float in "Congelados".
TEST (FreezeGlue, FreezeSoundsLikeLivePlayback)
{
    SavedSession s;
    auto& session = s.session;
    auto track = s.track;

    addItem (track, s.low, 0.5, 2.0);
    addItem (track, s.high, 2.0, 1.5).setProperty (IDs::gain, 0.5, nullptr);
    addItem (track, s.high, 6.0, 1.0).setProperty (IDs::itemMute, true, nullptr);

    auto fx = session.addBuiltinEffect (track, "utility", -1);
    setFxParameter (session, fx, 0, 0.3f);   // gain
    setFxParameter (session, fx, 2, 1.0f);   // left polarity
    track.setProperty (IDs::volume, 0.7, nullptr);
    track.setProperty (IDs::pan, -0.4, nullptr);
    drainMessages();

    const auto fxId = fx[IDs::id].toString();
    const auto live = renderProject (session, 0.0, 5.0);

    juce::String error;
    ASSERT_TRUE (session.freezeTrack (track, error)) << error;
    EXPECT_TRUE (error.isEmpty());
    drainMessages();

    // One active effect without a tail of its own rings for 1 s.
    const auto items = childrenOfType (track, IDs::ITEM);
    ASSERT_EQ (items.size(), 1);
    const auto frozenItem = items[0];
    EXPECT_DOUBLE_EQ ((double) frozenItem[IDs::start], 0.5);
    EXPECT_DOUBLE_EQ ((double) frozenItem[IDs::length], 3.0 + 1.0);
    EXPECT_EQ (frozenItem[IDs::name].toString(), "Baixo (congelada)");

    const juce::File file (frozenItem[IDs::file].toString());
    EXPECT_EQ (file, s.recordings().getChildFile ("Congelados").getChildFile ("Baixo-congelada.wav"));
    int numSamples = 0;
    EXPECT_TRUE (isFloatWav (file, numSamples));
    EXPECT_EQ (numSamples, 4 * 48000);

    const auto frozen = track.getChildWithName (IDs::FROZEN);
    ASSERT_TRUE (frozen.isValid());
    EXPECT_EQ (childrenOfType (frozen, IDs::ITEM).size(), 3);
    EXPECT_EQ (childrenOfType (frozen, IDs::FXCHAIN).size(), 1);
    EXPECT_FALSE (track.getChildWithName (IDs::FXCHAIN).isValid());
    EXPECT_TRUE ((bool) track[IDs::frozen]);
    EXPECT_EQ (session.getFx (fxId), nullptr);

    const auto after = renderProject (session, 0.0, 5.0);
    EXPECT_LT (maxDifference (live, after), 1.0e-5f);

    // Frozen already: refused without a text.
    EXPECT_FALSE (session.freezeTrack (track, error));
    EXPECT_TRUE (error.isEmpty());
}

//==============================================================================
// The tail follows the chain: none without active effects, 1 s for an active
// one without a tail, at least 4 s with a reverb, delay or plug-in (bypassed
// or not), and the processor's own tail up to 10 s.
TEST (FreezeGlue, FreezeTailFollowsTheChain)
{
    struct Case
    {
        std::vector<std::pair<const char*, bool>> effects;   // type, bypassed
        double tail;
    };

    const Case cases[] = {
        { {}, 0.0 },
        { { { "comp", true } }, 0.0 },
        { { { "comp", false } }, 1.0 },
        { { { "reverb", true } }, 4.0 },
        { { { "comp", false }, { "delay", false } }, 4.0 },
        { { { "reverb", false } }, 6.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tail);
        SavedSession s;
        addItem (s.track, s.low, 1.0, 1.5);

        for (const auto& [type, bypassed] : c.effects)
            s.session.addBuiltinEffect (s.track, type, -1).setProperty (IDs::bypass, bypassed, nullptr);

        juce::String error;
        ASSERT_TRUE (s.session.freezeTrack (s.track, error)) << error;
        EXPECT_DOUBLE_EQ ((double) s.track.getChildWithName (IDs::ITEM)[IDs::length], 1.5 + c.tail);
    }
}

//==============================================================================
// Nothing to render, or a second track of the same name: the message, or a
// numbered file beside the first.
TEST (FreezeGlue, FreezeRefusalsAndFileNames)
{
    SavedSession s;
    addItem (s.track, s.low, 0.0, 1.0).setProperty (IDs::itemMute, true, nullptr);
    const auto before = s.session.getProject().toXmlString();

    juce::String error;
    EXPECT_FALSE (s.session.freezeTrack (s.track, error));
    EXPECT_EQ (error, pt ("A trilha não tem itens para congelar."));
    EXPECT_EQ (s.session.getProject().toXmlString(), before);

    auto twin = addTrack (s.session, "Baixo");
    addItem (twin, s.low, 0.0, 1.0);
    s.track.getChildWithName (IDs::ITEM).setProperty (IDs::itemMute, false, nullptr);

    error = {};
    ASSERT_TRUE (s.session.freezeTrack (s.track, error)) << error;
    ASSERT_TRUE (s.session.freezeTrack (twin, error)) << error;

    const auto folder = s.recordings().getChildFile ("Congelados");
    EXPECT_EQ (juce::File (s.track.getChildWithName (IDs::ITEM)[IDs::file].toString()),
               folder.getChildFile ("Baixo-congelada.wav"));
    EXPECT_EQ (juce::File (twin.getChildWithName (IDs::ITEM)[IDs::file].toString()),
               folder.getChildFile ("Baixo-congelada2.wav"));
}

//==============================================================================
// The render's blocks are larger than the device's here: the instances are
// prepared for them while rendering, with the engine suspended, and for the
// device again afterwards, when the engine plays on.
TEST (FreezeGlue, FreezePreparesEffectsForTheRenderBlocks)
{
    orvantest::TempFolder folder;
    const auto media = folder.child ("low.wav");
    ASSERT_TRUE (orvantest::writeSineWav (media, 48000.0, 2, 2.0));

    AudioEngine engine;
    engine.blockSize.store (256);
    Session session (&engine, nullptr);
    ASSERT_TRUE (session.saveProject (folder.child ("Projeto.orvan")));
    auto track = addTrack (session, "Baixo");
    addItem (track, media, 0.0, 1.0);

    auto fx = session.addBuiltinEffect (track, "utility", -1);
    auto instance = session.getFx (fx[IDs::id].toString());
    auto probe = std::make_unique<BlockProbe>();
    auto* p = probe.get();
    p->suspended = &internals (engine).suspended();
    instance->processor = std::move (probe);
    instance->prepare (48000.0, 256);

    juce::String error;
    ASSERT_TRUE (session.freezeTrack (track, error)) << error;

    EXPECT_FALSE (p->oversized);
    EXPECT_FALSE (p->playedLive);
    EXPECT_FALSE (internals (engine).suspended().load());
    ASSERT_GE (p->prepared.size(), 3u);
    EXPECT_GE (p->prepared[p->prepared.size() - 2], 512);
    EXPECT_EQ (p->prepared.back(), 256);
}

// A freeze that runs while something else (an offline render) holds the
// engine suspended ends its own suspension only: the engine stays silent
// until that other party resumes it too.
TEST (FreezeGlue, FreezeInsideAnotherSuspensionLeavesTheEngineSuspended)
{
    orvantest::TempFolder folder;
    const auto media = folder.child ("low.wav");
    ASSERT_TRUE (orvantest::writeSineWav (media, 48000.0, 2, 2.0));

    AudioEngine engine;
    Session session (&engine, nullptr);
    ASSERT_TRUE (session.saveProject (folder.child ("Projeto.orvan")));
    auto track = addTrack (session, "Baixo");
    addItem (track, media, 0.0, 1.0);
    session.addBuiltinEffect (track, "utility", -1);

    engine.suspend (true);

    juce::String error;
    ASSERT_TRUE (session.freezeTrack (track, error)) << error;
    EXPECT_TRUE (internals (engine).suspended().load()) << "the render's suspension outlives the freeze";

    engine.suspend (false);
    EXPECT_FALSE (internals (engine).suspended().load());

    // A resume without a suspension before it counts for nothing.
    engine.suspend (false);
    engine.suspend (true);
    EXPECT_TRUE (internals (engine).suspended().load());
    engine.suspend (false);
    EXPECT_FALSE (internals (engine).suspended().load());
}

//==============================================================================
// Undo of a freeze and unfreeze both bring the track back live with its
// effects; effects added while frozen follow the restored chain, so there is
// exactly one chain and every effect plays. The freeze file stays.
TEST (FreezeGlue, UnfreezeRestoresOneChain)
{
    SavedSession s;
    auto& session = s.session;
    auto* undo = session.getUndoManager();
    auto track = s.track;
    addItem (track, s.low, 0.0, 2.0);
    auto first = session.addBuiltinEffect (track, "utility", -1);
    setFxParameter (session, first, 0, 0.6f);
    undo->clearUndoHistory();
    drainMessages();

    session.flushFxStates();
    const auto liveTree = session.getProject().toXmlString();
    const auto live = renderProject (session, 0.0, 3.0);

    juce::String error;
    undo->beginNewTransaction ("Congelar trilha");
    ASSERT_TRUE (session.freezeTrack (track, error)) << error;
    const juce::File frozenFile (track.getChildWithName (IDs::ITEM)[IDs::file].toString());

    // Undo of the freeze: the tree as it was, the effect live with its state.
    EXPECT_TRUE (undo->undo());
    EXPECT_EQ (session.getProject().toXmlString(), liveTree);
    EXPECT_NEAR (getFxParameter (session, first, 0), 0.6f, 1e-6f);
    EXPECT_TRUE (frozenFile.existsAsFile());
    EXPECT_TRUE (undo->redo());

    // While frozen: an item and an effect added on top.
    undo->beginNewTransaction ("Inserir efeito");
    addItem (track, s.high, 5.0, 1.0);
    auto added = session.addBuiltinEffect (track, "utility", -1);
    setFxParameter (session, added, 0, 0.9f);
    drainMessages();

    undo->beginNewTransaction ("Descongelar trilha");
    session.unfreezeTrack (track);
    drainMessages();

    EXPECT_FALSE ((bool) track[IDs::frozen]);
    EXPECT_FALSE (track.getChildWithName (IDs::FROZEN).isValid());
    EXPECT_EQ (childrenOfType (track, IDs::FXCHAIN).size(), 1);

    const auto items = childrenOfType (track, IDs::ITEM);
    ASSERT_EQ (items.size(), 1);
    EXPECT_EQ (items[0][IDs::file].toString(), s.low.getFullPathName());

    const auto chain = track.getChildWithName (IDs::FXCHAIN);
    ASSERT_EQ (chain.getNumChildren(), 2);
    EXPECT_EQ (chain.getChild (0)[IDs::id], first[IDs::id]);
    EXPECT_EQ (chain.getChild (1)[IDs::id], added[IDs::id]);
    EXPECT_NEAR (getFxParameter (session, first, 0), 0.6f, 1e-6f);
    EXPECT_NEAR (getFxParameter (session, added, 0), 0.9f, 1e-6f);

    ASSERT_EQ (session.buildGraph()->tracks.size(), 1u);
    EXPECT_EQ (session.buildGraph()->tracks[0].fx.size(), 2u);

    // Without the added effect the track sounds as before the freeze.
    undo->beginNewTransaction ("Remover efeito");
    session.removeEffect (chain.getChild (1));
    EXPECT_LT (maxDifference (live, renderProject (session, 0.0, 3.0)), 1.0e-6f);

    // Unfreezing a live track does nothing.
    const auto unfrozen = session.getProject().toXmlString();
    session.unfreezeTrack (track);
    EXPECT_EQ (session.getProject().toXmlString(), unfrozen);
    EXPECT_TRUE (frozenFile.existsAsFile());
}

//==============================================================================
// Glue renders the items as they play (gains and fades, a muted one as
// silence) into one float file in "Colados" that replaces them; undo brings
// them back.
TEST (FreezeGlue, GlueKeepsTheSound)
{
    SavedSession s;
    auto& session = s.session;
    auto* undo = session.getUndoManager();
    auto track = s.track;

    auto a = addItem (track, s.low, 0.25, 1.0);
    a.setProperty (IDs::gain, 0.5, nullptr);
    a.setProperty (IDs::fadeIn, 0.2, nullptr);
    auto muted = addItem (track, s.high, 1.0, 1.0);
    muted.setProperty (IDs::itemMute, true, nullptr);
    auto c = addItem (track, s.high, 1.5, 1.5);
    c.setProperty (IDs::offset, 0.5, nullptr);
    c.setProperty (IDs::fadeOut, 0.3, nullptr);
    session.addBuiltinEffect (track, "utility", -1);   // stays live, not glued
    undo->clearUndoHistory();
    drainMessages();

    const auto before = session.getProject().toXmlString();
    const auto live = renderProject (session, 0.0, 3.5);

    juce::String error;
    undo->beginNewTransaction ("Colar itens");
    const auto glued = session.glueItems ({ c, muted, a }, error);
    ASSERT_TRUE (glued.isValid()) << error;

    const auto items = childrenOfType (track, IDs::ITEM);
    ASSERT_EQ (items.size(), 1);
    EXPECT_EQ (items[0], glued);
    EXPECT_DOUBLE_EQ ((double) glued[IDs::start], 0.25);
    EXPECT_DOUBLE_EQ ((double) glued[IDs::length], 2.75);
    EXPECT_EQ (glued[IDs::name].toString(), "Baixo (colado)");
    EXPECT_EQ (juce::File (glued[IDs::file].toString()),
               s.recordings().getChildFile ("Colados").getChildFile ("Baixo-colado.wav"));
    int numSamples = 0;
    EXPECT_TRUE (isFloatWav (juce::File (glued[IDs::file].toString()), numSamples));
    EXPECT_TRUE (track.getChildWithName (IDs::FXCHAIN).isValid());

    EXPECT_LT (maxDifference (live, renderProject (session, 0.0, 3.5)), 1.0e-5f);

    EXPECT_TRUE (undo->undo());
    EXPECT_EQ (session.getProject().toXmlString(), before);
}

TEST (FreezeGlue, GlueRefusesMixedItems)
{
    SavedSession s;
    auto other = addTrack (s.session, "Outra");
    auto a = addItem (s.track, s.low, 0.0, 1.0);
    auto b = addItem (other, s.low, 0.0, 1.0);
    auto midi = s.session.createMidiItem (s.track, 2.0, 1.0);
    const auto before = s.session.getProject().toXmlString();

    for (const auto& items : { juce::Array<juce::ValueTree> { a, b }, juce::Array<juce::ValueTree> { a, midi } })
    {
        juce::String error;
        EXPECT_FALSE (s.session.glueItems (items, error).isValid());
        EXPECT_EQ (error, pt ("Só dá para colar itens de áudio da mesma trilha."));
        EXPECT_EQ (s.session.getProject().toXmlString(), before);
    }

    juce::String error;
    EXPECT_FALSE (s.session.glueItems ({}, error).isValid());
    EXPECT_TRUE (error.isEmpty());
}

//==============================================================================
// Items that change rate with the pitch kept play processed copies. Glue
// waits for them rather than render the fallback at the wrong pitch for good.
TEST (FreezeGlue, GlueWaitsForProcessedCopies)
{
    SavedSession s;
    auto& session = s.session;
    auto item = s.processedItem (8.0, 2.0, 0.0);

    juce::String error;
    session.getUndoManager()->beginNewTransaction ("Colar itens");
    const auto glued = session.glueItems ({ item }, error);
    ASSERT_TRUE (glued.isValid()) << error;
    const auto gluedSound = renderProject (session, 0.0, 8.0);

    // Back to the original item, played with its processed copy once ready.
    session.getUndoManager()->undo();
    session.buildGraph();
    session.waitForPendingMedia();
    const auto processed = renderProject (session, 0.0, 8.0);

    EXPECT_LT (maxDifference (gluedSound, processed), 1.0e-5f);
}

// A copy that never becomes ready (here a request the test holds open) makes
// glue refuse with a message after the wait, leaving the items as they are.
TEST (FreezeGlue, GlueRefusesWhileProcessedCopiesArePending)
{
    SavedSession s;
    SessionTestAccess::setMediaWait (s.session, 500);
    auto item = addItem (s.track, s.low, 0.0, 1.0);
    SessionTestAccess::addPending (s.session, "held-open");
    const auto before = s.session.getProject().toXmlString();

    juce::String error;
    EXPECT_FALSE (s.session.glueItems ({ item }, error).isValid());
    EXPECT_TRUE (error.startsWith (pt ("A mídia processada dos itens"))) << error;
    EXPECT_EQ (s.session.getProject().toXmlString(), before);
    EXPECT_FALSE (s.recordings().getChildFile ("Colados").getChildFile ("Baixo-colado.wav").exists());

    SessionTestAccess::removePending (s.session, "held-open");
}

// Freeze with a processed copy still being made waits for it too.
TEST (FreezeGlue, FreezeWaitsForProcessedCopies)
{
    SavedSession s;
    auto& session = s.session;
    s.processedItem (16.0, 1.25, 3.0);

    juce::String error;
    session.getUndoManager()->beginNewTransaction ("Congelar trilha");
    ASSERT_TRUE (session.freezeTrack (s.track, error)) << error;
    const auto frozenSound = renderProject (session, 0.0, 16.0);

    session.unfreezeTrack (s.track);
    session.buildGraph();
    session.waitForPendingMedia();
    EXPECT_LT (maxDifference (frozenSound, renderProject (session, 0.0, 16.0)), 1.0e-5f);
}
