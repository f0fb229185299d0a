/*
 * Covers the update dialog in three layers: the texts and button states chosen for each updater
 * state, the placing of the components, and the behaviour of a live dialog. The live tests feed a
 * parsed release to handleCheckResult, call showDialog and then act on the dialog, so the result
 * has to come first. Launches, quit requests and the clock come from TestServices and are read
 * back there. An optional release can be postponed, while a mandatory one leaves only updating or
 * quitting.
 */
#include "UpdateTestSupport.h"

#include "update/UpdateDialog.h"

using namespace updatetest;

namespace
{
juce::String pt (const char* utf8) { return juce::String::fromUTF8 (utf8); }

Update::Release releaseWith (bool mandatory, const juce::String& htmlUrl, const juce::String& body = "Novidades")
{
    ReleaseJson r;
    // The mandatory flag has no field of its own: the parser finds it through this marker in the
    // release notes.
    r.body = body + (mandatory ? "\n[obrigatoria]" : "");
    r.htmlUrl = htmlUrl;
    // The parse result is dereferenced without a check, so the JSON built here has to stay a valid
    // release.
    return *Update::parseLatestRelease (r.toJson());
}
} // namespace

TEST (UpdateDialogLook, FollowsTheStateAndTheMandatoryFlag)
{
    using S = Updater::State;
    struct Case { S state; bool inPlace; const char* status; const char* first; bool enabled; const char* second; };
    const Case cases[] = {
        { S::available, true, "", "Atualizar agora", true, "Depois" },
        { S::available, false, "Esta cópia do Orvan é a portátil: baixe a versão nova na página que vai abrir.",
          "Baixar nova versão", true, "Depois" },
        { S::downloading, true, "Baixando em segundo plano... você pode continuar usando o Orvan.", "Baixando...", false,
          "Continuar em segundo plano" },
        { S::verifying, true, "Conferindo o arquivo baixado...", "Conferindo...", false, "Continuar em segundo plano" },
        { S::ready, true, "Download concluído. Reiniciar agora para atualizar?", "Reiniciar agora", true, "Ao fechar o Orvan" },
        { S::error, true, "Não foi possível baixar a atualização.", "Tentar de novo", true, "Depois" },
        { S::idle, true, "", "", true, "" },
    };

    for (const auto& c : cases)
    {
        for (const bool mandatory : { false, true })
        {
            const auto look = updateDialogLook (c.state, mandatory, c.inPlace, {});
            const auto where = juce::String ((int) c.state) + (mandatory ? " mandatory" : "");
            EXPECT_EQ (look.status, pt (c.status)) << where;
            EXPECT_EQ (look.firstButton, pt (c.first)) << where;
            EXPECT_EQ (look.firstEnabled, c.enabled) << where;
            // The mandatory flag changes only the second button, which then offers to quit in
            // every state, idle included.
            EXPECT_EQ (look.secondButton, mandatory ? pt ("Sair do Orvan") : pt (c.second)) << where;
            // The bar shows exactly while work is running, which is also when the first button is
            // disabled.
            EXPECT_EQ (look.progressVisible, ! c.enabled) << where;
        }
    }

    // A given error text replaces the general one, which the table above checks with an empty
    // text.
    EXPECT_EQ (updateDialogLook (S::error, false, true, "Motivo.").status, "Motivo.");
}

TEST (UpdateDialogLayout, PlacesTheProgressBarAboveTheStatusLine)
{
    UpdateDialog::Content content;
    content.secondButton.setVisible (true);
    content.progressBar.setVisible (true);
    // Called by hand because changing a child's visibility does not lay out its parent again.
    content.resized();

    EXPECT_EQ (content.title.getBounds(), juce::Rectangle<int> (16, 16, 508, 28));
    EXPECT_EQ (content.versionLine.getBounds(), juce::Rectangle<int> (16, 44, 508, 22));
    EXPECT_EQ (content.secondButton.getBounds(), juce::Rectangle<int> (324, 372, 200, 32));
    EXPECT_EQ (content.firstButton.getBounds(), juce::Rectangle<int> (136, 372, 180, 32));
    EXPECT_EQ (content.status.getBounds(), juce::Rectangle<int> (16, 338, 508, 24));
    EXPECT_EQ (content.progressBar.getBounds(), juce::Rectangle<int> (16, 318, 508, 20));
    // The notes take what is left between the version line and the bar: from 74 to 312, 6 px above
    // the bar at 318.
    EXPECT_EQ (content.notes.getBounds(), juce::Rectangle<int> (16, 74, 508, 238));

    content.secondButton.setVisible (false);
    content.progressBar.setVisible (false);
    content.resized();
    // The first button moves into the free right corner, 524 - 180 = 344, and the notes gain the
    // bar's 20 px and its 6 px gap, 238 + 26 = 264.
    EXPECT_EQ (content.firstButton.getBounds(), juce::Rectangle<int> (344, 372, 180, 32));
    EXPECT_EQ (content.notes.getBounds(), juce::Rectangle<int> (16, 74, 508, 264));
}

