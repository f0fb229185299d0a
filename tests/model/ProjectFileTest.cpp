/*
 * Tests that a project survives being written to disk and read back, and that files which aren't
 * whole projects are turned away with a message. Most tests build a tree, write it into a
 * temporary folder, load it and compare, sometimes looking at the raw XML in between to see what
 * was really stored. One fixture project holds every node type and property name, and is compared
 * with a golden file byte by byte. The rest covers paths relative to the project's folder, repair
 * of missing containers, failed writes, and the two operations templates need: stripping content
 * and giving new ids without breaking links.
 */
#include "TestSupport.h"
#include "HostileXml.h"
#include "model/ProjectFile.h"
#include "model/ProjectTree.h"

#include <map>
#include <regex>
#include <set>

namespace
{
// Text with accents must come through here, because juce::String's plain constructor from char*
// expects ASCII.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// Properties are set in the order of the list, and that order reaches the file, so swapping two
// entries in a fixture changes its bytes. A child must not already belong to another tree, since a
// ValueTree node has one parent.
juce::ValueTree node (const juce::Identifier& type, std::initializer_list<std::pair<juce::Identifier, juce::var>> props,
                      std::initializer_list<juce::ValueTree> children = {})
{
    juce::ValueTree tree (type);
    for (auto& [name, value] : props)
        tree.setProperty (name, value, nullptr);
    for (auto& child : children)
        tree.appendChild (child, nullptr);
    return tree;
}

// Every node type and every property name, with values that are easy to get
// wrong in text form (thirds, negative numbers, markup characters, accents).
juce::ValueTree fullProject (const juce::File& folder)
{
    using namespace IDs;
    // Absolute paths below the given folder. The writer stores them relative to it, which is why
    // the file's bytes don't depend on where the temporary folder happens to be.
    const auto inside = [&] (const char* rel) { return folder.getChildFile (rel).getFullPathName(); };

    // A new identifier of the format has to be added in this project, in the golden file and in
    // the counts the round trip test expects; each of the three is checked.
    auto project = node (PROJECT, { { formatVersion, 1 }, { bpm, 128.5 }, { timeSigNum, 7 }, { timeSigDen, 8 },
                                    { metronome, true }, { recordFolder, "Gravacoes" } });

    project.appendChild (node (MASTER, { { volume, 0.8 }, { pan, -0.25 }, { mute, false }, { solo, false }, { mono, true } },
                               { node (FXCHAIN, {}, { node (FX, { { id, "00000000-0001" }, { name, "EQ" }, { kind, "builtin" },
                                                                  { type, "eq" }, { bypass, true }, { state, "4.Ab3+" } }) }) }),
                         nullptr);

    // The marker's name has the five characters XML must escape, plus accented letters. One third
    // has no exact decimal form, so it comes back equal only if enough digits are written.
    project.appendChild (node (MARKERS, {}, {
                             node (MARKER, { { id, "00000000-0002" }, { name, utf8 ("Refrão <1> & \"2\" 'três'") },
                                             { IDs::time, 0.1 }, { colour, "ff112233" } }),
                             node (REGION, { { id, "00000000-0003" }, { name, utf8 ("Região 1") }, { start, 1.0 / 3.0 },
                                             { end, 2.75 }, { colour, "ffaabbcc" } }),
                         }),
                         nullptr);

    // Holds an empty text, integers, flags and a colour in one node. The empty parent must come
    // back as an existing, empty property and not vanish.
    auto track = node (TRACK, { { id, "00000000-0004" }, { name, "Trilha 1" }, { colour, "ff4f9dde" }, { volume, 3.999 },
                                { pan, 1.0 }, { mute, true }, { solo, true }, { height, 120 }, { armed, true },
                                { monitor, true }, { input, 3 }, { inputStereo, true }, { inputType, "midi" },
                                { parent, "" }, { masterSend, false }, { collapsed, true }, { frozen, true },
                                { hideTcp, true }, { hideMixer, true }, { trackGroup, 3 }, { hwOut, 2 },
                                { phaseInvert, true }, { outSide, 2 }, { midiInDevice, "usb:1/2" }, { midiInChannel, 16 },
                                { midiOutDevice, "synth" }, { midiOutChannel, 9 }, { automode, "latch" } });

    // The numbers strain the text form in different ways: 0.000001 and 1/3000000 are tiny, and the
    // offset needs 16 digits. One take lies inside the project's folder and the other outside, so
    // both forms of path are stored.
    track.appendChild (node (ITEM, { { id, "00000000-0005" }, { name, "voz" }, { file, inside ("Gravacoes/voz.wav") },
                                     { start, 12.0625 }, { length, 0.000001 }, { offset, 98765.43210987654 }, { gain, 0.0 },
                                     { fadeIn, 0.01 }, { fadeOut, 1.0 / 3.0e6 }, { fadeInShape, 3 }, { fadeOutShape, 4 },
                                     { itemMute, true }, { rate, 1.5 }, { semitones, -12.5 }, { preservePitch, false },
                                     { take, 1 }, { group, 2 }, { locked, true }, { reversedFrom, inside ("orig.wav") },
                                     { colour, "ff000000" } },
                             { node (TAKE, { { name, "Tomada 1" }, { file, inside ("Gravacoes/t1.wav") }, { offset, 0.5 } }),
                               node (TAKE, { { name, "Tomada 2" }, { file, "/outro/t2.wav" }, { offset, 0.0 } }) }),
                       nullptr);

    // An item without a file: path handling must pass over it and not invent one. The controller
    // value is a negative integer.
    track.appendChild (node (ITEM, { { id, "00000000-0006" }, { name, "MIDI" }, { kind, "midi" }, { start, 0.0 }, { length, 4.0 } },
                             { node (NOTE, { { pitch, 60 }, { beat, 0.25 }, { dur, 0.001 }, { vel, 127 } }),
                               node (CC, { { ctrl, 128 }, { beat, 1.5 }, { value, -8192 } }) }),
                       nullptr);

    // The description is itself XML inside an attribute, so its brackets and quotes must be
    // escaped on the way out and restored on the way in.
    track.appendChild (node (FXCHAIN, {}, { node (FX, { { id, "00000000-0007" }, { name, "Plug" }, { kind, "plugin" },
                                                        { desc, "<PLUGIN name=\"Plug\" format=\"VST3\"/>" },
                                                        { bypass, false }, { state, "" } }) }),
                       nullptr);

    // The target is the id of the track that holds the send, so the link points at a node that
    // exists.
    track.appendChild (node (SENDS, {}, { node (SEND, { { id, "00000000-0008" }, { target, "00000000-0004" }, { volume, 0.5 },
                                                        { pan, 0.1 }, { mute, false }, { pre, true }, { sidechain, true } }) }),
                       nullptr);

    // The parameter text has the id of the effect above inside it, which makes it a link as well
    // as a value.
    track.appendChild (node (ENVELOPES, {}, { node (ENVELOPE, { { id, "00000000-0009" }, { param, "fx:00000000-0007:3" },
                                                                { visible, false }, { active, false } },
                                                    { node (POINT, { { IDs::time, 0.0 }, { value, 0.7 }, { shape, 2 } }),
                                                      node (POINT, { { IDs::time, 5.5 }, { value, 1.0 / 7.0 }, { shape, 1 } }) }) }),
                       nullptr);

    // Frozen content keeps its own items one level deeper, so code that treats items must go down
    // into it. The effect chain without children checks that an empty node isn't dropped.
    track.appendChild (node (FROZEN, {}, { node (ITEM, { { id, "00000000-000a" }, { file, inside ("Congelados/old.wav") },
                                                         { start, 0.0 }, { length, 1.0 } }),
                                           node (FXCHAIN, {}) }),
                       nullptr);

    project.appendChild (node (TRACKS, {}, { track }), nullptr);

    project.appendChild (node (TEMPOMAP, {}, { node (TEMPO, { { id, "00000000-000b" }, { IDs::time, 30.0 }, { bpm, 90.25 },
                                                              { timeSigNum, 3 }, { timeSigDen, 4 } }) }),
                         nullptr);
    return project;
}

// Adds to the sets without clearing them, so the caller starts with empty ones. Types and
// properties are kept apart because one text may serve as both.
void collectNames (const juce::ValueTree& tree, std::set<juce::String>& types, std::set<juce::String>& props)
{
    types.insert (tree.getType().toString());
    for (int i = 0; i < tree.getNumProperties(); ++i)
        props.insert (tree.getPropertyName (i).toString());
    for (const auto& child : tree)
        collectNames (child, types, props);
}

// Same node types, property names and children in the same order, every value
// with the same text, and doubles equal to the last bit.
void expectSameTree (const juce::ValueTree& expected, const juce::ValueTree& actual, const juce::String& path = {})
{
    // The path grows with each level and goes into the failure text, which would otherwise not
    // tell which of many similar nodes differs.
    const auto here = path + "/" + expected.getType().toString();
    ASSERT_EQ (actual.getType(), expected.getType()) << here;
    // Equal counts plus the same name at each index prove both the same set of properties and the
    // same order.
    ASSERT_EQ (actual.getNumProperties(), expected.getNumProperties()) << here;

    for (int i = 0; i < expected.getNumProperties(); ++i)
    {
        const auto name = expected.getPropertyName (i);
        ASSERT_EQ (actual.getPropertyName (i), name) << here;
        const auto& value = expected[name];
        // The expected side decides how to compare, because loaded values are text. A double is
        // parsed back and must be equal exactly, with no tolerance; other types compare as text,
        // where true is "1".
        if (value.isDouble())
            EXPECT_EQ ((double) actual[name], (double) value) << here << "@" << name.toString();
        else
            EXPECT_EQ (actual[name].toString(), value.toString()) << here << "@" << name.toString();
    }

    ASSERT_EQ (actual.getNumChildren(), expected.getNumChildren()) << here;
    // A failed ASSERT leaves just the call it is in, so the remaining siblings are still compared
    // and reported.
    for (int i = 0; i < expected.getNumChildren(); ++i)
        expectSameTree (expected.getChild (i), actual.getChild (i), here);
}

// Turns a whole tree into one text for comparison. The tree must be valid, since createXml returns
// null for an invalid one.
juce::String xmlText (const juce::ValueTree& tree)
{
    return tree.createXml()->toString();
}

// The attribute "file" of each ITEM in a written file, by item id.
std::map<juce::String, juce::String> storedItemFiles (const juce::File& file)
{
    // Reads the XML directly instead of loading the project, because loading would turn the
    // relative paths back into absolute ones and hide what was stored.
    std::map<juce::String, juce::String> result;
    const auto xml = juce::parseXML (file);
    // Held in a std::function so that it can call itself. It goes to any depth and therefore finds
    // frozen items too; two items with the same id would leave one entry.
    std::function<void (const juce::XmlElement&)> walk = [&] (const juce::XmlElement& e)
    {
        if (e.hasTagName ("ITEM"))
            result[e.getStringAttribute ("id")] = e.getStringAttribute ("file");
        for (auto* child : e.getChildIterator())
            walk (*child);
    };
    // A file that can't be parsed gives an empty map, which then fails the caller's comparison.
    if (xml != nullptr)
        walk (*xml);
    return result;
}

// Every file below a folder with its content, to show that nothing was written.
std::map<juce::String, juce::MemoryBlock> snapshot (const juce::File& folder)
{
    std::map<juce::String, juce::MemoryBlock> result;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
    {
        juce::MemoryBlock data;
        // Folders are entered with empty data, so a folder that appears or disappears shows up as
        // well as a changed file.
        if (entry.getFile().existsAsFile())
            entry.getFile().loadFileAsData (data);
        result[entry.getFile().getFullPathName()] = data;
    }
    return result;
}

// Writes UTF-8 without a byte order mark and with plain line feeds, so the bytes on disk are those
// of the text.
bool writeText (const juce::File& file, const juce::String& text)
{
    return file.replaceWithText (text, false, false, "\n");
}
} // namespace

