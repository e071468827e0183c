#pragma once

#include "REL/LibraryHeader.h"

#include <cstdint>
#include <span>

// The entries after the header, decoded in file order, in one call or in several.
namespace REL::database
{
// Decodes `table.size()` packed entries from `entries`, the bytes after the header, into `table`
// in file order. Slots after the last entry decoded in full keep what they held.
read_result unpack_entries(std::span<const std::byte> entries, const header_t& header,
                           std::span<entry_t> table);

// What a decode in several calls carries from one call to the next: the entries decoded so far
// and what the next entry is decoded against. A new state stands before the first entry.
struct unpack_state
{
    std::uint64_t entries = 0; // decoded in all the calls so far
    std::uint64_t id = 0;      // the last entry's id and offset, which the next one's codes use
    std::uint64_t offset = 0;
    bool in_order = true; // as read_result's, over all the entries so far
    bool scaled = false;
};

// Decodes the entries that follow those `state` has seen, from the start of `bytes`, into `slots`
// from slots[0] on: a file read in chunks, or decoded into a window smaller than its table.
// - Stops with ok once `slots` is full; result.position is then the bytes read.
// - Stops with ends_early where `bytes` ends before the next entry is whole: result.field is the
//   field it ends inside and result.position where that entry begins in `bytes`, so the caller
//   keeps bytes[position..], appends what follows in the file and calls again.
// - Refuses an entry as the one-call form does, result.position being where it begins.
// result.entries counts the entries this call decoded, and `state` is updated to include them;
// result.in_order and result.scaled are the state's, over every call so far. Whatever the chunks
// and windows, the calls decode the same entries to the same result as one call over the file.
read_result unpack_entries(std::span<const std::byte> bytes, const header_t& header,
                           std::span<entry_t> slots, unpack_state& state);
} // namespace REL::database
