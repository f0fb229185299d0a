/*
 * Checks the project tree's building blocks: which children and properties new nodes carry, the
 * form of ids, the track colour cycle, lookup by id and the project's length. Each test builds its
 * own tree in memory, so they share no state and can run in any order. Edits pass a null undo
 * manager, so nothing here is undoable. The trees are handles to shared nodes: a change made
 * through one handle shows through the others, and comparing two handles asks whether they are the
 * same node, not whether their contents match.
 */
#include "TestSupport.h"
#include "model/ProjectTree.h"

#include <regex>
#include <set>

namespace
{
// Returning a set makes the comparison ignore property order, and equality then fails on an extra
// property as well as on a missing one.
std::set<juce::String> propertyNames (const juce::ValueTree& node)
{
    std::set<juce::String> names;
    for (int i = 0; i < node.getNumProperties(); ++i)
        names.insert (node.getPropertyName (i).toString());
    return names;
}

// Each pair is start and length, not start and end: { 3.0, 2.0 } ends at 5.0. An empty list gives
// a track without items.
juce::ValueTree trackWithItems (std::initializer_list<std::pair<double, double>> items)
{
    auto track = createTrack ("Trilha", colourForTrack (0));
    for (auto [start, length] : items)
        track.appendChild (createItem ("/m/a.wav", start, length), nullptr);
    return track;
}
} // namespace

TEST (ProjectTree, EmptyProjectHasItsContainersInOrder)
{
    const auto project = createEmptyProject();

    ASSERT_TRUE (project.hasType (IDs::PROJECT));
    ASSERT_EQ (project.getNumChildren(), 3);
    EXPECT_TRUE (project.getChild (0).hasType (IDs::MASTER));
    EXPECT_TRUE (project.getChild (1).hasType (IDs::MARKERS));
    EXPECT_TRUE (project.getChild (2).hasType (IDs::TRACKS));
    // Equality of trees means the same node here, so a getter returning an equal copy would fail;
    // edits through such a copy would never reach the project.
    EXPECT_EQ (getMaster (project), project.getChild (0));
    EXPECT_EQ (getMarkers (project), project.getChild (1));
    EXPECT_EQ (getTracks (project), project.getChild (2));

    EXPECT_EQ ((int) project[IDs::formatVersion], 1);
    EXPECT_EQ ((double) project[IDs::bpm], 120.0);
    EXPECT_EQ ((int) project[IDs::timeSigNum], 4);
    EXPECT_EQ ((int) project[IDs::timeSigDen], 4);

    const auto master = getMaster (project);
    EXPECT_EQ (propertyNames (master), (std::set<juce::String> { "volume", "pan", "mute" }));
    EXPECT_EQ ((double) master[IDs::volume], 1.0);
    EXPECT_EQ ((double) master[IDs::pan], 0.0);
    EXPECT_FALSE ((bool) master[IDs::mute]);

    // A project without its container yields an invalid tree, so callers have to check before they
    // append to the result.
    EXPECT_FALSE (getTracks (juce::ValueTree (IDs::PROJECT)).isValid());
}

// A creator that stores more than its own properties overrides the defaults
// readers apply to absent ones (masterSend true, preservePitch true, ...).
TEST (ProjectTree, CreatedNodesCarryOnlyTheirOwnProperties)
{
    const auto track = createTrack ("Trilha 1", colourForTrack (0));
    EXPECT_EQ (propertyNames (track),
               (std::set<juce::String> { "id", "name", "colour", "volume", "pan", "mute", "solo", "height" }));
    EXPECT_EQ (track[IDs::name].toString(), "Trilha 1");
    // The colour is stored as text, eight lower-case hex digits with alpha first. A stored integer
    // would read back as a decimal number.
    EXPECT_EQ (track[IDs::colour].toString(), "ff4f9dde");
    EXPECT_EQ ((double) track[IDs::volume], 1.0);
    EXPECT_EQ ((int) track[IDs::height], 80);
    EXPECT_FALSE ((bool) track[IDs::solo]);
    // The second argument comes back because the property is absent. If the creator stored false,
    // this would read false whatever default the reader passed.
    EXPECT_TRUE ((bool) track.getProperty (IDs::masterSend, true));
    EXPECT_EQ (track.getProperty (IDs::automode, "read").toString(), "read");
    EXPECT_EQ ((int) track.getProperty (IDs::hwOut, -1), -1);

    const auto item = createItem ("/media/Voz principal.take2.wav", 1.5, 4.25);
    EXPECT_EQ (propertyNames (item), (std::set<juce::String> { "id", "name", "file", "start", "length", "offset",
                                                               "gain", "fadeIn", "fadeOut" }));
    // Just the last extension is dropped, so the dot in "take2" survives, while the file property
    // keeps the full path.
    EXPECT_EQ (item[IDs::name].toString(), "Voz principal.take2");
    EXPECT_EQ (item[IDs::file].toString(), "/media/Voz principal.take2.wav");
    EXPECT_EQ ((double) item[IDs::start], 1.5);
    EXPECT_EQ ((double) item[IDs::length], 4.25);
    EXPECT_EQ ((double) item[IDs::gain], 1.0);
    EXPECT_TRUE ((bool) item.getProperty (IDs::preservePitch, true));
    EXPECT_EQ ((double) item.getProperty (IDs::rate, 1.0), 1.0);
    EXPECT_TRUE (item.getProperty (IDs::kind, {}).toString().isEmpty());

    // A juce::String built from a plain char literal expects ASCII, so the accented name has to be
    // decoded as UTF-8 explicitly.
    const auto marker = createMarker (2.5, juce::String::fromUTF8 ("Refrão"));
    EXPECT_EQ (propertyNames (marker), (std::set<juce::String> { "id", "name", "time" }));
    EXPECT_EQ ((double) marker[IDs::time], 2.5);

    const auto region = createRegion (1.0, 3.0, "Ponte");
    EXPECT_EQ (propertyNames (region), (std::set<juce::String> { "id", "name", "start", "end" }));
    EXPECT_EQ ((double) region[IDs::start], 1.0);
    EXPECT_EQ ((double) region[IDs::end], 3.0);

    // Ids must differ across node types too, since findById looks at the id alone and not at the
    // type.
    EXPECT_NE (track[IDs::id], item[IDs::id]);
}

