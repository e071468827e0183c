#pragma once

#include "REL/LibraryFormat.h"

#include <cstddef>
#include <cstdint>
#include <span>

// The bulk decoder: the fast path for files whose pointer size is a power of two, as real files'
// is. unpack_entries runs it between entries it decodes one by one (unpack_one):
// - it decodes a prefix of the entries left, from `position` on, and may decode none;
// - it stops short of the end of the bytes and of the slots, of any entry it refuses (an
//   identifier code above 7) and of any it cannot take where it is; all of those are left to the
//   entry-by-entry decoder, which decodes them or says why not;
// - what it decodes is what the entry-by-entry decoder would: the same slots, ids, offsets, order
//   and scaling. The fuzzer, against a reference decoder and split into chunks and windows, and
//   its corpus replayed in every test run, hold the two to that.
namespace REL::database
{
// Where a decode has got to, in the bytes and slots of one call; shared by both decoders.
struct decode_position
{
    std::span<const std::byte> bytes;
    std::size_t at = 0; // the next entry's first byte
    entry_t* slot;      // the next slot; those from here on are not yet written
    std::uint64_t id = 0;
    std::uint64_t offset = 0;
    bool out_of_order = false;
    bool scaled = false;
    bool first = true; // no entry decoded before, in this call or an earlier one
};

// Decodes a prefix of the entries from `position` on into the slots before `end`, in a file whose
// pointer size is 1 << shift, and moves `position` past them. Some entry must come before the
// first it decodes (position.first false), so that each id has one to be out of order with.
void unpack_bulk(decode_position& position, unsigned shift, const entry_t* end);
} // namespace REL::database