struct UpdateDialogTest : public ::testing::Test
{
    std::unique_ptr<Updater> make()
    {
        return std::make_unique<Updater> ("1.6.2", nullptr, nullptr, false, ts.make());
    }

    // A member of the fixture, so it outlives the updaters that the tests hold as locals. Settings
    // such as installed are made before make() is called.
    TestServices ts;
};

TEST_F (UpdateDialogTest, PortableCopyOpensOnlyAValidatedReleasePage)
{
    const juce::String good ("https://github.com/kovrel/orvan-releases/releases/tag/v1.7.0");
    // The first page is opened as given. The second is on another host and the third is not https,
    // so both are replaced by the general releases page.
    const std::pair<juce::String, juce::String> pages[] = {
        { good, good },
        { "https://x/$(touch /tmp/owned)", "https://github.com/kovrel/orvan-releases/releases" },
        { "http://github.com/kovrel/orvan-releases", "https://github.com/kovrel/orvan-releases/releases" },
    };

    ts.installed = false;

    for (const auto& [page, opened] : pages)
    {
        // The services are shared by all rounds, so launches left from the previous page would
        // spoil the count.
        ts.launcher->launches.clear();
        auto updater = make();
        updater->handleCheckResult (true, releaseWith (false, page), std::nullopt, true);
        updater->showDialog();
        auto& content = updater->getDialog()->getContent();
        EXPECT_EQ (content.firstButton.getButtonText(), pt ("Baixar nova versão"));

        content.firstButton.triggerClick();
        // triggerClick only posts the click, so the loop has to run before the launch can be seen.
        // The click may also close the dialog, so content is not used after this.
        orvantest::runMessageLoopUntil ([&] { return ! ts.launcher->launches.empty(); });

        ASSERT_EQ (ts.launcher->launches.size(), 1u) << page;
        // The program and the address are separate arguments, so the address is not put into a
        // command line.
        const juce::StringArray expected { "xdg-open", opened };
        EXPECT_EQ (ts.launcher->launches[0], expected);
        EXPECT_FALSE (updater->isDialogShowing());       // an optional release closes the offer
        EXPECT_EQ (updater->getState(), Updater::State::available);
    }

    // A mandatory one keeps the dialog up.
    auto updater = make();
    updater->handleCheckResult (true, releaseWith (true, good), std::nullopt, true);
    updater->showDialog();
    updater->firstButtonClicked();
    EXPECT_TRUE (updater->isDialogShowing());
}

TEST_F (UpdateDialogTest, MandatoryReleaseCannotBeClosedOnlyQuit)
{
    auto updater = make();
    // The body holds nothing but the marker, which is not shown as notes, so the dialog falls back
    // to its text for a release without notes.
    updater->handleCheckResult (true, releaseWith (true, {}, ""), std::nullopt, false);
    updater->showDialog();
    auto* dialog = updater->getDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_TRUE (dialog->isCurrentlyModal());

    auto& content = dialog->getContent();
    EXPECT_EQ (content.title.getText(), pt ("Nova versão disponível (v1.7.0)"));
    EXPECT_EQ (content.versionLine.getText(), pt ("Você está usando a versão 1.6.2. Esta atualização é obrigatória."));
    EXPECT_EQ (content.notes.getText(), pt ("(sem notas desta versão)"));

    static_cast<juce::Component*> (dialog)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    dialog->closeButtonPressed();
    // A close could be posted instead of done at once, so pending messages are delivered before
    // checking that the dialog is still there.
    ASSERT_TRUE (orvantest::deliverPostedMessages());
    EXPECT_TRUE (updater->isDialogShowing());
    EXPECT_TRUE (dialog->isCurrentlyModal());
    EXPECT_EQ (ts.quitRequests, 0);

    content.secondButton.triggerClick();                 // "Sair do Orvan"
    orvantest::runMessageLoopUntil ([&] { return ts.quitRequests > 0; });
    EXPECT_EQ (ts.quitRequests, 1);
    EXPECT_FALSE (updater->isDialogShowing());
    // Quitting instead of updating must not leave an installation waiting for the close.
    EXPECT_FALSE (updater->willInstallAtClose());
}

TEST_F (UpdateDialogTest, EscapeOnAnOptionalReleasePostponesTheOffer)
{
    auto updater = make();
    updater->handleCheckResult (true, releaseWith (false, {}), std::nullopt, false);
    updater->showDialog();
    EXPECT_FALSE (updater->getDialog()->isCurrentlyModal());

    static_cast<juce::Component*> (updater->getDialog())->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    orvantest::runMessageLoopUntil ([&] { return ! updater->isDialogShowing(); });
    EXPECT_FALSE (updater->isDialogShowing());
    EXPECT_FALSE (updater->isDialogWanted());
    // Postponing puts the next check one hour ahead, 3,600,000 ms. The clock is the test's own, so
    // the sum can be compared exactly.
    EXPECT_EQ (updater->getNextCheckMs(), ts.now + 3600000.0);
}
