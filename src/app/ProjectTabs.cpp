/*
 * Draws the strip of project tabs and turns mouse input into tab actions. Painting, hover and
 * clicks take their rectangles from one Geometry, computed anew from the component's size and the
 * session's tab count, so what is drawn and what reacts stay aligned. Mouse moves store what is
 * under the pointer for paint to read. Selecting, closing, opening and the menu go out through
 * callbacks, while dragging reorders the session's tabs directly.
 */
#include "app/ProjectTabs.h"

#include "model/Session.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"

// Tabs repeat every pitch pixels with a gap of 4 between them: at pitch 200, tab 1 covers x 202 to
// 398.
juce::Rectangle<int> ProjectTabs::Geometry::tab (int index) const
{
    return { index * pitch + 2, inset, juce::jmax (0, pitch - 4), height };
}

juce::Rectangle<int> ProjectTabs::Geometry::closeBox (int index) const
{
    const auto t = tab (index);
    return { t.getRight() - 24, t.getY() + (height - 18) / 2, 18, 18 };
}

// The title fills the space between the number and the close box: at pitch 200, tab 0 has x 26 to
// 174, where its box begins.
juce::Rectangle<int> ProjectTabs::Geometry::title (int index) const
{
    const int p = juce::jmin (pitch, 460);
    return { index * pitch + 26, inset, p < 29 ? 0 : juce::jmax (0, p - 52), height };
}

juce::Rectangle<int> ProjectTabs::Geometry::number (int index) const
{
    return { index * pitch + 8, inset, 18, height };
}

// Sits where the next tab would start; at the limit the empty rectangle contains no point.
juce::Rectangle<int> ProjectTabs::Geometry::plusButton() const
{
    if (numTabs >= maxTabs)
        return {};
    return { numTabs * pitch + 2, inset, height, height };
}

int ProjectTabs::Geometry::tabAt (juce::Point<int> p) const
{
    for (int i = 0; i < numTabs; ++i)
        if (tab (i).contains (p))
            return i;
    return -1;
}

// Unlike tabAt, gaps and positions beyond either end also yield a slot: with three tabs at pitch
// 200, x = 900 computes 4 and is limited to 2.
int ProjectTabs::Geometry::slotFor (int x) const
{
    return juce::jlimit (0, juce::jmax (0, numTabs - 1), (x - 2) / juce::jmax (pitch, 1));
}

ProjectTabs::Geometry ProjectTabs::geometry (int width, int height, int numTabs)
{
    Geometry g;
    g.numTabs = numTabs;
    // 44 pixels stay free for the plus button: width 844 gives four tabs a pitch of 200, while a
    // single tab stops at 460. A strip narrower than 44 gets pitch 0.
    g.pitch = juce::jlimit (0, 460, (width - 44) / juce::jmax (numTabs, 1));
    g.inset = juce::jmax (0, (height - 32) / 2);
    g.height = height - 2 * g.inset;
    return g;
}

// Cuts from the middle, trying k kept characters downwards to three, so the first fit keeps the
// most: k = 5 turns "Arrangement" into "Ar…ent". When none fits, the bare ellipsis is returned
// even if it is wider than the space.
juce::String ProjectTabs::shortenTitle (const juce::String& title, const juce::Font& font, int width)
{
    if (font.getStringWidthFloat (title) <= (float) width)
        return title;

    const juce::String ellipsis = juce::String::charToString ((juce::juce_wchar) 0x2026);
    for (int k = title.length() - 1; k > 2; --k)
    {
        const auto candidate = title.substring (0, k / 2).trimEnd() + ellipsis
                               + title.substring (title.length() - (k - k / 2)).trimStart();
        if (font.getStringWidthFloat (candidate) <= (float) width)
            return candidate;
    }
    return ellipsis;
}

ProjectTabs::ProjectTabs (Session& s) : session (s)
{
}

ProjectTabs::Geometry ProjectTabs::currentGeometry() const
{
    return geometry (getWidth(), getHeight(), session.getNumTabs());
}

