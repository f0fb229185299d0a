/*
 * Gives the code that reads or writes the project tree one shared constant per node type and
 * property name, so a lookup never depends on retyping a text. The constants are inline, so the
 * files that include this header share the same objects, and juce::Identifier compares pooled text
 * by address, which keeps the frequent hasType and getProperty calls cheap. Nothing here ties a
 * property to a node type or gives it a default: the code that reads a property decides both.
 */
#pragma once

#include "engine/EngineIdentifiers.h"

#include <juce_core/juce_core.h>

// The node types and property names of the project tree. Their texts are the
// project file format: never change one. The few the engine reads itself are
// in engine/EngineIdentifiers.h, in the same namespace.
namespace IDs
{
// Node types
inline const juce::Identifier PROJECT { "PROJECT" };
inline const juce::Identifier TRACKS { "TRACKS" };
inline const juce::Identifier TRACK { "TRACK" };
inline const juce::Identifier ITEM { "ITEM" };
// A child of an ITEM; takes are numbered from 0 among the TAKE children alone, so notes or other
// children in between do not shift the numbers.
inline const juce::Identifier TAKE { "TAKE" };
inline const juce::Identifier MASTER { "MASTER" };
inline const juce::Identifier MARKERS { "MARKERS" };
inline const juce::Identifier MARKER { "MARKER" };
inline const juce::Identifier REGION { "REGION" };
inline const juce::Identifier FXCHAIN { "FXCHAIN" };
inline const juce::Identifier FX { "FX" };
inline const juce::Identifier SENDS { "SENDS" };
inline const juce::Identifier SEND { "SEND" };
inline const juce::Identifier ENVELOPES { "ENVELOPES" };
inline const juce::Identifier ENVELOPE { "ENVELOPE" };
inline const juce::Identifier POINT { "POINT" };
inline const juce::Identifier NOTE { "NOTE" };
inline const juce::Identifier CC { "CC" };
inline const juce::Identifier FROZEN { "FROZEN" };

// Property names
inline const juce::Identifier formatVersion { "formatVersion" };
inline const juce::Identifier metronome { "metronome" };
inline const juce::Identifier recordFolder { "recordFolder" };
// The clip cache accepts only a non-empty string here; an item whose id is of another type is read
// afresh for each clip.
inline const juce::Identifier id { "id" };
inline const juce::Identifier name { "name" };
inline const juce::Identifier colour { "colour" };
inline const juce::Identifier volume { "volume" };
inline const juce::Identifier pan { "pan" };
inline const juce::Identifier mute { "mute" };
inline const juce::Identifier solo { "solo" };
inline const juce::Identifier height { "height" };
inline const juce::Identifier armed { "armed" };
inline const juce::Identifier monitor { "monitor" };
inline const juce::Identifier input { "input" };
inline const juce::Identifier inputStereo { "inputStereo" };
inline const juce::Identifier inputType { "inputType" };
inline const juce::Identifier parent { "parent" };
inline const juce::Identifier masterSend { "masterSend" };
inline const juce::Identifier collapsed { "collapsed" };
inline const juce::Identifier frozen { "frozen" };
inline const juce::Identifier hideTcp { "hideTcp" };
inline const juce::Identifier hideMixer { "hideMixer" };
inline const juce::Identifier trackGroup { "trackGroup" };
inline const juce::Identifier hwOut { "hwOut" };
inline const juce::Identifier phaseInvert { "phaseInvert" };
inline const juce::Identifier outSide { "outSide" };
inline const juce::Identifier midiInDevice { "midiInDevice" };
inline const juce::Identifier midiInChannel { "midiInChannel" };
inline const juce::Identifier midiOutDevice { "midiOutDevice" };
inline const juce::Identifier midiOutChannel { "midiOutChannel" };
inline const juce::Identifier automode { "automode" };
inline const juce::Identifier mono { "mono" };
// On an ITEM, "midi" marks a MIDI item and other texts, including a missing one, count as audio;
// on an FX, "plugin" marks one that is not built in.
inline const juce::Identifier kind { "kind" };
// Absolute while in memory: the clip reader loads nothing from a relative path.
inline const juce::Identifier file { "file" };
inline const juce::Identifier length { "length" };
inline const juce::Identifier gain { "gain" };
inline const juce::Identifier fadeIn { "fadeIn" };
inline const juce::Identifier fadeOut { "fadeOut" };
inline const juce::Identifier fadeInShape { "fadeInShape" };
inline const juce::Identifier fadeOutShape { "fadeOutShape" };
inline const juce::Identifier itemMute { "itemMute" };
// Read as 1 when missing and limited to 0.05..20 before use.
inline const juce::Identifier rate { "rate" };
inline const juce::Identifier semitones { "semitones" };
// Missing means true, so a rate other than 1 then needs a processed copy.
inline const juce::Identifier preservePitch { "preservePitch" };
inline const juce::Identifier take { "take" };
inline const juce::Identifier group { "group" };
inline const juce::Identifier locked { "locked" };
inline const juce::Identifier reversedFrom { "reversedFrom" };
inline const juce::Identifier pitch { "pitch" };
inline const juce::Identifier beat { "beat" };
inline const juce::Identifier dur { "dur" };
inline const juce::Identifier vel { "vel" };
// 0..127 for a controller, 128 for pitch bend and 129 for channel pressure.
inline const juce::Identifier ctrl { "ctrl" };
inline const juce::Identifier value { "value" };
inline const juce::Identifier end { "end" };
inline const juce::Identifier type { "type" };
inline const juce::Identifier desc { "desc" };
inline const juce::Identifier bypass { "bypass" };
// For a built-in effect, the processor's state as text in the encoding of juce::MemoryBlock.
inline const juce::Identifier state { "state" };
// What an envelope drives: "volume", "pan", "send:" with an id, or "fx:" with an id and an index.
inline const juce::Identifier target { "target" };
inline const juce::Identifier pre { "pre" };
inline const juce::Identifier sidechain { "sidechain" };
inline const juce::Identifier param { "param" };
inline const juce::Identifier visible { "visible" };
inline const juce::Identifier active { "active" };
inline const juce::Identifier shape { "shape" };
} // namespace IDs
