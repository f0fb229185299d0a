#pragma once

#include "OrvanJuce.h"

#include <optional>

// OSC 1.0 wire format for the remote control: one message per datagram, with
// int32, float32, string and blob arguments. The bytes come from the
// network, so decoding never reads past the end, never asserts and never
// throws: anything it cannot read completely is refused.
namespace OscDatagram
{
// The message held by the datagram; nothing for a bundle, an unknown
// argument type, a bad address, text that is not UTF-8 or a truncated
// datagram. Any thread.
std::optional<juce::OSCMessage> decode (const void* data, size_t size);

} // namespace OscDatagram
