/*
 * Maps an updater state to the dialog's texts and buttons, and lays out and closes the window that
 * shows them. updateDialogLook only computes a value and touches no component; the components of
 * Content are public, to be filled from outside. Because resized() reads which of them are
 * visible, a change of visibility needs a new layout call.
 */
#include "update/UpdateDialog.h"

#include "ui/Fonts.h"
#include "ui/TextFormats.h"

UpdateDialogLook updateDialogLook (Updater::State state, bool mandatory, bool inPlace, const juce::String& errorText)
{
    using S = Updater::State;
    UpdateDialogLook look;

    switch (state)
    {
        case S::available:
            if (inPlace)
                look = { {}, utf8 ("Atualizar agora"), true, utf8 ("Depois"), false };
            else
                look = { utf8 ("Esta cópia do Orvan é a portátil: baixe a versão nova na página que vai abrir."),
                         utf8 ("Baixar nova versão"), true, utf8 ("Depois"), false };
            break;
        case S::downloading:
            look = { utf8 ("Baixando em segundo plano... você pode continuar usando o Orvan."),
                     utf8 ("Baixando..."), false, utf8 ("Continuar em segundo plano"), true };
            break;
        case S::verifying:
            look = { utf8 ("Conferindo o arquivo baixado..."), utf8 ("Conferindo..."), false,
                     utf8 ("Continuar em segundo plano"), true };
            break;
        case S::ready:
            look = { utf8 ("Download concluído. Reiniciar agora para atualizar?"), utf8 ("Reiniciar agora"), true,
                     utf8 ("Ao fechar o Orvan"), false };
            break;
        case S::error:
            look = { errorText.isNotEmpty() ? errorText : utf8 ("Não foi possível baixar a atualização."),
                     utf8 ("Tentar de novo"), true, utf8 ("Depois"), false };
            break;
        case S::idle:
            break;
    }

    // Comes after the switch, so it replaces the second button's text in every state, idle
    // included.
    if (mandatory)
        look.secondButton = utf8 ("Sair do Orvan");

    // Overrides the flag given in the cases: the bar shows exactly while the first button is
    // disabled, that is, while downloading or verifying.
    look.progressVisible = ! look.firstEnabled;
    return look;
}

UpdateDialog::Content::Content()
{
    title.setFont (orvanFont (19.0f, juce::Font::bold));
    notes.setMultiLine (true, true);
    notes.setReadOnly (true);
    notes.setCaretVisible (false);
    notes.setScrollbarsShown (true);

    for (auto* c : std::initializer_list<juce::Component*> { &title, &versionLine, &status, &notes,
                                                            &progressBar, &firstButton, &secondButton })
        addAndMakeVisible (c);

    // addAndMakeVisible showed the bar too, so it is hidden again before setSize triggers the
    // first resized().
    progressBar.setVisible (false);
    setSize (540, 420);
}

void UpdateDialog::Content::resized()
{
    auto area = getLocalBounds().reduced (16);

    title.setBounds (area.removeFromTop (28));
    versionLine.setBounds (area.removeFromTop (22));
    area.removeFromTop (8);

    auto buttons = area.removeFromBottom (32);
    area.removeFromBottom (10);
    status.setBounds (area.removeFromBottom (24));

    if (progressBar.isVisible())
    {
        progressBar.setBounds (area.removeFromBottom (20));
        area.removeFromBottom (6);
    }

    // The notes get what is left: at a height of 420 the inner area has 388, less 58 above and 66
    // below, which gives 264, or 238 with the bar.
    notes.setBounds (area);

    if (secondButton.isVisible())
    {
        secondButton.setBounds (buttons.removeFromRight (200));
        buttons.removeFromRight (8);
    }

    firstButton.setBounds (buttons.removeFromRight (180));
}

UpdateDialog::UpdateDialog()
    : juce::DialogWindow (utf8 ("Atualização do Orvan"), juce::Colours::darkgrey, true)
{
    setUsingNativeTitleBar (true);
    setResizable (false, false);
    setContentNonOwned (&content, true);
}

UpdateDialog::~UpdateDialog()
{
    // content is a member and is destroyed before the DialogWindow base, so it is detached while
    // both still exist.
    clearContentComponent();
}

void UpdateDialog::closeButtonPressed()
{
    if (onClose)
        onClose();
}

bool UpdateDialog::escapeKeyPressed()
{
    // Escape takes the same path as the close box; without an onClose the window simply stays
    // open.
    closeButtonPressed();
    return true;
}
