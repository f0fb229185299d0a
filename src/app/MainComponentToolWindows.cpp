// The tool windows that MainComponent opens from its commands: the action
// list dialog, the track and marker managers and the media explorer.
#include "app/MainComponent.h"

#include "model/Session.h"
#include "tools/ActionList.h"
#include "tools/ManagerWindow.h"
#include "tools/MediaExplorerWindow.h"
#include "ui/CommandIds.h"
#include "ui/Palette.h"
#include "ui/TextFormats.h"

void MainComponent::showActionList()
{
    if (auto* open = actionListDialog.getComponent())
    {
        open->toFront (true);
        return;
    }

    auto* list = new ActionList (commandManager);
    list->onEditShortcuts = [this] { commandManager.invokeDirectly (cmdKeyMappings, true); };

    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (list);
    options.dialogTitle = utf8 ("Ações");
    options.dialogBackgroundColour = Palette::panelBackground;
    options.componentToCentreAround = this;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = true;
    actionListDialog = options.launchAsync();

    // The chosen command is invoked asynchronously, so it runs once the
    // dialog is gone and can open windows and dialogs of its own.
    list->onBeforeRun = [this]
    {
        if (auto* dialog = actionListDialog.getComponent())
            dialog->exitModalState (0);
    };
}

void MainComponent::showManager (int page)
{
    if (managerWindow == nullptr)
        managerWindow = std::make_unique<ManagerWindow> (session, editState);
    managerWindow->getManager().showPage (page);
    managerWindow->setVisible (true);
    managerWindow->toFront (true);
}

void MainComponent::showMediaExplorer()
{
    if (mediaExplorerWindow == nullptr)
    {
        mediaExplorerWindow = std::make_unique<MediaExplorerWindow> (session, editState, settings.getUserSettings());
        mediaExplorerWindow->getExplorer().onError = [this] (const juce::String& text) { showMessage (text); };
    }
    mediaExplorerWindow->setVisible (true);
    mediaExplorerWindow->toFront (true);
}

void MainComponent::closeToolWindows()
{
    delete actionListDialog.getComponent();
    mediaExplorerWindow.reset();
    managerWindow.reset();
}
