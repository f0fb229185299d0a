#include "ShellTestSupport.h"
#include "TestBuilders.h"
#include "arrange/TimelineCanvas.h"
#include "arrange/TimelineGeometry.h"
#include "model/Identifiers.h"
#include "model/ProjectTree.h"
#include "model/RecordingTakes.h"
#include "model/SessionTestSupport.h"
#include "ui/EditState.h"

#include <functional>

using shelltest::ShellRig;

namespace
{
// A saved project with three tracks, the middle one really frozen: its one
// item and its render swapped by the freeze. The render's item is selected,
// the frozen track too, and the cursor sits inside the render.
struct FrozenRig : ShellRig
{
    juce::File tone = folder.child ("tom.wav"), other = folder.child ("outro.wav");
    juce::ValueTree above, frozen, below, render;
    juce::String originalFile;

    FrozenRig()
    {
        EXPECT_TRUE (orvantest::writeSineWav (tone, 48000.0, 1, 2.0));
        EXPECT_TRUE (orvantest::writeSineWav (other, 48000.0, 1, 1.0));
        EXPECT_TRUE (session.saveProject (folder.child ("Projeto.orvan")));
        above = session.addTrack ("Antes");
        frozen = session.addTrack ("Congelada");
        below = session.addTrack ("Depois");
        frozen.appendChild (createItem (tone.getFullPathName(), 1.0, 2.0), nullptr);
        originalFile = tone.getFullPathName();

        juce::String error;
        session.getUndoManager()->beginNewTransaction ("Congelar trilha");
        EXPECT_TRUE (session.freezeTrack (frozen, error)) << error;
        render = frozen.getChildWithName (IDs::ITEM);
        sessiontest::drainMessages();

        main.setSize (1400, 800);
        main.setVisible (true);
        auto& edit = main.getEditState();
        edit.snapToGrid = false;
        edit.autoCrossfade = false;
        edit.selTrack = frozen[IDs::id].toString();
        edit.selectedItemIds = juce::StringArray (render[IDs::id].toString());
        edit.cursor = 2.0;
        session.getUndoManager()->beginNewTransaction ("Antes do caso");
    }

    juce::ValueTree tracks() { return getTracks (session.getProject()); }
    TimelineCanvas& canvas() { return main.getTimeline(); }

    juce::Point<int> pointOn (const juce::ValueTree& track, double time)
    {
        auto& edit = main.getEditState();
        return { juce::roundToInt ((time - edit.viewStart) * edit.pps),
                 TimelineGeometry::trackTop (session, track, edit.scrollY) + session.getItemLaneHeight (track) / 2 };
    }

    juce::MouseEvent event (juce::Point<int> at, juce::ModifierKeys mods)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (source, at.toFloat(), mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &canvas(), &canvas(), now,
                                 at.toFloat(), now, 1, false);
    }

    // A left-button drag on the timeline, as the pointer does it.
    void drag (juce::Point<int> from, juce::Point<int> to)
    {
        const auto button = juce::ModifierKeys::leftButtonModifier;
        canvas().mouseDown (event (from, button));
        canvas().mouseDrag (event ({ (from.x + to.x) / 2, (from.y + to.y) / 2 }, button));
        canvas().mouseDrag (event (to, button));
        canvas().mouseUp (event (to, {}));
    }

    bool runScript (const juce::String& code)
    {
        juce::String output;
        const bool ran = main.getScriptHost().run (code, output);
        EXPECT_FALSE (output.contains ("ERRO")) << output;
        return ran;
    }

    static juce::Array<juce::ValueTree> itemsOf (const juce::ValueTree& track) { return orvantest::itemsOf (track); }

    // Every item on a track (never those kept under FROZEN) that plays the file.
    int itemsPlaying (const juce::String& file)
    {
        int n = 0;
        for (const auto& track : tracks())
            for (const auto& item : itemsOf (track))
                n += item[IDs::file].toString() == file ? 1 : 0;
        return n;
    }
};

enum class Rule
{
    staysOnTheFrozenTrack,   // the frozen track's own content, replaced by the unfreeze
    goesToANewTrackBelow     // added work, kept by the unfreeze
};

struct PathCase
{
    const char* path;
    std::function<void (FrozenRig&)> run;
    Rule rule;
};
} // namespace

// Runs one path on a fresh frozen track and checks its rule, before and
// after the unfreeze.
static void checkPath (const PathCase& c)
{
    FrozenRig r;
    ASSERT_TRUE (r.render.isValid());
    const auto renderFile = r.render[IDs::file].toString();
    const auto frozenBefore = r.frozen.toXmlString();
    const int tracksBefore = r.tracks().getNumChildren();

    c.run (r);
    sessiontest::drainMessages();

    juce::Array<juce::ValueTree> added;

    if (c.rule == Rule::staysOnTheFrozenTrack)
    {
        EXPECT_EQ (r.tracks().getNumChildren(), tracksBefore);
        EXPECT_FALSE (r.itemsOf (r.frozen).isEmpty());
        for (const auto& track : { r.above, r.below })
            for (const auto& item : r.itemsOf (track))
                EXPECT_NE (item[IDs::file].toString(), renderFile);
    }
    else
    {
        EXPECT_EQ (r.frozen.toXmlString(), frozenBefore);
        ASSERT_EQ (r.tracks().getNumChildren(), tracksBefore + 1);
        const auto fresh = r.tracks().getChild (r.tracks().indexOf (r.frozen) + 1);
        EXPECT_NE (fresh, r.below);
        added = r.itemsOf (fresh);
        EXPECT_FALSE (added.isEmpty());
    }

    r.session.getUndoManager()->beginNewTransaction ("Descongelar trilha");
    r.session.unfreezeTrack (r.frozen);
    sessiontest::drainMessages();

    // The items it had are back, and nothing else of the frozen track.
    const auto back = r.itemsOf (r.frozen);
    ASSERT_EQ (back.size(), 1);
    EXPECT_EQ (back[0][IDs::file].toString(), r.originalFile);

    // The render plays only where the user put copies of it on purpose.
    int copiesOfRender = 0;
    for (const auto& item : added)
    {
        EXPECT_TRUE (item.getParent().isValid());
        copiesOfRender += item[IDs::file].toString() == renderFile ? 1 : 0;
    }
    EXPECT_EQ (r.itemsPlaying (renderFile), copiesOfRender);
}

