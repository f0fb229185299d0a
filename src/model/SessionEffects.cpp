/*
 * Creates, registers, prepares and looks up the running instances behind the FX nodes of the
 * project tree. The tree holds the description and saved state of an effect, while fxInstances
 * maps its id to the live processor. Adding a node to the project reaches createFxInstances
 * through the child-added handler, which loads what is not registered yet; removal and
 * flushFxStates carry live settings back into the tree. The last two methods resolve automation
 * parameter names, written as "volume", "pan", "send:id" or "fx:id:index", to a value or a label.
 */
#include "model/Session.h"

#include "effects/BuiltinFactory.h"
#include "engine/FxInstance.h"
#include "engine/PluginHost.h"
#include "model/ProjectTree.h"

#include <algorithm>

namespace
{
// Starts at the node itself, so a FROZEN node counts as inside.
bool liesInsideFrozen (const juce::ValueTree& node)
{
    for (auto n = node; n.isValid(); n = n.getParent())
        if (n.hasType (IDs::FROZEN))
            return true;

    return false;
}

// The returned pointer belongs to the processor, so it is valid only while the instance lives.
// With three parameters, indexes 0 to 2 are found, while 3 or -1 give null.
juce::AudioProcessorParameter* findParameter (const FxInstance* fx, const juce::String& indexText)
{
    if (fx == nullptr || fx->processor == nullptr)
        return nullptr;

    const auto& parameters = fx->processor->getParameters();
    const auto index = indexText.getIntValue();

    return juce::isPositiveAndBelow (index, parameters.size()) ? parameters[index] : nullptr;
}

// The SEND under the track's SENDS with the id after "send:".
juce::ValueTree findSend (const juce::ValueTree& track, const juce::String& param)
{
    // "send:abc" looks for the id "abc". A track without SENDS yields an invalid tree, which
    // callers must expect.
    const auto id = param.fromFirstOccurrenceOf (":", false, false);
    return track.getChildWithName (IDs::SENDS).getChildWithProperty (IDs::id, id);
}
} // namespace

// Without create, a node that has no chain gives an invalid tree. A new chain is inserted through
// the same undo manager as the effect that follows it, so undo can take back both.
juce::ValueTree getFxChain (juce::ValueTree node, bool create, juce::UndoManager* undo)
{
    auto chain = node.getChildWithName (IDs::FXCHAIN);

    if (! chain.isValid() && create && node.isValid())
    {
        chain = juce::ValueTree (IDs::FXCHAIN);
        node.appendChild (chain, undo);
    }

    return chain;
}

//==============================================================================
double Session::preparationRate() const
{
    // Without an engine, effects are still prepared, using this fixed rate and the block size
    // below.
    return engine != nullptr ? engine->sampleRate.load() : 48000.0;
}

int Session::preparationBlockSize() const
{
    return engine != nullptr ? engine->blockSize.load() : 4096;
}

// Builds an instance from the node's properties alone and does not register it; the caller stores
// it in fxInstances. On failure it returns null with the reason in error.
std::shared_ptr<FxInstance> Session::createFxInstance (const juce::ValueTree& fx, juce::String& error)
{
    auto instance = std::make_shared<FxInstance>();
    instance->id = fx.getProperty (IDs::id).toString();

    const auto rate = preparationRate();
    const auto block = preparationBlockSize();

    // Any other kind is treated as built in and looked up by its type.
    if (fx.getProperty (IDs::kind).toString() == "plugin")
    {
        juce::PluginDescription description;

        if (pluginHost == nullptr || ! pluginHost->describe (fx.getProperty (IDs::desc).toString(), description))
        {
            error = juce::String::fromUTF8 ("Plugin não encontrado: ") + fx.getProperty (IDs::name).toString();
            return nullptr;
        }

        instance->processor = pluginHost->createInstance (description, rate, block, error);

        if (instance->processor == nullptr)
            return nullptr;
    }
    else
    {
        const auto type = fx.getProperty (IDs::type).toString();
        instance->processor = createBuiltinProcessor (type);

        if (instance->processor == nullptr)
        {
            error = "Efeito desconhecido: " + type;
            return nullptr;
        }
    }

    instance->setStateBase64 (fx.getProperty (IDs::state).toString());
    instance->bypass.store ((bool) fx.getProperty (IDs::bypass, false));

    // Prepared before any graph can hold it.
    instance->prepare (rate, std::min (block, FxInstance::maxBlockSize));
    return instance;
}

void Session::createFxInstances (const juce::ValueTree& subtree)
{
    // Effects kept under FROZEN never play, wherever the subtree was added.
    if (liesInsideFrozen (subtree))
        return;

    std::function<void (const juce::ValueTree&)> visit = [&] (const juce::ValueTree& node)
    {
        // Covers FROZEN nodes below the added subtree, whereas the check above looks upwards from
        // it.
        if (node.hasType (IDs::FROZEN))
            return;

        if (node.hasType (IDs::FX))
        {
            const auto id = node.getProperty (IDs::id).toString();

            // An instance already registered under this id is kept, with its current settings.
            // addPluginEffect depends on this.
            if (fxInstances.find (id) == fxInstances.end())
            {
                // A failed effect stays in the tree, silent; its text is dropped.
                juce::String error;

                if (auto instance = createFxInstance (node, error))
                    fxInstances[id] = std::move (instance);
            }

            return;
        }

        for (const auto& child : node)
            visit (child);
    };

    visit (subtree);
}

