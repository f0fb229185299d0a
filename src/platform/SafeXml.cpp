#include "platform/SafeXml.h"

#include "platform/RegularFile.h"

#include <expat.h>

#include <vector>

namespace
{
struct TreeBuilder
{
    XML_Parser parser = nullptr;
    std::unique_ptr<juce::XmlElement> root;
    std::vector<juce::XmlElement*> open;
    bool refused = false;

    void refuse()
    {
        refused = true;
        XML_StopParser (parser, XML_FALSE);
    }

    static void XMLCALL startElement (void* user, const XML_Char* name, const XML_Char** attributes)
    {
        auto& self = *static_cast<TreeBuilder*> (user);

        if ((int) self.open.size() >= maxXmlNesting || (self.open.empty() && self.root != nullptr))
            return self.refuse();

        auto element = std::make_unique<juce::XmlElement> (juce::String::fromUTF8 (name));

        // expat has already refused a repeated attribute.
        for (int i = 0; attributes[i] != nullptr; i += 2)
            element->setAttribute (juce::Identifier (juce::String::fromUTF8 (attributes[i])),
                                   juce::String::fromUTF8 (attributes[i + 1]));

        auto* raw = element.get();

        if (self.open.empty())
            self.root = std::move (element);
        else
            self.open.back()->addChildElement (element.release());

        self.open.push_back (raw);
    }

    static void XMLCALL endElement (void* user, const XML_Char*)
    {
        static_cast<TreeBuilder*> (user)->open.pop_back();
    }

    // Whitespace between elements is layout; any other text has no place in
    // the program's formats.
    static void XMLCALL characterData (void* user, const XML_Char* text, int length)
    {
        for (int i = 0; i < length; ++i)
            if (text[i] != ' ' && text[i] != '\t' && text[i] != '\n' && text[i] != '\r')
                return static_cast<TreeBuilder*> (user)->refuse();
    }

    static void XMLCALL processingInstruction (void* user, const XML_Char*, const XML_Char*)
    {
        static_cast<TreeBuilder*> (user)->refuse();
    }

    // A DOCTYPE is where entities are declared; none of our formats has one.
    static void XMLCALL startDoctype (void* user, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        static_cast<TreeBuilder*> (user)->refuse();
    }

    static void XMLCALL entityDeclaration (void* user, const XML_Char*, int, const XML_Char*, int,
                                           const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
    {
        static_cast<TreeBuilder*> (user)->refuse();
    }
};
} // namespace

std::unique_ptr<juce::XmlElement> parseXmlSafely (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return nullptr;

    // The encoding is fixed to UTF-8 whatever the declaration names, so every
    // byte is checked as UTF-8.
    auto* parser = XML_ParserCreate ("UTF-8");

    if (parser == nullptr)
        return nullptr;

    TreeBuilder builder;
    builder.parser = parser;
    XML_SetUserData (parser, &builder);
    XML_SetElementHandler (parser, TreeBuilder::startElement, TreeBuilder::endElement);
    XML_SetCharacterDataHandler (parser, TreeBuilder::characterData);
    XML_SetProcessingInstructionHandler (parser, TreeBuilder::processingInstruction);
    XML_SetStartDoctypeDeclHandler (parser, TreeBuilder::startDoctype);
    XML_SetEntityDeclHandler (parser, TreeBuilder::entityDeclaration);
    XML_SetParamEntityParsing (parser, XML_PARAM_ENTITY_PARSING_NEVER);

    // XML_Parse takes an int length: feed large texts in pieces.
    constexpr size_t piece = 1 << 24;
    auto* bytes = static_cast<const char*> (data);
    bool ok = true;

    for (size_t done = 0; ok;)
    {
        const auto length = std::min (piece, numBytes - done);
        const auto isFinal = done + length == numBytes;
        ok = XML_Parse (parser, bytes + done, (int) length, isFinal ? XML_TRUE : XML_FALSE) == XML_STATUS_OK;
        done += length;

        if (isFinal)
            break;
    }

    XML_ParserFree (parser);

    if (! ok || builder.refused || ! builder.open.empty())
        return nullptr;

    return std::move (builder.root);
}

std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text)
{
    const auto* utf8 = text.toRawUTF8();
    return parseXmlSafely (utf8, std::strlen (utf8));
}

std::unique_ptr<juce::XmlElement> parseXmlFileSafely (const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (! isRegularFile (file) || ! file.loadFileAsData (bytes))
        return nullptr;

    return parseXmlSafely (bytes.getData(), bytes.getSize());
}

std::unique_ptr<juce::XmlElement> xmlFromBinarySafely (const void* data, size_t numBytes)
{
    constexpr juce::uint32 magic = 0x21324356;

    if (data == nullptr || numBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return nullptr;

    const auto* text = static_cast<const char*> (data) + 8;
    auto length = std::min ((size_t) juce::ByteOrder::littleEndianInt (text - 4), numBytes - 8);

    // The stored length counts the terminating zero.
    while (length > 0 && text[length - 1] == 0)
        --length;

    return parseXmlSafely (text, length);
}
