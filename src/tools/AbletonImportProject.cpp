/*
 * Builds a project from the XML tree of a Live set and writes the report shown afterwards.
 * importLiveSet validates the set, reads tempo and signature from the master mixer, replaces the
 * project and hands the tree to an Importer, which adds tracks with their clips and then the
 * locators. Beats become seconds with the one tempo that was read, except a warped clip's place in
 * its sample, which goes through the clip's own markers when it has enough of them. Counts,
 * missing files and notes gather in the Result.
 */
#include "tools/AbletonImport.h"

#include "model/Identifiers.h"
#include "model/Session.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace AbletonImport
{
namespace
{
double finiteAttribute (const juce::XmlElement& element, const juce::String& name, double defaultValue)
{
    const auto value = element.getDoubleAttribute (name, defaultValue);
    return std::isfinite (value) ? value : 0.0;
}

const juce::XmlElement* masterMixer (const juce::XmlElement& liveSet)
{
    // This mixer counts only when it has a "Tempo"; otherwise the other layout is tried, and a
    // null from there passes through the path helpers, which then lead to 120 BPM and 4/4.
    if (const auto* mixer = childAtPath (&liveSet, "MasterTrack/DeviceChain/Mixer"))
        if (mixer->getChildByName ("Tempo") != nullptr)
            return mixer;

    return childAtPath (&liveSet, "MasterTrack/MasterChain/Mixer");
}

double tempoOf (const juce::XmlElement* mixer)
{
    const auto bpm = automatableNumber (childAtPath (mixer, "Tempo"), 120.0);
    // Values outside 1 to 999 become 120 instead of being clamped, so dividing 60 by the tempo
    // never meets zero.
    return bpm >= 1.0 && bpm <= 999.0 ? bpm : 120.0;
}

// The set stores a signature as one number: 99 numerators per power of two of
// the denominator.
std::pair<int, int> signatureOf (const juce::XmlElement* mixer)
{
    const auto value = automatableText (childAtPath (mixer, "TimeSignature"));

    if (value.isEmpty())
        return {4, 4};

    // 201 gives q 2 and r 3, so 4/4; 302 gives q 3 and r 5, so 6/8. Division rounds toward zero,
    // so a negative value leaves r at 0 or below, and the numerator then comes out as 1.
    const auto v = value.getIntValue();
    const auto q = v / 99;
    const auto r = v - 99 * q;
    const auto numerator = r < 0 ? 1 : std::min (r + 1, 99);
    const auto exponent = q < 0 ? 0 : std::min (q, 6);
    return {numerator, 1 << exponent};
}

// Carries the import through one set, with references to the session and the result, which must
// outlive it. The result's liveSet has to be set beforehand, since the sample folder comes from
// it. addNotes reports counters that addTracks fills and so has to follow it.
class Importer
{
public:
    Importer (Session& s, Result& r, double tempo)
        : session (s), result (r), undo (s.getUndoManager()), bpm (tempo), secondsPerBeat (60.0 / tempo),
          setFolder (r.liveSet.getParentDirectory())
    {
    }

    // Goes in the set's order, which the group lookup in addTrack depends on; elements with other
    // tags are skipped.
    void addTracks (const juce::XmlElement& tracks)
    {
        for (const auto* element : tracks.getChildIterator())
            if (element->hasTagName ("AudioTrack") || element->hasTagName ("GroupTrack") ||
                element->hasTagName ("MidiTrack"))
                addTrack (*element);
    }

    void addLocators (const juce::XmlElement& liveSet)
    {
        const auto* locators = childAtPath (&liveSet, "Locators/Locators");

        if (locators == nullptr)
            return;

        std::vector<std::pair<double, juce::String>> pairs;

        for (const auto* locator : locators->getChildWithTagNameIterator ("Locator"))
            pairs.emplace_back (numberAtPath (locator, "Time", 0.0) * secondsPerBeat,
                                valueAtPath (locator, "Name").trim());

        // Sorting makes the last pair the latest locator, which gets its own default name below;
        // the stable sort keeps the set's order at equal times.
        std::stable_sort (pairs.begin(), pairs.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

        for (size_t i = 0; i < pairs.size(); ++i)
        {
            auto name = pairs[i].second;

            if (name.isEmpty())
                name = i + 1 == pairs.size() ? "Fim" : "Marcador";

            session.addMarker (pairs[i].first, name);
            ++result.markers;
        }
    }

    void addNotes()
    {
        if (midiTracks > 0)
            result.notes.add ("Obs.: " + juce::String (midiTracks) +
                              utf8 (" trilha(s) MIDI criadas vazias (clipes MIDI do Ableton não são importados)."));

        if (warpedClips > 0)
            result.notes.add ("Obs.: " + juce::String (warpedClips) +
                              utf8 (" clipe(s) com warp foram posicionados sem esticar o áudio."));
    }

private:
    Session& session;
    Result& result;
    juce::UndoManager* undo;
    const double bpm, secondsPerBeat;
    const juce::File setFolder;
    std::map<juce::String, juce::String> groups; // the set's group Id -> our track id
    int midiTracks = 0, warpedClips = 0;

    void addTrack (const juce::XmlElement& element)
    {
        auto name = valueAtPath (&element, "Name/EffectiveName").trim();

        if (name.isEmpty())
            name = valueAtPath (&element, "Name/UserName").trim();

        auto track = session.addTrack (name, -1);
        ++result.tracks;
        const auto id = track[IDs::id].toString();

        if (element.hasTagName ("GroupTrack"))
            groups[element.getStringAttribute ("Id")] = id;

        // Only groups listed before a track are known, so membership can only
        // point backwards; a group naming its own Id would be its own folder.
        if (auto group = valueAtPath (&element, "TrackGroupId"); group.isNotEmpty() && group != "-1")
            if (const auto found = groups.find (group); found != groups.end() && found->second != id)
                track.setProperty (IDs::parent, found->second, undo);

        const auto* mixer = childAtPath (&element, "DeviceChain/Mixer");
        track.setProperty (IDs::volume, juce::jlimit (0.0, 4.0, automatableNumber (childAtPath (mixer, "Volume"), 1.0)),
                           undo);
        track.setProperty (IDs::pan, juce::jlimit (-1.0, 1.0, automatableNumber (childAtPath (mixer, "Pan"), 0.0)),
                           undo);

        if (const auto speaker = automatableText (childAtPath (mixer, "Speaker"));
            speaker.isNotEmpty() && !speaker.equalsIgnoreCase ("true"))
            track.setProperty (IDs::mute, true, undo);

        if (valueAtPath (mixer, "SoloSink").equalsIgnoreCase ("true"))
            track.setProperty (IDs::solo, true, undo);

        // Stops after the name, group and mixer values have been stored; only the clips are left
        // out.
        if (element.hasTagName ("MidiTrack"))
        {
            ++midiTracks;
            return;
        }

        if (const auto* events = childAtPath (&element, "DeviceChain/MainSequencer/Sample/ArrangerAutomation/Events"))
            for (const auto* clip : events->getChildWithTagNameIterator ("AudioClip"))
                addClip (*clip, track, name);
    }

    void addClip (const juce::XmlElement& clip, juce::ValueTree& track, const juce::String& trackName)
    {
        const auto* ref = childAtPath (&clip, "SampleRef/FileRef");
        const auto displayName = valueAtPath (ref, "Name");
        const auto file = resolveFileRef (ref, setFolder);

        // A reference that resolves to nothing gives a default File and lands here; the clip is
        // skipped and listed once under its sample name, or the track's name when it has none.
        if (!file.existsAsFile())
        {
            result.missingFiles.addIfNotAlreadyThere (displayName.isNotEmpty() ? displayName : trackName);
            return;
        }

        const auto start = finiteAttribute (clip, "Time", 0.0) * secondsPerBeat;
        const auto cs = numberAtPath (&clip, "CurrentStart", 0.0);
        // A missing "CurrentEnd" equals the start, so the length comes out as 0 and the rest of
        // the sample is used further down.
        const auto ce = numberAtPath (&clip, "CurrentEnd", cs);
        const auto ls = numberAtPath (&clip, "Loop/LoopStart", cs);
        const auto sr = numberAtPath (&clip, "Loop/StartRelative", 0.0);

        // The clip's extent on the arrangement is in beats whether or not it
        // is warped; only where it starts in the sample depends on warping.
        auto length = (ce - cs) * secondsPerBeat;
        // In beats for a warped clip, in seconds for any other, so only the warped one is
        // converted below.
        auto offset = ls + sr;

        const auto warped = boolAtPath (&clip, "IsWarped", true);

        if (warped)
            offset = warpedBeatToSeconds (clip, offset, bpm);

        juce::String why;
        auto item = session.importAudioFile (file, track, start, why);

        if (!item.isValid())
        {
            result.missingFiles.addIfNotAlreadyThere (file.getFileName() + " (" + why + ")");
            return;
        }

        // Read before the property is overwritten below: until then it is taken as the length of
        // the whole sample, which bounds both offset and length.
        const auto media = (double)item[IDs::length];
        // At least a millisecond of sound stays: in a 10 s sample an offset of 12 becomes 9.999.
        // For a sample shorter than a millisecond the offset is 0.
        offset = offset < 0.0 ? 0.0 : std::min (offset, std::max (media - 0.001, 0.0));
        const auto rest = media - offset;

        if (length <= 0.0)
            length = rest;

        item.setProperty (IDs::offset, offset, undo);
        // The clip never reaches past its sample: 16 beats at 120 BPM ask for 8 s, but a 10 s
        // sample entered at 4 s leaves 6, and 6 is stored.
        item.setProperty (IDs::length, std::min (rest, length), undo);

        if (const auto clipName = valueAtPath (&clip, "Name"); clipName.isNotEmpty())
            item.setProperty (IDs::name, clipName, undo);

        if (const auto volume = numberAtPath (&clip, "SampleVolume", 1.0); std::abs (volume - 1.0) > 1.0e-6)
            item.setProperty (IDs::gain, juce::jlimit (0.0, 4.0, volume), undo);

        ++result.clips;

        // The note tells how many placed clips lost their stretching.
        if (warped)
            ++warpedClips;
    }
};
} // namespace

//==============================================================================
bool importLiveSet (Session& session, const juce::File& opened, Result& result, juce::String& error)
{
    result = Result();
    result.liveSet = findLiveSet (opened);

    if (!result.liveSet.existsAsFile())
    {
        error = opened.hasFileExtension (".cfg")
                    ? utf8 ("O arquivo .cfg do Ableton guarda só informações do projeto (data e versão).\n"
                            "As trilhas ficam no Live Set (.als), mas não há nenhum .als nesta pasta:\n") +
                          opened.getParentDirectory().getFullPathName()
                    : utf8 ("Nenhum Live Set do Ableton (.als) encontrado em ") + opened.getFullPathName();
        return false;
    }

    const auto root = readLiveSet (result.liveSet, error);

    if (root == nullptr)
        return false;

    const auto* liveSet = root->getChildByName ("LiveSet");

    if (liveSet == nullptr)
    {
        error = utf8 ("Live Set sem conteúdo: ") + result.liveSet.getFileName();
        return false;
    }

    // Everything that can refuse the set is checked before the tab's project
    // and its history are replaced.
    const auto* tracks = liveSet->getChildByName ("Tracks");

    if (tracks == nullptr)
    {
        error = utf8 ("O Live Set não tem trilhas.");
        return false;
    }

    const auto* mixer = masterMixer (*liveSet);
    const auto bpm = tempoOf (mixer);
    const auto [numerator, denominator] = signatureOf (mixer);

    // One event is just the fixed value that automatableText may read; a second one means that the
    // tempo can change.
    if (const auto* events = childAtPath (mixer, "Tempo/ArrangerAutomation/Events");
        events != nullptr && events->getNumChildElements() > 1)
        result.notes.add (
            utf8 ("Obs.: a automação de andamento do Ableton não foi importada (usado o andamento inicial)."));

    result.bpm = bpm;
    // From here the old project is gone, and no later step returns false.
    session.newProject();
    session.addTempoChange (0.0, bpm, numerator, denominator);

    Importer importer (session, result, bpm);
    importer.addTracks (*tracks);
    importer.addLocators (*liveSet);
    importer.addNotes();

    // Comes last because the edits above went through this manager; otherwise the user could undo
    // parts of the import.
    session.getUndoManager()->clearUndoHistory();
    return true;
}

double warpedBeatToSeconds (const juce::XmlElement& audioClip, double beat, double bpm)
{
    std::vector<std::pair<double, double>> markers;

    if (const auto* list = audioClip.getChildByName ("WarpMarkers"))
        for (const auto* marker : list->getChildWithTagNameIterator ("WarpMarker"))
            markers.emplace_back (finiteAttribute (*marker, "BeatTime", 0.0),
                                  finiteAttribute (*marker, "SecTime", 0.0));

    if (markers.size() < 2)
        return beat * 60.0 / bpm;

    std::sort (markers.begin(), markers.end());

    size_t i = 1;

    // Picks the segment that holds the beat, or the first or last one when it lies outside. With
    // markers (0, 0), (4, 2) and (8, 6), beat 6 stops at the second segment and gives 2 + 4 * 2 /
    // 4 = 4 s; beat 10 uses the same segment and gives 8 s.
    while (i + 1 < markers.size() && beat > markers[i].first)
        ++i;

    const auto [b0, s0] = markers[i - 1];
    const auto [b1, s1] = markers[i];
    // Markers on the same beat would divide by zero, so the smaller of their times is returned.
    return b1 - b0 > 1.0e-9 ? s0 + (s1 - s0) * (beat - b0) / (b1 - b0) : s0;
}

//==============================================================================
juce::String Result::summary() const
{
    // "97.50" becomes "97.5" and "120.00" becomes "120"; the point ends the first trim, so zeros
    // before it survive.
    const auto tempo = juce::String (bpm, 2).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

    auto out = utf8 ("Sessão do Ableton importada: ") + liveSet.getFileName() + "\n" + juce::String (tracks) +
               " trilhas, " + juce::String (clips) + " clipes, " + juce::String (markers) + " marcadores, " + tempo +
               " BPM.";

    if (!missingFiles.isEmpty())
    {
        out << "\n\n" << utf8 ("Arquivos não encontrados:") << "\n";

        for (int i = 0; i < std::min (12, missingFiles.size()); ++i)
            out << "  " << missingFiles[i] << "\n";

        if (missingFiles.size() > 12)
            out << "  ... (+" << (missingFiles.size() - 12) << ")\n";
    }

    for (const auto& note : notes)
        out << "\n" << note;

    return out;
}
} // namespace AbletonImport
