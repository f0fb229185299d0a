/*
 * Checks the Ableton import from the set's text to the finished project. Free functions return
 * fragments of Live Set XML, from a single value up to a whole track, and the tests join them into
 * a set. ImportFixture writes that set into a temporary folder, runs the importer on a Session and
 * keeps the Result and error, so a test compares these and the project tree with a table of
 * expected values. Samples and other files a set refers to have to be on disk before the import
 * runs. The warp conversion and the summary text are also tested directly, without a set.
 */
#include "AbletonTestSupport.h"
#include "model/SessionTestSupport.h"

using namespace abletontest;
namespace ai = AbletonImport;

namespace
{
// The text goes into the attribute as it is, with no XML escaping, so callers must pass strings
// free of quotes, ampersands and angle brackets.
juce::String value (const char* tag, const juce::String& v)
{
    return "<" + juce::String (tag) + " Value=\"" + v + "\"/>";
}

// Settings that can be automated keep their value one level deeper, in a Manual child. The mixer's
// Tempo, Volume, Pan and Speaker are built this way, while SoloSink and the clip fields use the
// flat form of value().
juce::String manual (const char* tag, const juce::String& v)
{
    return "<" + juce::String (tag) + "><Manual Value=\"" + v + "\"/></" + tag + ">";
}

// An empty argument still gives a complete but empty Mixer, which is how the tempo test gets a set
// with a master track and no tempo.
juce::String master (const juce::String& mixerChildren)
{
    return "<MasterTrack><DeviceChain><Mixer>" + mixerChildren + "</Mixer></DeviceChain></MasterTrack>";
}

// Every event sits at time 0, so only document order tells them apart. Where no Manual value is
// present, the tests expect the first one to be used: 0.5 out of 0.5 and 0.9 for a volume.
juce::String events (const juce::StringArray& values)
{
    juce::String out ("<ArrangerAutomation><Events>");

    for (const auto& v : values)
        out << "<FloatEvent Time=\"0\" Value=\"" << v << "\"/>";

    return out + "</Events></ArrangerAutomation>";
}

// A track of the set: its tag and attributes, the name, its mixer's children
// (none: no mixer at all) and its arrangement clips.
juce::String track (const juce::String& tagAndAttributes, const juce::String& name,
                    const juce::String& mixerChildren = {}, const juce::String& clips = {},
                    const juce::String& more = {})
{
    // The closing tag must not repeat the attributes: "AudioTrack Id="11"" is cut at the first
    // space to "AudioTrack". A tag without attributes has no space and is kept whole.
    const auto tag = tagAndAttributes.upToFirstOccurrenceOf (" ", false, false);
    // The contents of more land beside Name, outside the DeviceChain, which is where TrackGroupId
    // belongs. Name is written even when the name is empty, so a test can insert a UserName by
    // replacing the opening tag.
    return "<" + tagAndAttributes + "><Name>" + value ("EffectiveName", name) + "</Name>" + more + "<DeviceChain>" +
           (mixerChildren.isEmpty() ? juce::String() : "<Mixer>" + mixerChildren + "</Mixer>") +
           "<MainSequencer><Sample><ArrangerAutomation><Events>" + clips +
           "</Events></ArrangerAutomation></Sample></MainSequencer></DeviceChain></" + tag + ">";
}

// The time is in beats. Without children the clip has neither extent nor warp flag, so such a clip
// counts as warped if it is placed.
juce::String clip (double time, const juce::String& sample, const juce::String& children = {})
{
    return "<AudioClip Id=\"0\" Time=\"" + juce::String (time) + "\"><SampleRef>" + fileRef (sample) + "</SampleRef>" +
           children + "</AudioClip>";
}

// The first two values bound the clip in arrangement beats and only their difference gives its
// length. The media offset is loopStart plus startRelative, for instance 0.5 + 0.25 = 0.75, read
// as seconds for an unwarped clip and as beats for a warped one.
juce::String extent (double currentStart, double currentEnd, double loopStart, double startRelative = 0.0)
{
    return value ("CurrentStart", juce::String (currentStart)) + value ("CurrentEnd", juce::String (currentEnd)) +
           "<Loop>" + value ("LoopStart", juce::String (loopStart)) +
           value ("StartRelative", juce::String (startRelative)) + "</Loop>";
}

juce::String locator (double time, const juce::String& name)
{
    return "<Locator>" + value ("Time", juce::String (time)) + value ("Name", name) + "</Locator>";
}

// Members are initialised in the order they are declared: the session takes the engine's address
// and setFile is built from temp, so engine and temp have to stay above them. Each case makes its
// own fixture, so no project, result or file carries over to the next.
struct ImportFixture
{
    sessiontest::FakeEngine engine;
    Session session{&engine, nullptr};
    orvantest::TempFolder temp;
    juce::File setFile = temp.child ("Projeto").getChildFile ("musica.als");
    ai::Result result;
    juce::String error;