TEST (ProjectTree, ItemNameIsTheFileNameWithoutExtension)
{
    // A dot in a folder name is no extension, and neither is a leading dot: ".oculto" keeps its
    // whole name instead of becoming empty.
    const std::vector<std::pair<const char*, const char*>> cases {
        { "/home/u/Gravacoes/Baixo.wav", "Baixo" },
        { "/home/u/a.b/semextensao", "semextensao" },
        { "/home/u/.oculto", ".oculto" },
        // a path from a project made on Windows
        { "C:\\Users\\ana\\Audio\\Voz.flac", "Voz" },
    };
    for (auto [path, expected] : cases)
        EXPECT_EQ (createItem (path, 0, 1)[IDs::name].toString(), juce::String (expected)) << path;
}

TEST (ProjectTree, NewIdsHaveTheirFormAndDoNotRepeat)
{
    // Eight digits, a hyphen and four digits make the 13 characters checked below. regex_match has
    // to cover the whole string, so stray characters at either end fail.
    const std::regex form ("[0-9a-f]{8}-[0-9a-f]{4}");
    std::set<juce::String> seen;

    // Twelve hex digits give 2^48 values; with ids drawn evenly, a repeat among 20000 has a chance
    // below one in a million, so a failure points at the generator. The assertions stop at the
    // first bad id.
    for (int i = 0; i < 20000; ++i)
    {
        const auto id = newId();
        ASSERT_EQ (id.length(), 13);
        ASSERT_TRUE (std::regex_match (id.toStdString(), form)) << id;
        ASSERT_TRUE (seen.insert (id).second) << "repeated " << id;
    }
}

TEST (ProjectTree, TrackColoursCycleThroughEight)
{
    const juce::uint32 expected[] = { 0xff4f9dde, 0xffe0844a, 0xff5bbf7a, 0xffc55fb6,
                                      0xffd9c04a, 0xff4fc4c4, 0xffe05a5a, 0xff8e7ae0 };
    for (int n = 0; n < 8; ++n)
    {
        EXPECT_EQ (colourForTrack (n).getARGB(), expected[n]) << n;
        EXPECT_EQ (colourForTrack (n + 8), colourForTrack (n)) << n;
        EXPECT_EQ (colourForTrack (n + 800), colourForTrack (n)) << n;
    }

    // Negative numbers use their lowest three bits.
    EXPECT_EQ (colourForTrack (-1).getARGB(), 0xff8e7ae0u);
    // In two's complement -8 ends in 000 and gives colour 0, while -3 ends in 101 and gives colour
    // 5. A plain % 8 would give -3 there, an index outside the table.
    EXPECT_EQ (colourForTrack (-8).getARGB(), 0xff4f9ddeu);
    EXPECT_EQ (colourForTrack (-3).getARGB(), 0xff4fc4c4u);
}

