#pragma once

#include <cstddef>
#include <cstdint>

// A packed entry's type byte and payloads, for the encoder and both decoders.
namespace REL::database
{
// The codes of the low nibble (identifiers) and of bits 4-6 (offsets).
enum code : std::uint8_t
{
    absolute64 = 0,
    next = 1,
    plus8 = 2,
    minus8 = 3,
    plus16 = 4,
    minus16 = 5,
    absolute16 = 6,
    absolute32 = 7,
};

inline constexpr std::uint8_t kScaled = 0x80;
// A real file's usual entry: the next id, one pointer size further on.
inline constexpr std::uint8_t kUsual = 0x91;
// Bit 3 of the type byte: set in the identifier codes 8-15, which the decoders refuse.
inline constexpr std::uint8_t kUnhandledId = 0x08;

// Payload bytes of each code.
inline constexpr std::size_t kPayloadSize[8] = {8, 0, 1, 1, 2, 2, 2, 4};
} // namespace REL::database
