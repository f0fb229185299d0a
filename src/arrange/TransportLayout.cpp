/*
 * Computes the bar's rectangles by slicing one row from its ends, so each cut starts where the
 * previous one stopped and the order of the calls is the order on screen. A slice is never wider
 * than what remains, so in a narrow bar the cells cut last shrink or become empty first. Nothing
 * is kept between calls; the result depends only on size and mode.
 */
#include "arrange/TransportLayout.h"

TransportLayout TransportLayout::compute (int width, int height, bool mobile)
{
    width = std::max (width, 0);
    height = std::max (height, 0);
    return mobile ? phone (width, height) : desktop (width, height);
}

TransportLayout TransportLayout::desktop (int width, int height)
{
    TransportLayout l;
    const auto h = std::max (0, std::min (height - 8, 42));
    const auto y = (height - h) / 2;
    // 286 is the 280 px selection block plus its 6 px gap. The row is pushed to the right edge: a
    // width of 1200 starts it at 174, a width of 1025 drops the block and starts it at 285.
    const auto extra = width > 1025 ? 286 : 0;
    const auto start = std::max (0, width - extra - 740);
    juce::Rectangle<int> row (start, y, std::max (0, width - start), h);

    l.buttonGroup = row.removeFromLeft (262);
    auto slots = l.buttonGroup.withTrimmedLeft (5);
    const auto centreY = l.buttonGroup.getCentreY();
    const auto place = [&] (Button b, int slotWidth)
    {
        const auto slot = slots.removeFromLeft (slotWidth);
        const auto size = b == play ? 40 : 32;
        l.buttons[(size_t) b] = juce::Rectangle<int> (size, size).withCentre ({ slot.getCentreX(), centreY });
    };
    const auto separator = [&]
    {
        slots.removeFromLeft (4);
        l.separators.add (slots.getX());
        slots.removeFromLeft (4);
    };

    place (goToStart, 32);
    place (goToEnd, 32);
    separator();
    place (record, 32);
    slots.removeFromLeft (2);
    place (play, 40);
    slots.removeFromLeft (2);
    place (stop, 32);
    place (pause, 32);
    separator();
    place (loop, 32);

    row.removeFromLeft (10);
    l.clockCell = row.removeFromLeft (196);
    row.removeFromLeft (8);
    l.tempoCell = row.removeFromLeft (74);
    row.removeFromLeft (6);
    l.signatureCell = row.removeFromLeft (62);
    row.removeFromLeft (6);

    if (extra > 0)
    {
        l.selectionBlock = row.removeFromLeft (280);
        row.removeFromLeft (6);
        // A 280 px block leaves 272 px inside: two cells of 90 and a last one of 92, which takes
        // the remainder.
        auto inner = l.selectionBlock.withTrimmedLeft (4).withWidth (std::max (0, l.selectionBlock.getWidth() - 8));
        const auto third = inner.getWidth() / 3;
        l.selectionCells[0] = inner.removeFromLeft (third);
        l.selectionCells[1] = inner.removeFromLeft (third);
        l.selectionCells[2] = inner;
    }

    l.automationCell = row.removeFromLeft (112);
    return l;
}

TransportLayout TransportLayout::phone (int width, int height)
{
    TransportLayout l;
    const auto r = std::max (0, std::min (height - 10, 28));
    juce::Rectangle<int> row (8, (height - r) / 2, std::max (0, width - 16), r);

    l.textButtons[menu] = row.removeFromLeft (44);
    row.removeFromLeft (6);
    // Both branches meet at a height of 38, where height - 6 is also 32.
    const auto buttonWidth = height < 38 ? std::max (0, height - 6) : 32;
    for (auto b : { goToStart, record, play, loop, stop })
        l.buttons[(size_t) b] = row.removeFromLeft (buttonWidth);

    // Cut from the right, so the screen order is zoomOut, zoomIn, mixer. The clock comes last and
    // takes up to 240 px of the rest: 190 px in a bar 568 wide and at least 38 high.
    l.textButtons[mixer] = row.removeFromRight (width < 900 ? 56 : 66);
    row.removeFromRight (4);
    l.textButtons[zoomIn] = row.removeFromRight (40);
    row.removeFromRight (4);
    l.textButtons[zoomOut] = row.removeFromRight (40);
    row.removeFromRight (8);
    l.clockCell = row.removeFromLeft (240);
    return l;
}
