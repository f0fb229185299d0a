/*
 * Looks up help texts by menu or tooltip name and shows them in a bubble beside an open popup
 * menu. The text table is parsed once, at the first lookup, and findHelp serves both withHelp and
 * the bubble. For menus, itemHighlighted just records the item, the time and the modal window; the
 * timer then waits, looks up, shows, moves or hides the bubble, and stops itself once the menu is
 * gone. currentItem is what the mouse is on and shownItem what the timer has already dealt with,
 * so comparing the two decides each tick.
 */
#include "ui/MenuHelp.h"

#include "OrvanBinaryData.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/Questions.h"

namespace
{
struct Entry
{
    juce::String key, text;
    bool prefix = false;
};

// Both table names and queries pass through here, so they compare equal. It loops because endings
// can stack: "Salvar:..." loses "..." first, then ":", and becomes "salvar".
juce::String normalise (juce::String text)
{
    text = text.trim();
    for (;;)
    {
        if (text.endsWith ("..."))
            text = text.dropLastCharacters (3).trim();
        else if (text.endsWith (":"))
            text = text.dropLastCharacters (1).trim();
        else
            break;
    }
    return text.toLowerCase();
}

const std::vector<Entry>& table()
{
    static const std::vector<Entry> entries = []
    {
        std::vector<Entry> result;
        const auto all = juce::String::fromUTF8 (OrvanBinaryData::menuhelp_txt, OrvanBinaryData::menuhelp_txtSize);
        for (const auto& line : juce::StringArray::fromLines (all))
        {
            const int bar = line.indexOfChar ('|');
            // Skips blank lines, lines without a bar and lines that start with one, as none of
            // them has a name.
            if (bar <= 0)
                continue;

            Entry e;
            auto key = line.substring (0, bar).trim();
            e.text = line.substring (bar + 1).trim();
            if (key.endsWith ("*"))
            {
                // Prefix names bypass normalise, which would cut the ':' that tells "tema: escuro"
                // from other texts starting with "tema".
                e.prefix = true;
                e.key = key.dropLastCharacters (1).trim().toLowerCase();   // keeps a trailing ':'
            }
            else
            {
                e.key = normalise (key);
            }
            result.push_back (std::move (e));
        }
        return result;
    }();
    return entries;
}

juce::String search (const juce::String& key)
{
    if (key.isEmpty())
        return {};
    // Two passes, so an exact name further down the table still beats a prefix name above it.
    for (const auto& e : table())
        if (! e.prefix && e.key == key)
            return e.text;
    for (const auto& e : table())
        if (e.prefix && key.startsWith (e.key))
            return e.text;
    return {};
}
} // namespace

juce::String MenuHelp::findHelp (const juce::String& text)
{
    const auto key = normalise (text.upToFirstOccurrenceOf ("\n", false, false));
    if (key.isEmpty())
        return {};

    auto help = search (key);
    // The whole text is tried first, so a name that itself ends in brackets can have its own
    // entry. Otherwise "desfazer (ctrl+z)" is looked up again as "desfazer".
    if (help.isEmpty() && key.endsWith (")") && key.containsChar ('('))
        help = search (normalise (key.upToLastOccurrenceOf ("(", false, false)));
    return help;
}

juce::String MenuHelp::withHelp (const juce::String& tooltip)
{
    if (tooltip.isEmpty() || tooltip.containsChar ('\n'))
        return tooltip;

    const auto help = findHelp (tooltip);
    // A help text equal to the tooltip would just repeat it on the second line.
    if (help.isNotEmpty() && help != tooltip)
        return tooltip + "\n" + help;
    return tooltip;
}

int MenuHelp::getNumEntries()
{
    return (int) table().size();
}

int MenuHelp::getNumPrefixEntries()
{
    return (int) std::count_if (table().begin(), table().end(), [] (const Entry& e) { return e.prefix; });
}

MenuHelp& MenuHelp::getInstance()
{
    static MenuHelp instance;
    return instance;
}

MenuHelp::~MenuHelp()
{
    shutdown();
}

// Menus report each item they paint, in no fixed order. When the highlight moves from A to B, a
// late "A is off" no longer matches currentItem and changes nothing. Repaints of the same item
// leave highlightTime alone, so they don't restart the wait.
void MenuHelp::itemHighlighted (const juce::String& itemText, bool isHighlighted)
{
    if (isHighlighted && itemText != currentItem)
    {
        currentItem = itemText;
        highlightTime = Questions::current().millisecondCounter();
        menuWindow = juce::Component::getCurrentlyModalComponent();
    }
    else if (! isHighlighted && itemText == currentItem)
    {
        currentItem.clear();
    }

    // Starting a running timer would reset its countdown, and steady repaints could then hold back
    // the tick.
    if (! isTimerRunning())
        startTimer (80);
}

