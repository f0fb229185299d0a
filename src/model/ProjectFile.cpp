#include "model/ProjectFile.h"

#include "model/ProjectTree.h"
#include "platform/ReplacementFile.h"
#include "platform/SafeXml.h"
#include "platform/UserFolders.h"

#include <charconv>
#include <cmath>
#include <map>
#include <unordered_map>

namespace
{
// A path that is absolute on some system we may share projects with. A project
// written on Windows holds "C:\..." or "\\server\..." paths; on Linux juce::File
// sees those as relative, and joining them onto the project folder would make a
// path that exists nowhere. They stay as they are.
bool isAbsoluteOnAnySystem (const juce::String& path)
{
    if (juce::File::isAbsolutePath (path))
        return true;

    const auto first = path[0];
    return first == '\\' || (juce::CharacterFunctions::isLetter (first) && path[1] == ':');
}

// The path of a media file inside the folder, relative to it with "/"
// separators; empty when it is not inside. Decided on the text alone, against
// the folder's path with a separator at its end: paths in memory are
// absolute and normalised, so no disk query is needed.
juce::String pathInsideFolder (const juce::String& path, const juce::String& folderWithSeparator)
{
    const auto inside = juce::File::areFileNamesCaseSensitive() ? path.startsWith (folderWithSeparator)
                                                                : path.startsWithIgnoreCase (folderWithSeparator);

    if (! inside || path.length() == folderWithSeparator.length())
        return {};

    const auto relative = path.substring (folderWithSeparator.length());

    // Only where the backslash separates folders; on Linux it is a character
    // that a file name may hold.
    return juce::File::getSeparatorChar() == '\\' ? relative.replaceCharacter ('\\', '/') : relative;
}

// The media paths of a node: an item's or a take's file, and the file a
// reversed one played before.
bool holdsMediaPaths (const juce::ValueTree& node)
{
    return node.hasType (IDs::ITEM) || node.hasType (IDs::TAKE);
}

const juce::Identifier* const mediaPathProperties[] = { &IDs::file, &IDs::reversedFrom };

juce::String withSeparator (const juce::File& folder)
{
    return juce::File::addTrailingSeparator (folder.getFullPathName());
}

// The rewrite of the media paths of one subtree. A project names the same few
// files in thousands of items, so each distinct path is worked out once.
class MediaPathConverter
{
public:
    MediaPathConverter (const juce::File& projectFolder, bool relative)
        : folder (projectFolder), folderWithSeparator (withSeparator (projectFolder)), toRelative (relative)
    {
    }

    void convert (juce::ValueTree& node)
    {
        for (const auto* property : mediaPathProperties)
        {
            const auto path = node.getProperty (*property).toString();

            if (path.isEmpty())
                continue;

            auto found = converted.find (path);

            if (found == converted.end())
                found = converted.emplace (path, convertedPath (path)).first;

            if (found->second.isNotEmpty())
                node.setProperty (*property, found->second, nullptr);
        }
    }

private:
    juce::File folder;
    juce::String folderWithSeparator;
    bool toRelative;
    std::unordered_map<juce::String, juce::String> converted; // empty: left as it is

    juce::String convertedPath (const juce::String& path) const
    {
        if (toRelative)
            return pathInsideFolder (path, folderWithSeparator);

        if (isAbsoluteOnAnySystem (path))
            return {};

        return folder.getChildFile (path).getFullPathName();
    }
};

template <typename Fn>
void forEachNode (juce::ValueTree node, Fn&& fn)
{
    fn (node);

    for (int i = 0; i < node.getNumChildren(); ++i)
        forEachNode (node.getChild (i), fn);
}

// JUCE's text for a double keeps 15 or 16 significant digits, so values such as
// 1/7 or 1/3e6 read back as a neighbouring number. The shortest text that reads
// back exactly is written instead, with ".0" on whole numbers as JUCE does.
juce::String exactDoubleText (double value)
{
    char buffer[32];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value);
    juce::String text (buffer, (size_t) (result.ptr - buffer));

    if (! text.containsAnyOf (".e"))
        text << ".0";

    return text;
}

