#include "HandClock.h"
#include "TestSupport.h"
#include "ui/MenuHelp.h"
#include "ui/OrvanLookAndFeel.h"
#include "ui/TextFormats.h"

TEST (MenuHelp, TableHoldsEveryNameOnce)
{
    EXPECT_EQ (MenuHelp::getNumEntries(), 344);
    EXPECT_EQ (MenuHelp::getNumPrefixEntries(), 11);
}

TEST (MenuHelp, FindsHelpForMenuAndTooltipTexts)
{
    struct Case { juce::String text; juce::String expectedStart; };
    const Case cases[] = {
        // Prefix entries: an undo step's name, a grid division; the bare word too.
        { utf8 ("Desfazer Mover marcador"), utf8 ("Desfaz a última") },
        { "Refazer", "Refaz o que foi desfeito." },
        { "Grade: 1/16", utf8 ("Tamanho da divisão da grade") },
        // Normalisation: trailing dots and colons, case, blanks, a second line.
        { "Salvar como...", "Salva o projeto com outro nome" },
        { "  SALVAR COMO:  ", "Salva o projeto com outro nome" },
        { utf8 ("Procurar atualizações..."), "Verifica se h" },
        { "Novo projeto\nqualquer coisa", "Fecha o projeto da aba atual" },
        // An exact entry with parentheses, and the "(" rule for a key name.
        { "Aproximar (+)", "Aumenta o zoom horizontal." },
        { "Gravar (R)", utf8 ("Começa a gravar") },
        // Nothing.
        { "", "" },
        { "Sem entrada nenhuma", "" },
        { "...", "" },
    };
    for (const auto& c : cases)
    {
        const auto help = MenuHelp::findHelp (c.text);
        if (c.expectedStart.isEmpty())
            EXPECT_TRUE (help.isEmpty()) << c.text << " -> " << help;
        else
            EXPECT_TRUE (help.startsWith (c.expectedStart)) << c.text << " -> " << help;
    }
}

TEST (MenuHelp, ExactEntriesComeBeforePrefixes)
{
    // An exact name wins even where a prefix name would also fit.
    EXPECT_TRUE (MenuHelp::findHelp (utf8 ("Modo de gravação: normal")).startsWith ("Grava do come"));
    EXPECT_TRUE (MenuHelp::findHelp ("Modo: Touch").startsWith (utf8 ("Modo de automação")));
    EXPECT_TRUE (MenuHelp::findHelp ("Tomadas (3)").startsWith ("Escolhe qual das tomadas"));
}

TEST (MenuHelp, TooltipsGainTheirHelpOnASecondLine)
{
    EXPECT_EQ (MenuHelp::withHelp ("Gravar"), "Gravar\n" + MenuHelp::findHelp ("Gravar"));
    const auto twoLines = utf8 ("Gravar\njá explicado");
    EXPECT_EQ (MenuHelp::withHelp (twoLines), twoLines);
    EXPECT_EQ (MenuHelp::withHelp (""), "");
    EXPECT_EQ (MenuHelp::withHelp ("Sem entrada nenhuma"), "Sem entrada nenhuma");
}

namespace
{
bool coversAny (juce::Rectangle<int> bubble, const juce::Array<juce::Rectangle<int>>& menus)
{
    return std::any_of (menus.begin(), menus.end(), [&bubble] (const auto& m) { return m.intersects (bubble); });
}
} // namespace

