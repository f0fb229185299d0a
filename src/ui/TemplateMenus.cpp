/*
 * Builds the template name dialog and the template lists, and hands saving and inserting to the
 * Session. Names typed by the user pass through cleanName before they become a file, both when the
 * dialog answers and again when a track template is saved. The dialog and the menu return at once
 * and report later through callbacks, which therefore hold their own copies of what they need.
 */
#include "ui/TemplateMenus.h"

#include "model/ProjectFile.h"
#include "model/Session.h"
#include "ui/Questions.h"
#include "ui/TextFormats.h"

juce::File TemplateMenus::projectTemplatesFolder()
{
    return templatesFolder().getChildFile ("Projetos");
}

juce::File TemplateMenus::trackTemplatesFolder()
{
    return templatesFolder().getChildFile ("Trilhas");
}

juce::String TemplateMenus::cleanName (const juce::String& typed)
{
    // The name becomes a file name inside the templates folder: nothing typed
    // may lead out of it. Trimming again drops the blanks a removed
    // character leaves at an end.
    return juce::File::createLegalFileName (typed.trim()).trim();
}

void TemplateMenus::askName (juce::Component* parent, const juce::String& title, const juce::String& defaultName,
                             std::function<void (const juce::String&, bool)> onSave)
{
    // The order matters: the answer comes back as an index, and the callback below takes 1 as
    // "with items".
    const juce::StringArray choices { "Sem itens (trilhas, efeitos, envelopes e roteamento)",
                                      utf8 ("Com os itens de mídia") };
    Questions::current().askTextAndChoice (title, "Nome", defaultName, "Itens", choices, "Salvar", parent,
                                           [onSave] (const juce::String& typed, int choice)
    {
        const auto name = cleanName (typed);
        if (name.isNotEmpty() && onSave != nullptr)
            onSave (name, choice == 1);
    });
}

juce::PopupMenu TemplateMenus::listMenu (const juce::File& folder, const juce::String& wildcard,
                                         std::function<void (const juce::File&)> onPick, OpenFolder openFolder)
{
    juce::PopupMenu menu;
    // The list is a snapshot from when the menu is built, sorted because the file search promises
    // no order. A folder that does not exist yet simply gives no files.
    auto files = folder.findChildFiles (juce::File::findFiles, false, wildcard);
    files.sort();

    for (const auto& file : files)
        menu.addItem (file.getFileNameWithoutExtension(), [onPick, file] { if (onPick != nullptr) onPick (file); });

    if (files.isEmpty())
        menu.addItem (juce::PopupMenu::Item ("(nenhum template salvo)").setEnabled (false));

    menu.addSeparator();
    menu.addItem ("Abrir pasta de templates", [folder, openFolder]
    {
        folder.createDirectory();
        if (openFolder != nullptr)
            openFolder (folder);
    });
    return menu;
}

bool TemplateMenus::saveTrackTemplate (Session& session, const juce::ValueTree& track, const juce::String& name,
                                       bool withItems)
{
    // A name such as "///" cleans to nothing and would otherwise become a file called just
    // ".orvantrack".
    if (! track.isValid() || cleanName (name).isEmpty())
        return false;

    const auto file = trackTemplatesFolder().getChildFile (cleanName (name) + ".orvantrack");
    return session.saveTrackTemplate (session.trackWithChildren (track), file, withItems);
}

juce::Array<juce::ValueTree> TemplateMenus::insertTrackTemplate (Session& session, const juce::File& file, int index,
                                                                 juce::String& error)
{
    // Opened before the insertion so that its changes fall into one step. The undo manager creates
    // a step only with its first action, so an insertion that records nothing leaves none.
    if (auto* undo = session.getUndoManager())
        undo->beginNewTransaction ("Inserir trilha de template");
    return session.insertTrackTemplate (file, index, error);
}
