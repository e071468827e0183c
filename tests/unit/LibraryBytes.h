#pragma once

#include "REL/EntryDecoder.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Address-library files written byte by byte for the tests of the header and the decoders, and
// the decode of a whole file; the cases of every code, before and after runs of usual entries.
namespace library_bytes
{
using namespace REL::database;

inline std::vector<std::byte> bytes(std::initializer_list<unsigned> values)
{
    std::vector<std::byte> out;
    for (const auto value : values)
    {
        out.push_back(static_cast<std::byte>(value));
    }
    return out;
}

inline void append_u32(std::vector<std::byte>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        out.push_back(static_cast<std::byte>(value >> (8 * i)));
    }
}

// A header in the file's layout, followed by `entries`.
inline std::vector<std::byte> file(std::vector<std::byte> entries, std::uint32_t count,
                                   std::uint32_t pointer_size = 8, std::string name = "lib",
                                   std::uint32_t format = kFormat,
                                   std::array<std::uint32_t, 4> version = {1, 10, 32, 0})
{
    std::vector<std::byte> out;
    append_u32(out, format);
    for (const auto part : version)
    {
        append_u32(out, part);
    }
    append_u32(out, static_cast<std::uint32_t>(name.size()));
    for (const char c : name)
    {
        out.push_back(static_cast<std::byte>(c));
    }
    append_u32(out, pointer_size);
    append_u32(out, count);
    out.insert(out.end(), entries.begin(), entries.end());
    return out;
}

inline const std::vector<std::byte> kWorkedExample =
    bytes({0x00, 0x64, 0,    0,    0,    0,    0,    0, 0, 0x00, 0x10, 0, 0, 0, 0, 0, 0, //
           0x92, 0x05,                                                                   //
           0x47, 0xE0, 0x93, 0x04, 0x00, 0x00, 0x20,                                     //
           0xE3, 0x03, 0x10, 0x00});

// A mark in every slot, to see which slots decoding wrote.
inline constexpr entry_t kUnwritten{0x5EED'5EED'5EED'5EED, 0xF00D'F00D'F00D'F00D};

struct Decoded
{
    header_t header;
    read_result header_result;
    read_result entries_result{.status = read_status::ends_early};
    read_status result = read_status::ends_early;
    std::vector<entry_t> table;
};

inline Decoded decode(const std::vector<std::byte>& data)
{
    Decoded decoded;
    decoded.header_result = read_header(data, decoded.header);
    if (decoded.header_result.ok())
    {
        decoded.table.assign(decoded.header.address_count, kUnwritten);
        decoded.entries_result = unpack_entries(
            std::span(data).subspan(decoded.header_result.position), decoded.header, decoded.table);
        decoded.result = decoded.entries_result.status;
    }
    return decoded;
}