TEST (MenuHelp, BubbleCoversNeitherTheMenuNorItsSubmenus)
{
    const juce::Rectangle<int> display (0, 0, 1280, 800);
    const juce::Point<int> size (200, 60);
    using Menus = juce::Array<juce::Rectangle<int>>;
    using R = juce::Rectangle<int>;
    struct Case { const char* what; Menus menus; juce::Point<int> mouse, expected; };
    const Case cases[] = {
        // Left of a context menu, away from where its submenus open.
        { "context menu", { R (500, 200, 250, 300) }, { 520, 260 }, { 294, 248 } },
        // The menu bar's first menu has no room on its left: below it.
        { "menu bar menu", { R (0, 25, 250, 500) }, { 30, 100 }, { 0, 531 } },
        // ... and below its open submenu too.
        { "menu bar submenu", { R (0, 25, 250, 500), R (250, 200, 300, 400) }, { 300, 220 }, { 250, 606 } },
        // A menu as tall as the display: right of it, the only free place.
        { "tall menu", { R (0, 25, 250, 740) }, { 30, 100 }, { 256, 88 } },
        // Submenus that open leftwards push the bubble to the right.
        { "leftward chain", { R (700, 100, 250, 300), R (450, 150, 250, 300) }, { 500, 170 }, { 956, 158 } },
        // Near the right edge with no room on either side: below.
        { "right edge", { R (1000, 100, 250, 300) }, { 1020, 150 }, { 1000, 406 } },
        // Near the bottom: above the menu.
        { "bottom", { R (0, 300, 250, 470) }, { 30, 700 }, { 0, 234 } },
    };
    for (const auto& c : cases)
    {
        const auto p = MenuHelp::bubblePosition (c.menus, c.mouse, display, size);
        const juce::Rectangle<int> bubble (p.x, p.y, size.x, size.y);
        EXPECT_EQ (p, c.expected) << c.what;
        EXPECT_FALSE (coversAny (bubble, c.menus)) << c.what;
        EXPECT_TRUE (display.contains (bubble)) << c.what;
    }
}

// The real menus of the look, opened where the menu bar, a context menu and
// the right edge open them, with the submenus the keys open: the bubble of
// the real help text covers none of them. All of it happens before the
// message loop runs, since a real menu closes once another program on the
// display takes the focus.
TEST (MenuHelp, BubbleKeepsClearOfRealMenusAndTheirSubmenus)
{
    OrvanLookAndFeel look;
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
    MenuHelp::getInstance().shutdown();

    juce::PopupMenu recent, effects;
    for (int i = 1; i <= 8; ++i)
        recent.addItem ("/home/usuario/Documentos/Orvan/Projetos/Ensaio da banda " + juce::String (i) + ".orvan", [] {});
    for (const auto* name : { "Orvan EQ", "Orvan Compressor", "Orvan Gate", "Orvan Limiter", "Orvan Delay", "Orvan Reverb",
                              "Orvan Chorus", "Orvan Filtro", "Orvan Multibanda", "Orvan Pitch", "Orvan Synth" })
        effects.addItem (name, [] {});
    juce::PopupMenu menu;
    menu.addItem ("Salvar", [] {});
    menu.addSubMenu ("Projetos recentes", recent);
    menu.addSubMenu (utf8 ("Efeitos do Orvan"), effects);

    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    const juce::Point<int> places[] = { { area.getX() + 2, area.getY() + 24 }, area.getCentre(),
                                        { area.getRight() - 8, area.getY() + 24 } };
    for (const auto& place : places)
        for (const int downs : { 2, 3 })   // "Projetos recentes", "Efeitos do Orvan"
        {
            menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ place.x, place.y, 1, 1 }));
            auto* window = juce::Component::getCurrentlyModalComponent();
            ASSERT_NE (window, nullptr);
            for (int i = 0; i < downs; ++i)
                window->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
            const auto alone = MenuHelp::openMenuBounds();
            window->keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
            const auto withSubmenu = MenuHelp::openMenuBounds();
            orvantest::closeOpenMenus();
            ASSERT_EQ (alone.size(), 1);
            ASSERT_EQ (withSubmenu.size(), 2);

            const auto check = [&] (const juce::Array<juce::Rectangle<int>>& menus, const juce::String& item)
            {
                MenuHelp::Bubble bubble;
                bubble.setContent (item, MenuHelp::findHelp (item));
                ASSERT_TRUE (MenuHelp::findHelp (item).isNotEmpty()) << item;
                const juce::Point<int> mouse (menus.getLast().getX() + 20, menus.getLast().getY() + 40);
                const auto p = MenuHelp::bubblePosition (menus, mouse, area, { bubble.getWidth(), bubble.getHeight() });
                const juce::Rectangle<int> shown (p.x, p.y, bubble.getWidth(), bubble.getHeight());
                EXPECT_FALSE (coversAny (shown, menus)) << place.toString() << " " << item << " " << shown.toString()
                                                        << " submenu " << menus.getLast().toString();
            };
            const auto parentItem = downs == 2 ? juce::String ("Projetos recentes") : utf8 ("Efeitos do Orvan");
            check (alone, parentItem);
            check (withSubmenu, parentItem);
            if (downs == 3)
                check (withSubmenu, "Orvan Synth");
        }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

