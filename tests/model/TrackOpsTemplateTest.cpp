/*
 * Tests saving tracks to a template file and inserting them back into the same session. A shared
 * fixture builds a small project and clears its undo history; a test then saves some of its
 * tracks, inserts the file and inspects the new track nodes. Insertion must hand out new ids, keep
 * links between tracks that were saved together and drop those that lead outside. The last two
 * tests cover refusals: an unusable file leaves the track list as it was, and a save that cannot
 * be done returns false.
 */
#include "HostileXml.h"
#include "SessionTestSupport.h"

#include "model/Routing.h"

#include <functional>
#include <set>

using namespace sessiontest;

namespace
{
// Visits a node before its children, depth first, so ids and items inside chains, sends and frozen
// content are reached without knowing the layout. The starting node is visited too.
void forEachNode (const juce::ValueTree& node, const std::function<void (const juce::ValueTree&)>& visit)
{
    visit (node);

    for (const auto& child : node)
        forEachNode (child, visit);
}

std::set<juce::String> idsBelow (const juce::Array<juce::ValueTree>& tracks)
{
    // A set drops repeats, so its size is the number of distinct ids. Two nodes sharing an id
    // after insertion would make it smaller and break the size comparison in the first test.
    std::set<juce::String> ids;

    for (const auto& track : tracks)
        forEachNode (track, [&] (const juce::ValueTree& node)
        {
            if (node.hasProperty (IDs::id))
                ids.insert (node[IDs::id].toString());
        });

    return ids;
}

// Matches at any depth, the starting node included, so an item under FROZEN counts the same as one
// directly on the track.
int countBelow (const juce::ValueTree& node, const juce::Identifier& type)
{
    int n = 0;
    forEachNode (node, [&] (const juce::ValueTree& v) { n += v.hasType (type) ? 1 : 0; });
    return n;
}

// A folder "Banda" holding "Guitarra" (an audio item on a real file, a
// utility effect with a changed parameter, a send to the folder, a send to
// "Fora" outside the template and a volume lane) and "Teclado" (a MIDI
// item), then "Fora" on its own.
struct TemplateFixture
{
    // Members are built in this order and destroyed in reverse: the folder must exist before media
    // takes its path from it, and the engine must outlive the session that was given its address.
    orvantest::TempFolder folder;
    FakeEngine engine;
    Session session { &engine, nullptr };
    juce::ValueTree band, guitar, keys, outside, fx;
    juce::File media = folder.child ("guitarra.wav");

    TemplateFixture()
    {
        EXPECT_TRUE (orvantest::writeSineWav (media, 48000.0, 2, 0.5));

        band = addTrack (session, "Banda");
        guitar = addTrack (session, "Guitarra");
        keys = addTrack (session, "Teclado");
        outside = addTrack (session, "Fora");
        // A folder link is the id of the folder stored on the child, so the folder has to exist
        // first.
        guitar.setProperty (IDs::parent, band[IDs::id], nullptr);
        keys.setProperty (IDs::parent, band[IDs::id], nullptr);
        guitar.setProperty (IDs::solo, true, nullptr);
        guitar.setProperty (IDs::armed, true, nullptr);

        guitar.appendChild (createItem (media.getFullPathName(), 1.0, 0.5), nullptr);

        auto midi = createItem ({}, 0.0, 2.0);
        // The file path of this item is empty, which lets the missing-media test show that a MIDI
        // item survives without a file.
        midi.setProperty (IDs::kind, "midi", nullptr);
        keys.appendChild (midi, nullptr);

        fx = session.addBuiltinEffect (guitar, "utility", -1);
        // The value must differ from the parameter's default, or the check after insertion would
        // pass even if the effect state were lost.
        setFxParameter (session, fx, 0, 0.25f);
        session.addSend (guitar, band);
        session.addSend (guitar, outside);
        session.getEnvelope (guitar, "volume", true);
        // Setup must not stay on the undo stack: the first test counts tracks after one and two
        // undos and expects them to take back its insertions.
        session.getUndoManager()->clearUndoHistory();
    }

    juce::ValueTree tracks() const { return getTracks (session.getProject()); }

    // Inserts a file that is expected to be good, as an undo step of its own. An error text fails
    // the test but does not stop it, so callers check the size of the result before indexing it.
    juce::Array<juce::ValueTree> insert (const juce::File& file, int index)
    {
        juce::String error;
        session.getUndoManager()->beginNewTransaction ("Inserir trilha de template");
        auto inserted = session.insertTrackTemplate (file, index, error);
        EXPECT_TRUE (error.isEmpty()) << error;
        return inserted;
    }
};
} // namespace

