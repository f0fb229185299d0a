/*
 * Shared ground for the mixer tests: a session on a fake engine, helpers that add tracks, effects
 * and sends, and two readers for popup menus. Each adding helper clears the undo history when it
 * is done, so call it before the edits whose undo steps a test checks; a call in between would
 * wipe those steps.
 */
#pragma once

#include "../ui/WidgetTestSupport.h"
#include "model/SessionTestSupport.h"
#include "ui/EditState.h"

// A session with the given tracks, made outside the undo history so that only
// the edits under test are in it.
struct MixerFixture : ::testing::Test
{
    sessiontest::FakeEngine engine;
    Session session { &engine, nullptr };
    EditState editState;

    juce::UndoManager* undo() const { return session.getUndoManager(); }

    juce::ValueTree track (const juce::String& name)
    {
        auto t = orvantest::addTrack (session, name, false);
        undo()->clearUndoHistory();
        return t;
    }

    juce::ValueTree addEffect (juce::ValueTree node, bool bypassed)
    {
        auto fx = session.addBuiltinEffect (node, "utility", -1);
        fx.setProperty (IDs::bypass, bypassed, nullptr);
        undo()->clearUndoHistory();
        return fx;
    }

    juce::ValueTree send (juce::ValueTree from, juce::ValueTree to)
    {
        auto s = session.addSend (from, to);
        undo()->clearUndoHistory();
        return s;
    }

    // Looks at the top level only, not into submenus. The returned pointer is into the menu, so
    // the menu must outlive it.
    static juce::PopupMenu::Item* findItem (juce::PopupMenu& menu, const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == text)
                return &it.getItem();
        return nullptr;
    }

    static juce::Array<bool> ticks (juce::PopupMenu& menu)
    {
        juce::Array<bool> result;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (! it.getItem().isSeparator && ! it.getItem().isSectionHeader)
                result.add (it.getItem().isTicked);
        return result;
    }
};
