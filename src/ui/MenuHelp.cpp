#include "ui/MenuHelp.h"

#include "OrvanBinaryData.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"

namespace
{
struct Entry
{
    juce::String key, text;
    bool prefix = false;
};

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
            if (bar <= 0)
                continue;

            Entry e;
            auto key = line.substring (0, bar).trim();
            e.text = line.substring (bar + 1).trim();
            if (key.endsWith ("*"))
            {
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
    if (help.isEmpty() && key.endsWith (")") && key.containsChar ('('))
        help = search (normalise (key.upToLastOccurrenceOf ("(", false, false)));
    return help;
}

juce::String MenuHelp::withHelp (const juce::String& tooltip)
{
    if (tooltip.isEmpty() || tooltip.containsChar ('\n'))
        return tooltip;

    const auto help = findHelp (tooltip);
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

void MenuHelp::itemHighlighted (const juce::String& itemText, bool isHighlighted)
{
    if (isHighlighted && itemText != currentItem)
    {
        currentItem = itemText;
        highlightTime = juce::Time::getMillisecondCounter();
        menuWindow = juce::Component::getCurrentlyModalComponent();
    }
    else if (! isHighlighted && itemText == currentItem)
    {
        currentItem.clear();
    }

    if (! isTimerRunning())
        startTimer (80);
}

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
    if (menu == nullptr || ! menu->isCurrentlyModal (false) || currentItem.isEmpty())
    {
        currentItem.clear();
        hideBubble();
        stopTimer();
        return;
    }

    if (shownItem.isNotEmpty() && shownItem != currentItem)
        hideBubble();
    if (shownItem == currentItem)
        return;

    // Signed difference: the counter wraps after 49 days.
    if ((juce::int32) (juce::Time::getMillisecondCounter() - highlightTime) < 550)
        return;

    const auto help = findHelp (currentItem);
    if (help.isNotEmpty())
        showBubbleFor (currentItem, help);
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
    bubble->setContent (item.upToFirstOccurrenceOf ("\t", false, false).trim(), help);

    auto* menu = menuWindow.get();
    const auto mouse = juce::Desktop::getMousePosition();
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (mouse);
    const auto userArea = display != nullptr ? display->userArea : juce::Rectangle<int> (0, 0, 1920, 1080);
    bubble->setTopLeftPosition (bubblePosition (menu->getScreenBounds(), mouse, userArea,
                                                { bubble->getWidth(), bubble->getHeight() }));

    if (! bubble->isOnDesktop())
        bubble->addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresMouseClicks
                              | juce::ComponentPeer::windowIgnoresKeyPresses);
    bubble->setVisible (true);
    bubble->toFront (false);
}

juce::Point<int> MenuHelp::bubblePosition (juce::Rectangle<int> menu, juce::Point<int> mouse,
                                           juce::Rectangle<int> userArea, juce::Point<int> size)
{
    int x = menu.getRight() + 6;
    if (x + size.x > userArea.getRight())
        x = menu.getX() - size.x - 6;

    int y = juce::jmin (mouse.y - 12, userArea.getBottom() - size.y);
    if (mouse.y - 12 < userArea.getY())
        y = userArea.getY();
    return { x, y };
}

void MenuHelp::Bubble::setContent (const juce::String& title, const juce::String& text)
{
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
