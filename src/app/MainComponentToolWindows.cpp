// The tool windows that MainComponent opens from its commands: the action
// list dialog, the track and marker managers and the media explorer.
#include "app/MainComponent.h"

#include "model/Session.h"
#include "tools/ActionList.h"
#include "tools/ManagerWindow.h"
#include "tools/MediaExplorerWindow.h"
#include "ui/commands/CommandIds.h"
#include "ui/TextFormats.h"

void MainComponent::showActionList()
{
    if (auto* open = actionListDialog.getComponent())
    {
        open->toFront (true);
        return;
    }

    auto* list = new ActionList (commandManager);
    list->onEditShortcuts = [this] { showKeyMappings(); };

    actionListDialog = launchPanelDialog (list, utf8 ("Ações"), true);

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
    delete keyMappingsDialog.getComponent();
    mediaExplorerWindow.reset();
    managerWindow.reset();
}
