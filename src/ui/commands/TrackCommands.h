#pragma once

#include "OrvanJuce.h"
#include "ui/commands/CommandContext.h"

class RandomColours;

// The commands on the track list and the selected track: several tracks at
// once, first and last, folders, removal, colours, heights, stepping the
// selection and the volume and pan envelopes. Prompts go through the
// context's askText, whose callback runs only on "OK". Message thread.
class TrackCommands
{
public:
    // The random colours are shared with the item commands.
    TrackCommands (CommandContext context, RandomColours& colours);

    void insertTracks();
    void insertTrackAt (bool first);
    void removeTrack();
    void newFolderTrack();
    // A random colour or the default colour of its index on the selected track.
    void colourTrack (bool random);
    // Every track's height times the factor; factor 0 sets the minimum height.
    void scaleTrackHeights (double factor);
    void selectTrackStep (int step);
    void toggleEnvelope (const juce::String& param);
    void clearEnvelopes();

    // The several-tracks answer as a count 1 ... 128.
    static int trackCount (const juce::String& text);
    // A height times the factor, halves to even, within 34 ... 400.
    static int scaledHeight (int height, double factor);

private:
    juce::ValueTree selectedTrack() const;
    int selectedTrackIndex() const;

    CommandContext context;
    RandomColours& colours;
};
