/*
 * Checks how a Live set is found on disk, read into an XML tree and queried for values, and how a
 * sample reference in it leads to a file. The tests work on files in their own temporary folder or
 * on short XML texts, and most compare calls with a table of expected answers. A failed read has
 * two results that belong together, a null tree and an error text naming the file. Reference tests
 * build up the steps in order: relative folders, absolute path, folder hint, then a search by
 * name.
 */
#include "AbletonTestSupport.h"

#include <unistd.h>

using namespace abletontest;
namespace ai = AbletonImport;

namespace
{
// Writes a one-byte file and dates it back by the given seconds. The ASSERT macros leave only this
// helper, so the calling test goes on after a failure here.
void touch (const juce::File& file, int secondsAgo)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText ("x"));
    // Set explicitly, since files written within one test could otherwise carry the same time and
    // leave the newest one undecided.
    ASSERT_TRUE (
        file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::seconds (secondsAgo)));
}

//==============================================================================
TEST (AbletonFind, NewestSetOfTheFolderOrElseOfItsParent)
{
    orvantest::TempFolder temp;
    const auto project = temp.child ("Projeto");
    const auto older = project.getChildFile ("velho.als");
    const auto newer = project.getChildFile ("novo.als");
    touch (older, 100);
    touch (newer, 10);
    // Younger than both sets, so a search that forgot to look at the extension would return this
    // file.
    touch (project.getChildFile ("outro.wav"), 1);
    const auto info = project.getChildFile ("Ableton Project Info").getChildFile ("Projeto.cfg");
    touch (info, 1);
    const auto samples = project.getChildFile ("Samples");
    ASSERT_TRUE (samples.createDirectory());

    struct Case
    {
        juce::File opened, expected;
        const char* what;
    };

    // For Samples, the folder itself holds no set, so Projeto is looked at and novo.als (10 s old)
    // wins over velho.als (100 s). The temporary folder holds sets only one level down, in
    // Projeto, and its empty answer shows that the search goes up but not down.
    const Case cases[] = {
        {project, newer, "the folder's newest set"},
        {older, older, "an existing set is itself, however old"},
        {project.getChildFile ("sumiu.als"), newer, "a missing set leads to its folder"},
        {info, newer, "a .cfg in a sub-folder finds the set in the parent"},
        {samples, newer, "a folder without sets takes its parent's newest"},
        {temp.get(), {}, "no set in the folder or its parent"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (ai::findLiveSet (c.opened), c.expected) << c.what;

    // Writing velho.als again with age 0 puts it ahead of novo.als at 10 s, so the same folder now
    // gives the other set.
    touch (older, 0);
    EXPECT_EQ (ai::findLiveSet (project), older) << "the order follows the modification times";

    struct Importable
    {
        juce::File path;
        bool expected;
    };

    // The answer is stricter than findLiveSet: sumiu.als is refused although findLiveSet leads
    // from it to novo.als, and outro.wav is refused although two sets lie beside it. A .cfg passes
    // only where a set can be found from it.
    const Importable importable[] = {
        {older, true},
        {project.getChildFile ("sumiu.als"), false},
        {info, true},
        {samples, true},
        {temp.get(), false},
        {project.getChildFile ("outro.wav"), false},
        {temp.child ("solto.cfg"), false},
    };

    for (const auto& c : importable)
        EXPECT_EQ (ai::canImport (c.path), c.expected) << c.path.getFullPathName();
}

//==============================================================================
TEST (AbletonRead, RefusesShortForeignAndOversizedFiles)
{
    orvantest::TempFolder temp;
    const auto file = temp.child ("x.als");

    struct Case
    {
        const char* bytes;
        const char* error;
    };

    // Three bytes count as unreadable, while four get as far as the parser and fail as not being a
    // set. A well-formed tree with another root and a truncated one get that same message. In the
    // last case the entity refers to itself, so the read has to end in an error instead of
    // expanding it without end.
    const Case cases[] = {
        {"abc", "Não foi possível ler x.als"},
        {"abcd", "x.als não parece ser um Live Set do Ableton."},
        {"<Outro><LiveSet/></Outro>", "x.als não parece ser um Live Set do Ableton."},
        {"<Ableton><LiveSet>", "x.als não parece ser um Live Set do Ableton."},
        {"<!DOCTYPE a [<!ENTITY a \"&a;&a;\">]><Ableton><LiveSet Name=\"&a;\"/></Ableton>",
         "x.als não parece ser um Live Set do Ableton."},
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (file.replaceWithText (c.bytes));
        // Declared inside the loop, so that a message left by one case cannot satisfy the next.
        juce::String error;
        EXPECT_EQ (ai::readLiveSet (file, error), nullptr) << c.bytes;
        EXPECT_EQ (error, u8 (c.error)) << c.bytes;
    }

    juce::String error;
    EXPECT_EQ (ai::readLiveSet (temp.child ("nada.als"), error), nullptr);
    EXPECT_EQ (error, u8 ("Não foi possível ler nada.als"));

    // A tiny gzip file expanding to far more text than allowed is refused
    // while it expands; the same text within the limit reads.
    const auto padded = setText ("<Tracks/>") + juce::String::repeatedString (" ", 2 * 1024 * 1024);
    const auto bomb = temp.child ("grande.als");
    ASSERT_TRUE (writeGzip (bomb, padded));
    // Makes sure the packed file is far below the 1 MiB limit used next. The refusal can then come
    // only from the expanded text of a little over 2 MiB, not from the size on disk.
    ASSERT_LT (bomb.getSize(), 64 * 1024);

    EXPECT_EQ (ai::readLiveSet (bomb, error, 1024 * 1024), nullptr);
    EXPECT_EQ (error, u8 ("Não foi possível ler grande.als"));
    // The blanks follow the closing root tag, where XML allows white space, so with a limit of 4
    // MiB the same file parses.
    EXPECT_NE (ai::readLiveSet (bomb, error, 4 * 1024 * 1024), nullptr);

    const auto plain = temp.child ("plano.als");
    ASSERT_TRUE (writePlain (plain, padded));
    EXPECT_EQ (ai::readLiveSet (plain, error, 1024 * 1024), nullptr) << "the limit holds for plain text too";
}

TEST (AbletonRead, PlainAndGzipFormsGiveTheSameTree)
{
    orvantest::TempFolder temp;
    // The accented name takes more than one byte in UTF-8, so a wrong decoding on either route
    // would show in the value read at the end.
    const auto text = setText (u8 ("<Tracks><AudioTrack Id=\"3\"><Name><EffectiveName Value=\"Violão\"/></Name>"
                                   "</AudioTrack></Tracks>"));
    const auto plain = temp.child ("plano.als");
    const auto packed = temp.child ("comprimido.als");
    ASSERT_TRUE (writePlain (plain, text));
    ASSERT_TRUE (writeGzip (packed, text));

    juce::MemoryBlock head;
    ASSERT_TRUE (packed.loadFileAsData (head));
    // These two bytes open every gzip stream. Without this check, a helper that wrote some other
    // form would leave the gzip route untested.
    ASSERT_EQ (static_cast<const juce::uint8*> (head.getData())[0], 0x1f);
    ASSERT_EQ (static_cast<const juce::uint8*> (head.getData())[1], 0x8b);

    juce::String error;
    const auto a = ai::readLiveSet (plain, error);
    const auto b = ai::readLiveSet (packed, error);
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr) << error;
    // With false, the attributes must also come in the same order, not just have the same names
    // and values.
    EXPECT_TRUE (a->isEquivalentTo (b.get(), false));
    EXPECT_EQ (ai::valueAtPath (b.get(), "LiveSet/Tracks/AudioTrack/Name/EffectiveName"), u8 ("Violão"));
}

//==============================================================================
TEST (AbletonValues, PathsNumbersAndBooleans)
{
    // Two children named B, only the second with a C, show which one a path follows. The other
    // elements hold one odd value each: mixed case, a word, an overflowing number and an empty
    // text.
    const auto root = xml ("<A><B Value=\"1\"/><B Value=\"2\"><C/></B>"
                           "<IsWarped Value=\"TRUE\"/><Off Value=\"false\"/><Yes Value=\"yes\"/>"
                           "<Word Value=\"abc\"/><Huge Value=\"1e999\"/><Empty Value=\"\"/></A>");

    EXPECT_EQ (ai::numberAtPath (root.get(), "B", 9), 1.0) << "the first child of a name";
    EXPECT_EQ (ai::childAtPath (root.get(), "B/C"), nullptr) << "the path follows the first B only";
    EXPECT_EQ (ai::childAtPath (nullptr, "B"), nullptr);
    // A step that is not found ends the path with null, even though a B exists directly under the
    // root.
    EXPECT_EQ (ai::childAtPath (root.get(), "X/B"), nullptr);

    struct NumberCase
    {
        const char* path;
        double expected;
    };

    // The default of 7 stands in for an absent element, a missing attribute or an empty value.
    // Text that is present but unusable gives 0 instead: "abc" has no digits, and "1e999"
    // overflows a double and must not come back as infinity.
    for (const auto& c : {NumberCase{"Word", 0.0}, NumberCase{"Huge", 0.0}, NumberCase{"Empty", 7.0},
                          NumberCase{"Missing", 7.0}, NumberCase{"B/C", 7.0}})
        EXPECT_EQ (ai::numberAtPath (root.get(), c.path, 7.0), c.expected) << c.path;

    struct BoolCase
    {
        const char* path;
        bool defaultValue, expected;
    };

    // Any case of "true" counts as true. Other text such as "yes" is false even when the default
    // is true, so the default applies only to a missing or empty value.
    for (const auto& c :
         {BoolCase{"IsWarped", false, true}, BoolCase{"Off", true, false}, BoolCase{"Yes", true, false},
          BoolCase{"Missing", true, true}, BoolCase{"Missing", false, false}, BoolCase{"Empty", true, true}})
        EXPECT_EQ (ai::boolAtPath (root.get(), c.path, c.defaultValue), c.expected) << c.path;
}

TEST (AbletonValues, AutomatableParameterTakesManualElseFirstEventElseDefault)
{
    struct Case
    {
        const char* xml;
        double expected;
    };

    // A Manual element without a Value is passed over in favour of the first event, 0.9. The
    // events get no such second chance: when the first E has no Value, the 0.1 of the next one is
    // ignored and the default 3.0 is returned.
    const Case cases[] = {
        {"<P><Manual Value=\"0.5\"/><ArrangerAutomation><Events><E Value=\"0.9\"/></Events></ArrangerAutomation></P>",
         0.5},
        {"<P><ArrangerAutomation><Events><E Value=\"0.9\"/><E Value=\"0.1\"/></Events></ArrangerAutomation></P>", 0.9},
        {"<P><Manual/><ArrangerAutomation><Events><E Value=\"0.9\"/></Events></ArrangerAutomation></P>", 0.9},
        {"<P><ArrangerAutomation><Events><E/><E Value=\"0.1\"/></Events></ArrangerAutomation></P>", 3.0},
        {"<P><ArrangerAutomation><Events/></ArrangerAutomation></P>", 3.0},
        {"<P/>", 3.0},
    };

    for (const auto& c : cases)
    {
        const auto p = xml (c.xml);
        EXPECT_EQ (ai::automatableNumber (p.get(), 3.0), c.expected) << c.xml;
    }

    // A missing parameter element is treated like an empty one, so callers can pass on the result
    // of a failed lookup.
    EXPECT_EQ (ai::automatableNumber (nullptr, 3.0), 3.0);
    EXPECT_EQ (ai::automatableText (nullptr), juce::String());
}

//==============================================================================
struct RefFolders
{
    // The order of these members matters: each is initialised from the one before it, and the
    // temporary folder must exist first.
    orvantest::TempFolder temp;
    juce::File root = temp.child ("raiz");
    juce::File setFolder = root.getChildFile ("Projeto").getChildFile ("Set");

    // Creates raiz and Projeto on the way. EXPECT is used because ASSERT returns from its
    // function, which a constructor does not allow.
    RefFolders() { EXPECT_TRUE (setFolder.createDirectory()); }

    // Writes a real WAV file and returns its path, so a test can create and name the expected file
    // in one expression.
    static juce::File sample (const juce::File& file)
    {
        EXPECT_TRUE (file.getParentDirectory().createDirectory());
        EXPECT_TRUE (orvantest::writeSineWav (file, 8000.0, 1, 0.01));
        return file;
    }

    juce::File resolve (const juce::String& refXml) const
    {
        // The parsed tree is kept in a local because get() hands out a pointer that is valid only
        // while its owner lives.
        const auto ref = xml (refXml);
        return ai::resolveFileRef (ref.get(), setFolder);
    }
};

TEST (AbletonReferences, RelativeStepsTrySetFolderThenItsParent)
{
    RefFolders f;
    const auto far = RefFolders::sample (f.root.getChildFile ("Samples").getChildFile ("kick.wav"));

    // Four spellings of the same two steps, "up" and "Samples": separate elements, one value with
    // a slash, one with a backslash, and both steps inside a single element.
    const juce::String forms[] = {
        fileRef ("kick.wav", relativeElements ({"..", "Samples"})),
        fileRef ("kick.wav", "<RelativePath Value=\"../Samples\"/>"),
        fileRef ("kick.wav", "<RelativePath Value=\"..\\Samples\"/>"),
        fileRef ("kick.wav", relativeElements ({"..\\Samples"})),
    };

    // From raiz/Projeto/Set the steps lead to raiz/Projeto/Samples, which does not exist yet.
    // Taken again from raiz/Projeto they lead to raiz/Samples, where the file is.
    for (const auto& form : forms)
        EXPECT_EQ (f.resolve (form), far) << "from the grandparent on the second try: " << form;

    const auto near =
        RefFolders::sample (f.root.getChildFile ("Projeto").getChildFile ("Samples").getChildFile ("kick.wav"));

    // The farther file still exists, so this result shows that the set's own folder is tried
    // before its parent.
    for (const auto& form : forms)
        EXPECT_EQ (f.resolve (form), near) << "from the parent on the first try: " << form;
}

TEST (AbletonReferences, WithoutANameOnlyAnAbsolutePathResolves)
{
    RefFolders f;
    const auto local = RefFolders::sample (f.setFolder.getChildFile ("a.wav"));
    // Lies outside the set's folders, so that only the written path can lead to it.
    const auto elsewhere = RefFolders::sample (f.temp.child ("fora").getChildFile ("b.wav"));

    EXPECT_EQ (f.resolve (fileRef ("", "<Path Value=\"" + elsewhere.getFullPathName() + "\"/>")), elsewhere);
    EXPECT_EQ (f.resolve (fileRef ("", "<Path Value=\"C:\\Users\\b.wav\"/>" + relativeElements ({"."}))), juce::File())
        << "a drive path is not absolute here, and without a name no step is tried";
    EXPECT_EQ (f.resolve (fileRef ("a.wav", "<Path Value=\"C:\\Users\\a.wav\"/>")), local)
        << "a foreign absolute path falls through to the later steps";
    // Neither a name nor a path is given, and the answer is an empty File, the same as for a null
    // reference.
    EXPECT_EQ (f.resolve ("<FileRef/>"), juce::File());
    EXPECT_EQ (ai::resolveFileRef (nullptr, f.setFolder), juce::File());
}

TEST (AbletonReferences, FolderHintIsReadFromTheTopOfTheFileSystem)
{
    RefFolders f;
    const auto elsewhere =
        RefFolders::sample (f.temp.child ("Biblioteca").getChildFile ("Bateria").getChildFile ("c.wav"));

    // The path starts with a slash, which yields an empty first token. It is removed because it
    // would otherwise become a step without a folder.
    auto dirs = juce::StringArray::fromTokens (elsewhere.getParentDirectory().getFullPathName(), "/", "");
    dirs.removeEmptyStrings();
    // The next step joins the last two folders, so there must be at least two.
    ASSERT_GE (dirs.size(), 2);
    // The last two folders as one step written with the other separator.
    dirs.set (dirs.size() - 2, dirs[dirs.size() - 2] + "\\" + dirs[dirs.size() - 1]);
    // Its text has just been joined to the one before: "a", "b", "c" has become "a", "b\c".
    dirs.remove (dirs.size() - 1);

    juce::String hint ("<SearchHint><PathHint>");

    for (const auto& dir : dirs)
        hint << "<RelativePathElement Dir=\"" << dir << "\"/>";

    hint << "</PathHint></SearchHint>";

    // The hint names only folders, and the file name comes from the reference. With d.wav the same
    // folder gives nothing, so an existing folder alone is not enough.
    EXPECT_EQ (f.resolve (fileRef ("c.wav", hint)), elsewhere);
    EXPECT_EQ (f.resolve (fileRef ("d.wav", hint)), juce::File());
}

//==============================================================================
TEST (AbletonSearch, MatchesTheExactNameOnly)
{
    orvantest::TempFolder temp;
    const auto deep = temp.child ("a").getChildFile ("b").getChildFile ("som.wav");
    touch (temp.child ("outro.wav"), 0);
    touch (deep, 0);

    EXPECT_EQ (ai::searchByName (temp.get(), "som.wav"), deep);
    // The reference has a name and no path of any kind, and the file is two folders below the set
    // folder, so only the search can find it.
    EXPECT_EQ (ai::resolveFileRef (xml (fileRef ("som.wav")).get(), temp.get()), deep)
        << "the last step of a reference";

    // Wildcards are taken literally and match nothing here. The text "a/b/som.wav" is the file's
    // true relative path and is still refused, because only a bare name is accepted.
    for (const auto* name : {"*", "*.wav", "som.*", "?om.wav", "", "a/b/som.wav", "../som.wav", "..", "."})
        EXPECT_EQ (ai::searchByName (temp.get(), name), juce::File()) << name;

    EXPECT_EQ (ai::searchByName (temp.child ("outro.wav"), "outro.wav"), juce::File()) << "not a folder";
}

TEST (AbletonSearch, FollowsLinksButNotRoundACycleAndStopsAtTheDepthLimit)
{
    orvantest::TempFolder temp;
    const auto top = temp.child ("busca");
    const auto loop = top.getChildFile ("sub");
    ASSERT_TRUE (loop.createDirectory());
    // The link volta points back to busca, so busca/sub/volta/sub/volta goes on without end for a
    // search that does not notice it.
    ASSERT_EQ (symlink (top.getFullPathName().toRawUTF8(), loop.getChildFile ("volta").getFullPathName().toRawUTF8()),
               0);

    const auto other = temp.child ("amostras");
    touch (other.getChildFile ("ligado.wav"), 0);
    ASSERT_EQ (symlink (other.getFullPathName().toRawUTF8(), top.getChildFile ("atalho").getFullPathName().toRawUTF8()),
               0);

    const auto started = juce::Time::getMillisecondCounterHiRes();
    EXPECT_EQ (ai::searchByName (top, "nenhum.wav"), juce::File());
    // A generous bound: it fails a search that does end, but only after going round the cycle many
    // times.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 5000.0);
    // The result keeps the path through the link atalho and is not rewritten to the real folder
    // amostras.
    EXPECT_EQ (ai::searchByName (top, "ligado.wav"), top.getChildFile ("atalho").getChildFile ("ligado.wav"))
        << "a link to a folder elsewhere is still searched";

    auto folder = temp.child ("fundo");

    // Builds one chain of nested folders, n1, n2 and so on, with a file named after its level in
    // each. It goes one level beyond the limit, so both sides of the boundary have a file.
    for (int level = 1; level <= ai::maxSearchDepth + 1; ++level)
    {
        folder = folder.getChildFile ("n" + juce::String (level));
        touch (folder.getChildFile ("nivel" + juce::String (level) + ".wav"), 0);
    }

    const auto start = temp.child ("fundo");
    // The limit is inclusive: a file exactly maxSearchDepth folders below the start is found, and
    // the one a level deeper is not, although it exists.
    EXPECT_NE (ai::searchByName (start, "nivel" + juce::String (ai::maxSearchDepth) + ".wav"), juce::File());
    EXPECT_EQ (ai::searchByName (start, "nivel" + juce::String (ai::maxSearchDepth + 1) + ".wav"), juce::File());
}
} // namespace