// Returns the node even if no processor exists for the type, since the instance is made later by
// the child-added handler, which drops the error. An index of -1 appends.
juce::ValueTree Session::addBuiltinEffect (juce::ValueTree node, const juce::String& type, int index)
{
    if (! node.isValid())
        return {};

    juce::ValueTree fx (IDs::FX);
    // Properties are set without undo while the node is detached, so the insertion alone is
    // recorded.
    fx.setProperty (IDs::id, newId(), nullptr);
    fx.setProperty (IDs::kind, "builtin", nullptr);
    fx.setProperty (IDs::type, type, nullptr);

    for (const auto& info : listBuiltinProcessors())
        if (info.id == type)
            fx.setProperty (IDs::name, info.name, nullptr);

    fx.setProperty (IDs::bypass, false, nullptr);

    getFxChain (node, true, undoManager.get()).addChild (fx, index, undoManager.get());
    return fx;
}

// Unlike addBuiltinEffect, loads the processor first, so a plug-in that fails to load leaves the
// tree untouched and reports its error.
juce::ValueTree Session::addPluginEffect (juce::ValueTree node, const juce::PluginDescription& description,
                                          juce::String& error, int index)
{
    if (! node.isValid())
        return {};

    juce::ValueTree fx (IDs::FX);
    fx.setProperty (IDs::id, newId(), nullptr);
    fx.setProperty (IDs::kind, "plugin", nullptr);
    fx.setProperty (IDs::name, description.name, nullptr);

    // Must be set before createFxInstance runs, which finds the plug-in through this text.
    if (auto xml = description.createXml())
        fx.setProperty (IDs::desc, xml->toString (juce::XmlElement::TextFormat().singleLine()), nullptr);

    fx.setProperty (IDs::bypass, false, nullptr);

    auto instance = createFxInstance (fx, error);

    if (instance == nullptr)
        return {};

    // Registered first, so the child-added handling finds it and does not load
    // the plug-in a second time.
    fxInstances[fx.getProperty (IDs::id).toString()] = std::move (instance);

    getFxChain (node, true, undoManager.get()).addChild (fx, index, undoManager.get());
    return fx;
}

void Session::removeEffect (juce::ValueTree fx)
{
    // Saved before the node leaves the tree, because the removal handler drops the instance and an
    // undo rebuilds the effect from this property.
    if (auto instance = getFx (fx.getProperty (IDs::id).toString()))
        fx.setProperty (IDs::state, instance->getStateBase64(), nullptr);

    auto parent = fx.getParent();

    if (parent.isValid())
        parent.removeChild (fx, undoManager.get());
}

void Session::flushFxStates()
{
    // Detached, so the snapshot neither marks the project modified nor
    // rebuilds; without an undo manager, so it stays out of the history.
    project.removeListener (this);

    std::function<void (juce::ValueTree)> visit = [&] (juce::ValueTree node)
    {
        if (node.hasType (IDs::FX))
            if (auto instance = getFx (node.getProperty (IDs::id).toString()))
                node.setProperty (IDs::state, instance->getStateBase64(), nullptr);

        for (auto child : node)
            visit (child);
    };

    visit (project);
    // Must be reached on every path: without the listener, later edits would neither mark the
    // project modified nor reach the engine.
    project.addListener (this);
}

void Session::prepareFx (double sampleRate, int blockSize)
{
    // FxInstance::prepare holds the processor's callback lock, so a graph
    // playing this instance waits rather than meeting a half-prepared one.
    for (auto& [id, instance] : fxInstances)
        instance->prepare (sampleRate, blockSize);
}

void Session::prepareFxAndRebuild()
{
    prepareFx (preparationRate(), std::min (preparationBlockSize(), FxInstance::maxBlockSize));
    requestRebuild();
}

// Null for an unknown id, including effects that failed to load. The shared pointer keeps the
// instance alive for the caller even if it is erased from the map meanwhile.
std::shared_ptr<FxInstance> Session::getFx (const juce::String& id) const
{
    const auto found = fxInstances.find (id);
    return found != fxInstances.end() ? found->second : nullptr;
}

//==============================================================================
float Session::getParamCurrentValue (const juce::ValueTree& track, const juce::String& param) const
{
    if (param == "volume")
        return (float) (double) track.getProperty (IDs::volume, 1.0);

    if (param == "pan")
        return (float) (double) track.getProperty (IDs::pan, 0.0);

    if (param.startsWith ("send:"))
    {
        const auto send = findSend (track, param);
        // A send that can't be found reads as 1.0, the same as one without a volume.
        return send.isValid() ? (float) (double) send.getProperty (IDs::volume, 1.0) : 1.0f;
    }

    if (param.startsWith ("fx:"))
    {
        juce::StringArray tokens;
        // "fx:ab:3" splits into "fx", "ab" and "3": the instance id, then the parameter index.
        tokens.addTokens (param, ":", "");

        if (auto* parameter = findParameter (getFx (tokens[1]).get(), tokens[2]))
            return parameter->getValue();
    }

    return 0.0f;
}

juce::String Session::getParamLabel (const juce::ValueTree& track, const juce::String& param) const
{
    if (param == "volume")
        return "Volume";

    if (param == "pan")
        return "Pan";

    if (param.startsWith ("send:"))
    {
        const auto target = findSend (track, param).getProperty (IDs::target).toString();
        juce::String name;

        if (target.isNotEmpty())
            name = getTracks (project).getChildWithProperty (IDs::id, target).getProperty (IDs::name).toString();

        return "Send > " + name;
    }

    if (param.startsWith ("fx:"))
    {
        juce::StringArray tokens;
        tokens.addTokens (param, ":", "");
        // Held for the whole block, because both the parameter and the processor name are read
        // from it.
        const auto fx = getFx (tokens[1]);

        if (auto* parameter = findParameter (fx.get(), tokens[2]))
            return fx->processor->getName() + ": " + parameter->getName (40);
    }

    // An unknown name or an effect that isn't loaded shows the raw parameter text.
    return param;
}
