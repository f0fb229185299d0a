/*
 * Checks the item panel and the rules behind it: how edits of rate, gain, name and mute reach the
 * item's ValueTree, and how many undo steps they leave. A typical test makes an item, opens a
 * panel on it, drives the controls through their callbacks and reads the tree back; some change
 * the tree instead and read the panel. Making an item clears the undo history, so the steps
 * counted afterwards are the edits under test.
 */
#include "../mixer/MixerTestSupport.h"
#include "engine/EngineIdentifiers.h"
#include "editors/ItemProperties.h"
#include "ui/TextFormats.h"

namespace
{
struct ItemPropertiesFixture : MixerFixture
{
    juce::ValueTree trackNode = track ("Guitarra");
    orvantest::TempFolder folder;

    // Makes an item of 4 s with a 1 s fade-in and no rate or gain property, so a test can tell
    // whether the code under test wrote one. Call it before the edits to be counted, as it clears
    // the undo history.
    juce::ValueTree item (const juce::String& kind = "audio", const juce::String& file = {})
    {
        juce::ValueTree node (IDs::ITEM);
        node.setProperty (IDs::id, juce::Uuid().toString(), nullptr);
        node.setProperty (IDs::name, "Take 1", nullptr);
        node.setProperty (IDs::kind, kind, nullptr);
        node.setProperty (IDs::file, file, nullptr);
        node.setProperty (IDs::start, 1.5, nullptr);
        node.setProperty (IDs::length, 4.0, nullptr);
        node.setProperty (IDs::fadeIn, 1.0, nullptr);
        trackNode.appendChild (node, nullptr);
        undo()->clearUndoHistory();
        return node;
    }

    // A 1 kHz tone at 48 kHz: every 48th sample is the given peak exactly.
    juce::String tone (float amplitude)
    {
        // The amplitude is part of the name, so tones of different peaks can exist side by side.
        const auto file = folder.child ("tom-" + juce::String (amplitude) + ".wav");
        EXPECT_TRUE (orvantest::writeSineWav (file, 48000.0, 2, 5.0, 1000.0, amplitude));
        return file.getFullPathName();
    }

    // Undoes to the bottom and redoes the same number of steps, so the tree ends as it was found;
    // the cap of 100 bounds the loop.
    int undoSteps()
    {
        int steps = 0;
        while (undo()->canUndo() && steps < 100)
        {
            undo()->undo();
            ++steps;
        }
        for (int i = 0; i < steps; ++i)
            undo()->redo();
        return steps;
    }
};
} // namespace