// Fixes the XML that createXml made of the node, element by element: doubles
// get their exact text and, with a folder, media paths inside it become
// relative. Working on the XML spares a copy of the whole tree.
void writeExactXml (const juce::ValueTree& node, juce::XmlElement& xml, const juce::String* mediaFolder)
{
    for (int i = 0; i < node.getNumProperties(); ++i)
    {
        const auto name = node.getPropertyName (i);
        const auto& value = node.getProperty (name);

        if (value.isDouble() && std::isfinite ((double) value))
            xml.setAttribute (name, exactDoubleText ((double) value));
    }

    if (mediaFolder != nullptr && holdsMediaPaths (node))
        for (const auto* property : mediaPathProperties)
            if (const auto relative = pathInsideFolder (node.getProperty (*property).toString(), *mediaFolder);
                relative.isNotEmpty())
                xml.setAttribute (*property, relative);

    // createXml makes one element per child, in order.
    int index = 0;

    for (auto* child : xml.getChildIterator())
    {
        if (index >= node.getNumChildren())
            break;

        writeExactXml (node.getChild (index++), *child, mediaFolder);
    }
}

juce::MemoryBlock xmlBytes (const juce::ValueTree& tree, const juce::File* mediaFolder)
{
    juce::MemoryBlock bytes;

    if (const auto xml = tree.createXml())
    {
        const auto folder = mediaFolder != nullptr ? withSeparator (*mediaFolder) : juce::String();
        writeExactXml (tree, *xml, mediaFolder != nullptr ? &folder : nullptr);

        juce::MemoryOutputStream out (bytes, false);
        xml->writeTo (out);
    }

    return bytes;
}

void renewSendTargets (juce::ValueTree node, const std::map<juce::String, juce::String>& lookup)
{
    if (node.hasType (IDs::SENDS))
    {
        for (int i = node.getNumChildren(); --i >= 0;)
        {
            auto send = node.getChild (i);

            if (! send.hasType (IDs::SEND))
                continue;

            const auto found = lookup.find (send.getProperty (IDs::target).toString());

            if (found != lookup.end())
                send.setProperty (IDs::target, found->second, nullptr);
            else
                node.removeChild (i, nullptr);
        }

        return;
    }

    for (int i = 0; i < node.getNumChildren(); ++i)
        renewSendTargets (node.getChild (i), lookup);
}
} // namespace

std::unique_ptr<juce::XmlElement> parseTreeFile (const juce::File& file)
{
    return parseXmlFileSafely (file);
}

juce::MemoryBlock treeFileBytes (const juce::ValueTree& tree)
{
    return xmlBytes (tree, nullptr);
}

bool writeTreeFile (const juce::ValueTree& tree, const juce::File& file)
{
    // juce::File() has no folder to write into; the temporary file beside it
    // would land in an arbitrary place.
    if (file == juce::File() || file.isDirectory())
        return false;

    const auto bytes = treeFileBytes (tree);

    if (bytes.isEmpty())
        return false;

    ReplacementFile::removeStaleTemporaries (file);
    return ReplacementFile::replace (file, bytes.getData(), bytes.getSize());
}

juce::ValueTree loadProjectFile (const juce::File& file, juce::String& error)
{
    // Straight into the tree: the element tree in between cost a fifth of
    // opening a large project, and freeing it another few per cent.
    auto tree = parseValueTreeFileSafely (file);

    if (! tree.isValid())
    {
        error = juce::String::fromUTF8 ("Arquivo inválido ou ilegível: ") + file.getFullPathName();
        return {};
    }

    if (! tree.hasType (IDs::PROJECT))
    {
        error = juce::String::fromUTF8 ("O arquivo não é um projeto do Orvan.");
        return {};
    }

    if (! getMaster (tree).isValid())
        tree.addChild (getMaster (createEmptyProject()).createCopy(), 0, nullptr);

    if (! getMarkers (tree).isValid())
        tree.addChild (juce::ValueTree (IDs::MARKERS), 1, nullptr);

    if (! getTracks (tree).isValid())
        tree.appendChild (juce::ValueTree (IDs::TRACKS), nullptr);

    convertMediaPaths (tree, file.getParentDirectory(), false);
    return tree;
}

