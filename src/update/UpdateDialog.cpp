#include "update/UpdateDialog.h"

namespace
{
juce::String pt (const char* utf8) { return juce::String::fromUTF8 (utf8); }

// One place for the font constructor, which differs between JUCE versions.
juce::Font dialogFont (float height, int style) { return juce::Font (height, style); }
} // namespace

UpdateDialogLook updateDialogLook (Updater::State state, bool mandatory, bool inPlace, const juce::String& errorText)
{
    using S = Updater::State;
    UpdateDialogLook look;

    switch (state)
    {
        case S::available:
            if (inPlace)
                look = { {}, pt ("Atualizar agora"), true, pt ("Depois"), false };
            else
                look = { pt ("Esta cópia do Orvan é a portátil: baixe a versão nova na página que vai abrir."),
                         pt ("Baixar nova versão"), true, pt ("Depois"), false };
            break;
        case S::downloading:
            look = { pt ("Baixando em segundo plano... você pode continuar usando o Orvan."),
                     pt ("Baixando..."), false, pt ("Continuar em segundo plano"), true };
            break;
        case S::verifying:
            look = { pt ("Conferindo o arquivo baixado..."), pt ("Conferindo..."), false,
                     pt ("Continuar em segundo plano"), true };
            break;
        case S::ready:
            look = { pt ("Download concluído. Reiniciar agora para atualizar?"), pt ("Reiniciar agora"), true,
                     pt ("Ao fechar o Orvan"), false };
            break;
        case S::error:
            look = { errorText.isNotEmpty() ? errorText : pt ("Não foi possível baixar a atualização."),
                     pt ("Tentar de novo"), true, pt ("Depois"), false };
            break;
        case S::idle:
            break;
    }

    if (mandatory)
        look.secondButton = pt ("Sair do Orvan");

    look.progressVisible = ! look.firstEnabled;
    return look;
}

UpdateDialog::Content::Content()
{
    title.setFont (dialogFont (19.0f, juce::Font::bold));
    notes.setMultiLine (true, true);
    notes.setReadOnly (true);
    notes.setCaretVisible (false);
    notes.setScrollbarsShown (true);

    for (auto* c : std::initializer_list<juce::Component*> { &title, &versionLine, &status, &notes,
                                                            &progressBar, &firstButton, &secondButton })
        addAndMakeVisible (c);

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

    notes.setBounds (area);

    if (secondButton.isVisible())
    {
        secondButton.setBounds (buttons.removeFromRight (200));
        buttons.removeFromRight (8);
    }

    firstButton.setBounds (buttons.removeFromRight (180));
}

UpdateDialog::UpdateDialog()
    : juce::DialogWindow (pt ("Atualização do Orvan"), juce::Colours::darkgrey, true)
{
    setUsingNativeTitleBar (true);
    setResizable (false, false);
    setContentNonOwned (&content, true);
}

UpdateDialog::~UpdateDialog()
{
    clearContentComponent();
}

void UpdateDialog::closeButtonPressed()
{
    if (onClose)
        onClose();
}

bool UpdateDialog::escapeKeyPressed()
{
    closeButtonPressed();
    return true;
}