TEST (TrackOpsTemplates, InsertedTemplateGetsNewIdsAndKeepsItsOwnLinks)
{
    TemplateFixture f;
    const auto file = f.folder.child ("Trilhas/banda.orvantrack");
    ASSERT_TRUE (f.session.saveTrackTemplate (f.session.trackWithChildren (f.band), file, true));

    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("TRACKTEMPLATE"));
    EXPECT_EQ (xml->getStringAttribute ("formatVersion"), "1");
    EXPECT_TRUE (file.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    const auto originalIds = idsBelow ({ f.band, f.guitar, f.keys });
    const auto first = f.insert (file, 1);
    const auto second = f.insert (file, -1);

    ASSERT_EQ (first.size(), 3);
    ASSERT_EQ (second.size(), 3);
    // The project starts as Banda 0, Guitarra 1, Teclado 2, Fora 3. Three tracks inserted at 1
    // take 1 to 3 and make the list seven long, so index -1, which appends, puts the second copy
    // at 7 to 9.
    EXPECT_EQ (f.tracks().indexOf (first[0]), 1) << "consecutive from the requested index";
    EXPECT_EQ (f.tracks().indexOf (first[2]), 3);
    EXPECT_EQ (f.tracks().indexOf (second[0]), 7);

    const auto firstIds = idsBelow (first);
    const auto secondIds = idsBelow (second);
    // A gap of more than one would mean lost content or an id used twice within the copy.
    EXPECT_EQ (firstIds.size(), originalIds.size() - 1) << "less the send that left the template";

    for (const auto& id : firstIds)
    {
        // Neither copy may share an id with the original or with the other copy, since lookups
        // such as getFx and getSendState go by id.
        EXPECT_EQ (originalIds.count (id), 0u) << id;
        EXPECT_EQ (secondIds.count (id), 0u) << id;
    }

    for (const auto& set : { first, second })
    {
        // The result keeps the saved order: folder, guitar, keys. Both children must name the new
        // folder; the old id would hang them under the original Banda.
        const auto bandId = set[0][IDs::id].toString();
        const auto& guitar = set[1];
        EXPECT_EQ (guitar[IDs::parent].toString(), bandId);
        EXPECT_EQ (set[2][IDs::parent].toString(), bandId);
        // Solo is dropped even when content is saved, while armed stays. The next test saves
        // without content and loses both.
        EXPECT_FALSE (guitar.hasProperty (IDs::solo));
        EXPECT_TRUE ((bool) guitar[IDs::armed]) << "kept with content";

        // The send inside the template follows it; the one to "Fora" is gone.
        const auto sends = guitar.getChildWithName (IDs::SENDS);
        ASSERT_EQ (sends.getNumChildren(), 1);
        EXPECT_EQ (sends.getChild (0)[IDs::target].toString(), bandId);
        // A state found under the new send id shows that the session knows the inserted send,
        // beyond its node being in the tree.
        EXPECT_NE (f.session.getSendState (sends.getChild (0)[IDs::id].toString()), nullptr);

        EXPECT_EQ (countBelow (guitar, IDs::ITEM), 1);
        EXPECT_EQ (guitar.getChildWithName (IDs::ITEM)[IDs::file].toString(), f.media.getFullPathName());
        EXPECT_EQ (countBelow (set[2], IDs::ITEM), 1) << "the MIDI item";
        EXPECT_EQ (countBelow (guitar, IDs::ENVELOPE), 1);

        // The effect comes back with the state it had when saved.
        const auto copiedFx = getFxChain (guitar, false, nullptr).getChild (0);
        ASSERT_TRUE (copiedFx.isValid());
        EXPECT_NEAR (getFxParameter (f.session, copiedFx, 0), 0.25f, 1e-4f);
    }

    // Each insertion is one undo step; the project itself never changed by saving.
    f.session.getUndoManager()->undo();
    // Ten tracks stand before this undo, four original and two copies of three, so the counts go
    // from 10 to 7 and then to 4.
    EXPECT_EQ (f.tracks().getNumChildren(), 7);
    f.session.getUndoManager()->undo();
    EXPECT_EQ (f.tracks().getNumChildren(), 4);
    EXPECT_TRUE ((bool) f.guitar[IDs::solo]);
}

