/*
 * Pins the text of the project's tree identifiers by comparing each constant with a literal
 * spelled out by hand. One table drives the whole test: its size is checked first, then a single
 * pass compares each row and collects the texts the constants really hold, and the size of that
 * collection shows at the end whether two rows share a text. The checks are non-fatal, so one run
 * reports each row that differs.
 */
#include "TestSupport.h"
#include "model/Identifiers.h"

#include <set>

// The identifier texts are the project file format: a typo here silently makes
// every saved project unreadable by older or newer builds.
TEST (Identifiers, TextsAreTheFileFormat)
{
    // The literals are typed out instead of being derived from the constants, so a changed
    // constant can't carry its expected value along with it. Case counts: TAKE and take, or FROZEN
    // and frozen, are separate rows with separate texts. Row order and grouping have no effect on
    // the result.
    const std::vector<std::pair<juce::Identifier, const char*>> table {
        // node types
        { IDs::PROJECT, "PROJECT" },   { IDs::TRACKS, "TRACKS" },       { IDs::TRACK, "TRACK" },
        { IDs::ITEM, "ITEM" },         { IDs::TAKE, "TAKE" },           { IDs::MASTER, "MASTER" },
        { IDs::MARKERS, "MARKERS" },   { IDs::MARKER, "MARKER" },       { IDs::REGION, "REGION" },
        { IDs::FXCHAIN, "FXCHAIN" },   { IDs::FX, "FX" },               { IDs::SENDS, "SENDS" },
        { IDs::SEND, "SEND" },         { IDs::ENVELOPES, "ENVELOPES" }, { IDs::ENVELOPE, "ENVELOPE" },
        { IDs::POINT, "POINT" },       { IDs::NOTE, "NOTE" },           { IDs::CC, "CC" },
        { IDs::FROZEN, "FROZEN" },     { IDs::TEMPOMAP, "TEMPOMAP" },   { IDs::TEMPO, "TEMPO" },
        // project and tempo
        { IDs::formatVersion, "formatVersion" }, { IDs::bpm, "bpm" },
        { IDs::timeSigNum, "timeSigNum" },       { IDs::timeSigDen, "timeSigDen" },
        { IDs::time, "time" },                   { IDs::metronome, "metronome" },
        { IDs::recordFolder, "recordFolder" },
        // shared
        { IDs::id, "id" },         { IDs::name, "name" }, { IDs::colour, "colour" },
        { IDs::volume, "volume" }, { IDs::pan, "pan" },   { IDs::mute, "mute" },
        // tracks and master
        { IDs::solo, "solo" },                   { IDs::height, "height" },
        { IDs::armed, "armed" },                 { IDs::monitor, "monitor" },
        { IDs::input, "input" },                 { IDs::inputStereo, "inputStereo" },
        { IDs::inputType, "inputType" },         { IDs::parent, "parent" },
        { IDs::masterSend, "masterSend" },       { IDs::collapsed, "collapsed" },
        { IDs::frozen, "frozen" },               { IDs::hideTcp, "hideTcp" },
        { IDs::hideMixer, "hideMixer" },         { IDs::trackGroup, "trackGroup" },
        { IDs::hwOut, "hwOut" },                 { IDs::phaseInvert, "phaseInvert" },
        { IDs::outSide, "outSide" },             { IDs::midiInDevice, "midiInDevice" },
        { IDs::midiInChannel, "midiInChannel" }, { IDs::midiOutDevice, "midiOutDevice" },
        { IDs::midiOutChannel, "midiOutChannel" }, { IDs::automode, "automode" },
        { IDs::mono, "mono" },
        // items and takes
        { IDs::kind, "kind" },                   { IDs::file, "file" },
        { IDs::start, "start" },                 { IDs::length, "length" },
        { IDs::offset, "offset" },               { IDs::gain, "gain" },
        { IDs::fadeIn, "fadeIn" },               { IDs::fadeOut, "fadeOut" },
        { IDs::fadeInShape, "fadeInShape" },     { IDs::fadeOutShape, "fadeOutShape" },
        { IDs::itemMute, "itemMute" },           { IDs::rate, "rate" },
        { IDs::semitones, "semitones" },         { IDs::preservePitch, "preservePitch" },
        { IDs::take, "take" },                   { IDs::group, "group" },
        { IDs::locked, "locked" },               { IDs::reversedFrom, "reversedFrom" },
        // MIDI events, regions
        { IDs::pitch, "pitch" }, { IDs::beat, "beat" }, { IDs::dur, "dur" },
        { IDs::vel, "vel" },     { IDs::ctrl, "ctrl" }, { IDs::value, "value" },
        { IDs::end, "end" },
        // effects and sends
        { IDs::type, "type" },     { IDs::desc, "desc" },  { IDs::bypass, "bypass" },
        { IDs::state, "state" },   { IDs::target, "target" }, { IDs::pre, "pre" },
        { IDs::sidechain, "sidechain" },
        // envelopes
        { IDs::param, "param" },   { IDs::visible, "visible" }, { IDs::active, "active" },
        { IDs::shape, "shape" },
    };

    // Counts table rows, so a row lost in an edit fails here even though the remaining ones still
    // match. Adding or removing a row means changing this number too.
    EXPECT_EQ (table.size(), 93u);

    std::set<juce::String> distinct;
    for (auto& [id, text] : table)
    {
        EXPECT_EQ (id.toString(), juce::String (text));
        // Stores the constant's own text, not the expected literal, so that a clash between
        // constants shows up. Were IDs::gain to hold "volume", the set would end with 92 entries
        // against 93 rows.
        distinct.insert (id.toString());
    }
    // A set drops repeats, so equal sizes mean that no two rows share a text, including a constant
    // listed twice by mistake.
    EXPECT_EQ (distinct.size(), table.size());
}
