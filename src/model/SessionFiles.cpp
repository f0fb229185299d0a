#include "model/Session.h"

#include "model/ProjectFile.h"
#include "platform/UserFolders.h"

#include <algorithm>

namespace
{
juce::String cannotSaveMessage (const juce::File& file)
{
    return juce::String::fromUTF8 ("Não foi possível salvar ") + file.getFullPathName();
}

// writeProjectFile replaces the file only with a complete new version, so a
// failure leaves whatever was there untouched; a folder in its place is never
// replaced.
bool writeProjectSafely (const juce::ValueTree& tree, const juce::File& file, juce::String& error)
{
    if (writeProjectFile (tree, file))
        return true;

    error = cannotSaveMessage (file);
    return false;
}

// "base-YYYYmmdd-HHMMSS.orvan": true when the name is exactly one stamp after
// the base name, so "base-extra-..." of another project never matches.
bool isBackupOf (const juce::File& file, const juce::String& baseName)
{
    const auto name = file.getFileName();
    const auto prefix = baseName + "-";
    const juce::String suffix (".orvan");

    if (! name.startsWith (prefix) || ! name.endsWith (suffix))
        return false;

    const auto stamp = name.substring (prefix.length(), name.length() - suffix.length());

    if (stamp.length() != 15 || stamp[8] != '-')
        return false;

    for (int i = 0; i < stamp.length(); ++i)
        if (i != 8 && ! juce::CharacterFunctions::isDigit (stamp[i]))
            return false;

    return true;
}
} // namespace

bool Session::saveProject (const juce::File& file)
{
    juce::String ignored;
    return saveProject (file, ignored);
}

bool Session::saveProject (const juce::File& file, juce::String& error, juce::String* warning)
{
    flushFxStates();
    bool safetyCopyWritten = true;

    if (! replaceProjectFile (project, file, &safetyCopyWritten))
    {
        error = cannotSaveMessage (file);
        return false;
    }

    if (! safetyCopyWritten && warning != nullptr)
        *warning = juce::String::fromUTF8 ("O projeto foi salvo, mas a cópia de segurança ")
                   + safetyCopyOf (file).getFullPathName()
                   + juce::String::fromUTF8 (" não pôde ser atualizada. Verifique o espaço livre no disco.");

    const auto fileChanged = projectFile != file;
    projectFile = file;

    // A new file changes the title and tab even when nothing was modified.
    if (dirty || fileChanged)
    {
        dirty = false;
        changes.sendChangeMessage();
    }

    return true;
}

bool Session::saveProjectCopy (const juce::File& file, bool withContent)
{
    juce::String ignored;
    return saveProjectCopy (file, withContent, ignored);
}

bool Session::saveProjectCopy (const juce::File& file, bool withContent, juce::String& error)
{
    flushFxStates();

    auto copy = project.createCopy();

    if (! withContent)
        stripForTemplate (copy);

    file.getParentDirectory().createDirectory();
    return writeProjectSafely (copy, file, error);
}

juce::File Session::saveBackup (int keep)
{
    return saveBackup (keep, juce::Time::getCurrentTime());
}

juce::File Session::saveBackup (int keep, juce::Time time)
{
    flushFxStates();

    juce::File folder;
    juce::String baseName;

    if (projectFile.existsAsFile())
    {
        folder = projectFile.getSiblingFile ("Backups");
        baseName = projectFile.getFileNameWithoutExtension();
    }
    else
    {
        folder = orvanDocumentsFolder().getChildFile ("Autosave");
        baseName = "sem-titulo";
    }

    folder.createDirectory();

    const auto stamp = time.formatted ("%Y%m%d-%H%M%S");
    const auto backup = folder.getChildFile (baseName + "-" + stamp + ".orvan");

    juce::String ignored;

    if (! writeProjectSafely (project, backup, ignored))
        return {};

    // The stamps sort as text in time order, so the first paths are the oldest.
    std::vector<juce::File> backups;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.orvan", juce::File::findFiles))
        if (isBackupOf (entry.getFile(), baseName))
            backups.push_back (entry.getFile());

    std::sort (backups.begin(), backups.end());

    // The backup just written always stays, even when a clock set back makes
    // its stamp sort before the older ones.
    auto remaining = backups.size();

    for (size_t i = 0; i < backups.size() && remaining > (size_t) std::max (1, keep); ++i)
        if (backups[i] != backup && backups[i].deleteFile())
            --remaining;

    return backup;
}