// An unfreeze drops every item of the frozen track and brings back the items
// it had. So no path may take the render elsewhere (it would play beside the
// items that come back), and no path may put new work on the frozen track (the
// unfreeze would drop it): what is added goes to a new track right below it.
TEST (FrozenTrackItemPaths, NoPathLosesWorkOrLetsTheRenderPlayTwice)
{
    const PathCase cases[] = {
        { "arrastar o item para a trilha de baixo",
          [] (FrozenRig& r) { r.drag (r.pointOn (r.frozen, 2.0), r.pointOn (r.below, 2.5)); },
          Rule::staysOnTheFrozenTrack },
        { "arrastar o item para a trilha de cima",
          [] (FrozenRig& r) { r.drag (r.pointOn (r.frozen, 2.0), r.pointOn (r.above, 2.0)); },
          Rule::staysOnTheFrozenTrack },
        { "arrastar junto com um item de outra trilha",
          [] (FrozenRig& r)
          {
              auto mine = createItem (r.other.getFullPathName(), 1.0, 1.0);
              r.above.appendChild (mine, nullptr);
              r.main.getEditState().selectedItemIds.add (mine[IDs::id].toString());
              r.drag (r.pointOn (r.frozen, 2.0), r.pointOn (r.below, 2.0));
              EXPECT_EQ (mine.getParent(), r.above);
          },
          Rule::staysOnTheFrozenTrack },
        { "arrastar no tempo", [] (FrozenRig& r) { r.drag (r.pointOn (r.frozen, 2.0), r.pointOn (r.frozen, 3.0)); },
          Rule::staysOnTheFrozenTrack },
        { "mover itens para a direita (grade)",
          [] (FrozenRig& r) { EXPECT_TRUE (r.main.getCommandRouter().invokeByName ("Mover itens para a direita (grade)")); },
          Rule::staysOnTheFrozenTrack },
        { "moveItem do script", [] (FrozenRig& r) { EXPECT_TRUE (r.runScript ("orvan.moveItem(1, 0, 5);")); },
          Rule::staysOnTheFrozenTrack },
        { "dividir no cursor",
          [] (FrozenRig& r) { EXPECT_TRUE (r.main.getCommandRouter().invokeByName ("Dividir itens no cursor")); },
          Rule::staysOnTheFrozenTrack },
        { "colar (glue) os itens",
          [] (FrozenRig& r) { EXPECT_TRUE (r.main.getCommandRouter().invokeByName ("Colar (glue) itens selecionados")); },
          Rule::staysOnTheFrozenTrack },
        { "duplicar itens", [] (FrozenRig& r) { EXPECT_TRUE (r.main.getCommandRouter().invokeByName ("Duplicar itens")); },
          Rule::goesToANewTrackBelow },
        { "duplicar item (menu do item)", [] (FrozenRig& r) { r.canvas().duplicateItem (r.render); },
          Rule::goesToANewTrackBelow },
        { "copiar e colar",
          [] (FrozenRig& r)
          {
              EXPECT_TRUE (r.main.getCommandRouter().invokeByName ("Copiar itens"));
              r.main.getEditState().cursor = 6.0;
              EXPECT_TRUE (r.main.getCommandRouter().invokeByName ("Colar itens no cursor"));
          },
          Rule::goesToANewTrackBelow },
        { "inserir item MIDI vazio",
          [] (FrozenRig& r) { EXPECT_TRUE (r.main.getCommandRouter().invokeByName ("Inserir item MIDI vazio")); },
          Rule::goesToANewTrackBelow },
        { "soltar um arquivo na trilha",
          [] (FrozenRig& r)
          {
              const auto at = r.pointOn (r.frozen, 4.0);
              r.canvas().filesDropped ({ r.other.getFullPathName() }, at.x, at.y);
          },
          Rule::goesToANewTrackBelow },
        { "importFile do script",
          [] (FrozenRig& r)
          { EXPECT_TRUE (r.runScript ("orvan.importFile(\"" + r.other.getFullPathName() + "\", 1, 4);")); },
          Rule::goesToANewTrackBelow },
        { "gravar na trilha armada",
          [] (FrozenRig& r)
          {
              RecordedTake take;
              take.trackId = r.frozen[IDs::id].toString();
              take.file = r.other;
              take.start = 4.0;
              take.length = 1.0;
              EXPECT_EQ (r.session.addRecordedTakes ({ take }).size(), 1);
          },
          Rule::goesToANewTrackBelow },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        checkPath (c);
    }
}
