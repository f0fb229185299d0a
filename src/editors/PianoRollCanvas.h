#pragma once

#include "OrvanJuce.h"
#include "editors/PianoRollEdits.h"
#include "editors/PianoRollView.h"

class Session;

// The editing surface of the piano roll for one MIDI item: 128 pitch rows
// with a keyboard at the left and, at the bottom, a lane of the notes'
// velocities or of one controller's events. Edits go straight to the item's
// NOTE and CC children through the Session's undo manager, one named
// transaction per gesture, so playback and the other views follow by
// themselves. Message thread only.
class PianoRollCanvas : public juce::Component,
                        public juce::SettableTooltipClient,
                        private juce::ValueTree::Listener
{
public:
    PianoRollCanvas (Session& session, juce::ValueTree item);
    ~PianoRollCanvas() override;

    enum class DragMode { none, move, resize, velocity, select, drawController };

    const juce::ValueTree& getItem() const noexcept          { return item; }
    PianoRollView& getView() noexcept                         { return view; }

    // Grid step in beats (> 0) used by inserting, dragging, quantising and drawing.
    void setGridBeats (double beats);
    double getGridBeats() const noexcept                      { return gridBeats; }

    // -1 shows velocities; 0 ... 127, 128 (pitch bend) or 129 (aftertouch) a controller.
    void setLaneController (int controller);
    int getLaneController() const noexcept                    { return laneController; }

    double getNewNoteLength() const noexcept                  { return newNoteLength; }
    const juce::Array<juce::ValueTree>& getSelection() const  { return selection; }
    DragMode getDragMode() const noexcept                     { return dragMode; }

    // The last NOTE of the item whose bounds hold the point (later notes lie
    // on top); invalid when none does.
    juce::ValueTree noteAt (juce::Point<float> position) const;
    juce::Rectangle<float> noteBounds (const juce::ValueTree& note) const;

    // The note operations of the keys and the toolbar.
    void deleteSelected();
    void selectAll();
    void transposeSelected (int semitones);
    void quantizeNotes (float strength, float swing);
    void humanizeNotes (double timeAmount, int velocityAmount);
    void drawControllerAt (const juce::MouseEvent& e);

    void paint (juce::Graphics& g) override;
    void paintControllerLane (juce::Graphics& g, juce::Rectangle<int> lane);

    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override   { repaint(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override               { repaint(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override        { repaint(); }

    juce::UndoManager* undoManager() const;
    void beginTransaction (const juce::String& name);
    void deleteNote (juce::ValueTree note);
    void dragVelocity (const juce::MouseEvent& e);
    void paintRows (juce::Graphics& g, int noteAreaHeight);
    void paintGrid (juce::Graphics& g, int noteAreaHeight);
    void paintNotes (juce::Graphics& g, int noteAreaHeight);
    void paintKeyboard (juce::Graphics& g, int noteAreaHeight);
    void paintVelocities (juce::Graphics& g);

    Session& session;
    juce::ValueTree item;
    PianoRollView view;
    double gridBeats = 0.25;
    double newNoteLength = 1.0;
    int laneController = -1;
    PianoRollEdits::ControllerStroke stroke;
    juce::Array<juce::ValueTree> selection;
    std::vector<PianoRollEdits::NoteSnapshot> dragSnapshot;
    DragMode dragMode = DragMode::none;
    juce::Point<float> mouseDownPos;
    juce::Rectangle<float> lassoRect;
    juce::Random random;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoRollCanvas)
};
