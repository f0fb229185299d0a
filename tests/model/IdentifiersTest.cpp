#include "TestSupport.h"
#include "model/Identifiers.h"

// The identifier texts are the project file format: a typo here silently makes
// every saved project unreadable by older or newer builds.
TEST (Identifiers, TextsAreTheFileFormat)
{
    const std::vector<std::pair<juce::Identifier, const char*>> table {
        { IDs::PROJECT, "PROJECT" },   { IDs::TRACKS, "TRACKS" },       { IDs::TRACK, "TRACK" },
        { IDs::ITEM, "ITEM" },         { IDs::TAKE, "TAKE" },           { IDs::MASTER, "MASTER" },
        { IDs::MARKERS, "MARKERS" },   { IDs::MARKER, "MARKER" },       { IDs::REGION, "REGION" },
        { IDs::FXCHAIN, "FXCHAIN" },   { IDs::FX, "FX" },               { IDs::SENDS, "SENDS" },
        { IDs::SEND, "SEND" },         { IDs::ENVELOPES, "ENVELOPES" }, { IDs::ENVELOPE, "ENVELOPE" },
        { IDs::POINT, "POINT" },       { IDs::NOTE, "NOTE" },           { IDs::CC, "CC" },
        { IDs::FROZEN, "FROZEN" },     { IDs::TEMPOMAP, "TEMPOMAP" },   { IDs::TEMPO, "TEMPO" },
        { IDs::formatVersion, "formatVersion" }, { IDs::timeSigNum, "timeSigNum" },
        { IDs::timeSigDen, "timeSigDen" },       { IDs::inputStereo, "inputStereo" },
        { IDs::masterSend, "masterSend" },       { IDs::hideTcp, "hideTcp" },
        { IDs::trackGroup, "trackGroup" },       { IDs::phaseInvert, "phaseInvert" },
        { IDs::midiInDevice, "midiInDevice" },   { IDs::midiOutChannel, "midiOutChannel" },
        { IDs::fadeInShape, "fadeInShape" },     { IDs::itemMute, "itemMute" },
        { IDs::preservePitch, "preservePitch" }, { IDs::reversedFrom, "reversedFrom" },
        { IDs::automode, "automode" },           { IDs::sidechain, "sidechain" },
    };
    for (auto& [id, text] : table)
        EXPECT_EQ (id.toString(), juce::String (text));
}
