/*
 * Tests OscDatagram::decode, which turns the raw bytes of one datagram into an optional OSC
 * message. The tests build datagrams with Bytes, pass them through a local helper and, where a
 * message comes back, flatten it into one string that a table row can name. Well-formed input must
 * give the expected string and malformed input an empty optional. Damaged input may give either,
 * as long as the call returns normally.
 */
#include "OscTestSupport.h"
#include "remote/OscDatagram.h"

#include <random>

using osctest::Bytes;

namespace
{
// Writes the address, then the type letter and value of each argument, so that one comparison
// covers order, type and content. A blob shows just its size.
juce::String describe (const juce::OSCMessage& m)
{
    juce::String s = m.getAddressPattern().toString();
    for (const auto& a : m)
    {
        s << ' ' << a.getType() << ':';
        if (a.isInt32()) s << a.getInt32();
        else if (a.isFloat32()) s << a.getFloat32();
        else if (a.isString()) s << a.getString();
        else if (a.isBlob()) s << (int) a.getBlob().getSize();
    }
    return s;
}

std::optional<juce::OSCMessage> decode (const Bytes& b)
{
    return OscDatagram::decode (b.data.data(), b.data.size());
}
} // namespace

TEST (OscDatagram, ReadsTheMessagesPeersSend)
{
    struct Case { const char* what; Bytes bytes; const char* expected; };
    // "Grav" fills four bytes, so its ending zero takes a whole further word: eight bytes in all.
    // The three-byte blob carries one padding byte, which must be skipped before the 7 can be
    // read.
    const Case cases[] = {
        { "float", Bytes().text ("/tempo").text (",f").float32 (133.5f), "/tempo f:133.5" },
        { "int", Bytes().text ("/track/2/mute").text (",i").int32 (-6), "/track/2/mute i:-6" },
        { "string of 4n bytes", Bytes().text ("/action").text (",s").text ("Grav"), "/action s:Grav" },
        { "UTF-8 text", Bytes().text ("/action").text (",s").text ("Ir para o início"),
          "/action s:Ir para o início" },
        { "blob and more", Bytes().text ("/x").text (",bi").int32 (3).raw (std::string ("abc\0", 4)).int32 (7),
          "/x b:3 i:7" },
        { "bare address", Bytes().text ("/play"), "/play" },
        { "empty tag list", Bytes().text ("/play").text (","), "/play" },
    };

    for (const auto& c : cases)
    {
        auto message = decode (c.bytes);
        ASSERT_TRUE (message.has_value()) << c.what;
        EXPECT_EQ (describe (*message), juce::String::fromUTF8 (c.expected)) << c.what;
    }
}

TEST (OscDatagram, RefusesWhatItCannotReadWhole)
{
    struct Case { const char* what; Bytes bytes; };
    // The d argument comes with the eight bytes it takes in OSC, so the tag itself must cause the
    // refusal. 0x7fffffff is the largest int32: rounding it up to a multiple of four in that type
    // would overflow.
    const Case cases[] = {
        { "empty", Bytes() },
        { "address without its end", Bytes().raw ("/play") },
        { "address without padding", Bytes().raw (std::string ("/tempo\0", 7)) },
        { "bundle", Bytes().text ("#bundle").int32 (0).int32 (1).int32 (16).text ("/play").text (",") },
        { "no slash", Bytes().text ("play").text (",") },
        { "blank in address", Bytes().text ("/pl ay").text (",") },
        { "tags without comma", Bytes().text ("/tempo").text ("f").float32 (1) },
        { "int cut short", Bytes().text ("/tempo").text (",i").raw ("\0\0") },
        { "argument missing", Bytes().text ("/tempo").text (",ff").float32 (1) },
        { "string without end", Bytes().text ("/action").text (",s").raw ("Gravar") },
        { "text not UTF-8", Bytes().text ("/action").text (",s").text ("\xff\xfe") },
        { "negative blob", Bytes().text ("/x").text (",b").int32 (-4) },
        { "blob past the end", Bytes().text ("/x").text (",b").int32 (0x7fffffff).raw ("abcd") },
        { "unknown type", Bytes().text ("/tempo").text (",d").int32 (0).int32 (0) },
    };

    for (const auto& c : cases)
        EXPECT_FALSE (decode (c.bytes).has_value()) << c.what;
}

// Every cut and every single-byte change of valid datagrams, and random bytes:
// the decoder must neither crash nor read outside the buffer (AddressSanitizer
// runs catch the latter).
TEST (OscDatagram, SurvivesCutAndDamagedDatagrams)
{
    const Bytes valid[] = {
        Bytes().text ("/track/12/volume").text (",fis").float32 (-6).int32 (3).text ("nome"),
        Bytes().text ("/x").text (",b").int32 (5).raw (std::string ("abcde\0\0\0", 8)),
    };

    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random (31);

    for (const auto& v : valid)
    {
        for (size_t cut = 0; cut <= v.data.size(); ++cut)
        {
            // The copy is exactly as long as the cut, so a read past its end leaves the buffer
            // instead of landing in the rest of the message.
            std::vector<char> copy (v.data.begin(), v.data.begin() + (long) cut);
            (void) OscDatagram::decode (copy.data(), copy.size());
        }

        for (size_t at = 0; at < v.data.size(); ++at)
            for (int n = 0; n < 8; ++n)
            {
                std::vector<char> copy (v.data.begin(), v.data.end());
                copy[at] = (char) random();
                (void) OscDatagram::decode (copy.data(), copy.size());
            }
    }

    for (int n = 0; n < 2000; ++n)
    {
        std::vector<char> noise (1 + random() % 64);
        for (auto& c : noise)
            c = (char) random();
        // The table above shows that an address without a slash is refused, so plain noise would
        // seldom get as far as the tags and arguments.
        noise[0] = '/';
        (void) OscDatagram::decode (noise.data(), noise.size());
    }
}
