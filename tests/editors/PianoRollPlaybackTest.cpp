/*
 * Follows one click from the canvas to the graph handed to the engine: it inserts a note, which is
 * then transposed, and pending messages are run before the graph is read.
 */
#include "PianoRollTestSupport.h"
#include "editors/PianoRollCanvas.h"

// Edits in the roll reach what plays: the session rebuilds the graph from the
// item's notes after each change.
TEST (PianoRollPlayback, EditedNotesArePlayed)
{
    PianoRollFixture f;
    PianoRollCanvas canvas (f.session, f.item);
    canvas.setSize (800, 500);
    canvas.getView().scrollY = 0;
    auto& view = canvas.getView();

    // Row 100 starts (127 - 100) * 12 = 324 px down. Beat 3.9 snaps down to 3.75, and at half a
    // second per beat that gives 1.875 s.
    const juce::Point<float> p (view.xOfBeat (3.9), view.rowTop (100) + 6.0f);
    const auto now = juce::Time::getCurrentTime();
    canvas.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p,
                                        juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &canvas,
                                        &canvas, now, p, now, 1, false));
    canvas.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {}, 0.0f, 0.0f, 0.0f,
                                      0.0f, 0.0f, &canvas, &canvas, now, p, now, 1, false));
    canvas.selectAll();
    canvas.transposeSelected (-3);
    // Runs what the edits left pending, ahead of reading the graph.
    sessiontest::drainMessages();

    ASSERT_GT (f.engine.graphCount(), 0u);
    const auto& tracks = f.engine.lastGraph().tracks;
    ASSERT_EQ (tracks.size(), 1u);
    ASSERT_EQ (tracks[0].notes.size(), 1u);
    EXPECT_EQ (tracks[0].notes[0].pitch, 97);
    EXPECT_NEAR (tracks[0].notes[0].start, 3.75 * 0.5, 1e-9);   // 120 bpm
    EXPECT_NEAR (tracks[0].notes[0].end, 4.75 * 0.5, 1e-9);
}
