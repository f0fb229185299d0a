// The small dialogs of MainComponent: project settings, the clean-up of the
// project folder, the text prompt, the colour chooser, about and terms, and
// the recent actions.
#include "app/MainComponent.h"

#include "app/About.h"
#include "app/ProjectCleanup.h"
#include "app/Terms.h"
#include "engine/EngineLink.h"
#include "engine/EngineIdentifiers.h"
#include "model/Identifiers.h"
#include "model/MediaReferences.h"
#include "model/ProjectFile.h"
#include "model/ProjectTree.h"
#include "model/Session.h"
#include "platform/FreedesktopTrash.h"
#include "ui/Palette.h"
#include "ui/Questions.h"
#include "ui/TextFormats.h"

namespace
{
juce::String settingsTitle() { return utf8 ("Configurações do projeto"); }

juce::Colour dialogBackground() { return juce::Colour (About::background); }

// Shared by showAbout and showTerms. The options take ownership of content, so callers pass a
// fresh object and must not delete it.
void launchDialog (juce::Component* owner, juce::Component* content, const juce::String& title, bool resizable)
{
    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (content);
    options.dialogTitle = title;
    options.componentToCentreAround = owner;
    options.dialogBackgroundColour = dialogBackground();
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = resizable;
    Questions::current().showDialog (options);
}
} // namespace

//==============================================================================
juce::String MainComponent::bpmFieldText (double bpm)
{
    // Two decimals at most, then trailing zeros go, but only while a point is present: 120.0
    // passes through 120.00, 120.0 and 120. to end as 120, and 97.5 stays 97.5. The zeros of 100
    // survive because the loop ends at the point.
    auto text = juce::String (bpm, 2);
    while (text.containsChar ('.') && text.endsWithChar ('0'))
        text = text.dropLastCharacters (1);
    if (text.endsWithChar ('.'))
        text = text.dropLastCharacters (1);
    return text;
}

// Writes each setting that passes its check and keeps the old value of one that fails, without a
// message. The writes share one transaction, so a single undo takes the whole form back.
void MainComponent::applyProjectSettings (const juce::String& bpmText, const juce::String& signatureText,
                                          const juce::String& notes)
{
    auto project = session.getProject();
    auto* undo = session.getUndoManager();
    if (undo != nullptr)
        undo->beginNewTransaction (settingsTitle());

    // A comma is taken as the decimal point, so 120,5 gives 120.5. Text without a number reads as
    // 0 and falls below the limit of 20, which keeps the present tempo.
    const auto bpmTrimmed = bpmText.trim().replaceCharacter (',', '.');
    const double bpm = bpmTrimmed.getDoubleValue();
    if (bpm >= 20.0 && bpm <= 400.0)
        project.setProperty (IDs::bpm, bpm, undo);

    // A part that is absent reads as 0 and fails the check: 7/8 is stored, while 7, 0/4 and 4/3
    // change nothing. Numerator and denominator are written together or not at all.
    const auto tokens = juce::StringArray::fromTokens (signatureText, "/", {});
    const int num = tokens.size() > 0 ? tokens[0].getIntValue() : 0;
    const int den = tokens.size() > 1 ? tokens[1].getIntValue() : 0;
    if (num >= 1 && num <= 32 && (den == 2 || den == 4 || den == 8 || den == 16))
    {
        project.setProperty (IDs::timeSigNum, num, undo);
        project.setProperty (IDs::timeSigDen, den, undo);
    }

    project.setProperty ("notes", notes, undo);
    editState.sendChangeMessage();
}

