/*
 * Finds a Live set on disk, reads it into an XML tree and resolves the samples that its clips
 * name. findLiveSet picks the file and readLiveSet turns its bytes, gzip or plain, into the tree.
 * The path helpers then read values from it and accept a null start, so lookups can be chained
 * without checks in between. resolveFileRef goes from the most exact hint to the least exact one
 * and ends in a bounded folder walk.
 */
#include "tools/AbletonImport.h"

#include "platform/RegularFile.h"
#include "platform/SafeXml.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

namespace AbletonImport
{
namespace
{
double finiteNumber (const juce::String& text)
{
    const auto value = text.getDoubleValue();
    return std::isfinite (value) ? value : 0.0;
}

// The set was written on any platform: both separators split its path texts.
juce::StringArray pathPieces (const juce::String& text)
{
    juce::StringArray pieces;
    pieces.addTokens (text, "/\\", "");
    pieces.removeEmptyStrings();
    return pieces;
}

bool isPlainFileName (const juce::String& name)
{
    return name.isNotEmpty() && name != "." && name != ".." && !name.containsAnyOf ("/\\");
}

// Applies the steps one by one: from /sets/song, ".." and "samples" lead to /sets/samples. Nothing
// is checked on disk; the caller tests the final file.
juce::File walk (juce::File folder, const juce::StringArray& steps)
{
    for (const auto& step : steps)
    {
        if (step == "..")
            folder = folder.getParentDirectory();
        else if (step != ".")
            folder = folder.getChildFile (step);
    }

    return folder;
}

juce::File newestSetIn (const juce::File& folder)
{
    const auto sets = folder.findChildFiles (juce::File::findFiles, false, "*.als");
    const auto newest = std::max_element (sets.begin(), sets.end(),
                                          [] (const juce::File& a, const juce::File& b)
                                          { return a.getLastModificationTime() < b.getLastModificationTime(); });
    return newest != sets.end() ? *newest : juce::File();
}

// Expands a gzip stream into text, refusing it once it passes the cap, so a
// small crafted file cannot take all memory.
bool expandGzip (const juce::MemoryBlock& compressed, juce::int64 maxBytes, juce::MemoryBlock& text)
{
    juce::MemoryInputStream source (compressed, false);
    juce::GZIPDecompressorInputStream gzip (&source, false, juce::GZIPDecompressorInputStream::gzipFormat);
    juce::MemoryOutputStream out (text, false);
    juce::HeapBlock<char> buffer (65536);

    for (;;)
    {
        const auto got = gzip.read (buffer.get(), 65536);

        if (got <= 0)
            break;

        // Tested before the write, so the text never grows past the cap: with a cap of 100000, a
        // second full block would make 131072 and is refused.
        if ((juce::int64)out.getDataSize() + got > maxBytes)
            return false;

        out.write (buffer.get(), (size_t)got);
    }

    out.flush();
    return true;
}

// A folder's identity for the name search: where it really is once every link
// on its way is followed, so a link back up the tree is recognised.
juce::String realFolderPath (const juce::File& folder)
{
    std::error_code failed;
    // The overload with an error code reports a failure without throwing; a folder that cannot be
    // resolved gives an empty text, and the search then skips it.
    const auto real = std::filesystem::canonical (
        std::filesystem::path (reinterpret_cast<const char8_t*> (folder.getFullPathName().toRawUTF8())), failed);
    return failed ? juce::String() : juce::String::fromUTF8 (reinterpret_cast<const char*> (real.u8string().c_str()));
}

// The state of one search, shared by all levels of the recursion: the folders entered and the
// entries seen count for the whole walk, not for each folder. It holds the name by reference, so
// the caller's string must outlive it.
struct NameSearch
{
    const juce::String& name;
    std::set<juce::String> visited;
    int entries = 0;

