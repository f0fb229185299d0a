#include "HostileXml.h"
#include "TestSupport.h"
#include "platform/SafeXml.h"

namespace
{
std::unique_ptr<juce::XmlElement> parse (const std::string& bytes)
{
    return parseXmlSafely (bytes.data(), bytes.size());
}

std::string nested (int levels)
{
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += "<A>";
    for (int i = 0; i < levels; ++i)
        text += "</A>";
    return text;
}
} // namespace

TEST (SafeXml, CraftedTextsAreRefused)
{
    for (const auto& c : orvantest::hostileXmlTexts ("PROJECT"))
        EXPECT_EQ (parse (c.bytes), nullptr) << c.what;
}

// What the program writes must come back as the same tree: escapes, accents,
// line breaks inside values, comments and the declaration JUCE writes.
TEST (SafeXml, TheProgramsOwnTextReadsBackUnchanged)
{
    juce::ValueTree tree ("PROJECT");
    tree.setProperty ("name", juce::String::fromUTF8 ("Canção <\"&'> \t\nfim"), nullptr);
    tree.setProperty ("gain", 0.5, nullptr);
    juce::ValueTree track ("TRACK");
    track.setProperty ("id", "t1", nullptr);
    track.appendChild (juce::ValueTree ("FX"), nullptr);
    tree.appendChild (track, nullptr);

    const auto text = tree.createXml()->toString();
    const auto xml = parseXmlSafely (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (juce::ValueTree::fromXml (*xml).isEquivalentTo (tree));

    const auto commented = parse ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- nota -->\n<P a=\"&#xE7;&amp;\">\n  <C/>\n</P>\n");
    ASSERT_NE (commented, nullptr);
    EXPECT_EQ (commented->getStringAttribute ("a"), juce::String::fromUTF8 ("ç&"));
    EXPECT_EQ (commented->getNumChildElements(), 1);
}

TEST (SafeXml, NestingLimitAndEmptyInput)
{
    EXPECT_NE (parse (nested (maxXmlNesting)), nullptr);
    EXPECT_EQ (parse (nested (maxXmlNesting + 1)), nullptr);
    EXPECT_EQ (parseXmlSafely (nullptr, 0), nullptr);
    EXPECT_EQ (parse (""), nullptr);
    EXPECT_EQ (parse ("   "), nullptr);
}

TEST (SafeXml, BinaryStateIsCheckedAgainstItsOwnLength)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("PARAMS"), block);
    ASSERT_NE (xmlFromBinarySafely (block.getData(), block.getSize()), nullptr);

    // A length claiming more than the block holds reads no further than it.
    auto oversized = block;
    *reinterpret_cast<juce::uint32*> (static_cast<char*> (oversized.getData()) + 4) = 0x7fffffff;
    EXPECT_NE (xmlFromBinarySafely (oversized.getData(), oversized.getSize()), nullptr);

    const juce::MemoryBlock cut (block.getData(), block.getSize() - 4);
    EXPECT_EQ (xmlFromBinarySafely (cut.getData(), cut.getSize()), nullptr);

    auto wrongMagic = block;
    static_cast<char*> (wrongMagic.getData())[0] ^= 1;
    EXPECT_EQ (xmlFromBinarySafely (wrongMagic.getData(), wrongMagic.getSize()), nullptr);
}

// Reading straight into a value tree gives what fromXml makes of the element
// tree, and refuses what the element reading refuses.
TEST (SafeXml, TheValueTreeReadingMatchesTheElementReading)
{
    const std::string same[] = {
        "<P/>",
        "<P a=\"1\" b=\"x y\" c=\"\"><C d=\"2\"><E/><E e=\"3\"/></C><C/></P>",
        // Many elements repeating a few names, as a large project does.
        "<P><T n=\"1\"><I s=\"0.5\"/><I s=\"1.5\"/></T><T n=\"2\"><I s=\"2.5\"/></T></P>",
        "<P a=\"&#xE7;&amp;&lt;\" \xc3\xa7=\"\xc3\xa3o\"/>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- nota -->\n<P>\n  <C/>\n</P>\n",
        // Binary data: decoded under the rest of the name, kept as text when it
        // does not decode.
        "<P base64:state=\"8.cVMpQ\" base64:other=\"!!\"/>",
    };

    for (const auto& text : same)
    {
        SCOPED_TRACE (text);
        const auto xml = parse (text);
        ASSERT_NE (xml, nullptr);
        const auto expected = juce::ValueTree::fromXml (*xml);
        const auto tree = parseValueTreeSafely (text.data(), text.size());
        ASSERT_TRUE (tree.isValid());
        EXPECT_TRUE (tree.isEquivalentTo (expected));
        EXPECT_EQ (tree.toXmlString(), expected.toXmlString());
    }

    auto refused = orvantest::hostileXmlTexts ("PROJECT");
    refused.push_back ({ "too deep", nested (maxXmlNesting + 1) });
    refused.push_back ({ "not closed", "<P><C></P>" });

    for (const auto& c : refused)
        EXPECT_FALSE (parseValueTreeSafely (c.bytes.data(), c.bytes.size()).isValid()) << c.what;

    const auto deepest = nested (maxXmlNesting);
    EXPECT_TRUE (parseValueTreeSafely (deepest.data(), deepest.size()).isValid());
    EXPECT_FALSE (parseValueTreeSafely (nullptr, 0).isValid());
}
