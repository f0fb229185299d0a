#include "ui/TrackControls.h"

#include "model/Identifiers.h"
#include "model/Session.h"
#include "ui/OutputSide.h"
#include "ui/TextFormats.h"

void TrackControls::toggleAllEffects (Session& session, juce::ValueTree track)
{
    auto chain = getFxChain (track, false, nullptr);
    if (! chain.isValid() || chain.getNumChildren() == 0)
        return;

    bool anyOn = false;
    for (const auto& fx : chain)
        if (fx.hasType (IDs::FX) && ! (bool) fx.getProperty (IDs::bypass, false))
        {
            anyOn = true;
            break;
        }

    auto* undo = session.getUndoManager();
    if (undo != nullptr)
        undo->beginNewTransaction ("Efeitos ligados/desligados");
    for (auto fx : chain)
        if (fx.hasType (IDs::FX))
            fx.setProperty (IDs::bypass, anyOn, undo);
}

juce::PopupMenu TrackControls::automationModeMenu (Session& session, juce::ValueTree track)
{
    juce::PopupMenu menu;
    if (track.hasType (IDs::MASTER))
        return menu;

    struct Mode { const char* text; const char* value; };
    const Mode modes[] = { { "Ler", "read" }, { "Toque (touch)", "touch" }, { "Trava (latch)", "latch" },
                           { "Escrever (write)", "write" } };
    const auto current = track.getProperty (IDs::automode, "read").toString();
    for (const auto& mode : modes)
    {
        const juce::String value (mode.value);
        menu.addItem (mode.text, true, current == value, [&session, track, value]() mutable
        {
            auto* undo = session.getUndoManager();
            if (undo != nullptr)
                undo->beginNewTransaction (utf8 ("Modo de automação"));
            track.setProperty (IDs::automode, value, undo);
        });
    }
    return menu;
}

void TrackControls::showAutomationModeMenu (Session& session, juce::ValueTree track, juce::Component& anchor)
{
    if (track.hasType (IDs::MASTER))
        return;
    automationModeMenu (session, track).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&anchor));
}

void TrackControls::showOutputSideMenu (Session& session, juce::ValueTree track, juce::Component& anchor)
{
    OutputSide::menu (session, track).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&anchor));
}

void TrackControls::createEffectBus (Session& session, juce::ValueTree source)
{
    auto* undo = session.getUndoManager();
    if (undo != nullptr)
        undo->beginNewTransaction ("Criar bus de efeito");

    auto bus = session.addTrack ("Reverb", -1);
    session.addBuiltinEffect (bus, "reverb", -1);

    auto chain = getFxChain (bus, false, nullptr);
    auto fx = chain.isValid() ? chain.getChildWithName (IDs::FX) : juce::ValueTree();
    if (fx.isValid())
    {
        if (auto instance = session.getFx (fx[IDs::id].toString()))
        {
            auto* processor = instance->processor.get();
            if (processor != nullptr && processor->getParameters().size() > 4)
            {
                // The reverb's dry level: a bus returns only the wet signal.
                processor->getParameters()[4]->setValueNotifyingHost (0.0f);
                // Stored in the node it belongs to, which this same step
                // created: undo takes the node away whole and redo brings it
                // back holding this state, so the re-created reverb keeps its
                // dry level at 0. (Recorded as a step of its own, its redo
                // would collide with the state the session stores on removal.)
                fx.setProperty (IDs::state, instance->getStateBase64(), nullptr);
            }
        }
    }

    session.addSend (source, bus);
}
