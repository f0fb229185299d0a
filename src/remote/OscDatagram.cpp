/*
 * Turns the raw bytes of one datagram into a juce::OSCMessage, or into an empty optional as soon
 * as one piece fails. decode walks a Reader over the bytes in wire order: address, type tags, then
 * one value for each tag. The Reader's position is the state these reads share, and it moves
 * forward by whole groups of four bytes, so their order must stay that of the wire.
 */
#include "remote/OscDatagram.h"

namespace
{
class Reader
{
public:
    Reader (const void* d, size_t n) : data (static_cast<const juce::uint8*> (d)), size (n) {}

    bool atEnd() const { return pos >= size; }

    // A NUL-terminated text padded to four bytes.
    bool readString (juce::String& result)
    {
        size_t end = pos;
        while (end < size && data[end] != 0)
            ++end;

        if (end >= size)
            return false;

        const auto length = end - pos;
        // Skips the NUL and rounds up to four: "/stop" read at 0 has end 5 and gives 8; "/abc" has
        // end 4 and gives 8 too, because its NUL needs a group of its own.
        const auto next = (end + 4) & ~(size_t) 3;
        if (next > size)
            return false;

        const auto* text = reinterpret_cast<const char*> (data + pos);
        if (! juce::CharPointer_UTF8::isValidString (text, (int) length))
            return false;

        result = juce::String (juce::CharPointer_UTF8 (text), length);
        pos = next;
        return true;
    }

    bool readInt (juce::int32& result)
    {
        if (pos > size || size - pos < 4)
            return false;

        result = (juce::int32) juce::ByteOrder::bigEndianInt (data + pos);
        pos += 4;
        return true;
    }

    bool readFloat (float& result)
    {
        juce::int32 bits = 0;
        if (! readInt (bits))
            return false;

        // Copies the bit pattern. A cast would convert the number and turn 0x3f800000 into
        // 1065353216 instead of 1.0.
        std::memcpy (&result, &bits, sizeof (result));
        return true;
    }

    bool readBlob (juce::MemoryBlock& result)
    {
        juce::int32 length = 0;
        // A negative length has to be refused before the cast to size_t, which would make it
        // enormous.
        if (! readInt (length) || length < 0)
            return false;

        const auto padded = ((size_t) length + 3) & ~(size_t) 3;
        if (padded > size - pos)
            return false;

        result = juce::MemoryBlock (data + pos, (size_t) length);
        pos += padded;
        return true;
    }

private:
    const juce::uint8* data;
    size_t size;
    size_t pos = 0;
};

} // namespace

std::optional<juce::OSCMessage> OscDatagram::decode (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};

    Reader reader (data, size);
    juce::String address;

    // A bundle begins with "#bundle", so the test for '/' turns it down as well.
    if (! reader.readString (address) || ! address.startsWithChar ('/'))
        return {};

    // What OSCAddressPattern would refuse (and log) is refused here quietly.
    for (auto p = address.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p <= ' ' || *p > '~' || *p == '#')
            return {};

    std::optional<juce::OSCMessage> message;

    try
    {
        message.emplace (juce::OSCAddressPattern (address));
    }
    catch (const juce::OSCFormatError&)
    {
        return {};
    }

    // Old peers send a bare address; it is a message without arguments.
    if (reader.atEnd())
        return message;

    juce::String tags;
    if (! reader.readString (tags) || ! tags.startsWithChar (','))
        return {};

    for (auto p = tags.getCharPointer() + 1; ! p.isEmpty(); ++p)
    {
        // A tag without a case ends the decoding: with its size unknown, the values behind it
        // could not be located. Values already added are dropped with the message.
        switch (*p)
        {
            case 'i': { juce::int32 v = 0; if (! reader.readInt (v)) return {}; message->addInt32 (v); break; }
            case 'f': { float v = 0; if (! reader.readFloat (v)) return {}; message->addFloat32 (v); break; }
            case 's': { juce::String v; if (! reader.readString (v)) return {}; message->addString (v); break; }
            case 'b': { juce::MemoryBlock v; if (! reader.readBlob (v)) return {}; message->addBlob (std::move (v)); break; }
            default: return {};
        }
    }

    return message;
}
