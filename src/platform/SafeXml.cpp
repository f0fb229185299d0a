#include "platform/SafeXml.h"

#include "platform/RegularFile.h"

#include <expat.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace
{
// Element and attribute names as the trees take them, made once per distinct
// name: a large project repeats a few dozen names hundreds of thousands of
// times, and each new one is a look-up in JUCE's global pool under its lock.
class NameCache
{
public:
    struct Name
    {
        juce::String text;
        juce::Identifier id;
        // For a "base64:" name, the property the decoded bytes go to.
        bool base64 = false;
        juce::Identifier decodedId;
    };

    const Name& get (const XML_Char* utf8)
    {
        key.assign (utf8);

        if (const auto found = names.find (key); found != names.end())
            return found->second;

        Name name;
        name.text = juce::String::fromUTF8 (utf8);
        name.id = juce::Identifier (name.text);
        name.base64 = name.text.startsWith ("base64:");

        if (name.base64 && name.text.length() > 7)
            name.decodedId = juce::Identifier (name.text.substring (7));

        return names.emplace (key, std::move (name)).first->second;
    }

private:
    std::unordered_map<std::string, Name> names;
    std::string key;
};

// Builds the XML element tree the parse describes.
struct ElementSink
{
    std::unique_ptr<juce::XmlElement> root;
    std::vector<juce::XmlElement*> open;
    NameCache names;

    size_t depth() const { return open.size(); }
    bool hasRoot() const { return root != nullptr; }

    void start (const XML_Char* tag, const XML_Char** attributes)
    {
        auto element = std::make_unique<juce::XmlElement> (names.get (tag).text);

        // expat has already refused a repeated attribute.
        for (int i = 0; attributes[i] != nullptr; i += 2)
            element->setAttribute (names.get (attributes[i]).id, juce::String::fromUTF8 (attributes[i + 1]));

        auto* raw = element.get();

        if (open.empty())
            root = std::move (element);
        else
            open.back()->addChildElement (element.release());

        open.push_back (raw);
    }

    void end() { open.pop_back(); }
};

// Builds the value tree that juce::ValueTree::fromXml makes of the element
// tree, without that tree in between: a property per attribute in document
// order, its value the attribute's text, except that a "base64:" attribute
// whose text decodes becomes binary data under the rest of its name.
struct ValueTreeSink
{
    juce::ValueTree root;
    std::vector<juce::ValueTree> open;
    NameCache names;

    size_t depth() const { return open.size(); }
    bool hasRoot() const { return root.isValid(); }

    void start (const XML_Char* tag, const XML_Char** attributes)
    {
        juce::ValueTree node (names.get (tag).id);

        for (int i = 0; attributes[i] != nullptr; i += 2)
        {
            const auto& name = names.get (attributes[i]);
            const auto text = juce::String::fromUTF8 (attributes[i + 1]);

            if (name.base64)
            {
                juce::MemoryBlock bytes;

                if (bytes.fromBase64Encoding (text))
                {
                    // The element tree would hold both this and a plain
                    // attribute of the decoded name; readers see the first.
                    if (! node.hasProperty (name.decodedId))
                        node.setProperty (name.decodedId, bytes, nullptr);

                    continue;
                }
            }

            if (! node.hasProperty (name.id))
                node.setProperty (name.id, text, nullptr);
        }

        if (open.empty())
            root = node;
        else
            open.back().appendChild (node, nullptr);

        open.push_back (std::move (node));
    }

    void end() { open.pop_back(); }
};

template <typename Sink>
struct TreeBuilder
{
    XML_Parser parser = nullptr;
    Sink sink;
    bool refused = false;

    void refuse()
    {
        refused = true;
        XML_StopParser (parser, XML_FALSE);
    }

    static void XMLCALL startElement (void* user, const XML_Char* name, const XML_Char** attributes)
    {
        auto& self = *static_cast<TreeBuilder*> (user);

        if ((int) self.sink.depth() >= maxXmlNesting || (self.sink.depth() == 0 && self.sink.hasRoot()))
            return self.refuse();

        self.sink.start (name, attributes);
    }

    static void XMLCALL endElement (void* user, const XML_Char*)
    {
        static_cast<TreeBuilder*> (user)->sink.end();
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

// Parses into the sink; false when the text is refused.
template <typename Sink>
bool parseInto (Sink& sink, const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return false;

    // The encoding is fixed to UTF-8 whatever the declaration names, so every
    // byte is checked as UTF-8.
    auto* parser = XML_ParserCreate ("UTF-8");

    if (parser == nullptr)
        return false;

    TreeBuilder<Sink> builder;
    builder.parser = parser;
    XML_SetUserData (parser, &builder);
    XML_SetElementHandler (parser, TreeBuilder<Sink>::startElement, TreeBuilder<Sink>::endElement);
    XML_SetCharacterDataHandler (parser, TreeBuilder<Sink>::characterData);
    XML_SetProcessingInstructionHandler (parser, TreeBuilder<Sink>::processingInstruction);
    XML_SetStartDoctypeDeclHandler (parser, TreeBuilder<Sink>::startDoctype);
    XML_SetEntityDeclHandler (parser, TreeBuilder<Sink>::entityDeclaration);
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

    if (! ok || builder.refused || builder.sink.depth() != 0)
        return false;

    sink = std::move (builder.sink);
    return true;
}
} // namespace

std::unique_ptr<juce::XmlElement> parseXmlSafely (const void* data, size_t numBytes)
{
    ElementSink sink;
    return parseInto (sink, data, numBytes) ? std::move (sink.root) : nullptr;
}

juce::ValueTree parseValueTreeSafely (const void* data, size_t numBytes)
{
    ValueTreeSink sink;
    return parseInto (sink, data, numBytes) ? sink.root : juce::ValueTree();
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

juce::ValueTree parseValueTreeFileSafely (const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (! isRegularFile (file) || ! file.loadFileAsData (bytes))
        return {};

    return parseValueTreeSafely (bytes.getData(), bytes.getSize());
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
