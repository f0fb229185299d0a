#pragma once

#include "OrvanJuce.h"

#include <string>
#include <vector>

namespace orvantest
{
struct HostileXml
{
    const char* what;
    std::string bytes;
};

// Crafted texts around a root element of the given name that broke JUCE's own
// parser (endless recursion, endless loops, reads past the end) or that it
// read differently from how it writes them back. Each must be refused.
inline std::vector<HostileXml> hostileXmlTexts (const std::string& root)
{
    const auto open = "<" + root + " formatVersion=\"1\"";
    const auto close = "</" + root + ">";

    std::string deep = open + ">";
    for (int i = 0; i < 200000; ++i)
        deep += "<A>";
    for (int i = 0; i < 200000; ++i)
        deep += "</A>";
    deep += close;

    return {
        { "a recursive entity", "<!DOCTYPE x [<!ENTITY a \"&&&a;\">]>" + open + " name=\"&a;\"/>" },
        { "nested entities", "<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
                             "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]>" + open + " name=\"&c;\"/>" },
        { "an external entity", "<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>" + open + " name=\"&e;\"/>" },
        { "an undeclared entity", open + " name=\"&e;\"/>" },
        { "a processing instruction and text", open + "><?a?>x" + close },
        { "a cut UTF-8 sequence", open + " name=\"\xC3\"/>" },
        { "a cut sequence at the very end", open + "/>\xE2\x82" },
        { "an overlong UTF-8 form", open + " name=\"\xC0\xAF\"/>" },
        { "a UTF-16 surrogate", open + " name=\"\xED\xA0\x80\"/>" },
        { "Latin-1 under another declared encoding",
          "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + open + " name=\"Jo\xE3o\"/>" },
        { "a zero byte", open + " name=\"a" + std::string (1, '\0') + "b\"/>" },
        { "a repeated attribute", open + " name=\"A\" name=\"B\"/>" },
        { "200 000 levels of nesting", deep },
        { "a second root", open + "/>" + open + "/>" },
        { "a cut start tag", open + "><A name=\"x" },
        { "a missing end tag", open + "><A/>" },
    };
}
} // namespace orvantest
