// The exports of MainComponent: the project's notes as a MIDI file and the
// command list as an HTML page opened in the user's browser.
#include "app/MainComponent.h"

#include "app/ProjectMidiExport.h"
#include "model/Session.h"
#include "platform/SystemProcessLauncher.h"
#include "ui/KeyTexts.h"
#include "ui/Questions.h"
#include "ui/TextFormats.h"

#include <sys/stat.h>

// Builds the MIDI data before any dialog, so a project without notes stops at a message, and the
// file holds the notes as they were when the command ran. Writing happens in the callbacks, once a
// name is settled.
void MainComponent::exportProjectMidiFile()
{
    int notes = 0;
    // Shared, because the callbacks are copied and may outlive this method.
    auto midi = std::make_shared<juce::MidiFile> (ProjectMidiExport::build (session.getProject(), notes));
    if (notes == 0)
    {
        showMessage (utf8 ("O projeto não tem notas MIDI para exportar."));
        return;
    }

    const auto file = session.getFile();
    const auto proposed = file.existsAsFile()
                              ? file.withFileExtension ("mid")
                              : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                                    .getChildFile ("Orvan.mid");

    juce::Component::SafePointer<MainComponent> safe (this);
    // The component may be gone by the time a dialog is answered; then nothing is written.
    const auto write = [safe, midi] (const juce::File& target)
    {
        if (safe != nullptr && ! ProjectMidiExport::write (*midi, target))
            safe->showMessage (utf8 ("Não foi possível gravar ") + target.getFullPathName());
    };

    Questions::current().chooseFileToSave ("Exportar MIDI", proposed, "*.mid", [write] (juce::File chosen)
    {
        if (chosen == juce::File())
            return;

        // The dialog asked about the name as typed, not about the ".mid" one.
        const auto target = chosen.withFileExtension ("mid");
        // Typing "song" gives song.mid, which needs its own question when it exists; typing
        // "song.mid" leaves that to the dialog.
        if (target == chosen || ! target.exists())
        {
            write (target);
            return;
        }

        Questions::current().ask ("Orvan",
                                  utf8 ("O arquivo ") + target.getFileName() + utf8 (" já existe. Substituir?"),
                                  { "Substituir", "Cancelar" }, Questions::Icon::warning,
                                  [write, target] (int answer)
                                  {
                                      // 0 is the index of "Substituir"; other answers leave the
                                      // file as it was.
                                      if (answer == 0)
                                          write (target);
                                  });
    });
}

// Makes one table with a heading row per category and a row of name and keys per command, taken
// from the manager, so only commands registered there appear.
juce::String MainComponent::actionListHtml (juce::ApplicationCommandManager& commands)
{
    juce::String html ("<html><head><meta charset='utf-8'><title>Orvan - lista de acoes</title><style>"
                       "body{font-family:sans-serif;background:#222;color:#ddd}td{padding:3px 10px}"
                       "tr:nth-child(odd){background:#2c2c2c}</style></head><body><h1>Orvan - lista de acoes</h1>"
                       "<table>");

    for (const auto& category : commands.getCommandCategories())
    {
        html << "<tr><th colspan=2 align=left><br>" << category << "</th></tr>";
        for (const auto id : commands.getCommandsInCategory (category))
        {
            const auto* info = commands.getCommandForID (id);
            if (info == nullptr)
                continue;
            html << "<tr><td>" << info->shortName << "</td><td>" << commandKeysText (commands, id) << "</td></tr>";
        }
    }

    return html + "</table></body></html>";
}

juce::File MainComponent::actionListFolder()
{
    // Per user: the shared temporary folder would let another local user
    // plant or swap the page between its writing and its opening.
    const auto cache = juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {});
    // An unset or relative XDG_CACHE_HOME falls back to .cache in the home folder.
    const auto base = juce::File::isAbsolutePath (cache)
                          ? juce::File (cache)
                          : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".cache");
    return base.getChildFile ("Orvan");
}

// Writes a fresh page, then starts the launcher on it. An empty file is returned, and nothing
// launched, when the folder or the page cannot be made; a returned page does not tell whether a
// browser opened.
juce::File MainComponent::exportActionListHtml()
{
    const auto folder = actionListFolder();
    // createDirectory also succeeds on a folder that exists already, perhaps with wider rights, so
    // the mode is set every time.
    if (! folder.createDirectory() || ::chmod (folder.getFullPathName().toRawUTF8(), 0700) != 0)
        return {};

    const auto page = folder.getNonexistentChildFile ("Orvan-acoes-" + juce::Uuid().toString().substring (0, 12),
                                                      ".html", false);
    // The two false flags write UTF-8 without a byte order mark, as the page's charset declares.
    if (! page.replaceWithText (actionListHtml (commandManager), false, false, "\n"))
        return {};

    actionListPages.add (page);

    if (launcher == nullptr)
        launcher = std::make_shared<SystemProcessLauncher>();
    launcher->launch (SystemProcessLauncher::openUrlArguments (page.getFullPathName()));
    return page;
}
