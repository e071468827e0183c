#pragma once

#include <cstddef>
#include <cstdint>

// The address-library format's codes written out plainly, for the reference decoders of the
// fuzzer and the unit tests to hold the decoder's paths to.
namespace plain_codes
{
// Payload bytes of the eight codes, little-endian; code 1 has none.
inline constexpr std::size_t kPayloadSize[8] = {8, 0, 1, 1, 2, 2, 2, 4};

// What a code does to the previous value with its payload.
constexpr std::uint64_t apply(unsigned code, std::uint64_t previous, std::uint64_t payload)
{
    switch (code)
    {
    case 1:
        return previous + 1;
    case 2:
    case 4:
        return previous + payload;
    case 3:
    case 5:
        return previous - payload;
    default: // 0, 6, 7: absolute
        return payload;
    }
}
} // namespace plain_codes
