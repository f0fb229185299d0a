/*
 * Drives the render dialog through its own controls and compares what it reports with the settings
 * it was opened with. Each dialog is built from stored settings, a flag for whether a loop exists
 * and a region count, which together decide the starting selection and the choices on offer. Tests
 * then change a box or an editor and read the result from getSettings, or from onRender when the
 * button is pressed. Box changes are sent synchronously so that dependent controls have settled by
 * the next line, while the folder question arrives through the message loop.
 */
#include "HeldQuestions.h"
#include "TestSupport.h"
#include "tools/RenderDialog.h"
#include "ui/TextFormats.h"

namespace
{
// A base with a full path as folder, which the dialog accepts as it is. Each test gets its own
// copy and changes only the fields it is about.
RenderJob::Settings savedProjectDefaults()
{
    RenderJob::Settings s;
    s.folder = juce::File ("/tmp/Renders");
    s.name = "Banda";
    return s;
}
} // namespace

TEST (RenderDialog, SourceAndRangeFollowWhatTheProjectOffers)
{
    auto initial = savedProjectDefaults();
    // The stored settings ask for the loop although this project has none, so the dialog must fall
    // back to range 1 and report 0.
    initial.useLoopRange = 1;
    RenderDialog dialog (initial, false, 0);

    // getItemText takes an index from 0 and isItemEnabled an id from 1, so index 2 and id 3 are
    // the same entry.
    EXPECT_EQ (dialog.getSourceBox().getItemText (2), utf8 ("Um arquivo por região (0)"));
    EXPECT_FALSE (dialog.getSourceBox().isItemEnabled (3));
    EXPECT_FALSE (dialog.getRangeBox().isItemEnabled (2));
    EXPECT_EQ (dialog.getRangeBox().getSelectedId(), 1);
    EXPECT_EQ (dialog.getSettings().useLoopRange, 0);

    RenderDialog withLoop (initial, true, 3);
    EXPECT_TRUE (withLoop.getSourceBox().isItemEnabled (3));
    EXPECT_EQ (withLoop.getRangeBox().getSelectedId(), 2);
    EXPECT_EQ (withLoop.getSettings().useLoopRange, 1);

    // One file per region takes no range; the range box still reports its choice.
    withLoop.getSourceBox().setSelectedId (3, juce::sendNotificationSync);
    EXPECT_FALSE (withLoop.getRangeBox().isEnabled());
    EXPECT_EQ (withLoop.getSettings().source, RenderJob::Source::regions);
    EXPECT_EQ (withLoop.getSettings().useLoopRange, 1);
}

TEST (RenderDialog, InitialRateAndBits)
{
    // A rate goes to the offered one it nearly equals, so 88199.2 shows as 88.2 kHz, while 22050
    // matches none and becomes 48.0 kHz. Bits ids 1, 2 and 3 stand for 16, 24 and 32; a depth of
    // 20 lands on 24.
    struct Case { double rate; const char* shown; int bits; int bitsId; };
    const Case cases[] = {
        { 44100.5, "44.1 kHz", 16, 1 },
        { 22050.0, "48.0 kHz", 24, 2 },
        { 96000.0, "96.0 kHz", 32, 3 },
        { 88199.2, "88.2 kHz", 20, 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        auto initial = savedProjectDefaults();
        initial.sampleRate = c.rate;
        initial.bitDepth = c.bits;
        RenderDialog dialog (initial, false, 0);
        EXPECT_EQ (dialog.getRateBox().getText(), c.shown);
        EXPECT_EQ (dialog.getBitsBox().getSelectedId(), c.bitsId);
    }
}

TEST (RenderDialog, FormatDecidesTheBits)
{
    auto initial = savedProjectDefaults();
    initial.bitDepth = 32;
    RenderDialog dialog (initial, false, 0);
    EXPECT_EQ (dialog.getSettings().bitDepth, 32);

    dialog.getFormatBox().setSelectedId (2, juce::sendNotificationSync);   // FLAC
    // FLAC can't keep the 32 bits chosen before, so the choice moves down to 24 and the entry for
    // 32 is disabled.
    EXPECT_EQ (dialog.getBitsBox().getSelectedId(), 2);
    EXPECT_FALSE (dialog.getBitsBox().isItemEnabled (3));
    EXPECT_EQ (dialog.getSettings().bitDepth, 24);
    EXPECT_EQ (dialog.getSettings().format, RenderJob::Format::flac);

    // Set to 16 first, so that the value reported for Ogg Vorbis can be told from the 24 that the
    // change to FLAC left.
    dialog.getBitsBox().setSelectedId (1, juce::sendNotificationSync);
    dialog.getFormatBox().setSelectedId (3, juce::sendNotificationSync);   // Ogg Vorbis
    EXPECT_FALSE (dialog.getBitsBox().isEnabled());
    EXPECT_EQ (dialog.getSettings().bitDepth, 16);   // what Bits still shows
}

TEST (RenderDialog, NormalisationChoices)
{
    // Choices 3 to 5 differ only in the loudness target. The first two don't use one, yet still
    // report -23.
    struct Case { int id; bool peak; bool loudness; float target; };
    const Case cases[] = {
        { 1, false, false, -23.0f }, { 2, true, false, -23.0f }, { 3, false, true, -14.0f },
        { 4, false, true, -16.0f },  { 5, false, true, -23.0f },
    };
    auto initial = savedProjectDefaults();
    // These have no part in the choices below; they are set so the loop can check that the dialog
    // hands them back unchanged.
    initial.oggQuality = 9;
    initial.peakTargetDb = -1.5f;
    initial.rangeStart = 2.0;
    initial.rangeEnd = 7.0;
    RenderDialog dialog (initial, true, 0);
    EXPECT_EQ (dialog.getNormalizeBox().getSelectedId(), 1);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        dialog.getNormalizeBox().setSelectedId (c.id, juce::sendNotificationSync);
        const auto s = dialog.getSettings();
        EXPECT_EQ (s.normalizePeak, c.peak);
        EXPECT_EQ (s.normalizeLoudness, c.loudness);
        EXPECT_FLOAT_EQ (s.loudnessTarget, c.target);
        // What the dialog does not edit passes through.
        EXPECT_EQ (s.oggQuality, 9);
        EXPECT_FLOAT_EQ (s.peakTargetDb, -1.5f);
        EXPECT_DOUBLE_EQ (s.rangeEnd, 7.0);
    }

    // The initial choice from stored loudness targets.
    for (const auto& [target, id] : { std::pair { -14.0f, 3 }, { -16.0f, 4 }, { -23.0f, 5 } })
    {
        // Works the other way round: a stored target picks the entry, so reopening with -16
        // selects id 4 again.
        initial.normalizeLoudness = true;
        initial.loudnessTarget = target;
        EXPECT_EQ (RenderDialog (initial, false, 0).getNormalizeBox().getSelectedId(), id);
    }
}

