#pragma once

#include "TestSupport.h"
#include "tools/AbletonImport.h"

// Small Live-set texts written by the tests themselves.
namespace abletontest
{
inline juce::String u8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// A whole set around the given children of "LiveSet".
inline juce::String setText (const juce::String& liveSetChildren)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Ableton MajorVersion=\"5\">\n<LiveSet>\n" + liveSetChildren +
           "\n</LiveSet>\n</Ableton>\n";
}

inline bool writePlain (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    return file.replaceWithText (text, false, false, "\n");
}

// The same text as a gzip stream (zlib window bits 15 + 16 ask for the gzip
// wrapper).
inline bool writeGzip (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);

    if (!out.openedOk())
        return false;

    {
        juce::GZIPCompressorOutputStream gzip (out, 9, 31);
        gzip.writeText (text, false, false, "\n");
    }

    return out.getStatus().wasOk();
}

// A "FileRef" with a name and whatever else the case needs.
inline juce::String fileRef (const juce::String& name, const juce::String& more = {})
{
    return "<FileRef>" + (name.isEmpty() ? juce::String() : "<Name Value=\"" + name + "\"/>") + more + "</FileRef>";
}

inline juce::String relativeElements (const juce::StringArray& dirs)
{
    juce::String out ("<RelativePath>");

    for (const auto& dir : dirs)
        out << "<RelativePathElement Dir=\"" << dir << "\"/>";

    return out + "</RelativePath>";
}

inline std::unique_ptr<juce::XmlElement> xml (const juce::String& text)
{
    auto element = juce::parseXML (text);
    EXPECT_NE (element, nullptr) << text;
    return element;
}
} // namespace abletontest
