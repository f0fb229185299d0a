#pragma once

#include "OrvanJuce.h"
#include "ui/CommandContext.h"

#include <functional>

class TempoMap;
class TransportCommands;
class TimeSelectionCommands;

// The bodies of the second command block that work on the project, the
// EditState and the transport: pause, go-to, bars, track heights, several
// tracks, folders, takes, colours, envelopes, track selection and item
// moves. Prompts go through the injected askText, whose callback runs only
// on "OK". Message thread.
class ExtraCommands
{
public:
    // A one-line prompt: title, initial text, message, and the callback that
    // receives the text entered when "OK" is pressed.
    using AskText = std::function<void (const juce::String& title, const juce::String& initial,
                                        const juce::String& message, std::function<void (juce::String)> onOk)>;

    ExtraCommands (CommandContext context, TransportCommands& transport, TimeSelectionCommands& timeSelection,
                   AskText askText);

    void pause();
    void goToEditCursor();
    void insertNamedMarker();
    void insertTracks();
    void insertTrackAt (bool first);
    void removeTrack();
    void newFolderTrack();
    void cropToActiveTake();
    void deleteActiveTake();
    void previousTake();
    void explodeTakes();
    void quantizeItems();
    // Random colours (random) or no colour property (default) on the selected items.
    void colourItems (bool random);
    // A random colour or the default colour of its index on the selected track.
    void colourTrack (bool random);
    void goTo();
    void stepBar (bool next);
    void zoomToSelectedItems();
    void zoomToTimeSelection();
    // Every track's height times the factor; factor 0 sets the minimum height.
    void scaleTrackHeights (double factor);
    void selectTrackStep (int step);
    void toggleEnvelope (const juce::String& param);
    void clearEnvelopes();
    void moveItemsByPrompt();
    void nudgeItemsByGrid (bool right);

    // The edit cursor and engine position go to t, the view scrolls when t
    // is off screen; then the change message.
    void setCursorAndReveal (double t);
    // The timeline shows a to b with 2 % margins; nothing when a >= b.
    void zoomToRange (double a, double b);

    // Seed of the colour commands' random numbers; unset: a random seed.
    void setRandomSeed (juce::int64 seed) { seed_ = seed; seeded = true; }

    //==============================================================================
    // The go-to answer in seconds, never negative: bars.beats.hundredths
    // ("9.3.50"), m:ss ("1:30") or seconds ("9.5", "9,5"); no number reads as 0.
    static double parseGoTo (const juce::String& text, const TempoMap& map);
    // The several-tracks answer as a count 1 ... 128.
    static int trackCount (const juce::String& text);
    // A height times the factor, halves to even, within 34 ... 400.
    static int scaledHeight (int height, double factor);
    // The bar (0-based) that next or previous bar goes to from a fractional bar.
    static int barTarget (double bars, bool next);
    // The colour of the colour commands from three draws of the random.
    static juce::Colour randomColour (juce::Random& random);

private:
    juce::ValueTree selectedTrack() const;
    int selectedTrackIndex() const;
    double gridStepBeats (const TempoMap& map) const;
    juce::Random makeRandom() const;

    CommandContext context;
    TransportCommands& transport;
    TimeSelectionCommands& timeSelection;
    AskText askText;
    juce::int64 seed_ = 0;
    bool seeded = false;
};