    // Writes the set and then imports it, leaving the outcome in result and error. The check on
    // writing is an EXPECT because googletest's ASSERT macros return without a value and so cannot
    // be used in a function returning bool.
    bool import (const juce::String& liveSetChildren)
    {
        EXPECT_TRUE (writePlain (setFile, setText (liveSetChildren)));
        return ai::importLiveSet (session, setFile, result, error);
    }

    // Asks the session again on each call. A successful import puts a different tree in the
    // session, so a tree fetched before it would still show the old project.
    juce::ValueTree project() const { return session.getProject(); }
    // An index out of range gives an invalid tree whose properties all read as empty, not a crash.
    // Tests therefore assert the number of tracks before they look at one.
    juce::ValueTree trackAt (int i) const { return getTracks (project()).getChild (i); }
    int numTracks() const { return getTracks (project()).getNumChildren(); }

    // Copies out only the MARKER children, in tree order, so that counts and indexes in the tests
    // are not shifted by a node of another type.
    juce::Array<juce::ValueTree> markers() const
    {
        juce::Array<juce::ValueTree> out;

        for (const auto& m : getMarkers (project()))
            if (m.hasType (IDs::MARKER))
                out.add (m);

        return out;
    }

    // Has to be called before import, which is why it creates the folders itself: the set's own
    // folder may not exist yet. The returned file is the one the imported items are expected to
    // point to.
    juce::File sample (const juce::String& name, double seconds)
    {
        const auto file = setFile.getParentDirectory().getChildFile ("Samples").getChildFile (name);
        EXPECT_TRUE (file.getParentDirectory().createDirectory());
        EXPECT_TRUE (orvantest::writeSineWav (file, 8000.0, 1, seconds));
        return file;
    }
};

// A property that is not there converts to 0.0, the same as one stored as zero.
double num (const juce::ValueTree& node, const juce::Identifier& id)
{
    return (double)node[id];
}

//==============================================================================
TEST (AbletonImportTempo, TempoIsKeptInRangeAndUsedForEveryConversion)
{
    struct Case
    {
        juce::String master;
        // The tempo that converts beats to seconds and is reported in the result, and the one
        // written to the project. They differ only where the project's range is narrower, as with
        // 990 used and 960 stored.
        double used, stored;
        const char* summaryTempo;
    };

    // Values out of range, 0 and 1000, fall back to 120 instead of being held to the nearest
    // limit, as does a set without a tempo. A single automation event serves as the tempo when
    // there is no Manual value. The last row has a first Mixer without Tempo, so the search has to
    // go on to the one in MasterChain.
    const Case cases[] = {
        {master (manual ("Tempo", "0")), 120.0, 120.0, "120"},
        {master (manual ("Tempo", "1000")), 120.0, 120.0, "120"},
        {master (manual ("Tempo", "990")), 990.0, 960.0, "990"},
        {master (manual ("Tempo", "128.5")), 128.5, 128.5, "128.5"},
        {master ("<Tempo>" + events ({"90"}) + "</Tempo>"), 90.0, 90.0, "90"},
        {master ({}), 120.0, 120.0, "120"},
        {"<MasterTrack><DeviceChain><Mixer><Volume/></Mixer></DeviceChain><MasterChain><Mixer>" +
             manual ("Tempo", "100") + "</Mixer></MasterChain></MasterTrack>",
         100.0, 100.0, "100"},
    };

    for (const auto& c : cases)
    {
        ImportFixture f;
        // A locator as many beats in as the tempo used lies one minute in.
        ASSERT_TRUE (f.import (c.master + "<Tracks/><Locators><Locators>" + locator (c.used, "Um minuto") +
                               "</Locators></Locators>"))
            << f.error;
        EXPECT_EQ (f.result.bpm, c.used) << c.master;
        EXPECT_EQ (num (f.project(), IDs::bpm), c.stored) << c.master;
        ASSERT_EQ (f.markers().size(), 1);
        // This tells the two tempos apart: 990 beats at 990 BPM take 60 s, but converting with the
        // stored 960 would give 61.875 s.
        EXPECT_NEAR (num (f.markers()[0], IDs::time), 60.0, 1.0e-9) << c.master;
        EXPECT_TRUE (f.result.summary().contains (juce::String (", ") + c.summaryTempo + " BPM."))
            << f.result.summary();
        // Holds for the row with one automation event too: a lone event is a fixed tempo, not
        // automation that was lost.
        EXPECT_TRUE (f.result.notes.isEmpty());
    }

    // With both present, the Manual value of 100 wins over the events 80 and 140. More than one
    // event means the tempo really changes, and that is what earns the note.
    ImportFixture automated;
    ASSERT_TRUE (automated.import (master ("<Tempo><Manual Value=\"100\"/>" + events ({"80", "140"}) + "</Tempo>") +
                                   "<Tracks/>"));
    EXPECT_EQ (automated.result.bpm, 100.0);
    EXPECT_EQ (automated.result.notes,
               juce::StringArray (
                   u8 ("Obs.: a automação de andamento do Ableton não foi importada (usado o andamento inicial).")));
}

// The stored number packs both parts: the remainder by 99, plus one, is the numerator, and the
// quotient by 99 is the power of two of the denominator. So 201 = 2 * 99 + 3 gives 4/4 and 302 = 3
// * 99 + 5 gives 6/8.
TEST (AbletonImportTempo, TimeSignatureNumberGivesNumeratorAndPowerOfTwo)
{
    struct Case
    {
        const char* stored;
        int numerator, denominator;
    };

    // The edges: -1 is treated as 0 and gives 1/1. 695 = 7 * 99 + 2 would be 3/128, but the
    // denominator is held to 64. 98 is the largest remainder and gives numerator 99.
    const Case cases[] = {{"201", 4, 4},  {"302", 6, 8}, {"0", 1, 1}, {"-1", 1, 1},
                          {"695", 3, 64}, {"98", 99, 1}, {"", 4, 4}};

    for (const auto& c : cases)
    {
        ImportFixture f;
        // An empty entry leaves the element out altogether, which tests the 4/4 default instead of
        // an element with an empty value.
        const auto signature = juce::String (c.stored).isEmpty() ? juce::String() : manual ("TimeSignature", c.stored);
        ASSERT_TRUE (f.import (master (manual ("Tempo", "120") + signature) + "<Tracks/>"));
        EXPECT_EQ ((int)f.project()[IDs::timeSigNum], c.numerator) << c.stored;
        EXPECT_EQ ((int)f.project()[IDs::timeSigDen], c.denominator) << c.stored;
    }
}

// The locators are written out of time order on purpose, so document order alone cannot pass.
TEST (AbletonImportMarkers, LocatorsInTimeOrderWithDefaultNames)
{
    ImportFixture f;
    ASSERT_TRUE (f.import (master (manual ("Tempo", "120")) + "<Tracks/><Locators><Locators>" + locator (8, "") +
                           locator (4, "  Ponte ") + locator (2, "B") + locator (2, "A") + locator (0, "") +
                           "</Locators></Locators>"));

    const auto markers = f.markers();
    ASSERT_EQ (markers.size(), 5);
    EXPECT_EQ (f.result.markers, 5);

    // At 120 BPM the seconds are half the beats. B and A share beat 2 and keep their document
    // order, so the sort must be stable and must not fall back on names. "  Ponte " loses its
    // spaces, and the two unnamed locators get different defaults: "Marcador" at the start and
    // "Fim" for the last.
    const std::pair<double, const char*> expected[] = {
        {0.0, "Marcador"}, {1.0, "B"}, {1.0, "A"}, {2.0, "Ponte"}, {4.0, "Fim"}};

    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (num (markers[i], IDs::time), expected[i].first) << i;
        EXPECT_EQ (markers[i][IDs::name].toString(), expected[i].second) << i;
    }
}