// Clearing shownItem lets the same item show again later; the bubble object is kept for reuse.
void MenuHelp::hideBubble()
{
    shownItem.clear();
    if (bubble != nullptr && bubble->isOnDesktop())
        bubble->removeFromDesktop();
}

bool MenuHelp::isShowingBubble() const
{
    return bubble != nullptr && bubble->isOnDesktop() && bubble->isVisible();
}

// The timer stops first so that no tick can build a new bubble. Repeating the call does no harm,
// which the destructor relies on when the program has already called it.
void MenuHelp::shutdown()
{
    stopTimer();
    currentItem.clear();
    menuWindow = nullptr;
    shownItem.clear();
    if (bubble != nullptr && bubble->isOnDesktop())
        bubble->removeFromDesktop();
    bubble.reset();
}

void MenuHelp::timerCallback()
{
    auto* menu = menuWindow.get();
    // The false argument accepts a menu that is modal but not foremost, as a parent menu is while
    // its submenu is open. The weak reference turns null when the window is deleted.
    if (menu == nullptr || ! menu->isCurrentlyModal (false) || currentItem.isEmpty())
    {
        currentItem.clear();
        hideBubble();
        stopTimer();
        return;
    }

    // hideBubble empties shownItem, so the test below fails and the new item goes through its own
    // wait.
    if (shownItem.isNotEmpty() && shownItem != currentItem)
        hideBubble();
    if (shownItem == currentItem)
    {
        // A submenu that opened (or closed) since the bubble was placed must
        // not end up under it.
        if (isShowingBubble() && openMenuBounds() != placedBeside)
            placeBubble();
        return;
    }

    // Signed difference: the counter wraps after 49 days.
    if ((juce::int32) (Questions::current().millisecondCounter() - highlightTime) < 550)
        return;

    const auto help = findHelp (currentItem);
    if (help.isNotEmpty())
        showBubbleFor (currentItem, help);
    // Set even when no help was found, so the table isn't searched again on each tick for the same
    // item.
    shownItem = currentItem;
}

void MenuHelp::showBubbleFor (const juce::String& item, const juce::String& help)
{
    if (bubble == nullptr)
    {
        bubble = std::make_unique<Bubble>();
        bubble->setAlwaysOnTop (true);
        bubble->setInterceptsMouseClicks (false, false);
    }
    // The content sets the bubble's size, which placeBubble needs, and the position is set before
    // the window appears so that it doesn't jump. A menu text may carry its shortcut after a tab;
    // the title drops it.
    bubble->setContent (item.upToFirstOccurrenceOf ("\t", false, false).trim(), help);

    placeBubble();

    if (! bubble->isOnDesktop())
        bubble->addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresMouseClicks
                              | juce::ComponentPeer::windowIgnoresKeyPresses);
    bubble->setVisible (true);
    bubble->toFront (false);
}

void MenuHelp::placeBubble()
{
    // Stores the bare openMenuBounds result, without the window added below, because the timer
    // compares it with a fresh call; a list with the extra entry would differ on each tick.
    placedBeside = openMenuBounds();
    auto menus = placedBeside;
    if (auto* menu = menuWindow.get(); menu != nullptr && ! menus.contains (menu->getScreenBounds()))
        menus.add (menu->getScreenBounds());

    const auto mouse = juce::Desktop::getMousePosition();
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (mouse);
    const auto userArea = display != nullptr ? display->userArea : juce::Rectangle<int> (0, 0, 1920, 1080);
    bubble->setTopLeftPosition (bubblePosition (menus, mouse, userArea, { bubble->getWidth(), bubble->getHeight() }));
}

juce::Array<juce::Rectangle<int>> MenuHelp::openMenuBounds()
{
    // Menu windows are the temporary desktop windows among the modal
    // components, topmost (innermost submenu) first; dialogs below them are
    // not menus and are free to be covered.
    juce::Array<juce::Rectangle<int>> result;
    auto& modal = *juce::ModalComponentManager::getInstance();
    for (int i = 0; i < modal.getNumModalComponents(); ++i)
    {
        auto* c = modal.getModalComponent (i);
        auto* peer = c != nullptr ? c->getPeer() : nullptr;
        if (peer == nullptr || ! c->isOnDesktop() || ! c->isVisible()
            || (peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) == 0)
            break;
        // Modal components come topmost first, so inserting at the front leaves the outermost menu
        // first, as bubblePosition expects.
        result.insert (0, c->getScreenBounds());
    }
    return result;
}

