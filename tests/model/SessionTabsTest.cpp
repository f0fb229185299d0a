/*
 * Drives a session's strip of up to four projects through adding, switching, closing, moving,
 * naming and opening, and checks what the strip, the active project and the engine show
 * afterwards. The active tab's project is the one installed in the session, while the others are
 * parked with their own undo history and decoded media. A recording engine counts the stops and
 * graphs it is given, and a tag property in the project tree tells which project is installed.
 */
#include "SessionTestSupport.h"

#include "model/ProjectFile.h"

using namespace sessiontest;

namespace
{
// The project a session starts with lacks this property, so reading it there gives an empty
// string, which marks the untitled tab.
const juce::Identifier testTag ("testTag");

// A project that knows which tab it was given to.
juce::ValueTree taggedProject (const juce::String& tag)
{
    auto project = createEmptyProject();
    project.setProperty (testTag, tag, nullptr);
    return project;
}

// Runs "add X", "switch n", "close n" and "move a b" steps.
void runSteps (Session& session, const std::vector<juce::String>& steps)
{
    for (const auto& step : steps)
    {
        // Indices follow the command word, so "move 0 2" becomes the words move, 0 and 2. An
        // unknown command ends in FAIL, which needs a function returning void.
        auto words = juce::StringArray::fromTokens (step, " ", "");

        if (words[0] == "add")
            session.addTab (taggedProject (words[1]), words[1]);
        else if (words[0] == "switch")
            session.switchToTab (words[1].getIntValue());
        else if (words[0] == "close")
            session.closeTab (words[1].getIntValue());
        else if (words[0] == "move")
            session.moveTab (words[1].getIntValue(), words[2].getIntValue());
        else
            FAIL() << "unknown step " << step;
    }
}

juce::String stripNames (Session& session)
{
    juce::StringArray names;

    for (int i = 0; i < session.getNumTabs(); ++i)
        names.add (session.getTabName (i));

    return names.joinIntoString (",");
}

struct TabSequence
{
    const char* label;
    std::vector<juce::String> steps;
    // A capital U stands for the untitled name and is replaced by it before the comparison, so the
    // other tab names must not contain that letter.
    const char* expectedNames;
    int expectedActive;
};
} // namespace