inline void append(std::vector<std::byte>& out, const std::vector<std::byte>& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

inline void append_u64(std::vector<std::byte>& out, std::uint64_t value)
{
    append_u32(out, static_cast<std::uint32_t>(value));
    append_u32(out, static_cast<std::uint32_t>(value >> 32));
}

// An entry that sets both values outright, whatever came before: id and offset as 64-bit payloads.
inline std::vector<std::byte> absolute(std::uint64_t id, std::uint64_t offset)
{
    std::vector<std::byte> out{std::byte{0x00}};
    append_u64(out, id);
    append_u64(out, offset);
    return out;
}

// `count` usual entries: the next id, one pointer further on.
inline std::vector<std::byte> usual(std::size_t count)
{
    return std::vector<std::byte>(count, std::byte{0x91});
}

// The values each case below decodes against. The offset is a multiple of every pointer size the
// cases use, so that runs of usual entries can lead up to it.
inline constexpr std::uint64_t kPreviousId = 1000;
inline constexpr std::uint64_t kPreviousOffset = 0x6000;

struct CodeCase
{
    const char* name;
    std::vector<std::byte> entry;
    std::uint64_t id;
    // The offset expected: `offset` plus `pointers` pointer sizes, modulo 2^64.
    std::uint64_t offset;
    std::uint64_t pointers;
};

inline const std::uint64_t P = kPreviousId;
inline const std::uint64_t Q = kPreviousOffset;
inline const std::uint64_t kMinus = ~std::uint64_t{0}; // times a count: that many pointers back

inline const CodeCase kCodeCases[] = {
    // The same code for the id and the offset, unscaled, then scaled.
    {"absolute64",
     bytes({0x00, 1, 2, 3, 4, 5, 6, 7, 8, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18}),
     0x0807060504030201, 0x1817161514131211, 0},
    {"next", bytes({0x11}), P + 1, Q + 1, 0},
    {"plus8", bytes({0x22, 0xFF, 0x7F}), P + 0xFF, Q + 0x7F, 0},
    {"minus8", bytes({0x33, 0xFF, 0x7F}), P - 0xFF, Q - 0x7F, 0},
    {"plus16", bytes({0x44, 0x34, 0x12, 0x78, 0x56}), P + 0x1234, Q + 0x5678, 0},
    {"minus16", bytes({0x55, 0x23, 0x01, 0x56, 0x04}), P - 0x123, Q - 0x456, 0},
    {"absolute16", bytes({0x66, 0x34, 0x12, 0xEF, 0xBE}), 0x1234, 0xBEEF, 0},
    {"absolute32", bytes({0x77, 0x78, 0x56, 0x34, 0x12, 0xF0, 0xDE, 0xBC, 0x9A}), 0x12345678,
     0x9ABCDEF0, 0},
    {"scaled absolute64",
     bytes({0x80, 1, 2, 3, 4, 5, 6, 7, 8, 0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01}),
     0x0807060504030201, 0, 0x0123456789ABCDEF},
    {"scaled next", bytes({0x91}), P + 1, Q, 1},
    {"scaled plus8", bytes({0xA2, 0xFF, 0x7F}), P + 0xFF, Q, 0x7F},
    {"scaled minus8", bytes({0xB3, 0xFF, 0x7F}), P - 0xFF, Q, kMinus * 0x7F},
    {"scaled plus16", bytes({0xC4, 0x34, 0x12, 0x78, 0x56}), P + 0x1234, Q, 0x5678},
    {"scaled minus16", bytes({0xD5, 0x23, 0x01, 0x56, 0x04}), P - 0x123, Q, kMinus * 0x456},
    {"scaled absolute16", bytes({0xE6, 0x34, 0x12, 0xEF, 0xBE}), 0x1234, 0, 0xBEEF},
    {"scaled absolute32", bytes({0xF7, 0x78, 0x56, 0x34, 0x12, 0xF0, 0xDE, 0xBC, 0x9A}), 0x12345678,
     0, 0x9ABCDEF0},
    // Different codes for the two: each is read from its own bits, the id's payload first.
    {"absolute32 id, plus8 offset", bytes({0x27, 0x78, 0x56, 0x34, 0x12, 0x7F}), 0x12345678,
     Q + 0x7F, 0},
    {"plus8 id, absolute32 offset", bytes({0x72, 0x7F, 0x78, 0x56, 0x34, 0x12}), P + 0x7F,
     0x12345678, 0},
    {"absolute64 id, scaled minus16 offset", bytes({0xD0, 1, 2, 3, 4, 5, 6, 7, 8, 0x56, 0x04}),
     0x0807060504030201, Q, kMinus * 0x456},
    {"minus16 id, scaled absolute16 offset", bytes({0xE5, 0x23, 0x01, 0xEF, 0xBE}), P - 0x123, 0,
     0xBEEF},
    // Below zero wraps modulo 2^64, for ids, offsets and scaled offsets alike.
    {"id below zero", bytes({0x35, 0xE9, 0x03, 0xFF}), kMinus, Q - 0xFF, 0},
    {"offset below zero", bytes({0x51, 0x01, 0x60}), P + 1, kMinus, 0},
    {"scaled offset below zero", bytes({0xD1, 0xFF, 0xFF}), P + 1, Q, kMinus * 0xFFFF},
};

// Where a case's entry sits: alone after the entry that sets the previous values, in a file too
// short for the decoder's bulk path, or after a run of usual entries with kLongRun more after it,
// which leave the bulk path the room it needs to decode the entry when the pointer size is a power
// of two. A pointer size that is not one (12) never takes the bulk path, so there both placements
// go entry by entry.
inline constexpr std::size_t kAlone = ~std::size_t{0};
inline constexpr std::size_t kLongRun = 100;
inline constexpr std::size_t kRunsBefore[] = {kAlone, 0, 1, 7, 8, 15, 16, 17, 40};
inline constexpr std::uint32_t kPointerSizes[] = {4, 8, 12};

// What comes first in the file. The bulk path scans for runs in two ways, chosen by how common
// runs were in the stretch before: after nothing, or a stretch without runs, it scans where the
// next byte is a usual entry; after a stretch where entries and short runs alternate, it scans
// after every entry.
inline std::vector<std::byte> lead(bool alternating, std::size_t& count)
{
    std::vector<std::byte> out;
    count = 0;
    if (alternating)
    {
        for (int group = 0; group < 200; ++group)
        {
            append(out, bytes({0xA1, 0x02})); // the next id, two pointers further on
            append(out, usual(3));
            count += 4;
        }
    }
    return out;
}

// `count` entries from (id, offset) on, each the next id one pointer further on.
inline std::vector<entry_t> rising(std::uint64_t id, std::uint64_t offset, std::size_t count)
{
    std::vector<entry_t> out;
    for (std::size_t k = 0; k < count; ++k)
    {
        out.push_back({id + k, offset + 8 * k});
    }
    return out;
}

inline std::vector<entry_t> joined(std::initializer_list<std::vector<entry_t>> parts)
{
    std::vector<entry_t> out;
    for (const auto& part : parts)
    {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}
} // namespace library_bytes