// Fills a form from the project; the answer comes through the callback, which hands the raw texts
// to applyProjectSettings. The ranges are checked there, not in the form.
void MainComponent::showProjectSettings()
{
    const auto project = session.getProject();
    const auto file = session.getFile();

    Questions::Form form;
    form.title = settingsTitle();
    form.message = file.existsAsFile() ? file.getFullPathName() : utf8 ("Projeto ainda não salvo");
    form.fields.push_back ({ "bpm", "Andamento inicial (BPM)", bpmFieldText (project.getProperty (IDs::bpm, 120.0)), {}, 0 });
    form.fields.push_back ({ "sig", utf8 ("Fórmula de compasso inicial"),
                             juce::String ((int) project.getProperty (IDs::timeSigNum, 4)) + "/"
                                 + juce::String ((int) project.getProperty (IDs::timeSigDen, 4)),
                             {}, 0 });
    form.fields.push_back ({ "notes", "Notas do projeto", project.getProperty ("notes", juce::String()).toString(), {}, 0 });

    // The engine keeps a rate of its own while no device runs; that one is
    // no device's.
    auto* engine = getEngine();
    // Each step gives null when the one before is missing, so a device that is not null also
    // proves that engine can be dereferenced for the rate.
    auto* devices = engine != nullptr ? engine->getAudioDeviceManager() : nullptr;
    auto* device = devices != nullptr ? devices->getCurrentAudioDevice() : nullptr;
    const double rate = device != nullptr ? engine->sampleRate.load() : 0.0;
    // Three outcomes: no device open, a device with a known rate, or a dash when a device is open
    // but the engine reports 0.
    form.textBlock = "Taxa de amostragem do dispositivo: "
                     + (device == nullptr ? utf8 ("nenhum dispositivo de áudio aberto")
                                          : rate > 0.0 ? juce::String (juce::roundToInt (rate)) + " Hz" : juce::String ("-"))
                     + utf8 ("\nDuração do projeto: ") + formatMinutesSeconds (getProjectLength (project));
    form.owner = this;

    juce::Component::SafePointer<MainComponent> safe (this);
    Questions::current().askForm (form, [safe] (int answer, const Questions::Form& filled)
    {
        // The component may be gone by the time the answer comes; answers other than 0 leave the
        // project alone.
        if (safe == nullptr || answer != 0)
            return;
        safe->applyProjectSettings (filled.find ("bpm")->text, filled.find ("sig")->text, filled.find ("notes")->text);
    });
}

//==============================================================================
juce::StringArray MainComponent::mediaInUse()
{
    // Live effects write their states into the trees first.
    session.flushFxStates();

    // Collects from several sources, since a path left out here would offer its file for the
    // trash: the session's own list, the trees of the open tabs, and the project files found on
    // disk.
    auto used = session.getMediaEverNamed();
    for (int i = 0; i < session.getNumTabs(); ++i)
    {
        // The active tab is read through the session's current project and file, the other tabs
        // through their stored entries.
        const bool active = i == session.getActiveTab();
        const auto tree = active ? session.getProject() : session.tabAt (i).tree;
        const auto file = active ? session.getFile() : session.tabAt (i).file;
        // Each tree goes with the folder of its own file, not with the folder being cleaned.
        used.addArray (mediaNamedBy (tree, file.getParentDirectory(), true));
    }

    // This reaches projects and backups that are not open, so cleaning for one project spares what
    // its neighbours in the folder use.
    const auto folder = session.getFile().getParentDirectory();
    for (const auto& other : ProjectCleanup::findProjectFiles (folder))
    {
        juce::String error;
        if (const auto tree = loadProjectFile (other, error); tree.isValid())
            used.addArray (mediaNamedBy (tree, other.getParentDirectory(), true));
    }
    return used;
}

