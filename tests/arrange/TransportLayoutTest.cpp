#include "TestSupport.h"
#include "arrange/TransportLayout.h"

using R = juce::Rectangle<int>;

// At 1026 px the selection block shows and the content starts at the left
// edge; one pixel less hides it and right-aligns the 740 px content.
TEST (TransportLayout, FullAndNarrowDesktopWidths)
{
    const auto full = TransportLayout::compute (1026, 50, false);
    EXPECT_EQ (full.buttonGroup, R (0, 4, 262, 42));
    EXPECT_EQ (full.clockCell, R (272, 4, 196, 42));
    EXPECT_EQ (full.tempoCell, R (476, 4, 74, 42));
    EXPECT_EQ (full.signatureCell, R (556, 4, 62, 42));
    EXPECT_EQ (full.selectionBlock, R (624, 4, 280, 42));
    EXPECT_EQ (full.selectionCells[0], R (628, 4, 90, 42));
    EXPECT_EQ (full.selectionCells[1], R (718, 4, 90, 42));
    EXPECT_EQ (full.selectionCells[2], R (808, 4, 92, 42));
    EXPECT_EQ (full.automationCell, R (910, 4, 112, 42));

    EXPECT_EQ (full.buttons[TransportLayout::goToStart], R (5, 9, 32, 32));
    EXPECT_EQ (full.buttons[TransportLayout::goToEnd], R (37, 9, 32, 32));
    EXPECT_EQ (full.buttons[TransportLayout::record], R (77, 9, 32, 32));
    EXPECT_EQ (full.buttons[TransportLayout::play], R (111, 5, 40, 40));
    EXPECT_EQ (full.buttons[TransportLayout::stop], R (153, 9, 32, 32));
    EXPECT_EQ (full.buttons[TransportLayout::pause], R (185, 9, 32, 32));
    EXPECT_EQ (full.buttons[TransportLayout::loop], R (225, 9, 32, 32));
    EXPECT_EQ (full.separators, juce::Array<int> ({ 73, 221 }));
    for (const auto& b : full.textButtons)
        EXPECT_TRUE (b.isEmpty());

    const auto narrow = TransportLayout::compute (1025, 50, false);
    EXPECT_TRUE (narrow.selectionBlock.isEmpty());
    EXPECT_TRUE (narrow.selectionCells[0].isEmpty());
    EXPECT_EQ (narrow.buttonGroup.getX(), 285);
    EXPECT_EQ (narrow.automationCell, R (285 + 624, 4, 112, 42));
    EXPECT_EQ (narrow.buttons[TransportLayout::play].getX(), 285 + 111);

    // Wider bars keep the content flush right; a low bar shrinks the cells.
    EXPECT_EQ (TransportLayout::compute (1400, 50, false).automationCell.getRight(), 1400 - 4);
    EXPECT_EQ (TransportLayout::compute (1026, 30, false).clockCell, R (272, 4, 196, 22));
}

// A bar narrower than its content: cells take what is left, none overlaps
// the bar's edge and nothing is negative.
TEST (TransportLayout, NarrowerThanTheContent)
{
    const auto l = TransportLayout::compute (500, 50, false);
    EXPECT_EQ (l.buttonGroup.getX(), 0);
    EXPECT_EQ (l.clockCell, R (272, 4, 196, 42));
    EXPECT_EQ (l.tempoCell, R (476, 4, 24, 42));
    EXPECT_TRUE (l.signatureCell.isEmpty());
    EXPECT_TRUE (l.automationCell.isEmpty());
    EXPECT_GE (l.automationCell.getWidth(), 0);

    const auto tiny = TransportLayout::compute (0, 0, false);
    EXPECT_TRUE (tiny.clockCell.isEmpty());
    EXPECT_GE (tiny.buttonGroup.getHeight(), 0);
}

TEST (TransportLayout, MobileRow)
{
    const auto l = TransportLayout::compute (800, 56, true);
    EXPECT_EQ (l.textButtons[TransportLayout::menu], R (8, 14, 44, 28));
    EXPECT_EQ (l.buttons[TransportLayout::goToStart], R (58, 14, 32, 28));
    EXPECT_EQ (l.buttons[TransportLayout::record], R (90, 14, 32, 28));
    EXPECT_EQ (l.buttons[TransportLayout::play], R (122, 14, 32, 28));
    EXPECT_EQ (l.buttons[TransportLayout::loop], R (154, 14, 32, 28));
    EXPECT_EQ (l.buttons[TransportLayout::stop], R (186, 14, 32, 28));
    EXPECT_TRUE (l.buttons[TransportLayout::goToEnd].isEmpty());
    EXPECT_TRUE (l.buttons[TransportLayout::pause].isEmpty());
    EXPECT_EQ (l.textButtons[TransportLayout::mixer], R (736, 14, 56, 28));
    EXPECT_EQ (l.textButtons[TransportLayout::zoomIn], R (692, 14, 40, 28));
    EXPECT_EQ (l.textButtons[TransportLayout::zoomOut], R (648, 14, 40, 28));
    EXPECT_EQ (l.clockCell, R (218, 14, 240, 28));
    EXPECT_TRUE (l.buttonGroup.isEmpty());
    EXPECT_TRUE (l.tempoCell.isEmpty());
    EXPECT_TRUE (l.automationCell.isEmpty());
    EXPECT_TRUE (l.selectionBlock.isEmpty());

    // From 900 px the mixer button is wider; a bar lower than 38 px narrows
    // the transport buttons to its height less 6, and the clock fills the gap.
    EXPECT_EQ (TransportLayout::compute (900, 56, true).textButtons[TransportLayout::mixer].getWidth(), 66);
    const auto low = TransportLayout::compute (500, 30, true);
    EXPECT_EQ (low.buttons[TransportLayout::goToStart], R (58, 5, 24, 20));
    EXPECT_EQ (low.buttons[TransportLayout::stop], R (154, 5, 24, 20));
    EXPECT_EQ (low.clockCell, R (178, 5, 162, 20));
}
