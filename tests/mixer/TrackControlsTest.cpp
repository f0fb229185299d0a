/*
 * Runs TrackControls actions on tracks made by the mixer fixture, then reads the outcome back from
 * the project tree, the effect instances and the undo history. Setup must leave no undo step of
 * its own: a test undoes as many steps as it made and then expects canUndo() to be false, which
 * exposes an extra step from either side.
 */
#include "MixerTestSupport.h"
#include "ui/TrackControls.h"
#include "ui/TextFormats.h"

namespace
{
struct TrackControlsTest : MixerFixture
{
    // A track without a chain gives an empty array, as getFxChain with false creates nothing.
    static juce::Array<bool> bypasses (const juce::ValueTree& track)
    {
        juce::Array<bool> result;
        for (const auto& fx : getFxChain (track, false, nullptr))
            result.add ((bool) fx[IDs::bypass]);
        return result;
    }
};
} // namespace

TEST_F (TrackControlsTest, ToggleAllEffectsBypassesAMixedChainInOneStepAndUndoRestoresEach)
{
    auto t = track ("A");
    addEffect (t, false);
    addEffect (t, true);

    // One active effect is enough to bypass them all: {false, true} becomes {true, true}. With
    // none active, the next call enables them all.
    TrackControls::toggleAllEffects (session, t);
    EXPECT_EQ (bypasses (t), juce::Array<bool> ({ true, true }));
    EXPECT_EQ (undo()->getUndoDescription(), "Efeitos ligados/desligados");

    TrackControls::toggleAllEffects (session, t);
    EXPECT_EQ (bypasses (t), juce::Array<bool> ({ false, false }));

    // One undo for each toggle, back to the mixed {false, true} rather than a uniform state.
    undo()->undo();
    undo()->undo();
    EXPECT_EQ (bypasses (t), juce::Array<bool> ({ false, true }));
    EXPECT_FALSE (undo()->canUndo());
}

TEST_F (TrackControlsTest, ToggleAllEffectsWithoutEffectsAddsNoUndoStep)
{
    auto bare = track ("Sem cadeia");
    auto emptied = track ("Cadeia vazia");
    // Creates the empty chain without an undo manager, so it adds no step.
    getFxChain (emptied, true, nullptr);

    for (auto& t : { bare, emptied })
        TrackControls::toggleAllEffects (session, t);
    EXPECT_FALSE (undo()->canUndo());
    // The toggle must not create a chain as a side effect.
    EXPECT_FALSE (getFxChain (bare, false, nullptr).isValid());
}

TEST_F (TrackControlsTest, AutomationModeMenuTicksTheModeAndWritesItAsOneStep)
{
    EXPECT_EQ (TrackControls::automationModeMenu (session, getMaster (session.getProject())).getNumItems(), 0);

    auto t = track ("A");
    auto menu = TrackControls::automationModeMenu (session, t);
    EXPECT_EQ (ticks (menu), juce::Array<bool> ({ true, false, false, false }));

    findItem (menu, "Trava (latch)")->action();
    EXPECT_EQ (t[IDs::automode].toString(), "latch");
    EXPECT_EQ (undo()->getUndoDescription(), utf8 ("Modo de automação"));
    // Ticks are fixed when a menu is built, so the new mode shows only in a fresh one.
    auto again = TrackControls::automationModeMenu (session, t);
    EXPECT_EQ (ticks (again), juce::Array<bool> ({ false, false, true, false }));
}

// The bus must return only the reverb's wet signal, also after undo and redo
// have re-created the reverb from its node.
TEST_F (TrackControlsTest, EffectBusIsOneStepAndKeepsItsDryLevelThroughUndoAndRedo)
{
    auto source = track ("Voz");
    track ("Baixo");

    TrackControls::createEffectBus (session, source);
    auto tracks = getTracks (session.getProject());
    ASSERT_EQ (tracks.getNumChildren(), 3);
    auto bus = tracks.getChild (2);
    EXPECT_EQ (bus[IDs::name].toString(), "Reverb");
    EXPECT_EQ (undo()->getUndoDescription(), "Criar bus de efeito");

    const auto dryOf = [this] (const juce::ValueTree& busTrack)
    {
        auto chain = getFxChain (busTrack, false, nullptr);
        EXPECT_EQ (chain.getNumChildren(), 1);
        EXPECT_EQ (chain.getChild (0)[IDs::type].toString(), "reverb");
        auto fx = session.getFx (chain.getChild (0)[IDs::id].toString());
        // Parameter 4 is the dry level. Values run from 0 to 1, so -1 keeps a missing instance
        // from passing as fully wet.
        return fx != nullptr ? fx->processor->getParameters()[4]->getValue() : -1.0f;
    };
    EXPECT_EQ (dryOf (bus), 0.0f);

    // The node itself holds the dry level, as a saved file or any re-creation reads it.
    juce::String error;
    // Built from the node alone, so a level set only on the live processor would not reach it.
    auto rebuilt = session.createFxInstance (getFxChain (bus, false, nullptr).getChild (0), error);
    ASSERT_NE (rebuilt, nullptr) << error;
    EXPECT_EQ (rebuilt->processor->getParameters()[4]->getValue(), 0.0f);

    const auto sends = source.getChildWithName (IDs::SENDS);
    ASSERT_EQ (sends.getNumChildren(), 1);
    EXPECT_EQ (sends.getChild (0)[IDs::target].toString(), bus[IDs::id].toString());

    undo()->undo();
    EXPECT_EQ (getTracks (session.getProject()).getNumChildren(), 2);
    EXPECT_EQ (source.getChildWithName (IDs::SENDS).getNumChildren(), 0);
    EXPECT_FALSE (undo()->canUndo());

    undo()->redo();
    ASSERT_EQ (getTracks (session.getProject()).getNumChildren(), 3);
    // The instance is looked up by id again, so this reads the one in use after the redo.
    EXPECT_EQ (dryOf (getTracks (session.getProject()).getChild (2)), 0.0f);
}