// A bubble that shows while a submenu opens under it moves off it at the
// next tick. Stand-ins for the menu windows: temporary desktop windows, modal
// like the real ones, which no other program can close.
TEST (MenuHelp, BubbleMovesOffASubmenuThatOpens)
{
    auto& help = MenuHelp::getInstance();
    help.shutdown();
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;

    juce::Component menu, submenu;
    menu.setBounds (area.getX() + 300, area.getY() + 100, 200, 300);
    menu.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    menu.setVisible (true);
    menu.enterModalState (false);
    help.itemHighlighted ("Projetos recentes", true);
    ASSERT_TRUE (orvantest::runMessageLoopUntil ([&help] { return help.isShowingBubble(); }, 3000));
    const auto first = help.getBubbleBounds();
    EXPECT_FALSE (first.intersects (menu.getScreenBounds()));

    // The submenu opens right over the bubble.
    submenu.setBounds (first.getX() - 10, first.getY() - 10, 260, first.getHeight() + 40);
    submenu.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    submenu.setVisible (true);
    submenu.enterModalState (false);
    EXPECT_TRUE (orvantest::runMessageLoopUntil ([&]
    {
        const auto b = help.getBubbleBounds();
        return ! b.isEmpty() && ! b.intersects (submenu.getScreenBounds()) && ! b.intersects (menu.getScreenBounds());
    }, 2000)) << help.getBubbleBounds().toString();

    submenu.exitModalState (0);
    menu.exitModalState (0);
    EXPECT_TRUE (orvantest::runMessageLoopUntil ([&help] { return ! help.isShowingBubble(); }, 1000));
    help.shutdown();
}

TEST (MenuHelp, BubbleFollowsTheHighlightedItemOfTheOpenMenu)
{
    juce::Component menu;   // stands for the open menu's window
    menu.setBounds (100, 100, 200, 300);
    menu.enterModalState (false);
    HandClock clock;
    auto& help = MenuHelp::getInstance();

    // The bubble waits 550 ms from the first highlight; repaints of the same
    // item do not restart the wait.
    help.itemHighlighted ("Salvar como...", true);
    clock.advance (300);
    help.itemHighlighted ("Salvar como...", true);
    clock.advance (249);
    ASSERT_TRUE (clock.waitForAReading());
    EXPECT_FALSE (help.isShowingBubble()) << "shown after 549 ms";
    clock.advance (1);
    ASSERT_TRUE (orvantest::runMessageLoopUntil ([&help] { return help.isShowingBubble(); }, 5000));

    // An item without help hides the bubble and shows none.
    help.itemHighlighted ("Sem entrada nenhuma", true);
    EXPECT_TRUE (orvantest::runMessageLoopUntil ([&help] { return ! help.isShowingBubble(); }, 5000));
    clock.advance (800);
    ASSERT_TRUE (clock.waitForAReading());
    EXPECT_FALSE (help.isShowingBubble());

    // Closing the menu ends it all.
    help.itemHighlighted ("Gravar", true);
    clock.advance (550);
    ASSERT_TRUE (orvantest::runMessageLoopUntil ([&help] { return help.isShowingBubble(); }, 5000));
    menu.exitModalState (0);
    EXPECT_TRUE (orvantest::runMessageLoopUntil ([&help] { return ! help.isShowingBubble(); }, 5000));
    help.shutdown();
}
