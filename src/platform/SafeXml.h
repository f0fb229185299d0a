#pragma once

#include "OrvanJuce.h"

// The one reader for XML text that comes from outside the program: project
// files, track templates, plug-in descriptions, effect states and the list of
// known plug-ins. JUCE's own parser loops, recurses without end or reads past
// its string on crafted text, so these go through expat instead.
//
// A text is refused (null result) when it is not one complete, well-formed
// document in valid UTF-8, when it holds a document type declaration (and so
// any entity of its own), a processing instruction or text other than
// whitespace between elements (none of the program's formats has any), when an
// element repeats an attribute, or when elements nest deeper than
// maxXmlNesting. Any thread; no I/O beyond the file overload.
constexpr int maxXmlNesting = 256;

std::unique_ptr<juce::XmlElement> parseXmlSafely (const void* data, size_t numBytes);
std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text);

// Reads the whole file and parses it; null when it cannot be read or is no
// regular file (see isRegularFile).
std::unique_ptr<juce::XmlElement> parseXmlFileSafely (const juce::File& file);

// The same reading straight into the value tree juce::ValueTree::fromXml
// would make of the element tree (see there), without building that tree:
// invalid wherever parseXmlSafely gives null. Where a "base64:" attribute
// decodes to the name of another attribute of the element, the tree holds
// the first of the two, the one a reader of the element tree would find.
juce::ValueTree parseValueTreeSafely (const void* data, size_t numBytes);
juce::ValueTree parseValueTreeFileSafely (const juce::File& file);

// The counterpart of juce::AudioProcessor::copyXmlToBinary: a 4-byte magic
// number, a 4-byte length and the text. Null when the block is not one.
std::unique_ptr<juce::XmlElement> xmlFromBinarySafely (const void* data, size_t numBytes);