TEST (ProjectTree, FindByIdSearchesDepthFirstWithExactText)
{
    auto project = createEmptyProject();
    auto track = createTrack ("A", colourForTrack (0));
    // Fixed ids replace the generated ones so that the lookups below know what to ask for.
    track.setProperty (IDs::id, "aaaaaaaa-0001", nullptr);
    // The track joins the project before it gets its children; they are still found, because the
    // project holds the same node and not a snapshot.
    getTracks (project).appendChild (track, nullptr);

    juce::ValueTree chain (IDs::FXCHAIN), fx (IDs::FX);
    fx.setProperty (IDs::id, "bbbbbbbb-0002", nullptr);
    chain.appendChild (fx, nullptr);
    track.appendChild (chain, nullptr);

    // A duplicate id deeper inside the first track and again in a later track:
    // the node met first in pre-order wins.
    juce::ValueTree envelopes (IDs::ENVELOPES), envelope (IDs::ENVELOPE);
    // This node lies four levels below the project and the later track two, so a breadth-first
    // search would return the track instead.
    envelope.setProperty (IDs::id, "cccccccc-0003", nullptr);
    envelopes.appendChild (envelope, nullptr);
    track.appendChild (envelopes, nullptr);
    auto later = createTrack ("B", colourForTrack (1));
    later.setProperty (IDs::id, "cccccccc-0003", nullptr);
    getTracks (project).appendChild (later, nullptr);

    // A node with an empty id, and one without any.
    juce::ValueTree blank (IDs::MARKER);
    // Reading an absent id also gives empty text, so searching for "" could match either of these
    // nodes unless empty ids are refused.
    blank.setProperty (IDs::id, "", nullptr);
    getMarkers (project).appendChild (blank, nullptr);
    getMarkers (project).appendChild (juce::ValueTree (IDs::REGION), nullptr);

    EXPECT_EQ (findById (project, "aaaaaaaa-0001"), track);
    EXPECT_EQ (findById (project, "bbbbbbbb-0002"), fx);
    EXPECT_EQ (findById (project, "cccccccc-0003"), envelope);
    // The node the search starts from counts as a candidate itself.
    EXPECT_EQ (findById (track, "aaaaaaaa-0001"), track);
    // The search stays within the given subtree: it does not climb to the parent or look at
    // siblings.
    EXPECT_EQ (findById (later, "aaaaaaaa-0001"), juce::ValueTree());

    // Wrong case, a cut-off id and a trailing space all miss: nothing is trimmed, folded or
    // matched by prefix.
    for (auto missing : { "", "AAAAAAAA-0001", "aaaaaaaa-000", "aaaaaaaa-0001 ", "nada" })
        EXPECT_FALSE (findById (project, missing).isValid()) << missing;

    EXPECT_FALSE (findById (juce::ValueTree(), "aaaaaaaa-0001").isValid());
}

TEST (ProjectTree, ProjectLengthIsTheLastItemEnd)
{
    {
        EXPECT_EQ (getProjectLength (createEmptyProject()), 0.0);
        EXPECT_EQ (getProjectLength (juce::ValueTree()), 0.0);
    }
    {
        auto project = createEmptyProject();
        getTracks (project).appendChild (trackWithItems ({ { 3.0, 2.0 } }), nullptr);
        // The longest reach is 1.0 + 10.0 = 11.0. It belongs neither to the item that starts last
        // (3.0, ending at 5.0) nor to the last one listed (ending at 1.0), so all ends have to be
        // compared.
        getTracks (project).appendChild (trackWithItems ({ { 1.0, 10.0 }, { 0.5, 0.5 } }), nullptr);
        getTracks (project).appendChild (trackWithItems ({}), nullptr);
        EXPECT_EQ (getProjectLength (project), 11.0);
    }
    {
        // Markers, regions, tempo changes and frozen items lie beyond the items
        // but do not lengthen the project.
        auto project = createEmptyProject();
        auto track = trackWithItems ({ { 2.0, 3.0 } });
        juce::ValueTree frozen (IDs::FROZEN);
        // This item ends at 100.0 but sits under FROZEN rather than directly under the track, so
        // the result stays 2.0 + 3.0 = 5.0.
        frozen.appendChild (createItem ("/m/old.wav", 0.0, 100.0), nullptr);
        track.appendChild (frozen, nullptr);
        getTracks (project).appendChild (track, nullptr);
        getMarkers (project).appendChild (createMarker (50.0, "Fim"), nullptr);
        getMarkers (project).appendChild (createRegion (10.0, 60.0, "Outro"), nullptr);
        juce::ValueTree tempoMap (IDs::TEMPOMAP), tempo (IDs::TEMPO);
        tempo.setProperty (IDs::time, 70.0, nullptr);
        tempoMap.appendChild (tempo, nullptr);
        project.appendChild (tempoMap, nullptr);
        EXPECT_EQ (getProjectLength (project), 5.0);
    }
    {
        // Values read from a file are text; an item without length ends at its start.
        auto project = createEmptyProject();
        juce::ValueTree track (IDs::TRACK), a (IDs::ITEM), b (IDs::ITEM);
        // As numbers, the first item ends at 4.5 + 1.25 = 5.75 and the second at 7.0 + 0, so the
        // second decides. These values are exact in binary, which lets the test compare doubles
        // for equality.
        a.setProperty (IDs::start, "4.5", nullptr);
        a.setProperty (IDs::length, "1.25", nullptr);
        b.setProperty (IDs::start, "7.0", nullptr);
        track.appendChild (a, nullptr);
        track.appendChild (b, nullptr);
        getTracks (project).appendChild (track, nullptr);
        EXPECT_EQ (getProjectLength (project), 7.0);
    }
}