TEST (SessionTabs, SequencesKeepStripOrderAndActiveProject)
{
    const juce::String untitled = juce::String::fromUTF8 ("Sem título");

    // After an add, the newest tab is active. Closing the active one passes activity to the tab
    // that slides into its index, or to the new last one: with U, B, C and 1 active, closing 1
    // gives U, C with C active, still at index 1. Moves keep the same project active, so moving 0
    // to 2 there gives B, C, U, and B is now at index 0.
    const std::vector<TabSequence> cases {
        { "three added", { "add B", "add C", "add D" }, "U,B,C,D", 3 },
        { "a fifth is refused", { "add B", "add C", "add D", "add E" }, "U,B,C,D", 3 },
        { "close active middle", { "add B", "add C", "switch 1", "close 1" }, "U,C", 1 },
        { "close active last", { "add B", "add C", "close 2" }, "U,B", 1 },
        { "close left of active", { "add B", "add C", "close 0" }, "B,C", 1 },
        { "move left tab past active", { "add B", "add C", "switch 1", "move 0 2" }, "B,C,U", 0 },
        { "move right tab before active", { "add B", "add C", "switch 1", "move 2 0" }, "C,U,B", 2 },
        { "move the active tab", { "add B", "add C", "switch 1", "move 1 0" }, "B,U,C", 0 },
        { "close inactive right", { "add B", "add C", "switch 0", "close 2" }, "U,B", 0 },
        { "invalid indices", { "add B", "switch 5", "switch -1", "close 9", "move 0 0", "move -1 1", "move 0 4" }, "U,B", 1 },
        { "close the only tab", { "close 0" }, "U", 0 },
        { "close all down to one", { "add B", "add C", "close 0", "close 0", "close 0" }, "U", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        FakeEngine engine;
        Session session (&engine, nullptr);

        runSteps (session, c.steps);

        EXPECT_EQ (stripNames (session), juce::String (c.expectedNames).replace ("U", untitled));
        EXPECT_EQ (session.getActiveTab(), c.expectedActive);

        // The installed project is the active record's, and only parked
        // records hold an undo history of their own.
        const auto activeName = session.getTabName (session.getActiveTab());
        EXPECT_EQ (session.getProject()[testTag].toString(), activeName == untitled ? juce::String() : activeName);
        EXPECT_EQ (session.tabAt (session.getActiveTab()).tree, session.getProject());

        for (int i = 0; i < session.getNumTabs(); ++i)
            EXPECT_EQ (session.tabAt (i).undoManager == nullptr, i == session.getActiveTab()) << "tab " << i;

        EXPECT_EQ (engine.lastGraph().master, session.getMasterState());
    }
}

TEST (SessionTabs, FullStripRefusesWithoutStoppingOrSwitching)
{
    FakeEngine engine;
    Session session (&engine, nullptr);

    for (int i = 0; i < 3; ++i)
        ASSERT_EQ (session.addTab ({}, {}), i + 1);

    ASSERT_TRUE (session.switchToTab (2));
    // Taken after the setup, since the switch just made has itself raised the stop count.
    const auto stops = engine.stops;
    const auto graphs = engine.graphCount();
    const auto project = session.getProject();

    EXPECT_EQ (session.addTab (taggedProject ("E"), "E"), -1);

    EXPECT_EQ (session.getNumTabs(), 4);
    EXPECT_EQ (session.getActiveTab(), 2);
    EXPECT_EQ (session.getProject(), project);
    EXPECT_EQ (engine.stops, stops);
    EXPECT_EQ (engine.graphCount(), graphs);
}

TEST (SessionTabs, SwitchingStopsTransportExceptToTheActiveTab)
{
    FakeEngine engine;
    Session session (&engine, nullptr);
    session.addTab ({}, "B");

    const auto stops = engine.stops;
    // Adding made tab 1 active already, so this switch succeeds without doing anything to the
    // transport.
    EXPECT_TRUE (session.switchToTab (1));
    EXPECT_EQ (engine.stops, stops);

    EXPECT_TRUE (session.switchToTab (0));
    EXPECT_EQ (engine.stops, stops + 1);
    EXPECT_FALSE (session.switchToTab (2));
    EXPECT_EQ (engine.stops, stops + 1);
}

TEST (SessionTabs, ClosingTheOnlyTabLeavesAFreshUntitledProject)
{
    orvantest::TempFolder folder;
    FakeEngine engine;
    Session session (&engine, nullptr);

    // The setup gives the tab an undo step, a file, an unsaved change and a view value, so that
    // each thing the closing has to reset starts out set.
    session.getUndoManager()->beginNewTransaction ("Trilha");
    addTrack (session, "A");
    ASSERT_TRUE (session.saveProject (folder.child ("a.orvan")));
    addTrack (session, "B");
    session.getTabViewState (0).set ("cursor", 12.5);

    session.closeTab (0);

    EXPECT_EQ (session.getNumTabs(), 1);
    EXPECT_FALSE (session.isDirty());
    EXPECT_FALSE (session.isTabDirty (0));
    EXPECT_FALSE (session.getUndoManager()->canUndo());
    EXPECT_EQ (session.getFile(), juce::File());
    EXPECT_EQ (getTracks (session.getProject()).getNumChildren(), 0);
    EXPECT_TRUE (session.getTabViewState (0).isEmpty());
    EXPECT_TRUE (session.isTabBlank (0));
    EXPECT_EQ (engine.lastGraph().tracks.size(), 0u);
}

TEST (SessionTabs, SwitchingAwayAndBackKeepsTheParkedProject)
{
    FakeEngine engine;
    Session session (&engine, nullptr);

    session.getUndoManager()->beginNewTransaction ("Trilha");
    auto track = addTrack (session, "A");
    session.getUndoManager()->beginNewTransaction ("Inserir efeito");
    auto fx = session.addBuiltinEffect (track, "utility", -1);
    // The value goes to the live processor, so it survives only if the effect's state is stored
    // before the instance is dropped on parking.
    setFxParameter (session, fx, 0, 0.73f);
    auto oldInstance = session.getFx (fx[IDs::id].toString());
    session.getTabViewState (0).set ("cursor", 12.5);
    session.getTabViewState (0).set ("selTrack", track[IDs::id]);

    ASSERT_EQ (session.addTab ({}, {}), 1);
    EXPECT_FALSE (session.isDirty());
    EXPECT_FALSE (session.getUndoManager()->canUndo());
    EXPECT_EQ (session.getFx (fx[IDs::id].toString()), nullptr);
    EXPECT_TRUE (session.isTabDirty (0));

    ASSERT_TRUE (session.switchToTab (0));

    EXPECT_TRUE (session.isDirty());
    EXPECT_EQ ((double) session.getTabViewState (0)["cursor"], 12.5);
    EXPECT_EQ (session.getTabViewState (0)["selTrack"], track[IDs::id]);

    // The effect is made anew from the state stored when the tab was parked.
    auto newInstance = session.getFx (fx[IDs::id].toString());
    ASSERT_NE (newInstance, nullptr);
    EXPECT_NE (newInstance, oldInstance);
    // getFxParameter returns -1 for an effect that does not exist, so a lost instance cannot pass
    // here by chance; the tolerance allows for the value's trip through the stored state.
    EXPECT_NEAR (getFxParameter (session, fx, 0), 0.73f, 1.0e-4f);
    ASSERT_EQ (engine.lastGraph().tracks.size(), 1u);
    ASSERT_EQ (engine.lastGraph().tracks[0].fx.size(), 1u);
    EXPECT_EQ (engine.lastGraph().tracks[0].fx[0], newInstance);

    // The history survived: both transactions undo in order.
    ASSERT_TRUE (session.getUndoManager()->undo());
    // The track handle from before the parking still shows the change, so undo acts on the
    // original tree and not on a copy.
    EXPECT_FALSE (getFxChain (track, false, nullptr).getChildWithName (IDs::FX).isValid());
    EXPECT_EQ (session.getFx (fx[IDs::id].toString()), nullptr);
    ASSERT_TRUE (session.getUndoManager()->undo());
    EXPECT_EQ (getTracks (session.getProject()).getNumChildren(), 0);
}

TEST (SessionTabs, ParkedTabKeepsItsMediaDecoded)
{
    orvantest::TempFolder folder;
    const auto wav = folder.child ("take.wav");
    ASSERT_TRUE (orvantest::writeSineWav (wav, 48000.0, 1, 0.1));

    Session session (nullptr, nullptr);
    const auto source = session.getMediaCache().get (wav);
    ASSERT_NE (source, nullptr);

    auto track = addTrack (session, "A");
    track.appendChild (createItem (wav.getFullPathName(), 0.0, 0.1), nullptr);

    session.addTab ({}, {});
    // The parked record holds on to the decoded source its item uses, so switching back finds it
    // ready. The list is emptied when the tab becomes active again, so it must be examined while
    // tab 0 is parked.
    const auto& kept = session.tabAt (0).keptMedia;
    EXPECT_NE (std::find (kept.begin(), kept.end(), source), kept.end());
    EXPECT_EQ (session.getMediaCache().find (wav.getFullPathName()), source);

    session.switchToTab (0);
    EXPECT_TRUE (session.tabAt (0).keptMedia.empty());
}

TEST (SessionTabs, TabNames)
{
    orvantest::TempFolder folder;
    Session session (nullptr, nullptr);
    const auto untitled = juce::String::fromUTF8 ("Sem título");

    EXPECT_EQ (session.getTabName (0), untitled);

    // A given tree is an unsaved project with its name in the strip.
    ASSERT_EQ (session.addTab (createEmptyProject(), juce::String::fromUTF8 ("Cópia")), 1);
    EXPECT_EQ (session.getTabName (1), juce::String::fromUTF8 ("Cópia"));
    // A tree that is handed in counts as modified from the start, whereas an empty argument gives
    // a clean new project, as tab 2 shows.
    EXPECT_TRUE (session.isTabDirty (1));

    ASSERT_EQ (session.addTab ({}, {}), 2);
    EXPECT_FALSE (session.isTabDirty (2));
    ASSERT_TRUE (session.saveProject (folder.child ("Meu projeto.orvan")));
    EXPECT_EQ (session.getTabName (2), "Meu projeto");

    // Out-of-range queries are clamped.
    EXPECT_EQ (session.getTabName (-5), untitled);
    EXPECT_EQ (&session.getTabViewState (99), &session.getTabViewState (2));
}

TEST (SessionTabs, BlankTabs)
{
    orvantest::TempFolder folder;

    // Writes a project with one track and, if asked, one item. The tree handles share their nodes,
    // so appending to getTracks (project) changes the project itself. The helper returns a value,
    // so it uses EXPECT, as a fatal ASSERT can only leave a function returning void.
    const auto projectFile = [&] (const juce::String& name, bool withItem)
    {
        auto project = createEmptyProject();
        auto track = createTrack ("A", colourForTrack (0));
        if (withItem)
            track.appendChild (createItem ("/nada.wav", 0.0, 1.0), nullptr);
        getTracks (project).appendChild (track, nullptr);
        auto file = folder.child (name);
        EXPECT_TRUE (writeProjectFile (project, file));
        return file;
    };

    struct Case
    {
        const char* label;
        std::function<void (Session&)> make;
        bool blank;
    };

    // Blank means untitled, unmodified, without a file and without items; empty tracks do not
    // count against it. For the last case a named tab is added and the untitled one closed, which
    // leaves the named tab as the only one.
    const std::vector<Case> cases {
        { "fresh", [] (Session&) {}, true },
        // Opened as untitled: no file, no name, not modified.
        { "tracks without items", [&] (Session& s) {
              juce::String e;
              ASSERT_TRUE (s.openAsUntitled (projectFile ("t.orvan", false), e)); }, true },
        { "one item", [&] (Session& s) {
              juce::String e;
              ASSERT_TRUE (s.openAsUntitled (projectFile ("i.orvan", true), e)); }, false },
        { "modified", [] (Session& s) { addTrack (s, "A"); }, false },
        { "has a file", [&] (Session& s) { ASSERT_TRUE (s.saveProject (folder.child ("f.orvan"))); }, false },
        { "has a name", [] (Session& s) { s.addTab ({}, "Nome"); s.closeTab (0); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        Session session (nullptr, nullptr);
        c.make (session);
        EXPECT_EQ (session.isTabBlank (session.getActiveTab()), c.blank);
    }
}

TEST (SessionTabs, FindsTheTabHoldingAFile)
{
    orvantest::TempFolder folder;
    Session session (nullptr, nullptr);
    const auto a = folder.child ("a.orvan");

    // An untitled project has the empty file as its own, yet a search for the empty file must not
    // match it.
    EXPECT_EQ (session.findTabWithFile (juce::File()), -1);
    ASSERT_TRUE (session.saveProject (a));
    // The new tab parks the saved project, so the search below has to cover parked tabs as well as
    // the active one.
    session.addTab ({}, {});

    EXPECT_EQ (session.findTabWithFile (a), 0);
    EXPECT_EQ (session.findTabWithFile (folder.child ("b.orvan")), -1);
    EXPECT_EQ (session.findTabWithFile (juce::File()), -1);

#if JUCE_WINDOWS
    // Paths are one file regardless of letter case only on Windows.
    EXPECT_EQ (session.findTabWithFile (folder.child ("A.ORVAN")), 0);
#endif
}

TEST (SessionTabs, OpenProjectReplacesTheActiveProjectOrReportsWhy)
{
    orvantest::TempFolder folder;
    FakeEngine engine;
    Session session (&engine, nullptr);

    session.getUndoManager()->beginNewTransaction ("Trilha");
    addTrack (session, "A");
    const auto saved = folder.child ("a.orvan");
    ASSERT_TRUE (session.saveProject (saved));

    // Text that is not well-formed XML, so that the opening fails while the file is being read.
    const auto bad = folder.child ("ruim.orvan");
    ASSERT_TRUE (bad.replaceWithText ("<nada"));
    const auto project = session.getProject();
    juce::String error;

    EXPECT_FALSE (session.openProject (bad, error));
    EXPECT_EQ (error, juce::String::fromUTF8 ("Arquivo inválido ou ilegível: ") + bad.getFullPathName());
    // A failed opening leaves project, file and undo history as they were, so the old project may
    // be dropped only once the new one has been read.
    EXPECT_EQ (session.getProject(), project);
    EXPECT_EQ (session.getFile(), saved);
    EXPECT_TRUE (session.getUndoManager()->canUndo());

    session.newProject();
    EXPECT_EQ (session.getFile(), juce::File());
    EXPECT_EQ (getTracks (session.getProject()).getNumChildren(), 0);

    error = {};
    ASSERT_TRUE (session.openProject (saved, error));
    EXPECT_TRUE (error.isEmpty());
    EXPECT_EQ (session.getFile(), saved);
    EXPECT_FALSE (session.isDirty());
    EXPECT_FALSE (session.getUndoManager()->canUndo());
    EXPECT_EQ (engine.lastGraph().tracks.size(), 1u);
}