// The file format checked in: tests/fixtures/project/every-identifier.orvan
// holds every node type and property name of the format. What this build
// writes of the same project must be that file byte for byte, and reading it
// and writing it again must give it back unchanged, so a changed identifier
// text, number format or order of the format fails here.
TEST (ProjectFile, TheGoldenFileIsWrittenAndReadBackByteForByte)
{
    const auto golden = juce::File (ORVAN_TEST_FIXTURES).getChildFile ("project/every-identifier.orvan");
    juce::MemoryBlock goldenBytes;
    ASSERT_TRUE (golden.loadFileAsData (goldenBytes)) << golden.getFullPathName();

    orvantest::TempFolder tmp;
    const auto written = tmp.child ("Projeto.orvan");
    ASSERT_TRUE (writeProjectFile (fullProject (tmp.get()), written));
    juce::MemoryBlock writtenBytes;
    ASSERT_TRUE (written.loadFileAsData (writtenBytes));
    // On a mismatch the whole written text is printed, ready to be compared with the golden file.
    EXPECT_TRUE (writtenBytes == goldenBytes) << written.loadFileAsString();

    // Read where its media paths point into the project's folder, and written again.
    const auto copy = tmp.child ("Copia.orvan");
    ASSERT_TRUE (golden.copyFileTo (copy));
    juce::String error;
    const auto loaded = loadProjectFile (copy, error);
    ASSERT_TRUE (loaded.isValid()) << error;
    // Written beside the copy, in the same folder, so the paths made absolute on loading become
    // relative again. In another folder they would stay absolute and the bytes would differ.
    const auto again = tmp.child ("DeNovo.orvan");
    ASSERT_TRUE (writeProjectFile (loaded, again));
    juce::MemoryBlock againBytes;
    ASSERT_TRUE (again.loadFileAsData (againBytes));
    EXPECT_TRUE (againBytes == goldenBytes) << again.loadFileAsString();

    // Every identifier the sources define is in the file, so a new one
    // cannot go without being checked here.
    std::set<juce::String> types, props;
    collectNames (loaded, types, props);
    // From tests/fixtures this goes up to tests and across to src next to it, so the test needs
    // the source tree and not just the built program.
    const auto sources = juce::File (ORVAN_TEST_FIXTURES).getParentDirectory().getSiblingFile ("src");
    int defined = 0;
    for (const auto* header : { "model/Identifiers.h", "engine/EngineIdentifiers.h" })
    {
        const auto text = sources.getChildFile (header).loadFileAsString();
        ASSERT_TRUE (text.isNotEmpty()) << header;
        // Matches definitions of the form juce::Identifier bpm { "bpm" } and captures the quoted
        // text, which is what reaches the file, not the C++ name. A definition written in another
        // form would go unnoticed.
        std::regex definition (R"re(juce::Identifier\s+\w+\s*\{\s*"([^"]+)"\s*\})re");
        // Needs a name of its own: the iterators point into this string and must not outlive it.
        const auto source = text.toStdString();
        for (std::sregex_iterator it (source.begin(), source.end(), definition), end; it != end; ++it)
        {
            const juce::String name ((*it)[1].str());
            // Either set will do, because a definition doesn't say whether it names a node or a
            // property.
            EXPECT_TRUE (types.count (name) > 0 || props.count (name) > 0) << name << " of " << header;
            ++defined;
        }
    }
    // Without this, a pattern that no longer matches anything would let the test pass without
    // checking a single name.
    EXPECT_GT (defined, 0);
}

TEST (ProjectFile, RoundTripKeepsEveryNodeAndProperty)
{
    orvantest::TempFolder tmp;
    const auto file = tmp.child ("Projeto.orvan");
    const auto project = fullProject (tmp.get());

    // The fixture must really hold every node type and property name.
    std::set<juce::String> types, props;
    collectNames (project, types, props);
    // Fixed counts make an identifier dropped from the fixture fail here, instead of quietly
    // narrowing what the round trip covers.
    ASSERT_EQ (types.size(), 21u);
    ASSERT_EQ (props.size(), 72u);

    // Paths are made relative for the file, and that must not be done in the tree still open in
    // the program. Its text before and after writing has to be the same.
    const auto before = xmlText (project);
    ASSERT_TRUE (writeProjectFile (project, file));
    EXPECT_EQ (xmlText (project), before) << "writing changed the live tree";
    EXPECT_TRUE (file.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    // Filled beforehand to show that a successful load leaves the caller's error text alone.
    juce::String error = "anterior";
    const auto loaded = loadProjectFile (file, error);
    ASSERT_TRUE (loaded.isValid());
    EXPECT_EQ (error, "anterior");
    expectSameTree (project, loaded);

    // Typed reads of the text that came back.
    EXPECT_TRUE (loaded[IDs::bpm].isString());
    EXPECT_EQ ((double) loaded[IDs::bpm], 128.5);
    const auto region = getMarkers (loaded).getChildWithName (IDs::REGION);
    EXPECT_EQ ((double) region[IDs::start], 1.0 / 3.0);
    EXPECT_EQ (region[IDs::name].toString(), utf8 ("Região 1"));
    EXPECT_EQ (getMarkers (loaded).getChild (0)[IDs::name].toString(), utf8 ("Refrão <1> & \"2\" 'três'"));
    const auto track = getTracks (loaded).getChild (0);
    EXPECT_TRUE ((bool) track[IDs::mute]);
    EXPECT_FALSE ((bool) track[IDs::masterSend]);
    EXPECT_EQ ((int) track[IDs::hwOut], 2);
    const auto item = track.getChildWithName (IDs::ITEM);
    // The default passed is true, so a false result can only come from the stored value. Losing
    // the property would turn into a wrong true here.
    EXPECT_FALSE ((bool) item.getProperty (IDs::preservePitch, true));
    EXPECT_EQ ((double) item[IDs::length], 0.000001);
    EXPECT_EQ ((double) item[IDs::semitones], -12.5);
    // Compared with the very expression that made the value, so one lost digit fails.
    EXPECT_EQ ((double) item[IDs::fadeOut], 1.0 / 3.0e6);
    EXPECT_EQ ((double) item[IDs::offset], 98765.43210987654);
    const auto cc = findById (loaded, "00000000-0006").getChildWithName (IDs::CC);
    EXPECT_EQ ((int) cc[IDs::value], -8192);
    // The second point of the envelope, the one whose value has no exact decimal form.
    const auto point = findById (loaded, "00000000-0009").getChild (1);
    EXPECT_EQ ((double) point[IDs::value], 1.0 / 7.0);
}

TEST (ProjectFile, LoadedValuesAreTextThatReadersConvert)
{
    orvantest::TempFolder tmp;
    const auto file = tmp.child ("p.orvan");
    auto project = createEmptyProject();
    auto track = createTrack ("Trilha 1", colourForTrack (0));
    juce::ValueTree midi (IDs::ITEM);
    midi.setProperty (IDs::kind, "midi", nullptr);
    track.appendChild (midi, nullptr);
    getTracks (project).appendChild (track, nullptr);
    ASSERT_TRUE (writeProjectFile (project, file));

    juce::String error;
    // The project tree is gone after this line, but the track stays usable because a ValueTree
    // shares ownership of its node.
    const auto loadedTrack = getTracks (loadProjectFile (file, error)).getChild (0);
    ASSERT_TRUE (loadedTrack.isValid()) << error;
    // A flag is stored as "0" or "1". Converting "0" to bool gives false, although the string
    // isn't empty; code that tested the text for emptiness would read this track as muted.
    EXPECT_EQ (loadedTrack[IDs::mute], juce::var ("0"));
    EXPECT_FALSE ((bool) loadedTrack.getProperty (IDs::mute, false));
    EXPECT_EQ ((int) loadedTrack.getProperty (IDs::height, 80), 80);
    EXPECT_TRUE ((bool) loadedTrack.getProperty (IDs::masterSend, true));
    EXPECT_TRUE (loadedTrack.getChild (0).getProperty (IDs::kind, {}).toString() == "midi");
    // A colour is kept as hexadecimal text and must return to the same colour when parsed.
    EXPECT_EQ (juce::Colour::fromString (loadedTrack[IDs::colour].toString()), colourForTrack (0));
}

// Media inside the project folder follows the folder when it moves, inactive
// takes and reversed sources too; everything else (other folders, a sibling
// whose name starts the same) keeps its absolute path. A backslash in a Linux
// file name is a character of that name, not a separator.
TEST (ProjectFile, MediaInsideTheFolderIsStoredRelative)
{
    orvantest::TempFolder tmp;
    const auto folder = tmp.child ("Projeto");
    ASSERT_TRUE (folder.createDirectory());
    const auto in = [&] (const juce::String& rel) { return folder.getChildFile (rel).getFullPathName(); };
    // Starts with the same letters as the project's folder, so a plain comparison of text
    // beginnings would take Projeto2/x.wav for a file inside Projeto.
    const auto sibling = tmp.child ("Projeto2").getChildFile ("x.wav").getFullPathName();
    const juce::String elsewhere = "/outro/disco/y.wav";

    auto project = createEmptyProject();
    auto track = createTrack ("Trilha 1", colourForTrack (0));
    // Replaces the id that createItem gives with a known one, so that each item can be found again
    // in the XML and in the loaded tree.
    auto item = [&] (const char* id, const juce::String& path)
    {
        auto i = createItem (path, 0, 1);
        i.setProperty (IDs::id, id, nullptr);
        return i;
    };
    // First item of the track, which the look into the raw XML further down relies on. It has the
    // three places a path can be in: the file, the source of a reversal and a take.
    auto recorded = item ("rec", in ("Gravacoes/voz.wav"));
    recorded.setProperty (IDs::reversedFrom, in ("Gravacoes/orig.wav"), nullptr);
    recorded.appendChild (node (IDs::TAKE, { { IDs::file, in ("Gravacoes/take1.wav") } }), nullptr);
    track.appendChild (recorded, nullptr);
    track.appendChild (item ("top", in ("baixo.wav")), nullptr);
    track.appendChild (item ("deep", in (utf8 ("Músicas/b/c.wav"))), nullptr);
    track.appendChild (item ("sib", sibling), nullptr);
    track.appendChild (item ("far", elsewhere), nullptr);
    track.appendChild (item ("bsl", in ("Gravacoes/voz\\nova.wav")), nullptr);
    track.appendChild (node (IDs::FROZEN, {}, { item ("frz", in ("Congelados/f.wav")) }), nullptr);
    getTracks (project).appendChild (track, nullptr);

    const auto file = folder.getChildFile ("p.orvan");
    ASSERT_TRUE (writeProjectFile (project, file));

    // Comparing whole maps also catches an item that is missing or one too many. The two paths
    // outside the folder must be stored in full.
    const std::map<juce::String, juce::String> expectedStored {
        { "rec", "Gravacoes/voz.wav" }, { "top", "baixo.wav" }, { "deep", utf8 ("Músicas/b/c.wav") },
        { "sib", sibling },             { "far", elsewhere },   { "frz", "Congelados/f.wav" },
        { "bsl", "Gravacoes/voz\\nova.wav" },
    };
    EXPECT_EQ (storedItemFiles (file), expectedStored);
    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    const auto* storedItem = xml->getChildByName ("TRACKS")->getChildByName ("TRACK")->getChildByName ("ITEM");
    EXPECT_EQ (storedItem->getStringAttribute ("reversedFrom"), "Gravacoes/orig.wav");
    EXPECT_EQ (storedItem->getChildByName ("TAKE")->getStringAttribute ("file"), "Gravacoes/take1.wav");

    // Moves the folder with the project in it, so the old absolute paths no longer exist. A path
    // stored in full by mistake would come back with the old folder and fail below.
    const auto moved = tmp.child ("Movido");
    ASSERT_TRUE (folder.moveFileTo (moved));

    juce::String error;
    const auto loaded = loadProjectFile (moved.getChildFile ("p.orvan"), error);
    ASSERT_TRUE (loaded.isValid()) << error;
    const auto at = [&] (const juce::String& rel) { return moved.getChildFile (rel).getFullPathName(); };
    EXPECT_EQ (findById (loaded, "rec")[IDs::file].toString(), at ("Gravacoes/voz.wav"));
    EXPECT_EQ (findById (loaded, "top")[IDs::file].toString(), at ("baixo.wav"));
    EXPECT_EQ (findById (loaded, "deep")[IDs::file].toString(), at (utf8 ("Músicas/b/c.wav")));
    EXPECT_EQ (findById (loaded, "frz")[IDs::file].toString(), at ("Congelados/f.wav"));
    EXPECT_EQ (findById (loaded, "sib")[IDs::file].toString(), sibling);
    EXPECT_EQ (findById (loaded, "far")[IDs::file].toString(), elsewhere);
    EXPECT_EQ (findById (loaded, "bsl")[IDs::file].toString(), at ("Gravacoes/voz\\nova.wav"));
    EXPECT_EQ (findById (loaded, "rec")[IDs::reversedFrom].toString(), at ("Gravacoes/orig.wav"));
    EXPECT_EQ (findById (loaded, "rec").getChild (0)[IDs::file].toString(), at ("Gravacoes/take1.wav"));
}

// A project saved on Windows holds drive and network paths. They are absolute
// where they were written and must not be joined onto the project folder, on
// loading nor on saving again.
TEST (ProjectFile, WindowsPathsStayAsTheyAre)
{
    orvantest::TempFolder tmp;
    // Each pair holds the path as written in the file and the path expected after loading. The
    // last one alone is relative, so it is joined onto the folder of the project file.
    const std::vector<std::pair<juce::String, juce::String>> cases {
        { "C:\\Users\\ana\\Audio\\voz.wav", "C:\\Users\\ana\\Audio\\voz.wav" },
        { "d:/Audio/baixo.wav", "d:/Audio/baixo.wav" },
        { "\\\\servidor\\audio\\x.wav", "\\\\servidor\\audio\\x.wav" },
        { "/srv/audio/y.wav", "/srv/audio/y.wav" },
        { "Gravacoes/bateria.wav", tmp.child ("Gravacoes/bateria.wav").getFullPathName() },
    };

    // Each also as an inactive take and as a reversed item's source, as
    // projects of earlier versions hold them.
    juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROJECT><TRACKS><TRACK id=\"t\">";
    // The paths go into the attributes as they are, which works because none of them has a
    // character that XML needs escaped.
    for (size_t i = 0; i < cases.size(); ++i)
        text << "<ITEM id=\"" << (int) i << "\" file=\"" << cases[i].first << "\" reversedFrom=\"" << cases[i].first
             << "\"><TAKE file=\"" << cases[i].first << "\"/></ITEM>";
    text << "</TRACK></TRACKS></PROJECT>";
    const auto file = tmp.child ("windows.orvan");
    ASSERT_TRUE (writeText (file, text));

    juce::String error;
    const auto loaded = loadProjectFile (file, error);
    ASSERT_TRUE (loaded.isValid()) << error;
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto item = findById (loaded, juce::String ((int) i));
        EXPECT_EQ (item[IDs::file].toString(), cases[i].second) << cases[i].first;
        EXPECT_EQ (item[IDs::reversedFrom].toString(), cases[i].second) << cases[i].first;
        EXPECT_EQ (item.getChildWithName (IDs::TAKE)[IDs::file].toString(), cases[i].second) << cases[i].first;
    }

    // Saved one folder further down, so Gravacoes/bateria.wav lies outside the new project's
    // folder and has to stay absolute. That allows one expected list for both loading and saving.
    const auto again = tmp.child ("Outra").getChildFile ("copia.orvan");
    ASSERT_TRUE (again.getParentDirectory().createDirectory());
    ASSERT_TRUE (writeProjectFile (loaded, again));
    const auto stored = storedItemFiles (again);
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ (stored.at (juce::String ((int) i)), cases[i].second) << cases[i].first;
}

TEST (ProjectFile, MissingContainersAreRepaired)
{
    struct Case
    {
        const char* body;
        double masterVolume, masterPan;
        int tracks;
    };
    // A missing MASTER is made whole, with volume 1 and pan 0. One that exists is left as it is:
    // the third row has no pan, so the reader's own fallback of -1 shows through instead of a
    // filled-in 0.
    const Case cases[] {
        { "<PROJECT/>", 1.0, 0.0, 0 },
        { "<PROJECT><TRACKS><TRACK id=\"a\"/></TRACKS></PROJECT>", 1.0, 0.0, 1 },
        { "<PROJECT><MASTER volume=\"0.5\"/></PROJECT>", 0.5, -1.0, 0 },
        { "<PROJECT><MARKERS/><TRACKS><TRACK/><TRACK/></TRACKS><MASTER volume=\"2.0\" pan=\"0.5\"/></PROJECT>", 2.0, 0.5, 2 },
    };

    orvantest::TempFolder tmp;
    for (const auto& c : cases)
    {
        const auto file = tmp.child ("r.orvan");
        ASSERT_TRUE (writeText (file, c.body));
        // The repair belongs in memory only, so the text is kept to show that opening a project
        // doesn't write to its file.
        const auto bytesBefore = file.loadFileAsString();

        juce::String error;
        const auto tree = loadProjectFile (file, error);
        ASSERT_TRUE (tree.isValid()) << c.body << ": " << error;
        EXPECT_TRUE (error.isEmpty());
        // Exactly master, markers and tracks: a container that was already there must not be added
        // a second time.
        EXPECT_EQ (tree.getNumChildren(), 3) << c.body;
        EXPECT_EQ ((double) getMaster (tree).getProperty (IDs::volume, -1.0), c.masterVolume) << c.body;
        EXPECT_EQ ((double) getMaster (tree).getProperty (IDs::pan, -1.0), c.masterPan) << c.body;
        EXPECT_TRUE (getMarkers (tree).isValid()) << c.body;
        EXPECT_EQ (getTracks (tree).getNumChildren(), c.tracks) << c.body;
        EXPECT_EQ (file.loadFileAsString(), bytesBefore) << "loading rewrote the file";
    }

    // A file with none of them gets them in the order of a new project.
    const auto file = tmp.child ("vazio.orvan");
    ASSERT_TRUE (writeText (file, "<PROJECT bpm=\"90\"/>"));
    juce::String error;
    const auto tree = loadProjectFile (file, error);
    ASSERT_TRUE (tree.isValid());
    EXPECT_TRUE (tree.getChild (0).hasType (IDs::MASTER));
    EXPECT_TRUE (tree.getChild (1).hasType (IDs::MARKERS));
    EXPECT_TRUE (tree.getChild (2).hasType (IDs::TRACKS));
    // Reads with a default of true, so the false result shows that the new master really has the
    // property.
    EXPECT_FALSE ((bool) tree.getChild (0).getProperty (IDs::mute, true));
}

TEST (ProjectFile, BadFilesGiveTheirMessageAndChangeNothing)
{
    orvantest::TempFolder tmp;

    juce::MemoryBlock binary;
    // A fixed seed gives the same bytes in every run, so a failure can be repeated.
    juce::Random random (1234);
    // Every 97th byte is zero. The others are the first byte of a character's UTF-8 form: 233
    // encodes as C3 A9 and only C3 is taken, so values from 128 up leave broken sequences in the
    // data.
    for (int i = 0; i < 4096; ++i)
        binary.append ((i % 97 == 0) ? "\0" : juce::String::charToString ((juce::juce_wchar) random.nextInt (256)).toRawUTF8(), 1);
    // The first 15 bytes end inside an open attribute value, so a believable beginning runs
    // straight into the binary data.
    juce::MemoryBlock xmlThenBinary ("<PROJECT bpm=\"1", 15);
    xmlThenBinary.append (binary.getData(), binary.getSize());

    // Deep enough to overflow the stack of a recursive parser.
    juce::MemoryOutputStream nestedText;
    // Each opened element is closed again, which leaves the depth as the one reason to refuse this
    // text.
    nestedText << "<PROJECT>";
    for (int i = 0; i < 100000; ++i)
        nestedText << "<TRACKS>";
    for (int i = 0; i < 100000; ++i)
        nestedText << "</TRACKS>";
    nestedText << "</PROJECT>";
    const auto nested = nestedText.toString();

    const auto good = tmp.child ("bom.orvan");
    auto project = createEmptyProject();
    getTracks (project).appendChild (createTrack ("Trilha 1", colourForTrack (0)), nullptr);
    ASSERT_TRUE (writeProjectFile (project, good));
    const auto goodText = good.loadFileAsString();

    // This message is followed by the full path of the file, while the other one stands alone.
    // Which of the two appears depends on whether the text could be parsed as XML at all.
    const juce::String unreadable = utf8 ("Arquivo inválido ou ilegível: ");
    const juce::String notProject = utf8 ("O arquivo não é um projeto do Orvan.");

    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> make;
        bool isXmlButNotProject;
    };
    // The two rows marked true are sound XML with the wrong root; the lower-case one shows that
    // the root's name must match in case. The last two rows make no file at all: one path doesn't
    // exist and the other is a folder.
    const std::vector<Case> cases {
        { "truncado.orvan", [&] (auto& f) { writeText (f, goodText.substring (0, goodText.length() / 2)); }, false },
        { "sem-fechar.orvan", [&] (auto& f) { writeText (f, goodText.upToLastOccurrenceOf ("</PROJECT>", false, false)); }, false },
        { "raiz-errada.orvan", [&] (auto& f) { writeText (f, "<?xml version=\"1.0\"?>\n<TRACKTEMPLATE formatVersion=\"1\"><TRACK/></TRACKTEMPLATE>"); }, true },
        { "minusculas.orvan", [&] (auto& f) { writeText (f, "<project/>"); }, true },
        { "vazio.orvan", [&] (auto& f) { f.create(); }, false },
        { "so-cabecalho.orvan", [&] (auto& f) { writeText (f, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"); }, false },
        { "texto.orvan", [&] (auto& f) { writeText (f, utf8 ("isto não é um projeto")); }, false },
        { "binario.orvan", [&] (auto& f) { f.replaceWithData (binary.getData(), binary.getSize()); }, false },
        { "xml-e-binario.orvan", [&] (auto& f) { f.replaceWithData (xmlThenBinary.getData(), xmlThenBinary.getSize()); }, false },
        { "aninhado.orvan", [&] (auto& f) { writeText (f, nested); }, false },
        { "inexistente.orvan", [] (auto&) {}, false },
        { "pasta.orvan", [] (auto& f) { f.createDirectory(); }, false },
    };

    auto all = cases;
    // The bytes are captured by value because the function runs later, after the loop variable is
    // gone.
    for (const auto& hostile : orvantest::hostileXmlTexts ("PROJECT"))
        all.push_back ({ hostile.what, [bytes = hostile.bytes] (auto& f) { f.replaceWithData (bytes.data(), bytes.size()); }, false });

    for (const auto& c : all)
    {
        // The names of the added cases are descriptions, so characters a file name can't have are
        // removed first.
        const auto file = tmp.child (juce::File::createLegalFileName (c.name) + ".orvan");
        c.make (file);
        // Taken after the bad file is made and before it is loaded, so any difference comes from
        // the loading. It covers the whole folder, including the good project and the files of
        // earlier cases.
        const auto before = snapshot (tmp.get());

        juce::String error;
        const auto tree = loadProjectFile (file, error);

        EXPECT_FALSE (tree.isValid()) << c.name;
        EXPECT_EQ (error, c.isXmlButNotProject ? notProject : unreadable + file.getFullPathName()) << c.name;
        EXPECT_EQ (snapshot (tmp.get()), before) << c.name << " changed a file";
    }
    EXPECT_EQ (good.loadFileAsString(), goodText);
}

// Every cut of a saved project before its end must be refused: a half-read file
// taken as a project would lose whatever came after the cut on the next save.
TEST (ProjectFile, EveryTruncationIsRefused)
{
    orvantest::TempFolder tmp;
    const auto good = tmp.child ("bom.orvan");
    ASSERT_TRUE (writeProjectFile (fullProject (tmp.get()), good));
    const auto text = good.loadFileAsString();
    // The longest cut tried ends just before the closing root tag, so each of them leaves the root
    // element open.
    const int end = text.lastIndexOf ("</PROJECT>");
    ASSERT_GT (end, 0);

    const auto cut = tmp.child ("cortado.orvan");
    for (int length = 0; length < end; ++length)
    {
        // Cuts between characters and not between bytes, so an accented letter is never split and
        // the refusal comes from the missing end.
        ASSERT_TRUE (writeText (cut, text.substring (0, length)));
        juce::String error;
        ASSERT_FALSE (loadProjectFile (cut, error).isValid()) << "accepted a file cut after " << length << " characters";
        ASSERT_TRUE (error.isNotEmpty());
    }
}

TEST (ProjectFile, FailedWritesReportFalse)
{
    orvantest::TempFolder tmp;
    const auto project = createEmptyProject();

    // The writer must not create the missing folder: a mistyped path should fail instead of
    // leaving new folders behind.
    const auto noFolder = tmp.child ("falta").getChildFile ("p.orvan");
    EXPECT_FALSE (writeProjectFile (project, noFolder));
    EXPECT_FALSE (noFolder.exists());
    EXPECT_FALSE (noFolder.getParentDirectory().exists());

    EXPECT_FALSE (writeProjectFile (project, juce::File()));

    // Overwriting replaces the whole file.
    const auto file = tmp.child ("p.orvan");
    // The large project goes first and the small one over it. If the file were overwritten without
    // being cut to the new length, the end of the large one would remain.
    ASSERT_TRUE (writeProjectFile (fullProject (tmp.get()), file));
    ASSERT_TRUE (writeProjectFile (project, file));
    juce::String error;
    EXPECT_EQ (xmlText (loadProjectFile (file, error)), xmlText (project));
}

TEST (ProjectFile, StripForTemplateRemovesContentOnly)
{
    orvantest::TempFolder tmp;
    auto project = fullProject (tmp.get());
    // A second track with an item and the armed flag, so that stripping just the first track isn't
    // enough to pass.
    auto second = createTrack ("Trilha 2", colourForTrack (1));
    second.setProperty (IDs::armed, true, nullptr);
    second.appendChild (createItem ("/m/a.wav", 0, 1), nullptr);
    getTracks (project).appendChild (second, nullptr);

    stripForTemplate (project);

    // Walks the whole tree, so an item left at any depth is found. Armed and frozen must be
    // removed as properties, not merely set to false.
    std::function<void (const juce::ValueTree&)> check = [&] (const juce::ValueTree& n)
    {
        EXPECT_FALSE (n.hasType (IDs::ITEM));
        EXPECT_FALSE (n.hasType (IDs::FROZEN));
        EXPECT_FALSE (n.hasProperty (IDs::armed)) << n.getType().toString();
        EXPECT_FALSE (n.hasProperty (IDs::frozen)) << n.getType().toString();
        for (const auto& child : n)
            check (child);
    };
    check (project);

    const auto track = getTracks (project).getChild (0);
    // Six children go in: two items, the effects, the sends, the envelopes and the frozen content.
    // Taking out the items and the frozen node leaves three, still in their order.
    ASSERT_EQ (track.getNumChildren(), 3);
    EXPECT_TRUE (track.getChild (0).hasType (IDs::FXCHAIN));
    EXPECT_TRUE (track.getChild (1).hasType (IDs::SENDS));
    EXPECT_TRUE (track.getChild (2).hasType (IDs::ENVELOPES));
    EXPECT_EQ (track.getChild (2).getChild (0).getNumChildren(), 2) << "envelope points are kept";
    EXPECT_EQ (track[IDs::automode].toString(), "latch");
    // The tracks themselves stay, as do the markers, the master's effect and the tempo map: a
    // template keeps the layout and loses the recorded content.
    EXPECT_EQ (getTracks (project).getNumChildren(), 2);
    EXPECT_EQ (getMarkers (project).getNumChildren(), 2);
    EXPECT_EQ (getMaster (project).getChild (0).getNumChildren(), 1);
    EXPECT_EQ (project.getChildWithName (IDs::TEMPOMAP).getNumChildren(), 1);
}

TEST (ProjectFile, RenewIdsRemapsLinksInsideAndDropsSendsOutside)
{
    // Folder F holds A; A sends to F and to a track outside; B's folder is
    // outside; an envelope follows A's send to F, A's effect and an effect
    // outside. One marker has an empty id, and B's folder link text is empty.
    auto project = createEmptyProject();
    // A second handle on the same node, so after the renewal it shows the new ids without being
    // fetched again.
    auto tracks = getTracks (project);
    auto folder = node (IDs::TRACK, { { IDs::id, "f0000000-0001" } });
    // The three sends stand for a target inside the tree, a target outside it and no target at
    // all; the first is the one to survive.
    auto a = node (IDs::TRACK, { { IDs::id, "a0000000-0001" }, { IDs::parent, "f0000000-0001" } },
                   { node (IDs::FXCHAIN, {}, { node (IDs::FX, { { IDs::id, "e0000000-0001" } }) }),
                     node (IDs::SENDS, {}, { node (IDs::SEND, { { IDs::id, "s0000000-0001" }, { IDs::target, "f0000000-0001" } }),
                                             node (IDs::SEND, { { IDs::id, "s0000000-0002" }, { IDs::target, "0ut51de0-0001" } }),
                                             node (IDs::SEND, { { IDs::id, "s0000000-0003" } }) }),
                     node (IDs::ENVELOPES, {}, {
                         node (IDs::ENVELOPE, { { IDs::id, "v0000000-0001" }, { IDs::param, "send:s0000000-0001" } }),
                         node (IDs::ENVELOPE, { { IDs::id, "v0000000-0002" }, { IDs::param, "fx:e0000000-0001:12" } }),
                         node (IDs::ENVELOPE, { { IDs::id, "v0000000-0003" }, { IDs::param, "fx:0ut51de0-00fx:2" } }),
                         node (IDs::ENVELOPE, { { IDs::id, "v0000000-0004" }, { IDs::param, "volume" } }),
                     }) });
    auto b = node (IDs::TRACK, { { IDs::id, "b0000000-0001" }, { IDs::parent, "0ut51de0-0002" } });
    auto c = node (IDs::TRACK, { { IDs::id, "c0000000-0001" }, { IDs::parent, "" } });
    for (auto& t : { folder, a, b, c })
        tracks.appendChild (t, nullptr);
    getMarkers (project).appendChild (node (IDs::MARKER, { { IDs::id, "" } }), nullptr);

    // Collects ids parent first, empty ones included, since the expected count further down
    // subtracts the empty one itself.
    std::function<void (const juce::ValueTree&, std::vector<juce::String>&)> ids =
        [&] (const juce::ValueTree& n, std::vector<juce::String>& out)
    {
        if (n.hasProperty (IDs::id))
            out.push_back (n[IDs::id].toString());
        for (const auto& child : n)
            ids (child, out);
    };
    std::vector<juce::String> before;
    ids (project, before);

    renewIds (project);

    std::vector<juce::String> after;
    ids (project, after);
    std::set<juce::String> distinct;
    for (auto& id : after)
    {
        // Several nodes may have an empty id, so it can't take part in the test for repeats.
        if (id.isEmpty())
            continue;
        // The length of an id such as a0000000-0001: eight characters, a dash and four more.
        EXPECT_EQ (id.length(), 13);
        EXPECT_TRUE (std::find (before.begin(), before.end(), id) == before.end()) << "kept old id " << id;
        EXPECT_TRUE (distinct.insert (id).second) << "repeated " << id;
    }
    // The nodes added above bring 13 ids. The marker's empty one and those of the two dropped
    // sends fall away, so 10 of them are replaced by new ones.
    EXPECT_EQ (distinct.size(), before.size() - 1 - 2) << "all but the empty id and the two dropped sends";

    const auto newFolder = tracks.getChild (0)[IDs::id].toString();
    const auto newA = tracks.getChild (1);
    // The link has to follow the folder to its new id; renewing ids alone would leave the track
    // pointing at a folder that no longer exists.
    EXPECT_EQ (newA[IDs::parent].toString(), newFolder);
    // A folder that isn't in the tree can't be followed, so the track moves to the top level
    // instead of keeping a dead link.
    EXPECT_EQ (tracks.getChild (2)[IDs::parent].toString(), "") << "folder outside the subtree";
    EXPECT_EQ (tracks.getChild (3)[IDs::parent].toString(), "") << "an empty link stays top level";

    const auto sends = newA.getChildWithName (IDs::SENDS);
    ASSERT_EQ (sends.getNumChildren(), 1) << "sends to tracks outside or to no track are dropped";
    EXPECT_EQ (sends.getChild (0)[IDs::target].toString(), newFolder);

    const auto fxId = newA.getChildWithName (IDs::FXCHAIN).getChild (0)[IDs::id].toString();
    const auto envelopes = newA.getChildWithName (IDs::ENVELOPES);
    // The id sits inside a longer text here, after "send:", and must be the one given to the
    // surviving send.
    EXPECT_EQ (envelopes.getChild (0)[IDs::param].toString(), "send:" + sends.getChild (0)[IDs::id].toString());
    // Only the id in the middle is exchanged; the prefix and the parameter number 12 stay.
    EXPECT_EQ (envelopes.getChild (1)[IDs::param].toString(), "fx:" + fxId + ":12");
    // Unlike a parent or a send, an envelope on an effect outside the tree keeps its text
    // unchanged. The fourth one has no id in its text and stays as it is too.
    EXPECT_EQ (envelopes.getChild (2)[IDs::param].toString(), "fx:0ut51de0-00fx:2");
    EXPECT_EQ (envelopes.getChild (3)[IDs::param].toString(), "volume");
}

// Inserting one track from a template renews only that subtree: its own send
// loop stays, links to the rest of the project go.
TEST (ProjectFile, RenewIdsOfOneTrack)
{
    // Here the track itself is the root being renewed, so its folder counts as outside. One send
    // goes to that folder and the other back to the track.
    auto track = node (IDs::TRACK, { { IDs::id, "a0000000-0001" }, { IDs::parent, "f0000000-0001" } },
                       { node (IDs::SENDS, {}, { node (IDs::SEND, { { IDs::id, "s0000000-0001" }, { IDs::target, "f0000000-0001" } }),
                                                 node (IDs::SEND, { { IDs::id, "s0000000-0002" }, { IDs::target, "a0000000-0001" } }) }) });
    renewIds (track);

    const auto id = track[IDs::id].toString();
    EXPECT_NE (id, "a0000000-0001");
    // The folder exists in the project the track came from, but not in the renewed subtree, so the
    // link is emptied.
    EXPECT_EQ (track[IDs::parent].toString(), "");
    const auto sends = track.getChildWithName (IDs::SENDS);
    ASSERT_EQ (sends.getNumChildren(), 1);
    // The send to the track itself follows the new id, which shows that the root takes part in the
    // exchange and not just the nodes below it.
    EXPECT_EQ (sends.getChild (0)[IDs::target].toString(), id);
    EXPECT_NE (sends.getChild (0)[IDs::id].toString(), "s0000000-0002");
}

TEST (ProjectFile, TemplatesFolderIsInTheDocumentsFolder)
{
    const auto folder = templatesFolder();
    // Compared with the home folder set up for the tests, so the user's real documents aren't
    // involved.
    EXPECT_EQ (folder, orvantest::testHome().getChildFile ("Documents/Orvan/Templates"));
    // Asking for the path must not create the folder; whoever saves a template has to do that.
    EXPECT_FALSE (folder.exists());
}