TEST_F (ItemPropertiesFixture, ARateDragScalesLengthAndFadesInOneStep)
{
    auto node = item();
    ItemProperties panel (session, node);

    auto& rate = panel.getRateSlider();
    // setValue raises no drag callback, so the test calls it by hand; the two values that follow
    // must share one undo step.
    rate.onDragStart();
    rate.setValue (1.5, juce::sendNotificationSync);
    rate.setValue (2.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ ((double) node[IDs::rate], 2.0);
    // Length and fade scale with old rate over new: from 1.0 to 2.0, the 4.0 s become 2.0 and the
    // 1.0 s fade 0.5, even by way of 1.5.
    EXPECT_NEAR ((double) node[IDs::length], 2.0, 1.0e-9);
    EXPECT_NEAR ((double) node[IDs::fadeIn], 0.5, 1.0e-9);
    EXPECT_TRUE (panel.getInfoLabel().getText().contains (utf8 ("duração 2.000 s")));

    EXPECT_EQ (undoSteps(), 1);
    undo()->undo();
    EXPECT_DOUBLE_EQ ((double) node[IDs::length], 4.0);
    EXPECT_DOUBLE_EQ ((double) node[IDs::fadeIn], 1.0);
    // The item had no rate before the drag, so undo may remove the property; the default of 1.0
    // covers that.
    EXPECT_DOUBLE_EQ ((double) node.getProperty (IDs::rate, 1.0), 1.0);
    EXPECT_DOUBLE_EQ (rate.getValue(), 1.0);   // the panel follows undo
}

TEST_F (ItemPropertiesFixture, RateRuleClampsAndIgnoresNoChange)
{
    // The limits are 0.05 and 20, and the length follows the clamped rate: 4.0 s becomes 0.2 s or
    // 80 s. In the last row a change of 1e-12 must not be stored; EXPECT_DOUBLE_EQ tolerates only
    // about 2e-15 near 2.0, so it would notice.
    const struct { double from, to, wantRate, wantLength; } cases[] = {
        { 1.0, 100.0, 20.0, 4.0 / 20.0 },
        { 1.0, 0.0, 0.05, 4.0 / 0.05 },
        { 2.0, 2.0 + 1.0e-12, 2.0, 4.0 },
    };
    for (const auto& c : cases)
    {
        auto node = item();
        node.setProperty (IDs::rate, c.from, nullptr);
        ItemProperties::setItemRate (node, c.to, undo());
        EXPECT_DOUBLE_EQ ((double) node[IDs::rate], c.wantRate) << c.to;
        EXPECT_NEAR ((double) node[IDs::length], c.wantLength, 1.0e-9) << c.to;
    }
}

TEST_F (ItemPropertiesFixture, ResetRestoresRateAndPitchInOneStep)
{
    auto node = item();
    node.setProperty (IDs::rate, 0.5, nullptr);
    node.setProperty (IDs::semitones, 3.0, nullptr);
    ItemProperties panel (session, node);

    panel.getResetButton().triggerClick();
    // triggerClick posts the click instead of running it, so the item is unchanged until the queue
    // has been drained.
    ASSERT_TRUE (orvantest::deliverPostedMessages());
    EXPECT_DOUBLE_EQ ((double) node[IDs::rate], 1.0);
    EXPECT_DOUBLE_EQ ((double) node[IDs::semitones], 0.0);
    // Going from rate 0.5 to 1.0 halves the length from 4.0 to 2.0 and the fade from 1.0 to 0.5.
    EXPECT_DOUBLE_EQ ((double) node[IDs::length], 2.0);
    EXPECT_DOUBLE_EQ ((double) node[IDs::fadeIn], 0.5);
    EXPECT_EQ (undo()->getUndoDescription(), "Restaurar velocidade");
    EXPECT_EQ (undoSteps(), 1);
}

TEST_F (ItemPropertiesFixture, NormaliseSetsTheGainFromThePeak)
{
    auto loud = item ("audio", tone (0.5f));
    // The new gain comes from the file's peak alone, 1 / 0.5 = 2.0; the old value of 0.1 must not
    // enter into it.
    loud.setProperty (IDs::gain, 0.1, nullptr);
    EXPECT_TRUE (ItemProperties::normaliseItem (session, loud));
    EXPECT_NEAR ((double) loud[IDs::gain], 2.0, 1.0e-4);
    EXPECT_EQ (undo()->getUndoDescription(), "Normalizar item");

    // Silence, a missing file and a stretch past the file's end add nothing.
    undo()->clearUndoHistory();
    auto silent = item ("audio", tone (0.0f));
    auto missing = item ("audio", folder.child ("nao-existe.wav").getFullPathName());
    auto beyond = item ("audio", tone (0.5f));
    // 60 s in is far past the end of the 5 s file, so there are no samples to take a peak from.
    beyond.setProperty (IDs::offset, 60.0, nullptr);
    for (auto node : { silent, missing, beyond })
    {
        EXPECT_FALSE (ItemProperties::normaliseItem (session, node));
        // These items were made without a gain, so even writing a neutral 1.0 would show here.
        EXPECT_FALSE (node.hasProperty (IDs::gain));
    }
    EXPECT_FALSE (undo()->canUndo());
}

TEST_F (ItemPropertiesFixture, AGainAboveTheSliderTopIsShownAsTheTopAndKept)
{
    auto node = item ("audio", tone (0.01f));
    ItemProperties panel (session, node);
    ASSERT_TRUE (ItemProperties::normaliseItem (session, node));
    EXPECT_NEAR ((double) node[IDs::gain], 100.0, 0.01);   // +40 dB, above the slider's +24
    // The slider stops at 24 dB, a gain of about 15.85. Were that clamped value written back, the
    // node would lose its gain of 100.
    EXPECT_DOUBLE_EQ (panel.getGainSlider().getValue(), 24.0);
    EXPECT_NEAR ((double) node[IDs::gain], 100.0, 0.01);
    EXPECT_EQ (undoSteps(), 1);
}

TEST_F (ItemPropertiesFixture, GainBottomIsSilence)
{
    auto node = item();
    ItemProperties panel (session, node);
    auto& gain = panel.getGainSlider();
    gain.onDragStart();
    gain.setValue (-6.0, juce::sendNotificationSync);
    EXPECT_NEAR ((double) node[IDs::gain], std::pow (10.0, -6.0 / 20.0), 1.0e-9);
    // By the formula -48 dB would give about 0.004; the bottom of the slider stands for exact
    // silence instead.
    gain.setValue (-48.0, juce::sendNotificationSync);
    EXPECT_EQ ((double) node[IDs::gain], 0.0);
    EXPECT_EQ (undo()->getUndoDescription(), "Ganho do item");

    node.setProperty (IDs::gain, 0.0, nullptr);
    // The way back needs its own case, since a gain of 0 has no finite value in decibels.
    EXPECT_DOUBLE_EQ (gain.getValue(), -48.0);
}

TEST_F (ItemPropertiesFixture, RenamingToTheSameTextAddsNoStep)
{
    auto node = item();
    ItemProperties panel (session, node);
    auto& name = panel.getNameEditor();

    name.setText ("Take 1", false);
    // Return and loss of focus both commit the text, and one often follows the other, so a commit
    // must find the name unchanged before it opens an undo step.
    name.onReturnKey();
    name.onFocusLost();
    EXPECT_FALSE (undo()->canUndo());

    name.setText ("Solo", false);
    name.onReturnKey();
    EXPECT_EQ (node[IDs::name].toString(), "Solo");
    EXPECT_EQ (undo()->getUndoDescription(), "Renomear item");
    name.onFocusLost();
    EXPECT_EQ (undoSteps(), 1);
}

TEST_F (ItemPropertiesFixture, AMidiItemShowsNameMuteAndInfoOnly)
{
    auto node = item ("midi");
    ItemProperties panel (session, node);
    EXPECT_EQ (panel.getHeight(), 140);
    EXPECT_EQ (panel.getWidth(), 520);
    EXPECT_TRUE (panel.getInfoLabel().getText().startsWith ("Item MIDI"));
    EXPECT_TRUE (panel.getNameEditor().isVisible());
    EXPECT_TRUE (panel.getMuteToggle().isVisible());
    EXPECT_FALSE (panel.getGainSlider().isVisible());
    EXPECT_FALSE (panel.getNormaliseButton().isVisible());

    // Every shown control fits inside the panel.
    for (auto* child : panel.getChildren())
        if (child->isVisible())
        {
            EXPECT_TRUE (panel.getLocalBounds().contains (child->getBounds())) << child->getBounds().toString();
        }

    panel.getMuteToggle().setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE ((bool) node[IDs::itemMute]);
    EXPECT_EQ (undo()->getUndoDescription(), "Silenciar item");
}

TEST_F (ItemPropertiesFixture, TheInfoLineTellsOfPendingMedia)
{
    auto node = item ("audio", folder.child ("voz.wav").getFullPathName());
    ItemProperties panel (session, node);
    EXPECT_EQ (panel.getInfoLabel().getText(), utf8 ("voz.wav  ·  início 1.500 s  ·  duração 4.000 s"));

    SessionTestAccess::addPending (session, "job");
    // The panel is already open, so this write gives it a change on which to refresh its text.
    node.setProperty (IDs::semitones, 2.0, nullptr);
    EXPECT_TRUE (panel.getInfoLabel().getText().endsWith (utf8 ("  ·  processando...")));
    SessionTestAccess::removePending (session, "job");
}