void ProjectTabs::paint (juce::Graphics& g)
{
    // An opaque component must cover its whole area, since JUCE does not paint what lies behind
    // it.
    if (isOpaque())
        g.fillAll (Palette::windowBackground);

    const auto geo = currentGeometry();
    const auto font = orvanFont (13.5f);
    const int active = session.getActiveTab();
    const float radius = juce::jmin (0.35f * (float) geo.height, 8.0f);

    for (int i = 0; i < geo.numTabs; ++i)
    {
        const auto box = geo.tab (i).toFloat();
        const bool isActive = i == active;

        if (isActive)
        {
            g.setColour (Palette::controlBackground);
            g.fillRoundedRectangle (box, radius);
            g.setColour (juce::Colours::white.withAlpha (0.07f));
            g.drawRoundedRectangle (box.reduced (0.5f), radius, 1.0f);

            const juce::Rectangle<float> dot (box.getX() + 9.5f, box.getY() + box.getHeight() * 0.5f - 3.5f, 7.0f,
                                              7.0f);
            g.setGradientFill (juce::ColourGradient::horizontal (Palette::accent, dot.getX(),
                                                                 Palette::accentGradientEnd, dot.getRight()));
            g.fillEllipse (dot);
        }
        else if (i == hoveredTab)
        {
            g.setColour (juce::Colours::white.withAlpha (0.05f));
            g.fillRoundedRectangle (box, radius);
        }

        auto name = session.getTabName (i);
        // Added before shortening, so a title cut in the middle still ends with the mark.
        if (session.isTabDirty (i))
            name += juce::String::fromUTF8 (" •");
        const auto titleBox = geo.title (i);
        g.setFont (font);
        g.setColour (isActive ? Palette::text : Palette::textDim);
        g.drawText (shortenTitle (name, font, titleBox.getWidth()), titleBox, juce::Justification::centredLeft,
                    false);

        if (! isActive)
        {
            g.setFont (orvanFont (11.0f, juce::Font::bold));
            g.setColour (Palette::textDim.withAlpha (0.6f));
            g.drawText (juce::String (i + 1), geo.number (i), juce::Justification::centred, false);
        }

        if (isActive || i == hoveredTab)
        {
            const auto close = geo.closeBox (i).toFloat();
            const bool hot = i == hoveredClose;
            if (hot)
            {
                g.setColour (Palette::danger.withAlpha (0.2f));
                g.fillEllipse (close);
            }
            g.setColour (hot ? Palette::danger : Palette::textDim);
            g.drawLine (close.getX() + 5.0f, close.getY() + 5.0f, close.getX() + 13.0f, close.getY() + 13.0f, 1.4f);
            g.drawLine (close.getX() + 13.0f, close.getY() + 5.0f, close.getX() + 5.0f, close.getY() + 13.0f, 1.4f);
        }
    }

    if (geo.numTabs >= maxTabs)
        return;

    const auto plus = geo.plusButton().toFloat();
    if (overPlus)
    {
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        g.fillRoundedRectangle (plus, 0.35f * plus.getHeight());
    }
    g.setColour (overPlus ? Palette::accent : Palette::textDim);
    const auto c = plus.getCentre();
    const float half = 0.2f * plus.getHeight();
    g.drawLine (c.x, c.y - half, c.x, c.y + half, 1.6f);
    g.drawLine (c.x - half, c.y, c.x + half, c.y, 1.6f);
}

void ProjectTabs::updateHover (juce::Point<int> p)
{
    const auto geo = currentGeometry();
    const int tab = geo.tabAt (p);
    const int close = tab >= 0 && geo.closeBox (tab).contains (p) ? tab : -1;
    const bool plus = geo.numTabs < maxTabs && geo.plusButton().contains (p);

    if (tab != hoveredTab || close != hoveredClose || plus != overPlus)
    {
        hoveredTab = tab;
        hoveredClose = close;
        overPlus = plus;
        repaint();
    }
}

void ProjectTabs::mouseMove (const juce::MouseEvent& e)
{
    updateHover (e.getPosition());
}

void ProjectTabs::mouseExit (const juce::MouseEvent&)
{
    if (hoveredTab != -1 || hoveredClose != -1 || overPlus)
    {
        hoveredTab = hoveredClose = -1;
        overPlus = false;
        repaint();
    }
}

void ProjectTabs::mouseDown (const juce::MouseEvent& e)
{
    // Cleared first, so that the exits for the menu, closing and the empty area leave no tab for
    // mouseDrag to move.
    draggedTab = -1;
    const auto geo = currentGeometry();
    const auto p = e.getPosition();
    const int tab = geo.tabAt (p);

    if (tab < 0)
    {
        if (geo.numTabs < maxTabs && (geo.plusButton().contains (p) || e.getNumberOfClicks() >= 2) && onNewTab)
            onNewTab();
        return;
    }

    // Tested before the close box, so a popup click there opens the menu instead of closing the
    // tab.
    if (e.mods.isPopupMenu())
    {
        if (onMenu)
            onMenu (tab, e.getScreenPosition());
        return;
    }

    if (e.mods.isMiddleButtonDown() || geo.closeBox (tab).contains (p))
    {
        if (onClose)
            onClose (tab);
        return;
    }

    if (tab != session.getActiveTab() && onSelect)
        onSelect (tab);
    // Read back from the session after onSelect, so if the switch did not happen the drag holds
    // the tab that is still active.
    draggedTab = session.getActiveTab();
}

void ProjectTabs::mouseDrag (const juce::MouseEvent& e)
{
    // Less than 6 pixels from the press counts as a click, so a slight wobble reorders nothing.
    if (draggedTab < 0 || e.getDistanceFromDragStart() < 6)
        return;

    const int target = currentGeometry().slotFor (e.x);
    if (target != draggedTab)
    {
        session.moveTab (draggedTab, target);
        // The drag follows the tab to its new slot; otherwise the next event would move a
        // different one. At pitch 200, dragging tab 0 to x = 230 moves it to slot 1, and going on
        // to x = 401 changes nothing more.
        draggedTab = target;
        repaint();
    }
}