//==============================================================================
TEST (AbletonImportTracks, NamesGroupsAndMixValues)
{
    // Seven track elements go in and six tracks come out, because the ReturnTrack is skipped. It
    // stands between the others, so the indexes below also show that it leaves no gap.
    ImportFixture f;
    const auto banda = track ("GroupTrack Id=\"10\"", "Banda");
    // Every mixer value here needs correcting or parsing: volume 5 is held to 4, pan -3 to -1,
    // Speaker false means muted, and "TRUE" counts as true despite its case. The effective name is
    // blank, and the UserName inserted at import time is used, trimmed.
    const auto baixo =
        track ("AudioTrack Id=\"11\"", "  ",
               manual ("Volume", "5") + manual ("Pan", "-3") + manual ("Speaker", "false") + value ("SoloSink", "TRUE"),
               {}, value ("TrackGroupId", "10"));
    // Refers to group 20, which only appears later in the set, so it ends up without a parent.
    // With no name either, it is called "Trilha 3" after its position among the imported tracks.
    const auto antes = track ("AudioTrack Id=\"12\"", "", {}, {}, value ("TrackGroupId", "20"));
    const auto tarde = track ("GroupTrack Id=\"20\"", "Tarde", manual ("Speaker", "true"));
    // A group that names itself as its parent must come out with none, or the track tree would
    // contain a cycle.
    const auto propria = track ("GroupTrack Id=\"30\"", "Propria", {}, {}, value ("TrackGroupId", "30"));
    const auto teclado = track ("MidiTrack Id=\"13\"", "Teclado", "<Volume>" + events ({"0.5", "0.9"}) + "</Volume>",
                                clip (0, "nao-importa.wav"), value ("TrackGroupId", "10"));

    ASSERT_TRUE (f.import ("<Tracks>" + banda + baixo.replace ("<Name>", "<Name>" + value ("UserName", " Baixo ")) +
                           antes + "<ReturnTrack Id=\"40\"><Name>" + value ("EffectiveName", "Retorno") +
                           "</Name></ReturnTrack>" + tarde + propria + teclado + "</Tracks>"))
        << f.error;

    ASSERT_EQ (f.numTracks(), 6);
    EXPECT_EQ (f.result.tracks, 6);

    struct Expected
    {
        const char* name;
        // An index into the imported tracks. The check turns it into that track's id as read from
        // the project, so the table does not depend on what the ids look like.
        int parentIndex; // -1: none
        double volume, pan;
        bool mute, solo;
    };

    const Expected expected[] = {
        {"Banda", -1, 1.0, 0.0, false, false},    {"Baixo", 0, 4.0, -1.0, true, true},
        {"Trilha 3", -1, 1.0, 0.0, false, false}, {"Tarde", -1, 1.0, 0.0, false, false},
        {"Propria", -1, 1.0, 0.0, false, false},  {"Teclado", 0, 0.5, 0.0, false, false},
    };

    for (int i = 0; i < 6; ++i)
    {
        const auto t = f.trackAt (i);
        const auto& e = expected[i];
        EXPECT_EQ (t[IDs::name].toString(), e.name) << i;
        EXPECT_EQ (t[IDs::parent].toString(),
                   e.parentIndex < 0 ? juce::String() : f.trackAt (e.parentIndex)[IDs::id].toString())
            << e.name;
        EXPECT_EQ (num (t, IDs::volume), e.volume) << e.name;
        EXPECT_EQ (num (t, IDs::pan), e.pan) << e.name;
        EXPECT_EQ ((bool)t[IDs::mute], e.mute) << e.name;
        EXPECT_EQ ((bool)t[IDs::solo], e.solo) << e.name;
    }

    EXPECT_EQ (f.trackAt (5).getNumChildren(), 0) << "a MIDI track gets no items";
    EXPECT_TRUE (f.result.missingFiles.isEmpty()) << "the MIDI track's clips are not even looked for";
    EXPECT_EQ (f.result.notes, juce::StringArray (u8 ("Obs.: 1 trilha(s) MIDI criadas vazias (clipes MIDI do "
                                                      "Ableton não são importados).")));
}

