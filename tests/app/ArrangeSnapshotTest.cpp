#include "ShellTestSupport.h"
#include "TestBuilders.h"
#include "arrange/ArrangeView.h"
#include "arrange/TimelineGeometry.h"
#include "model/Envelopes.h"
#include "model/Identifiers.h"
#include "model/ProjectFile.h"
#include "model/ProjectTree.h"
#include "ui/Palette.h"
#include "ui/TextFormats.h"

namespace
{
// A drum-like loop: short decaying bursts on every beat at 120 bpm.
bool writeBursts (const juce::File& file, double seconds)
{
    const double rate = 44100.0;
    juce::AudioBuffer<float> buffer (1, (int) (seconds * rate));
    juce::Random random (7);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const double inBeat = std::fmod (i / rate, 0.5);
        buffer.setSample (0, i, (float) (std::exp (-inBeat * 12.0) * (random.nextFloat() * 1.6 - 0.8)));
    }

    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (new juce::FileOutputStream (file));
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 1, 16, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

juce::ValueTree addItem (juce::ValueTree track, const juce::String& file, double start, double length,
                         const juce::String& name)
{
    auto item = createItem (file, start, length);
    item.setProperty (IDs::name, name, nullptr);
    track.appendChild (item, nullptr);
    return item;
}

int colourVariety (const juce::Image& image, juce::Rectangle<int> area)
{
    std::set<juce::uint32> colours;
    for (int y = area.getY(); y < area.getBottom() && colours.size() < 256; ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            colours.insert (image.getPixelAt (x, y).getARGB());
    return (int) colours.size();
}
// Writes the image, and the project beside it, when the environment variable
// names a file, so a developer can look at what the test checked.
void keepForLooking (const char* variable, const juce::Image& image, const juce::ValueTree& project)
{
    const auto png = juce::SystemStats::getEnvironmentVariable (variable, {});
    if (png.isEmpty())
        return;
    const juce::File file (png);
    file.deleteFile();
    {
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat().writeImageToStream (image, stream);
    }
    writeProjectFile (project, file.withFileExtension ("orvan"));
}
} // namespace

// The main window at 1800 x 1000 on a small project: the arrange area shows
// audio items with their waveforms, a fade, a take badge, a MIDI item and an
// item whose file is missing.
TEST (Snapshot, TheArrangeAreaShowsTheProjectsItems)
{
    shelltest::ShellRig rig;
    const auto loop = rig.folder.child ("bateria.wav");
    ASSERT_TRUE (writeBursts (loop, 8.0));

    auto drums = orvantest::addTrack (rig.session, "Bateria", false);
    auto voice = orvantest::addTrack (rig.session, "Voz", false);
    auto keys = orvantest::addTrack (rig.session, "Teclado", false);
    auto lost = orvantest::addTrack (rig.session, "Perdida", false);

    addItem (drums, loop.getFullPathName(), 0.0, 8.0, "bateria");
    addItem (drums, loop.getFullPathName(), 8.0, 8.0, "bateria");
    auto sung = addItem (voice, loop.getFullPathName(), 4.0, 8.0, "voz");
    sung.setProperty (IDs::fadeIn, 2.0, nullptr);
    sung.setProperty (IDs::fadeOut, 1.0, nullptr);
    sung.setProperty (IDs::fadeOutShape, 3, nullptr);
    for (const auto* name : { "voz 1", "voz 2", "voz 3" })
    {
        juce::ValueTree take (IDs::TAKE);
        take.setProperty (IDs::name, name, nullptr);
        take.setProperty (IDs::file, loop.getFullPathName(), nullptr);
        sung.appendChild (take, nullptr);
    }
    sung.setProperty (IDs::take, 1, nullptr);

    auto chords = addItem (keys, {}, 2.0, 12.0, "acordes");
    chords.setProperty (IDs::kind, "midi", nullptr);
    for (int bar = 0; bar < 6; ++bar)
        for (const int pitch : { 60, 64, 67 })
        {
            juce::ValueTree note (IDs::NOTE);
            note.setProperty (IDs::pitch, pitch + (bar % 2) * 2, nullptr);
            note.setProperty (IDs::beat, bar * 4.0, nullptr);
            note.setProperty (IDs::dur, 3.5, nullptr);
            chords.appendChild (note, nullptr);
        }
    addItem (lost, rig.folder.child ("sumiu.wav").getFullPathName(), 1.0, 6.0, "sumiu");
    rig.main.getEditState().selectedItemIds = { sung.getProperty (IDs::id).toString() };
    rig.main.getEditState().selTrack = voice.getProperty (IDs::id).toString();
    rig.main.getEditState().sendSynchronousChangeMessage();

    rig.main.setSize (1800, 1000);
    rig.main.zoomToFit();
    // The canvas sits right of the track headers, inside the arrange area.
    const auto area = rig.main.getArrangeArea();
    const auto arrange = rig.main.getLocalArea (&rig.main.getTimeline(), rig.main.getTimeline().getLocalBounds());
    ASSERT_TRUE (area.contains (arrange));
    ASSERT_EQ (arrange.getX(), area.getX() + 350 + 6);

    const auto image = rig.main.createComponentSnapshot (rig.main.getLocalBounds(), true, 1.0f);
    keepForLooking ("ORVAN_KEEP_SNAPSHOT", image, rig.session.getProject());

    // The rows in the arrange area, 80 px each below the 78-px band.
    const auto row = [&] (int index)
    {
        return juce::Rectangle<int> (arrange.getX(), arrange.getY() + TimelineGeometry::headerHeight + 80 * index,
                                     arrange.getWidth(), 80);
    };
    // Waveforms give a rich drums row; the missing file's row shows the danger colour.
    EXPECT_GT (colourVariety (image, row (0)), 40);
    EXPECT_GT (colourVariety (image, row (2)), 8);
    int danger = 0;
    for (int y = row (3).getY(); y < row (3).getBottom(); ++y)
        for (int x = row (3).getX(); x < row (3).getRight(); ++x)
            if (image.getPixelAt (x, y) == Palette::danger)
                ++danger;
    EXPECT_GT (danger, 10);
    // Each track's header shows its name in the column left of its row.
    const auto headerColumn = [&] (int index)
    {
        return juce::Rectangle<int> (area.getX(), row (index).getY(), 350, 80);
    };
    for (int i = 0; i < 4; ++i)
        EXPECT_GT (colourVariety (image, headerColumn (i)), 12) << i;
    // The ruler band holds bar numbers.
    EXPECT_GT (colourVariety (image, { arrange.getX(), arrange.getY() + 22, arrange.getWidth(), 40 }), 8);
}

// The whole arrange page at 1800 x 1000 on a project with a folder of two
// tracks, a track with its volume envelope lane shown, two markers, a region
// and a tempo change: the toolbar over the headers, indented children, the
// envelope lane under its track's row on both sides, and the marker, region
// and tempo lanes above the rows.
TEST (Snapshot, TheArrangePageShowsFoldersEnvelopesMarkersRegionsAndTempo)
{
    shelltest::ShellRig rig;
    const auto loop = rig.folder.child ("bateria.wav");
    ASSERT_TRUE (writeBursts (loop, 8.0));

    auto band = orvantest::addTrack (rig.session, "Banda", false);
    auto drums = orvantest::addTrack (rig.session, "Bateria", false);
    auto bass = orvantest::addTrack (rig.session, "Baixo", false);
    auto voice = orvantest::addTrack (rig.session, "Voz", false);
    for (auto child : { drums, bass })
        child.setProperty (IDs::parent, band[IDs::id], nullptr);
    addItem (drums, loop.getFullPathName(), 0.0, 8.0, "bateria");
    addItem (drums, loop.getFullPathName(), 8.0, 8.0, "bateria");
    addItem (bass, loop.getFullPathName(), 4.0, 12.0, "baixo");
    addItem (voice, loop.getFullPathName(), 4.0, 10.0, "voz");

    auto envelope = rig.session.getEnvelope (voice, "volume", true);
    ASSERT_TRUE (envelope.isValid());
    for (const auto& [time, gain] : { std::pair { 4.0, 0.25f }, std::pair { 9.0, 1.6f },
                                      std::pair { 15.0, 0.5f } })
        addEnvelopePoint (envelope, time, gain, nullptr);
    rig.session.addRegion (0.0, 4.0, "Intro");
    rig.session.addMarker (4.0, "Verso");
    rig.session.addMarker (12.0, utf8 ("Refrão"));
    rig.session.addTempoChange (16.0, 140.0, 4, 4);

    auto& edit = rig.main.getEditState();
    edit.selTrack = voice[IDs::id].toString();
    edit.sendSynchronousChangeMessage();
    rig.main.setSize (1800, 1000);
    rig.main.zoomToFit();

    auto* page = dynamic_cast<ArrangeView*> (rig.main.getTimeline().getParentComponent());
    ASSERT_NE (page, nullptr);
    const auto image = rig.main.createComponentSnapshot (rig.main.getLocalBounds(), true, 1.0f);
    keepForLooking ("ORVAN_KEEP_ARRANGE_SNAPSHOT", image, rig.session.getProject());

    const auto area = rig.main.getArrangeArea();
    const auto canvas = rig.main.getLocalArea (&rig.main.getTimeline(), rig.main.getTimeline().getLocalBounds());
    const auto xOf = [&] (double t) { return canvas.getX() + (int) ((t - edit.viewStart) * edit.pps); };

    // Toolbar: two rows of icons and the grid pill over the headers.
    EXPECT_GT (colourVariety (image, { area.getX() + 10, area.getY() + 6, 9 * 30, 30 }), 12);
    EXPECT_GT (colourVariety (image, { area.getX() + 10, area.getY() + 42, 7 * 30, 30 }), 12);
    EXPECT_GT (colourVariety (image, { area.getX() + 226, area.getY() + 42, 104, 30 }), 6);

    // Rows: 80 px each, the voice track 56 px more for its envelope lane, the
    // headers beside them, the folder's children indented.
    const auto& headers = page->getHeaders();
    ASSERT_EQ (headers.size(), 4);
    const int tops[] = { 0, 80, 160, 240 };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (headers[i]->getY(), TimelineGeometry::headerHeight + tops[i]) << i;
    EXPECT_EQ (headers[3]->getHeight(), 80 + 56);
    EXPECT_TRUE (headers[0]->folderButton.isVisible());
    for (const int child : { 1, 2 })
        EXPECT_EQ (headers[child]->armButton.getX(), headers[3]->armButton.getX() + 12) << child;

    // The envelope lane holds its curve and points under the voice row.
    const juce::Rectangle<int> lane (xOf (0.5), canvas.getY() + TimelineGeometry::headerHeight + 320,
                                     xOf (15.0) - xOf (0.5), 56);
    EXPECT_GT (colourVariety (image, lane), 8);

    // Marker lane: the region's box and both markers; tempo lane: the change.
    EXPECT_GT (colourVariety (image, { xOf (0.0), canvas.getY(), xOf (4.0) - xOf (0.0), 22 }), 6);
    for (const double t : { 4.0, 12.0 })
        EXPECT_GT (colourVariety (image, { xOf (t), canvas.getY(), 40, 22 }), 4) << t;
    EXPECT_GT (colourVariety (image, { xOf (16.0), canvas.getY() + 62, 50, 16 }), 4);
}
