#include "TestSupport.h"
#include "effects/Convolution.h"
#include "model/Identifiers.h"
#include "model/MediaReferences.h"
#include "model/ProjectTree.h"
#include "model/Session.h"

// Paths of `file` and `reversedFrom` anywhere, relative ones against the
// folder, and the impulse response a convolution's state names; a plug-in's
// state is not read.
TEST (MediaReferences, NamedByNodesAndBuiltinEffectStates)
{
    auto project = createEmptyProject();
    auto track = createTrack ("T", juce::Colours::red);
    getTracks (project).appendChild (track, nullptr);
    auto item = createItem ("Gravacoes/a.wav", 0.0, 1.0);
    item.setProperty (IDs::reversedFrom, "/abs/b.wav", nullptr);
    track.appendChild (item, nullptr);

    ConvolutionProcessor reverb;
    reverb.params.state.setProperty (ConvolutionProcessor::irFileProperty, "/irs/sala.wav", nullptr);
    juce::MemoryBlock state;
    reverb.getStateInformation (state);
    juce::ValueTree fx (IDs::FX);
    fx.setProperty (IDs::type, "convolution", nullptr);
    fx.setProperty (IDs::state, state.toBase64Encoding(), nullptr);
    auto plugin = fx.createCopy();
    plugin.setProperty (IDs::kind, "plugin", nullptr);
    auto chain = juce::ValueTree (IDs::FXCHAIN);
    chain.appendChild (fx, nullptr);
    chain.appendChild (plugin, nullptr);
    track.appendChild (chain, nullptr);

    const juce::File folder ("/proj");
    EXPECT_EQ (mediaNamedBy (project, folder, true),
               juce::StringArray ("/proj/Gravacoes/a.wav", "/abs/b.wav", "/irs/sala.wav"));
    EXPECT_EQ (mediaNamedBy (project, folder, false), juce::StringArray ("/proj/Gravacoes/a.wav", "/abs/b.wav"));
}

// What the session saw stays known after edits and undo steps took it out of
// the tree: a file named when the project was loaded, and an impulse
// response of an effect that was removed.
TEST (MediaReferences, TheSessionRemembersMediaOnlyAnUndoCanBringBack)
{
    orvantest::TempFolder folder;
    juce::String error;
    {
        Session writer { nullptr, nullptr };
        auto track = writer.addTrack ("T");
        track.appendChild (createItem (folder.child ("loaded.wav").getFullPathName(), 0.0, 1.0), nullptr);
        ASSERT_TRUE (writer.saveProject (folder.child ("p.orvan"), error)) << error;
    }

    Session session { nullptr, nullptr };
    ASSERT_TRUE (session.openProject (folder.child ("p.orvan"), error)) << error;
    auto track = getTracks (session.getProject()).getChild (0);
    auto item = track.getChildWithName (IDs::ITEM);
    auto* undo = session.getUndoManager();
    item.setProperty (IDs::file, folder.child ("other.wav").getFullPathName(), undo);

    const auto fx = session.addBuiltinEffect (track, "convolution", -1);
    dynamic_cast<ConvolutionProcessor&> (*session.getFx (fx.getProperty (IDs::id).toString())->processor)
        .setIrFile (folder.child ("ir.wav"));
    session.removeEffect (fx);

    const auto known = session.getMediaEverNamed();
    for (const auto* name : { "loaded.wav", "other.wav", "ir.wav" })
        EXPECT_TRUE (known.contains (folder.child (name).getFullPathName())) << name;
}