//==============================================================================
TEST (AbletonImportClips, PlacementOffsetLengthAndGain)
{
    // At 120 BPM a beat lasts 0.5 s and the sample lasts 2 s; all the expected numbers below
    // follow from these two.
    ImportFixture f;
    const auto wav = f.sample ("tom.wav", 2.0);
    // Listed in reverse, so they have to be sorted before use. They map 4 beats to 1 s, 0.25 s a
    // beat, which differs from the tempo's 0.5 s and so shows which of the two was applied.
    const auto warpMarkers = juce::String ("<WarpMarkers><WarpMarker BeatTime=\"4\" SecTime=\"1\"/>"
                                           "<WarpMarker BeatTime=\"0\" SecTime=\"0\"/></WarpMarkers>");
    // Has to be stated: the two clips without this flag are treated as warped, as the note at the
    // end of the test counts them.
    const auto unwarped = value ("IsWarped", "false");

    // First clip: beat 4 starts at 2 s, 2 beats last 1 s, and the offset stays 0.5 + 0.25 = 0.75
    // s. The clip at beat 2 has its offset of 2 beats mapped by the markers to 0.5 s, where the
    // tempo would give 1 s; its length of one beat still follows the tempo.
    const auto clips =
        clip (4, "tom.wav",
              extent (0, 2, 0.5, 0.25) + unwarped + value ("Name", u8 ("Refrão")) + value ("SampleVolume", "6")) +
        clip (0, "tom.wav", extent (0, 4, 10) + unwarped) +
        clip (1, "tom.wav", extent (3, 3, 2) + value ("SampleVolume", "1.0000005")) +
        clip (2, "tom.wav", extent (0, 1, 2) + warpMarkers + value ("SampleVolume", "0.5")) +
        clip (3, "tom.wav", extent (0, 1, -1) + unwarped);

    ASSERT_TRUE (f.import (master (manual ("Tempo", "120")) + "<Tracks>" +
                           track ("AudioTrack Id=\"1\"", "Voz", {}, clips) + "</Tracks>"))
        << f.error;
    EXPECT_TRUE (f.result.missingFiles.isEmpty()) << f.result.missingFiles.joinIntoString (", ");
    EXPECT_EQ (f.result.clips, 5);

    // Items keep the document order of the clips and are not sorted by time: the first one starts
    // at 2 s and the second at 0 s.
    const auto items = f.trackAt (0);
    ASSERT_EQ (items.getNumChildren(), 5);

    struct Expected
    {
        double start, offset, length, gain;
        const char* name;
        const char* what;
    };

    // The offset of 10 s is pulled back to 1.999 s, so that 1 ms of the 2 s sample is left to
    // play. In the third row start and end are equal, so the length becomes what remains after the
    // offset: 2 - 1 = 1 s.
    const Expected expected[] = {
        {2.0, 0.75, 1.0, 4.0, "Refrão", "seconds as they are, gain held to 4"},
        {0.0, 1.999, 0.001, 1.0, "tom", "an offset past the media's end"},
        {0.5, 1.0, 1.0, 1.0, "tom", "warped without markers: beats at the tempo; no length takes the rest"},
        {1.0, 0.5, 0.5, 0.5, "tom", "warped through its markers"},
        {1.5, 0.0, 0.5, 1.0, "tom", "a negative offset starts the media"},
    };

    for (int i = 0; i < 5; ++i)
    {
        const auto item = items.getChild (i);
        const auto& e = expected[i];
        EXPECT_EQ (item[IDs::file].toString(), wav.getFullPathName());
        EXPECT_NEAR (num (item, IDs::start), e.start, 1.0e-9) << e.what;
        EXPECT_NEAR (num (item, IDs::offset), e.offset, 1.0e-9) << e.what;
        EXPECT_NEAR (num (item, IDs::length), e.length, 1.0e-9) << e.what;
        // Compared exactly, unlike the times: a stored volume of 1.0000005 has to come out as 1.0
        // itself.
        EXPECT_EQ (num (item, IDs::gain), e.gain) << e.what;
        // The expected name passes through u8 because "Refrão" is not plain ASCII, which
        // juce::String expects of a bare char pointer.
        EXPECT_EQ (item[IDs::name].toString(), u8 (e.name)) << e.what;
    }

    EXPECT_EQ (f.result.notes,
               juce::StringArray (u8 ("Obs.: 2 clipe(s) com warp foram posicionados sem esticar o áudio.")));
}