TEST (TrackOpsTemplates, WithoutContentAndAloneTracksLoseWhatTheyDoNotOwn)
{
    TemplateFixture f;
    // The frozen marks are set by hand while the effect chain stays directly on the track. Saving
    // without content must remove the marks and keep that chain.
    f.guitar.setProperty (IDs::frozen, true, nullptr);
    f.guitar.appendChild (juce::ValueTree (IDs::FROZEN), nullptr);
    const auto file = f.folder.child ("guitarra.orvantrack");

    // The nested track alone: its folder is not in the file.
    ASSERT_TRUE (f.session.saveTrackTemplate ({ f.guitar }, file, false));
    const auto root = juce::ValueTree::fromXml (*juce::parseXML (file));
    ASSERT_EQ (root.getNumChildren(), 1);
    const auto saved = root.getChild (0);

    EXPECT_FALSE (saved.hasProperty (IDs::parent));
    EXPECT_FALSE (saved.hasProperty (IDs::solo));
    EXPECT_FALSE (saved.hasProperty (IDs::armed));
    EXPECT_FALSE (saved.hasProperty (IDs::frozen));
    EXPECT_EQ (countBelow (saved, IDs::ITEM), 0);
    EXPECT_EQ (countBelow (saved, IDs::FROZEN), 0);
    EXPECT_EQ (countBelow (saved, IDs::FX), 1);
    // Both targets, Banda and Fora, lie outside this one-track file, yet the sends are written.
    // Which of them survive is settled on insertion, where neither target came along and the count
    // falls to 0.
    EXPECT_EQ (saved.getChildWithName (IDs::SENDS).getNumChildren(), 2) << "sends are renewed on insertion";

    const auto inserted = f.insert (file, 0);
    ASSERT_EQ (inserted.size(), 1);
    EXPECT_EQ (f.tracks().indexOf (inserted[0]), 0);
    EXPECT_FALSE (inserted[0].hasProperty (IDs::parent));
    EXPECT_EQ (inserted[0].getChildWithName (IDs::SENDS).getNumChildren(), 0);
}

TEST (TrackOpsTemplates, FrozenTrackWithContentKeepsItsFrozenState)
{
    TemplateFixture f;

    // Frozen as freezing leaves it: the chain and items under FROZEN, one
    // item playing the frozen file in their place.
    juce::ValueTree frozen (IDs::FROZEN);
    auto chain = getFxChain (f.guitar, false, nullptr);
    const auto frozenFxId = f.fx[IDs::id].toString();
    // A ValueTree node has one parent at a time, so the chain and the item are taken off the track
    // before they go under FROZEN.
    f.guitar.removeChild (chain, nullptr);
    frozen.appendChild (chain, nullptr);
    // This lookup returns the first ITEM child, so it runs before the item that plays the frozen
    // file is appended.
    auto liveItem = f.guitar.getChildWithName (IDs::ITEM);
    f.guitar.removeChild (liveItem, nullptr);
    frozen.appendChild (liveItem, nullptr);
    f.guitar.appendChild (frozen, nullptr);
    f.guitar.appendChild (createItem (f.media.getFullPathName(), 0.0, 0.5), nullptr);
    f.guitar.setProperty (IDs::frozen, true, nullptr);

    const auto file = f.folder.child ("congelada.orvantrack");
    ASSERT_TRUE (f.session.saveTrackTemplate ({ f.guitar }, file, true));

    const auto inserted = f.insert (file, -1);
    ASSERT_EQ (inserted.size(), 1);
    const auto& track = inserted[0];
    EXPECT_TRUE ((bool) track[IDs::frozen]);
    ASSERT_TRUE (track.getChildWithName (IDs::FROZEN).isValid());
    // These two are the moved chain and the original item. Together with the playing item on the
    // track itself, that makes the two items counted below.
    EXPECT_EQ (track.getChildWithName (IDs::FROZEN).getNumChildren(), 2);
    EXPECT_FALSE (getFxChain (track, false, nullptr).isValid());
    EXPECT_EQ (countBelow (track, IDs::ITEM), 2);

    // The frozen chain loads no instance, under its new id or the old one.
    forEachNode (track, [&] (const juce::ValueTree& node)
    {
        if (node.hasType (IDs::FX))
        {
            EXPECT_NE (node[IDs::id].toString(), frozenFxId);
            EXPECT_EQ (f.session.getFx (node[IDs::id].toString()), nullptr);
        }
    });
}