void MainComponent::cleanProjectDirectory()
{
    const auto file = session.getFile();
    if (! file.existsAsFile())
    {
        showMessage ("Salve o projeto primeiro.");
        return;
    }

    const auto folder = file.getParentDirectory();
    // The list is fixed here and the callback holds a copy, so the files counted in the question
    // are the ones it tries to move.
    const auto unused = ProjectCleanup::findUnusedMedia (folder, mediaInUse(), session.getMediaCache().getFileWildcard());

    if (unused.isEmpty())
    {
        Questions::current().showMessage ("Orvan", utf8 ("Nenhum arquivo de mídia sem uso na pasta do projeto."),
                                          Questions::Icon::info);
        return;
    }

    juce::Component::SafePointer<MainComponent> safe (this);
    Questions::current().ask ("Limpar pasta do projeto", ProjectCleanup::questionText (folder, unused),
                              { "Mover para a lixeira", "Cancelar" }, Questions::Icon::question,
                              [safe, unused] (int answer)
                              {
                                  if (safe == nullptr || answer != 0)
                                      return;

                                  juce::StringArray failed;
                                  // A failure does not stop the loop; the files that could not be
                                  // moved are named together at the end.
                                  for (const auto& media : unused)
                                  {
                                      juce::String error;
                                      if (! FreedesktopTrash::moveToTrash (media, error))
                                          failed.add (media.getFullPathName());
                                  }

                                  if (! failed.isEmpty())
                                      safe->showMessage (utf8 ("Não foi possível mover para a lixeira:\n")
                                                         + failed.joinIntoString ("\n"));
                              });
}

//==============================================================================
void MainComponent::askText (const juce::String& title, const juce::String& initialText,
                             std::function<void (const juce::String&)> callback, const juce::String& message)
{
    Questions::current().askText (title, message, initialText, this, std::move (callback));
}

void MainComponent::chooseColour (bool forItems)
{
    // Only the track case has a starting colour of its own; for items, or without a valid track,
    // the chooser opens at the accent colour.
    const auto track = session.findTrackById (editState.selTrack);
    auto start = Palette::accent;
    if (! forItems && track.isValid())
        start = juce::Colour::fromString (track.getProperty (IDs::colour).toString());

    // Copies, so that a selection changed while the chooser is open does not redirect the colour
    // to other items or another track.
    const auto itemIds = editState.selectedItemIds;
    const auto trackId = editState.selTrack;
    Session* s = &session;

    // Live while the user drags, outside the undo history.
    Questions::current().chooseColour (*this, start, [s, forItems, itemIds, trackId] (juce::Colour colour)
    {
        const auto text = colour.toString();
        if (forItems)
        {
            // Items are looked up by id on every change, so one deleted in the meantime is
            // skipped.
            const auto tracks = s->getProject().getChildWithName (IDs::TRACKS);
            for (const auto& id : itemIds)
                if (auto item = findById (tracks, id); item.isValid())
                    item.setProperty (IDs::colour, text, nullptr);
        }
        else if (auto chosen = s->findTrackById (trackId); chosen.isValid())
        {
            chosen.setProperty (IDs::colour, text, nullptr);
        }
    });

    if (auto* undo = session.getUndoManager())
        undo->beginNewTransaction (forItems ? "Cor dos itens" : "Cor da trilha");
}

//==============================================================================
void MainComponent::showAbout()
{
    launchDialog (this, new About(), "Sobre o Orvan", false);
}

void MainComponent::showTerms()
{
    launchDialog (this, new Terms (Terms::text()), "Termos de uso do Orvan", true);
}

juce::PopupMenu MainComponent::recentActionsMenu()
{
    juce::PopupMenu menu;
    const auto& ids = router.getRecentCommands();
    if (ids.isEmpty())
    {
        menu.addItem (utf8 ("(nenhuma ação ainda)"), false, false, nullptr);
        return menu;
    }

    juce::Component::SafePointer<MainComponent> safe (this);
    // Backwards, so the entry at the end of the list comes first in the menu. An id without a
    // registered command gets no entry.
    for (int i = ids.size(); --i >= 0;)
    {
        const auto id = ids[i];
        if (const auto* command = commandManager.getCommandForID (id))
            menu.addItem (command->shortName, true, false, [safe, id]
            {
                // The false runs the command within this call instead of posting it for later.
                if (safe != nullptr)
                    safe->commandManager.invokeDirectly (id, false);
            });
    }
    return menu;
}

void MainComponent::showRecentActionsMenu()
{
    Questions::current().showMenu (recentActionsMenu(), juce::PopupMenu::Options().withTargetComponent (transportBar.get()));
}