juce::Rectangle<int> MenuHelp::getBubbleBounds() const
{
    return isShowingBubble() ? bubble->getScreenBounds() : juce::Rectangle<int>();
}

juce::Point<int> MenuHelp::bubblePosition (const juce::Array<juce::Rectangle<int>>& menus, juce::Point<int> mouse,
                                           juce::Rectangle<int> userArea, juce::Point<int> size)
{
    constexpr int gap = 6;
    // The inner jmax keeps the upper limit from falling below the lower one when the bubble is
    // larger than the user area; it then sits at the left or top edge.
    if (menus.isEmpty())
        return { juce::jlimit (userArea.getX(), juce::jmax (userArea.getX(), userArea.getRight() - size.x), mouse.x + gap),
                 juce::jlimit (userArea.getY(), juce::jmax (userArea.getY(), userArea.getBottom() - size.y), mouse.y + gap) };

    const auto menu = menus.getLast();
    auto all = menu;
    for (const auto& m : menus)
        all = all.getUnion (m);

    // Submenus keep the direction the first one took; the first one opens to
    // the right where a menu as wide as this one still fits there.
    const bool submenusGoRight = menus.size() >= 2 ? menu.getCentreX() >= menus[menus.size() - 2].getCentreX()
                                                   : menu.getRight() + menu.getWidth() < userArea.getRight() - 32;

    const auto clampX = [&] (int x) { return juce::jlimit (userArea.getX(), juce::jmax (userArea.getX(), userArea.getRight() - size.x), x); };
    const auto clampY = [&] (int y) { return juce::jlimit (userArea.getY(), juce::jmax (userArea.getY(), userArea.getBottom() - size.y), y); };
    const int besideY = clampY (mouse.y - 12);
    const int leftOfAll = all.getX() - size.x - gap, rightOfAll = all.getRight() + gap;

    // In order of preference. Take one menu at x 100, 200 wide, on a 1920 px area: 300 + 200 <
    // 1888, so submenus go right and the left side is tried first. A bubble 250 wide would start
    // at 100 - 250 - 6 = -156, which is off the area, so the place below the menu is next.
    const juce::Point<int> candidates[] = {
        { submenusGoRight ? leftOfAll : rightOfAll, besideY },
        { clampX (menu.getX()), all.getBottom() + gap },
        { clampX (menu.getX()), all.getY() - size.y - gap },
        { submenusGoRight ? rightOfAll : leftOfAll, besideY },
    };
    for (const auto& p : candidates)
    {
        const juce::Rectangle<int> r (p.x, p.y, size.x, size.y);
        if (userArea.contains (r) && std::none_of (menus.begin(), menus.end(), [&r] (const auto& m) { return m.intersects (r); }))
            return p;
    }

    int x = menu.getRight() + gap;
    if (x + size.x > userArea.getRight())
        x = menu.getX() - size.x - gap;
    return { x, besideY };
}

void MenuHelp::Bubble::setContent (const juce::String& title, const juce::String& text)
{
    // Widths and heights are rounded up so the last pixel of text isn't cut. The extra 20 and 16
    // px are the margins of 10 and 8 px per side that paint takes off again.
    juce::AttributedString s;
    s.setJustification (juce::Justification::topLeft);
    s.append (title + "\n", orvanFont (13.5f, juce::Font::bold), Palette::accent);
    s.append (text, orvanFont (13.0f), Palette::text);
    layout.createLayout (s, 300.0f);
    setSize ((int) std::ceil (layout.getWidth()) + 20, (int) std::ceil (layout.getHeight()) + 16);
    repaint();
}

void MenuHelp::Bubble::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    g.setColour (Palette::panelBackground.darker (0.2f));
    g.fillRoundedRectangle (area, 5.0f);
    g.setColour (Palette::accent.withAlpha (0.8f));
    g.drawRoundedRectangle (area.reduced (0.5f), 5.0f, 1.0f);
    layout.draw (g, area.withTrimmedLeft (10.0f).withTrimmedRight (10.0f).withTrimmedTop (8.0f)
                        .withTrimmedBottom (8.0f));
}