// Calls the conversion directly, which also allows results the importer would limit, such as a
// negative time.
TEST (AbletonImportClips, WarpMarkersMapBeatsToSampleSeconds)
{
    const auto two = xml ("<AudioClip><WarpMarkers><WarpMarker BeatTime=\"4\" SecTime=\"2\"/>"
                          "<WarpMarker BeatTime=\"0\" SecTime=\"0\"/></WarpMarkers></AudioClip>");
    const auto three = xml ("<AudioClip><WarpMarkers><WarpMarker BeatTime=\"0\" SecTime=\"0\"/>"
                            "<WarpMarker BeatTime=\"4\" SecTime=\"2\"/><WarpMarker BeatTime=\"8\" SecTime=\"6\"/>"
                            "</WarpMarkers></AudioClip>");
    const auto one =
        xml ("<AudioClip><WarpMarkers><WarpMarker BeatTime=\"0\" SecTime=\"5\"/></WarpMarkers></AudioClip>");
    const auto none = xml ("<AudioClip/>");
    // Two markers on the same beat span zero beats, so no slope can be worked out from them. Beat
    // 7 is expected to give 2 s, one of the stored times, and not the 3.5 s the tempo would give.
    const auto same = xml ("<AudioClip><WarpMarkers><WarpMarker BeatTime=\"4\" SecTime=\"3\"/>"
                           "<WarpMarker BeatTime=\"4\" SecTime=\"2\"/></WarpMarkers></AudioClip>");

    struct Case
    {
        // Not owned: the parsed elements above hold the XML and must outlive the table.
        const juce::XmlElement* clip;
        double beat, bpm, seconds;
    };

    // Beyond the markers the nearest segment is extended: with three markers, beat 10 is 6 + 2 * 1
    // = 8 s, using the second segment's 1 s a beat. Before the first one, beat -2 gives -1 s. A
    // single marker is not enough, so its 5 s is ignored and 2 beats at 120 BPM give 1 s.
    const Case cases[] = {
        {two.get(), 2, 120, 1.0},   {two.get(), 6, 120, 3.0},    {two.get(), -2, 120, -1.0},
        {three.get(), 6, 120, 4.0}, {three.get(), 10, 120, 8.0}, {three.get(), 1, 120, 0.5},
        {one.get(), 2, 120, 1.0},   {none.get(), 3, 90, 2.0},    {same.get(), 7, 120, 2.0},
    };

    for (const auto& c : cases)
        EXPECT_NEAR (ai::warpedBeatToSeconds (*c.clip, c.beat, c.bpm), c.seconds, 1.0e-12) << c.beat;
}