    juce::File below (const juce::File& folder, int depth)
    {
        const auto real = realFolderPath (folder);

        if (real.isEmpty() || !visited.insert (real).second)
            return {};

        for (const auto& entry :
             juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        {
            // The count stays above the limit, so after the 20001st entry each enclosing level
            // also stops at its next one.
            if (++entries > maxSearchEntries)
                return {};

            const auto file = entry.getFile();

            if (entry.isDirectory())
            {
                // The start folder has depth 0, so files in a folder eight levels down are still
                // compared, but its subfolders are not entered.
                if (depth < maxSearchDepth)
                    if (auto found = below (file, depth + 1); found != juce::File())
                        return found;
            }
            else if (file.getFileName() == name)
            {
                return file;
            }
        }

        return {};
    }
};
} // namespace

//==============================================================================
juce::File findLiveSet (const juce::File& path)
{
    if (path.hasFileExtension (".als") && path.existsAsFile())
        return path;

    // A ".als" path that does not exist falls through to here, and a neighbouring set may stand in
    // for it.
    const auto folder = path.isDirectory() ? path : path.getParentDirectory();

    for (const auto& candidate : {folder, folder.getParentDirectory()})
        if (auto set = newestSetIn (candidate); set != juce::File())
            return set;

    return {};
}

bool canImport (const juce::File& path)
{
    // Stricter than findLiveSet, which would answer a missing ".als" with another set from the
    // folder.
    if (path.hasFileExtension (".als"))
        return path.existsAsFile();

    if (path.hasFileExtension (".cfg") || path.isDirectory())
        return findLiveSet (path).existsAsFile();

    return false;
}

std::unique_ptr<juce::XmlElement> readLiveSet (const juce::File& file, juce::String& error, juce::int64 maxTextBytes)
{
    const auto unreadable = juce::String::fromUTF8 ("Não foi possível ler ") + file.getFileName();
    juce::MemoryBlock data;

    // The size on disk is tested before loading, so an oversized file is not read into memory; the
    // length test at the end makes the two bytes read below valid.
    if (!isRegularFile (file) || file.getSize() > maxTextBytes || !file.loadFileAsData (data) || data.getSize() <= 3)
    {
        error = unreadable;
        return nullptr;
    }

    const auto* bytes = static_cast<const juce::uint8*> (data.getData());

    // The gzip signature; data without it is parsed as plain XML.
    if (bytes[0] == 0x1f && bytes[1] == 0x8b)
    {
        juce::MemoryBlock text;

        if (!expandGzip (data, maxTextBytes, text))
        {
            error = unreadable;
            return nullptr;
        }

        data.swapWith (text);
    }

    auto root = parseXmlSafely (data.getData(), data.getSize());

    if (root == nullptr || !root->hasTagName ("Ableton"))
    {
        error = file.getFileName() + juce::String::fromUTF8 (" não parece ser um Live Set do Ableton.");
        return nullptr;
    }

    return root;
}

//==============================================================================
const juce::XmlElement* childAtPath (const juce::XmlElement* start, const juce::String& path)
{
    juce::StringArray names;
    names.addTokens (path, "/", "");

    for (const auto& name : names)
    {
        if (start == nullptr)
            break;

        start = start->getChildByName (name);
    }

    return start;
}

juce::String valueAtPath (const juce::XmlElement* start, const juce::String& path)
{
    const auto* element = childAtPath (start, path);
    return element != nullptr ? element->getStringAttribute ("Value") : juce::String();
}

double numberAtPath (const juce::XmlElement* start, const juce::String& path, double defaultValue)
{
    const auto text = valueAtPath (start, path);
    // A missing value and a bad one differ: with a default of 1, no attribute gives 1 but the text
    // "abc" gives 0.
    return text.isEmpty() ? defaultValue : finiteNumber (text);
}

bool boolAtPath (const juce::XmlElement* start, const juce::String& path, bool defaultValue)
{
    const auto text = valueAtPath (start, path);
    return text.isEmpty() ? defaultValue : text.equalsIgnoreCase ("true");
}

juce::String automatableText (const juce::XmlElement* parameter)
{
    if (parameter == nullptr)
        return {};

    // A "Manual" element without the attribute falls through to the events; one with an empty
    // attribute answers empty, and the events are not tried.
    if (const auto* manual = parameter->getChildByName ("Manual"); manual != nullptr && manual->hasAttribute ("Value"))
        return manual->getStringAttribute ("Value");

    if (const auto* events = childAtPath (parameter, "ArrangerAutomation/Events"))
        if (const auto* first = events->getFirstChildElement(); first != nullptr && first->hasAttribute ("Value"))
            return first->getStringAttribute ("Value");

    return {};
}

double automatableNumber (const juce::XmlElement* parameter, double defaultValue)
{
    const auto text = automatableText (parameter);
    return text.isEmpty() ? defaultValue : finiteNumber (text);
}

//==============================================================================
juce::File resolveFileRef (const juce::XmlElement* fileRef, const juce::File& liveSetFolder)
{
    if (fileRef == nullptr)
        return {};

    const auto name = valueAtPath (fileRef, "Name");
    const auto separator = juce::File::getSeparatorChar();
    // Only the other platform's separator is exchanged. Where "/" is native, "C:\Audio\kick.wav"
    // becomes "C:/Audio/kick.wav", which is not absolute there, so the steps below take over.
    const auto path = valueAtPath (fileRef, "Path").replaceCharacter (separator == '/' ? '\\' : '/', separator);

    if (path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile())
        return juce::File (path);

    // Every step below joins the name to a folder: only a plain file name may
    // be joined, so a crafted name cannot climb out of the folder it names.
    if (!isPlainFileName (name))
        return {};

    juce::StringArray steps;

    // Steps are read from the child elements and from the element's own "Value"; when neither has
    // any, the name is looked for directly in the base folders.
    if (const auto* relative = fileRef->getChildByName ("RelativePath"))
    {
        for (const auto* element : relative->getChildWithTagNameIterator ("RelativePathElement"))
            steps.addArray (pathPieces (element->getStringAttribute ("Dir")));

        steps.addArray (pathPieces (relative->getStringAttribute ("Value")));
    }

    for (const auto& base : {liveSetFolder, liveSetFolder.getParentDirectory()})
        if (const auto candidate = walk (base, steps).getChildFile (name); candidate.existsAsFile())
            return candidate;

    // The hint names a folder from the top of the file system down.
    if (const auto* hint = childAtPath (fileRef, "SearchHint/PathHint"))
    {
        juce::StringArray dirs;

        for (const auto* element : hint->getChildWithTagNameIterator ("RelativePathElement"))
            dirs.addArray (pathPieces (element->getStringAttribute ("Dir")));

        if (!dirs.isEmpty())
        {
            auto text = dirs.joinIntoString (juce::File::getSeparatorString());

            // pathPieces dropped any leading separator, so "Users" and "me" join to "Users/me" and
            // become "/Users/me" here; on Windows a text that starts with a drive is left as it
            // is.
            if (!juce::File::isAbsolutePath (text))
                text = juce::File::getSeparatorString() + text;

            if (const auto candidate = juce::File (text).getChildFile (name); candidate.existsAsFile())
                return candidate;
        }
    }

    return searchByName (liveSetFolder, name);
}

juce::File searchByName (const juce::File& folder, const juce::String& fileName)
{
    if (!isPlainFileName (fileName) || !folder.isDirectory())
        return {};

    // Tried first because the walk could meet a file of the same name in a subfolder before this
    // one.
    if (const auto direct = folder.getChildFile (fileName); direct.existsAsFile())
        return direct;

    NameSearch search{fileName, {}, 0};
    return search.below (folder, 0);
}
} // namespace AbletonImport