namespace
{
juce::MemoryBlock projectFileBytes (const juce::ValueTree& project, const juce::File& file)
{
    const auto folder = file.getParentDirectory();
    return xmlBytes (project, &folder);
}
} // namespace

bool writeProjectFile (const juce::ValueTree& project, const juce::File& file)
{
    if (file == juce::File() || file.isDirectory())
        return false;

    const auto bytes = projectFileBytes (project, file);

    if (bytes.isEmpty())
        return false;

    ReplacementFile::removeStaleTemporaries (file);
    return ReplacementFile::replace (file, bytes.getData(), bytes.getSize());
}

juce::File safetyCopyOf (const juce::File& projectFile)
{
    return projectFile.withFileExtension ("orvan-bak");
}

bool replaceProjectFile (const juce::ValueTree& project, const juce::File& file, bool* safetyCopyWritten)
{
    if (safetyCopyWritten != nullptr)
        *safetyCopyWritten = true;

    if (file == juce::File() || file.isDirectory())
        return false;

    const auto bytes = projectFileBytes (project, file);

    if (bytes.isEmpty())
        return false;

    const auto safety = safetyCopyOf (file);
    ReplacementFile::removeStaleTemporaries (file);
    ReplacementFile::removeStaleTemporaries (safety);

    ReplacementFile next (file);

    if (! next.write (bytes.getData(), bytes.getSize()))
        return false;

    // Only now that the new version is whole on the disk does the previous one
    // become the safety copy, itself replaced whole or not at all. A failed
    // copy does not stop the save.
    if (file.existsAsFile())
    {
        juce::MemoryBlock previous;
        const bool kept = file.loadFileAsData (previous)
                          && (previous.isEmpty() || ReplacementFile::replace (safety, previous.getData(), previous.getSize()));

        if (safetyCopyWritten != nullptr)
            *safetyCopyWritten = kept;
    }

    return next.commit();
}

void convertMediaPaths (juce::ValueTree tree, const juce::File& projectFolder, bool toRelative)
{
    MediaPathConverter converter (projectFolder, toRelative);

    forEachNode (tree, [&] (juce::ValueTree& node)
    {
        if (holdsMediaPaths (node))
            converter.convert (node);
    });
}

void stripForTemplate (juce::ValueTree tree)
{
    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        auto child = tree.getChild (i);

        if (child.hasType (IDs::ITEM) || child.hasType (IDs::FROZEN))
            tree.removeChild (i, nullptr);
        else
            stripForTemplate (child);
    }

    tree.removeProperty (IDs::frozen, nullptr);
    tree.removeProperty (IDs::armed, nullptr);
}

juce::File templatesFolder()
{
    return orvanDocumentsFolder().getChildFile ("Templates");
}

void renewIds (juce::ValueTree tree)
{
    // Empty ids are never mapped: "" stands for "none" in parent and target, and
    // mapping it would hang every top-level track under some node.
    std::map<juce::String, juce::String> lookup;

    forEachNode (tree, [&] (juce::ValueTree& node)
    {
        const auto oldId = node.getProperty (IDs::id).toString();

        if (oldId.isNotEmpty())
            lookup[oldId] = newId();
    });

    auto renewed = [&] (const juce::String& oldId) -> juce::String
    {
        const auto found = lookup.find (oldId);
        return found != lookup.end() ? found->second : juce::String();
    };

    forEachNode (tree, [&] (juce::ValueTree& node)
    {
        if (node.hasProperty (IDs::id))
            node.setProperty (IDs::id, renewed (node.getProperty (IDs::id).toString()), nullptr);

        if (node.hasProperty (IDs::parent))
            node.setProperty (IDs::parent, renewed (node.getProperty (IDs::parent).toString()), nullptr);

        if (node.hasProperty (IDs::param))
        {
            juce::StringArray parts;
            parts.addTokens (node.getProperty (IDs::param).toString(), ":", "");

            if (parts.size() >= 2 && (parts[0] == "send" || parts[0] == "fx"))
            {
                if (const auto target = renewed (parts[1]); target.isNotEmpty())
                {
                    parts.set (1, target);
                    node.setProperty (IDs::param, parts.joinIntoString (":"), nullptr);
                }
            }
        }
    });

    renewSendTargets (tree, lookup);
}
