/*
 * Searches a project folder and its subfolders for files that pass a test, and words the question
 * asked before unused media is removed. Both searches go through walk and differ in the keep test
 * they give it. canonicalPath gives the comparisons one spelling of a path, so a file reached
 * through a link still counts as the same file.
 */
#include "app/ProjectCleanup.h"

#include "ui/TextFormats.h"

#include <climits>
#include <cstdlib>

namespace
{
constexpr int listedCharacters = 1500;

// Every file of folder and below that passes keep, never entering or
// listing a symbolic link.
template <typename Keep>
void walk (const juce::File& folder, const juce::String& insideRoot, Keep&& keep, juce::Array<juce::File>& found)
{
    // The iterator lists one level and walk recurses by itself, so that a linked folder can be
    // skipped before it is entered; this also rules out endless loops through links.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*",
                                                            juce::File::findFilesAndDirectories))
    {
        const auto file = entry.getFile();
        if (file.isSymbolicLink())
            continue;

        if (entry.isDirectory())
        {
            walk (file, insideRoot, keep, found);
            continue;
        }

        if (ProjectCleanup::canonicalPath (file).startsWith (insideRoot) && keep (file))
            found.add (file);
    }
}

juce::String rootPrefix (const juce::File& folder)
{
    auto root = ProjectCleanup::canonicalPath (folder);
    // The closing slash keeps neighbours out: with /a/Song as the prefix, /a/Song2/x.wav would
    // pass as inside.
    return root.endsWithChar ('/') ? root : root + "/";
}

bool matchesAny (const juce::File& file, const juce::StringArray& patterns)
{
    const auto name = file.getFileName();
    for (const auto& pattern : patterns)
        if (name.matchesWildcard (pattern, true))
            return true;
    return false;
}
} // namespace

namespace ProjectCleanup
{
juce::String canonicalPath (const juce::File& file)
{
    char resolved[PATH_MAX];
    // realpath fails for a file that does not exist, so a missing file keeps its plain path.
    if (::realpath (file.getFullPathName().toRawUTF8(), resolved) != nullptr)
        return juce::String::fromUTF8 (resolved);
    return file.getFullPathName();
}

juce::Array<juce::File> findUnusedMedia (const juce::File& folder, const juce::StringArray& usedPaths,
                                         const juce::String& wildcard)
{
    juce::Array<juce::File> found;
    if (! folder.isDirectory())
        return found;

    // Spaces around the semicolons are dropped. An empty wildcard leaves no pattern, so nothing
    // matches and the result is empty.
    auto patterns = juce::StringArray::fromTokens (wildcard, ";", {});
    patterns.trim();
    patterns.removeEmptyStrings();

    std::set<juce::String> used;
    for (const auto& path : usedPaths)
    {
        // Both spellings go in, as a project may name a file through a link while walk meets the
        // real one.
        used.insert (path);
        used.insert (canonicalPath (juce::File (path)));
    }

    walk (folder, rootPrefix (folder), [&] (const juce::File& file)
    {
        const auto path = file.getFullPathName();
        return matchesAny (file, patterns) && ! path.contains ("Backups") && ! path.contains ("Renders")
               && used.count (path) == 0 && used.count (canonicalPath (file)) == 0;
    }, found);
    found.sort();
    return found;
}

juce::Array<juce::File> findProjectFiles (const juce::File& folder)
{
    juce::Array<juce::File> found;
    if (folder.isDirectory())
        walk (folder, rootPrefix (folder), [] (const juce::File& file) { return file.hasFileExtension ("orvan;orvan-bak"); },
              found);
    return found;
}

juce::String questionText (const juce::File& folder, const juce::Array<juce::File>& unused)
{
    juce::StringArray names;
    for (const auto& file : unused)
        names.add (file.getRelativePathFrom (folder));

    return juce::String (unused.size()) + utf8 (" arquivo(s) de mídia não são usados pelo projeto:\n\n")
           + names.joinIntoString ("\n").substring (0, listedCharacters) + "\n\nMover para a lixeira?";
}
} // namespace ProjectCleanup