TEST (AbletonImportClips, MissingAndUnreadableSamplesAreListedOnce)
{
    ImportFixture f;
    juce::String clips;

    for (int i = 1; i <= 13; ++i)
        clips << clip (i, "falta" + juce::String (i) + ".wav");

    // A repeat of the first missing name, a clip with no file name, and a file that exists but
    // cannot be read as audio.
    clips << clip (0, "falta1.wav") << clip (0, "") << clip (0, "ruim.wav");
    // The folder is needed now because ruim.wav is written before import creates the set beside
    // it.
    ASSERT_TRUE (f.setFile.getParentDirectory().createDirectory());
    ASSERT_TRUE (f.setFile.getSiblingFile ("ruim.wav").replaceWithText (u8 ("isto não é áudio")));

    ASSERT_TRUE (f.import ("<Tracks>" + track ("AudioTrack Id=\"1\"", "Voz", {}, clips) + "</Tracks>")) << f.error;
    EXPECT_EQ (f.result.clips, 0);
    // Sixteen clips give fifteen entries, since falta1.wav is listed once, where it first
    // appeared.
    ASSERT_EQ (f.result.missingFiles.size(), 15);
    EXPECT_EQ (f.result.missingFiles[0], "falta1.wav");
    EXPECT_EQ (f.result.missingFiles[12], "falta13.wav");
    EXPECT_EQ (f.result.missingFiles[13], "Voz") << "a sample without a name is named by its track";
    EXPECT_TRUE (f.result.missingFiles[14].startsWith ("ruim.wav (")) << f.result.missingFiles[14];
    EXPECT_TRUE (f.result.missingFiles[14].endsWith (")"));
    EXPECT_GT (f.result.missingFiles[14].length(), juce::String ("ruim.wav ()").length()) << "the reason is given";
    EXPECT_TRUE (f.result.notes.isEmpty()) << "a clip that was not placed is not counted as a warped one";
}