TEST (TrackOpsTemplates, AudioItemsWithMissingMediaAreDropped)
{
    TemplateFixture f;
    const auto file = f.folder.child ("banda.orvantrack");
    ASSERT_TRUE (f.session.saveTrackTemplate (f.session.trackWithChildren (f.band), file, true));
    // The audio file goes after saving, so the template does hold the item and the drop has to
    // happen during insertion. The track and its effect still arrive.
    ASSERT_TRUE (f.media.deleteFile());

    const auto inserted = f.insert (file, -1);
    ASSERT_EQ (inserted.size(), 3);
    EXPECT_EQ (countBelow (inserted[1], IDs::ITEM), 0) << "the guitar's file is gone";
    EXPECT_EQ (countBelow (inserted[2], IDs::ITEM), 1) << "MIDI items are not checked";
    EXPECT_EQ (countBelow (inserted[1], IDs::FX), 1);
}

TEST (TrackOpsTemplates, BadFilesInsertNothing)
{
    TemplateFixture f;
    const auto notXml = f.folder.child ("lixo.orvantrack");
    const auto project = f.folder.child ("projeto.orvantrack");
    ASSERT_TRUE (notXml.replaceWithText ("isto nao e xml <"));
    ASSERT_TRUE (project.replaceWithText ("<?xml version=\"1.0\"?>\n<PROJECT><TRACKS/></PROJECT>\n"));

    // Cut off inside a tag: JUCE's parser would take it as a shorter template.
    const auto cut = f.folder.child ("cortado.orvantrack");
    ASSERT_TRUE (cut.replaceWithText ("<TRACKTEMPLATE><TRACK id=\"t\" name=\"A\"/><TRACK id=\"u\" na"));

    // Nested deep enough to overflow the stack of a recursive parser.
    const auto deep = f.folder.child ("fundo.orvantrack");
    // repeatedString is static, so the string before the dot adds nothing: this gives 100000
    // opening tags and as many closing ones. The tags balance, so the refusal has to come from the
    // depth or from the lack of tracks.
    ASSERT_TRUE (deep.replaceWithText ("<TRACKTEMPLATE>" + juce::String ("<a>").repeatedString ("<a>", 100000)
                                       + juce::String ("</a>").repeatedString ("</a>", 100000) + "</TRACKTEMPLATE>"));

    // The last name is not created on disk, which puts a file that does not exist through the same
    // checks.
    std::vector<juce::File> files { notXml, project, cut, deep, f.folder.child ("sumiu.orvantrack") };
    for (const auto& hostile : orvantest::hostileXmlTexts ("TRACKTEMPLATE"))
    {
        // Descriptions must stay distinct once turned into file names: two that end up equal would
        // share one file, and the later bytes would replace the earlier.
        files.push_back (f.folder.child (juce::File::createLegalFileName (hostile.what) + ".orvantrack"));
        ASSERT_TRUE (files.back().replaceWithData (hostile.bytes.data(), hostile.bytes.size()));
    }

    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        juce::String error;
        EXPECT_TRUE (f.session.insertTrackTemplate (file, 0, error).isEmpty());
        EXPECT_EQ (error, juce::String::fromUTF8 ("Template de trilha inválido: ") + file.getFileName());
        // The cut file begins with a complete track, so this count also shows that a refused file
        // is not inserted in part.
        EXPECT_EQ (f.tracks().getNumChildren(), 4);
    }

    // Other elements under the root are ignored.
    const auto mixed = f.folder.child ("misto.orvantrack");
    // Version 7 differs from the 1 that saving writes, and the file is still accepted. Its id "t"
    // is replaced on insertion as well.
    ASSERT_TRUE (mixed.replaceWithText ("<TRACKTEMPLATE formatVersion=\"7\"><MARKER id=\"m\"/>"
                                        "<TRACK id=\"t\" name=\"Nova\"/></TRACKTEMPLATE>"));
    const auto inserted = f.insert (mixed, 0);
    ASSERT_EQ (inserted.size(), 1);
    EXPECT_EQ (inserted[0][IDs::name].toString(), "Nova");
    EXPECT_NE (inserted[0][IDs::id].toString(), "t");
}

TEST (TrackOpsTemplates, SavingCanFail)
{
    TemplateFixture f;
    const auto folderInPlace = f.folder.child ("pasta.orvantrack");
    // create() also makes the parent folder, so the target path becomes a directory with something
    // in it, which a save cannot replace with a file.
    ASSERT_TRUE (folderInPlace.getChildFile ("dentro.txt").create());

    // An empty track list counts as a failure and must leave no file behind.
    EXPECT_FALSE (f.session.saveTrackTemplate ({}, f.folder.child ("vazio.orvantrack"), true));
    EXPECT_FALSE (f.folder.child ("vazio.orvantrack").exists());
    EXPECT_FALSE (f.session.saveTrackTemplate ({ f.guitar }, folderInPlace, true));
    EXPECT_TRUE (folderInPlace.isDirectory());
}
