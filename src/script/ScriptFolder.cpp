/*
 * Keeps the user's scripts in one folder under the documents folder and writes them with uniform
 * line ends. ensureExample joins the pieces: it makes the folder and, when no example is there,
 * hands exampleText to write.
 */
#include "script/ScriptFolder.h"

#include "platform/UserFolders.h"

juce::File ScriptFolder::folder()
{
    return orvanDocumentsFolder().getChildFile ("Scripts");
}

juce::String ScriptFolder::exampleText()
{
    const char* const lines[] = {
        "// Exemplo: cria uma trilha por instrumento e marca a estrutura da musica.",
        "// API completa: veja o comentario em src/script/ScriptHost",
        "var nomes = [\"Bateria\", \"Baixo\", \"Guitarra\", \"Voz\"];",
        "for (var i = 0; i < nomes.length; ++i)",
        "    orvan.addTrack (nomes[i]);",
        "",
        "var compasso = 4 * 60 / orvan.bpm();",
        "orvan.addMarker (0, \"Intro\");",
        "orvan.addMarker (8 * compasso, \"Verso\");",
        "orvan.addRegion (16 * compasso, 24 * compasso, \"Refrao\");",
        "",
        "orvan.log (\"Trilhas no projeto:\", orvan.trackCount());",
    };

    juce::String text;
    for (const auto* line : lines)
        text << line << "\r\n";
    return text;
}

juce::File ScriptFolder::ensureExample()
{
    const auto dir = folder();
    dir.createDirectory();
    const auto example = dir.getChildFile ("exemplo.js");

    // An example already there is left alone, so the user's changes to it survive. A failed write
    // is not reported here; the caller can check whether the returned file exists.
    if (! example.existsAsFile())
        write (example, exampleText());

    return example;
}

juce::File ScriptFolder::withScriptExtension (const juce::File& chosen)
{
    return chosen.withFileExtension (".js");
}

// CR LF is folded to LF before lone CRs are; the other order would turn each CR LF into two line
// ends.
bool ScriptFolder::write (const juce::File& file, const juce::String& text)
{
    // The editor's text may hold LF, CR LF or both; the file holds CR LF only.
    const auto normalised = text.replace ("\r\n", "\n").replace ("\r", "\n");

    // Through a temporary file, so a failed write leaves an existing script whole.
    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    {
        // The block closes the stream before the temporary file takes the target's place, which an
        // open file could prevent.
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk())
            return false;

        out.writeText (normalised, false, false, "\r\n");
        // Pushes out the buffered bytes, so that a full disk shows in the status read next.
        out.flush();
        if (out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}
