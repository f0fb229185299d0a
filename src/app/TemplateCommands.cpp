/*
 * Saves projects and tracks as templates and opens or inserts them again, through menus built on
 * the template folders. The menu entries and name dialogs answer later, so their callbacks hold a
 * SafePointer to the main component and do nothing once it is gone. Project templates replace the
 * open project after the discard question; track templates are added to it.
 */
#include "app/MainComponent.h"

#include "model/Identifiers.h"
#include "model/ProjectTree.h"
#include "model/Session.h"
#include "ui/TemplateMenus.h"
#include "ui/TextFormats.h"

namespace
{
juce::String cannotSaveTemplate()
{
    return utf8 ("Não foi possível salvar o template.");
}
} // namespace

void MainComponent::saveProjectTemplate()
{
    const auto file = session.getFile();
    // An unsaved project has no file name to suggest, so a fixed one is offered.
    const auto defaultName = file == juce::File() ? juce::String ("Meu template") : file.getFileNameWithoutExtension();
    juce::Component::SafePointer<MainComponent> safe (this);
    TemplateMenus::askName (this, "Salvar projeto como template", defaultName,
                            [safe] (const juce::String& name, bool withItems)
    {
        if (safe == nullptr)
            return;
        const auto target = TemplateMenus::projectTemplatesFolder().getChildFile (name + ".orvan");
        if (! safe->session.saveProjectCopy (target, withItems))
            safe->showMessage (cannotSaveTemplate());
    });
}

// Everything happens inside the confirmation callback, so the open project, the transport and the
// edit state stay as they are until it is called.
void MainComponent::newFromTemplate (const juce::File& templateFile)
{
    juce::Component::SafePointer<MainComponent> safe (this);
    confirmDiscardChanges ([safe, templateFile]
    {
        if (safe == nullptr)
            return;
        auto& self = *safe;
        self.stopTransport();
        juce::String error;
        // If the template can't be opened, the method ends before the edit state is reset, so
        // selection, cursor and view are kept; the transport has been stopped by then.
        if (! self.session.openAsUntitled (templateFile, error))
        {
            self.showMessage (error);
            return;
        }
        // The selection holds ids of the project just replaced, and cursor, view and loop belong
        // to its timeline. All are reset before the single change message, so listeners don't see
        // a half-reset state.
        auto& edit = self.editState;
        edit.selectedItemIds.clear();
        edit.selTrack.clear();
        edit.cursor = 0.0;
        edit.viewStart = 0.0;
        edit.scrollY = 0;
        edit.loopOn = false;
        edit.sendChangeMessage();
    });
}

void MainComponent::saveSelectedTrackTemplate()
{
    const auto track = editState.selTrack.isEmpty() ? juce::ValueTree() : session.findTrackById (editState.selTrack);
    // Covers both no selection and an id whose track no longer exists; either way nothing is
    // asked.
    if (! track.isValid())
        return;

    juce::Component::SafePointer<MainComponent> safe (this);
    // The callback keeps the track itself rather than its id, so a selection changed in the
    // meantime doesn't alter what is saved. A ValueTree refers to the shared node, so the template
    // gets the track as it is when the name is confirmed.
    TemplateMenus::askName (this, "Salvar template de trilha", track[IDs::name].toString(),
                            [safe, track] (const juce::String& name, bool withItems)
    {
        if (safe != nullptr && ! TemplateMenus::saveTrackTemplate (safe->session, track, name, withItems))
            safe->showMessage (cannotSaveTemplate());
    });
}

// Puts the two fixed commands above the entries that listMenu builds from the folder.
juce::PopupMenu MainComponent::projectTemplateMenu()
{
    juce::Component::SafePointer<MainComponent> safe (this);
    const auto folder = TemplateMenus::projectTemplatesFolder();
    const auto openIn = [safe] (const juce::File& f) { if (safe != nullptr) safe->projectFiles.openFolder (f); };

    juce::PopupMenu menu;
    menu.addItem ("Salvar projeto como template...", [safe] { if (safe != nullptr) safe->saveProjectTemplate(); });
    menu.addItem ("Mostrar pasta de templates de projeto", [folder, openIn]
    {
        // The folder may not exist before the first template is saved, so it is created before
        // being shown.
        folder.createDirectory();
        openIn (folder);
    });
    menu.addSeparator();

    const auto list = TemplateMenus::listMenu (folder, "*.orvan",
                                               [safe] (const juce::File& f) { if (safe != nullptr) safe->newFromTemplate (f); },
                                               openIn);
    // Copies the entries one by one to keep them on the same level as the commands above. The
    // iterator doesn't descend into submenus; each is copied as one entry.
    for (juce::PopupMenu::MenuItemIterator it (list); it.next();)
        menu.addItem (it.getItem());
    return menu;
}

juce::PopupMenu MainComponent::trackTemplateMenu()
{
    juce::Component::SafePointer<MainComponent> safe (this);
    return TemplateMenus::listMenu (TemplateMenus::trackTemplatesFolder(), "*.orvantrack", [safe] (const juce::File& file)
    {
        if (safe == nullptr)
            return;
        auto& self = *safe;
        const auto selected = self.editState.selTrack.isEmpty() ? juce::ValueTree()
                                                                : self.session.findTrackById (self.editState.selTrack);
        // The position just below the selected track: with the third track selected (index 2) this
        // gives 3. Without a valid selection it is -1.
        const int index = selected.isValid() ? getTracks (self.session.getProject()).indexOf (selected) + 1 : -1;
        juce::String error;
        const auto added = TemplateMenus::insertTrackTemplate (self.session, file, index, error);
        if (! added.isEmpty())
        {
            // The first inserted track becomes the selection, so a further template goes in right
            // below it.
            self.editState.selTrack = added.getFirst()[IDs::id].toString();
            self.editState.sendChangeMessage();
        }
        else if (error.isNotEmpty())
            self.showMessage (error);
    },
    [safe] (const juce::File& folder) { if (safe != nullptr) safe->projectFiles.openFolder (folder); });
}