// Fills a Result by hand, so the text is checked without any import or file on disk.
TEST (AbletonImportSummary, CountsTempoMissingFilesAndNotes)
{
    ai::Result r;
    r.liveSet = juce::File ("/tmp/musica.als");
    r.tracks = 3;
    r.clips = 14;
    r.markers = 2;
    r.bpm = 128.5;

    EXPECT_EQ (r.summary(),
               u8 ("Sessão do Ableton importada: musica.als\n3 trilhas, 14 clipes, 2 marcadores, 128.5 BPM."));

    // One more than the summary lists: the first twelve are named and the rest become a count,
    // here "(+1)".
    for (int i = 1; i <= 13; ++i)
        r.missingFiles.add ("f" + juce::String (i) + ".wav");

    r.notes.add ("Obs.: um");
    r.notes.add ("Obs.: dois");

    juce::String listed;

    for (int i = 1; i <= 12; ++i)
        listed << "  f" << i << ".wav\n";

    EXPECT_EQ (r.summary(),
               u8 ("Sessão do Ableton importada: musica.als\n3 trilhas, 14 clipes, 2 marcadores, 128.5 BPM."
                   "\n\nArquivos não encontrados:\n") +
                   listed + "  ... (+1)\n\nObs.: um\nObs.: dois");

    // Drops the thirteenth entry, index 12, to land exactly on the limit, where the count line
    // must disappear.
    r.missingFiles.remove (12);
    EXPECT_FALSE (r.summary().contains ("(+")) << "twelve are all listed";

    // The tempo shows at most two decimals with trailing zeros removed. 99.999 rounds to 100, and
    // the zeros of 100 and 120 belong to the whole number, so they must survive the trimming.
    for (const auto& [bpm, text] : {std::pair<double, const char*>{120.0, " 120 BPM."},
                                    {100.0, " 100 BPM."},
                                    {99.999, " 100 BPM."},
                                    {0.5, " 0.5 BPM."},
                                    {133.25, " 133.25 BPM."}})
    {
        r.bpm = bpm;
        EXPECT_TRUE (r.summary().contains (text)) << bpm;
    }
}

//==============================================================================
TEST (AbletonImportProject, SuccessLeavesAnUntitledProjectWithoutHistory)
{
    ImportFixture f;
    // Gives the session some undo history and a track first; otherwise the later checks for no
    // undo and a single track would prove little.
    f.session.getUndoManager()->beginNewTransaction ("Antes");
    f.session.addTrack ("Antiga");
    const auto before = f.project();

    ASSERT_TRUE (f.import ("<Tracks>" + track ("AudioTrack Id=\"1\"", "Nova") + "</Tracks>")) << f.error;
    // ValueTree comparison is by identity, not content, so this shows that the session now holds
    // another tree instead of the old one edited.
    EXPECT_NE (f.project(), before);
    EXPECT_EQ (f.numTracks(), 1);
    EXPECT_EQ (f.trackAt (0)[IDs::name].toString(), "Nova");
    EXPECT_FALSE (f.session.getUndoManager()->canUndo());
    EXPECT_EQ (f.session.getFile(), juce::File());
    EXPECT_EQ (f.result.liveSet, f.setFile);

    // Passes the folder instead of the file. The result must name the set that was found inside
    // it, and the gzip form must be read like the plain one.
    ImportFixture folder;
    ASSERT_TRUE (
        writeGzip (folder.setFile, setText ("<Tracks>" + track ("AudioTrack Id=\"1\"", "Comprimida") + "</Tracks>")));
    EXPECT_TRUE (ai::importLiveSet (folder.session, folder.setFile.getParentDirectory(), folder.result, folder.error));
    EXPECT_EQ (folder.result.liveSet, folder.setFile) << "a project folder imports its compressed set";
    EXPECT_EQ (folder.trackAt (0)[IDs::name].toString(), "Comprimida");
}

