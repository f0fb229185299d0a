#pragma once

#include "OrvanJuce.h"

// The program's own small vector pictures, drawn in code so they scale with
// the layout and take the theme's colours. Message thread (any thread that
// owns the graphics context).
namespace Icons
{
enum Id : int
{
    newProject = 1,
    openProject,
    saveProject,
    projectSettings,
    undo,
    redo,
    metronome,
    loop,
    dashedBox,
    autoCrossfade,
    itemGrouping,
    showGrid,
    branch,
    snapToGrid,
    ripple,
    itemLock,
    followPlayback,
    goToStart,
    goToEnd,
    record,
    play,
    stop,
    pause,
    mono,
    power,
    automation,
    speaker,
    folder,
    addTrack,
    minus,
    logo,
    importMedia,
};

constexpr int firstId = newProject;
constexpr int lastId = importMedia;

// Paints the picture into the square of the area's shorter side, centred in
// the area, in one colour (the logo keeps its own three) with the stroke
// width in pixels. An id outside firstId..lastId paints nothing.
void draw (juce::Graphics& g, int id, juce::Rectangle<float> area, juce::Colour colour, float strokeWidth);
} // namespace Icons