TEST (RenderDialog, RefusesAnEmptyOrRelativeFolder)
{
    RenderDialog dialog (savedProjectDefaults(), false, 0);
    int renders = 0;
    RenderJob::Settings received;
    // Counts the calls and keeps the last settings, so a refusal shows as a count that stays at 0.
    dialog.onRender = [&] (RenderJob::Settings s)
    {
        ++renders;
        received = s;
    };

    for (const auto* text : { "", "   ", "Renders", "../fora" })
    {
        SCOPED_TRACE (text);
        // No change is notified, so the button has to read the editor's text at the time it is
        // pressed.
        dialog.getFolderEditor().setText (text, false);
        // Runs the handler at once, so the checks need no message loop, unlike triggerClick in the
        // folder test.
        dialog.getRenderButton().onClick();
        EXPECT_EQ (renders, 0);
        EXPECT_TRUE (dialog.getProblemText().isNotEmpty());
    }

    dialog.getFolderEditor().setText ("/tmp/Mixes", false);
    dialog.getNameEditor().setText ("Final", false);
    dialog.getTailSlider().setValue (2.5);
    dialog.getRenderButton().onClick();
    dialog.getRenderButton().onClick();
    EXPECT_EQ (renders, 2);   // closing is the owner's business
    EXPECT_EQ (received.folder, juce::File ("/tmp/Mixes"));
    EXPECT_EQ (received.name, "Final");
    EXPECT_DOUBLE_EQ (received.tailSeconds, 2.5);
    // The message left by the refused attempts is gone once a render has been accepted.
    EXPECT_TRUE (dialog.getProblemText().isEmpty());
}

// "..." asks for a folder starting at the typed one when that is a full path;
// a chosen folder replaces the text, a cancel keeps it, and an answer that
// comes after the dialog is gone reaches nothing.
TEST (RenderDialog, TheFolderButtonAsksForAFolderThroughTheQuestions)
{
    // Outlives the dialogs below, including the one destroyed before its answer comes.
    HeldQuestions questions;
    const juce::File typed ("/tmp/Renders");
    struct Case { juce::String text; juce::File start; };
    // Only the full path is used as the starting folder. "Renders" and the empty text give no
    // start at all, which leaves the place to the chooser.
    for (const auto& c : { Case { typed.getFullPathName(), typed }, Case { "Renders", {} }, Case { "", {} } })
    {
        RenderDialog dialog (savedProjectDefaults(), false, 0);
        dialog.getFolderEditor().setText (c.text, false);
        dialog.getBrowseButton().triggerClick();
        ASSERT_TRUE (orvantest::runMessageLoopUntil ([&] { return questions.chooser.has_value(); }));
        EXPECT_EQ (questions.chooser->kind, HeldQuestions::Kind::folder);
        EXPECT_EQ (questions.chooser->title, "Pasta de destino");
        EXPECT_EQ (questions.chooser->start, c.start) << c.text;
        // An empty answer is a cancel, and the text must stay as typed even when it is no usable
        // folder.
        questions.choose ({});
        EXPECT_EQ (dialog.getFolderEditor().getText(), c.text);
    }

    RenderDialog dialog (savedProjectDefaults(), false, 0);
    dialog.getBrowseButton().triggerClick();
    ASSERT_TRUE (orvantest::runMessageLoopUntil ([&] { return questions.chooser.has_value(); }));
    questions.choose ({ juce::File ("/tmp/Mixes") });
    EXPECT_EQ (dialog.getFolderEditor().getText(), "/tmp/Mixes");
    // The chosen folder goes into the editor, and the settings follow from there as if it had been
    // typed.
    EXPECT_EQ (dialog.getSettings().folder, juce::File ("/tmp/Mixes"));

    auto gone = std::make_unique<RenderDialog> (savedProjectDefaults(), false, 0);
    gone->getBrowseButton().triggerClick();
    ASSERT_TRUE (orvantest::runMessageLoopUntil ([&] { return questions.chooser.has_value(); }));
    gone.reset();
    // Nothing is left to compare; the test passes if the late answer runs without touching the
    // destroyed dialog.
    questions.choose ({ juce::File ("/tmp/Mixes") });
}