TEST (AbletonImportProject, AFailedImportLeavesTheTabExactlyAsItWas)
{
    struct Case
    {
        const char* what;
        // Puts the case's files on disk and returns the path to open, which can be a set, a folder
        // or a .cfg.
        std::function<juce::File (ImportFixture&)> prepare;
        // A function and not a fixed string, since some messages contain the path of a temporary
        // folder that is only known once prepare has run.
        std::function<juce::String (ImportFixture&, const juce::File&)> error;
    };

    // The text is captured by value because the returned function runs long after the parameter is
    // gone. In fixed, below, capturing the pointer is enough, as it is given string literals.
    const auto writeSet = [] (const juce::String& text)
    {
        return [text] (ImportFixture& f)
        {
            EXPECT_TRUE (writePlain (f.setFile, text));
            return f.setFile;
        };
    };
    const auto fixed = [] (const char* text)
    { return [text] (ImportFixture&, const juce::File&) { return u8 (text); }; };

    const Case cases[] = {
        {"no tracks", writeSet (setText (master (manual ("Tempo", "90")))), fixed ("O Live Set não tem trilhas.")},
        {"no set", writeSet ("<Ableton><Outro/></Ableton>"), fixed ("Live Set sem conteúdo: musica.als")},
        {"not a set", writeSet ("<Projeto/>"), fixed ("musica.als não parece ser um Live Set do Ableton.")},
        {"too short", writeSet ("<a>"), fixed ("Não foi possível ler musica.als")},
        {"a folder without sets",
         [] (ImportFixture& f)
         {
             // Nothing writes setFile in this case, so the temporary folder holds no .als for the
             // search to find.
             const auto empty = f.temp.child ("vazio").getChildFile ("sub");
             EXPECT_TRUE (empty.createDirectory());
             return empty;
         },
         [] (ImportFixture&, const juce::File& opened)
         { return u8 ("Nenhum Live Set do Ableton (.als) encontrado em ") + opened.getFullPathName(); }},
        {"a .cfg without sets",
         [] (ImportFixture& f)
         {
             const auto cfg = f.temp.child ("vazio").getChildFile ("Info").getChildFile ("Projeto.cfg");
             EXPECT_TRUE (writePlain (cfg, "<Ableton/>"));
             return cfg;
         },
         [] (ImportFixture&, const juce::File& opened)
         {
             // The folder named in the message is the one holding the .cfg, here Info, and not the
             // project folder above it.
             return u8 ("O arquivo .cfg do Ableton guarda só informações do projeto (data e versão).\n"
                        "As trilhas ficam no Live Set (.als), mas não há nenhum .als nesta pasta:\n") +
                    opened.getParentDirectory().getFullPathName();
         }},
    };

    for (const auto& c : cases)
    {
        ImportFixture f;
        // Leaves a track, a tempo change and undo history behind, so a failed import that touched
        // any of them would be noticed.
        f.session.getUndoManager()->beginNewTransaction ("Antes");
        f.session.addTrack ("Mantida");
        f.session.addTempoChange (0.0, 100.0, 3, 4);
        const auto before = f.project();
        // A deep copy is needed beside the handle: before refers to the live tree and would change
        // along with it, so on its own it can only show that the tree was not replaced.
        const auto copy = before.createCopy();

        const auto opened = c.prepare (f);
        EXPECT_FALSE (ai::importLiveSet (f.session, opened, f.result, f.error)) << c.what;
        EXPECT_EQ (f.error, c.error (f, opened)) << c.what;
        EXPECT_EQ (f.project(), before) << c.what << ": the same project stays in the tab";
        EXPECT_TRUE (f.project().isEquivalentTo (copy)) << c.what << ": and it is unchanged";
        EXPECT_TRUE (f.session.getUndoManager()->canUndo()) << c.what << ": its history is kept";
    }
}
} // namespace
