#include "TestSupport.h"
#include "ui/MenuHelp.h"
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

TEST (MenuHelp, BubbleOpensLeftOfAMenuNearTheRightEdge)
{
    const juce::Rectangle<int> display (0, 0, 1280, 800);
    const juce::Point<int> size (200, 60);

    EXPECT_EQ (MenuHelp::bubblePosition ({ 100, 100, 300, 400 }, { 150, 200 }, display, size),
               juce::Point<int> (406, 188));
    EXPECT_EQ (MenuHelp::bubblePosition ({ 900, 100, 300, 400 }, { 950, 200 }, display, size),
               juce::Point<int> (694, 188));
    // Kept inside the display at the bottom and the top.
    EXPECT_EQ (MenuHelp::bubblePosition ({ 100, 100, 300, 700 }, { 150, 790 }, display, size).y, 740);
    EXPECT_EQ (MenuHelp::bubblePosition ({ 100, 0, 300, 400 }, { 150, 5 }, display, size).y, 0);
}

TEST (MenuHelp, BubbleFollowsTheHighlightedItemOfTheOpenMenu)
{
    juce::Component menu;   // stands for the open menu's window
    menu.setBounds (100, 100, 200, 300);
    menu.enterModalState (false);
    auto& help = MenuHelp::getInstance();

    const auto start = juce::Time::getMillisecondCounter();
    help.itemHighlighted ("Salvar como...", true);
    help.itemHighlighted ("Salvar como...", true);   // repaints do not restart the wait
    orvantest::runMessageLoopUntil ([] { return false; }, 300);
    // Only while the wait is surely not over: a loaded machine can hold the
    // process for longer than the loop asked for.
    if (juce::Time::getMillisecondCounter() - start < 540)
    {
        EXPECT_FALSE (help.isShowingBubble());
    }
    ASSERT_TRUE (orvantest::runMessageLoopUntil ([&help] { return help.isShowingBubble(); }, 2000));
    EXPECT_GE ((int) (juce::Time::getMillisecondCounter() - start), 540);

    // An item without help hides the bubble and shows none.
    help.itemHighlighted ("Sem entrada nenhuma", true);
    EXPECT_TRUE (orvantest::runMessageLoopUntil ([&help] { return ! help.isShowingBubble(); }, 1000));
    orvantest::runMessageLoopUntil ([] { return false; }, 800);
    EXPECT_FALSE (help.isShowingBubble());

    // Closing the menu ends it all.
    help.itemHighlighted ("Gravar", true);
    ASSERT_TRUE (orvantest::runMessageLoopUntil ([&help] { return help.isShowingBubble(); }, 2000));
    menu.exitModalState (0);
    EXPECT_TRUE (orvantest::runMessageLoopUntil ([&help] { return ! help.isShowingBubble(); }, 1000));
    help.shutdown();
}
