#pragma once

#include "OrvanJuce.h"

#include <functional>

class Session;

// The template dialog and lists shared by the menu bar and the track header:
// project templates ("*.orvan" in "Projetos") and track templates
// ("*.orvantrack" in "Trilhas") of the templates folder. Message thread.
namespace TemplateMenus
{
// Opens a folder in the system's file browser (the window's launcher).
using OpenFolder = std::function<void (const juce::File& folder)>;

// "Projetos" and "Trilhas" inside templatesFolder(); not created here.
juce::File projectTemplatesFolder();
juce::File trackTemplatesFolder();

// A typed template name as a file name: trimmed, without the characters a
// file name cannot hold (path separators among them), trimmed again. Empty
// when nothing is left.
juce::String cleanName (const juce::String& typed);

// Asks for a name (field "Nome", starting at defaultName) and whether the
// media items go along (list "Itens"), with "Salvar" and "Cancelar", through
// the installed Questions. onSave gets the cleaned name and the items
// choice, only after "Salvar" with a name that is not empty after cleaning.
void askName (juce::Component* parent, const juce::String& title, const juce::String& defaultName,
              std::function<void (const juce::String& name, bool withItems)> onSave);

// One entry per file of the folder matching the wildcard (not recursive,
// sorted by juce::File order), shown without its extension and handing the
// file to onPick; "(nenhum template salvo)" greyed out when there is none;
// then a separator and "Abrir pasta de templates", which creates the folder
// when missing and hands it to openFolder.
juce::PopupMenu listMenu (const juce::File& folder, const juce::String& wildcard,
                          std::function<void (const juce::File&)> onPick, OpenFolder openFolder);

// Writes the track with every track nested under it to name + ".orvantrack"
// in trackTemplatesFolder(), with or without its media items; an existing
// template of that name is replaced. False when it could not be written.
bool saveTrackTemplate (Session& session, const juce::ValueTree& track, const juce::String& name, bool withItems);

// Inserts the template's tracks at index (below 0: the end) as one undo step
// "Inserir trilha de template". The inserted tracks, or none with the reason
// in error.
juce::Array<juce::ValueTree> insertTrackTemplate (Session& session, const juce::File& file, int index,
                                                  juce::String& error);
} // namespace TemplateMenus
