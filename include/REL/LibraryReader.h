#pragma once

#include "REL/LibraryHeader.h"
#include "REL/LibraryProblem.h"
#include "REL/Version.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace REL::database
{
// The game a library must fit: its version, and the size of its pointers, by which offsets
// scale.
struct expected_game
{
    Version version;
    std::uint32_t pointer_size = 0;
};

// Reads an address library through `read`. Reads are bounded by what the header announces, and
// the name and the entries are read in chunks of kChunkSize at most, so that memory stays bounded
// by the table.

class library_reader
{
  public:
    // `size` is the file's, when known. Without a `game` the file is read as it stands: no
    // version is compared, and offsets scale by the header's pointer size, whatever it is.
    library_reader(byte_reader read, std::optional<std::uint64_t> size,
                   std::optional<expected_game> game);

    // Reads the header and checks it: a format other than kFormat or a header cut short, which
    // end the read; else the game's version and a count of 0.
    std::vector<problem> read_header();
    const header_t& header() const { return header_; }
    const std::optional<expected_game>& expected() const { return game_; }

    // The slots a table needs for the header's count: no more than the bytes left after the
    // header, when the file's size is known, as each entry takes a byte at least.
    std::uint64_t table_size() const;

    // Room for table_size() entries into `room`, before any entry is read: not written to, so
    // that no page of it is touched until an entry is decoded into it. A count beyond memory is
    // the problem table_too_large.
    std::optional<problem> reserve_table(std::unique_ptr<entry_t[]>& room) const;

    // After read_header(): decodes the entries into `table`, table_size() slots, in file order,
    // and checks how that ended: a table smaller than the count is a file that ends early.
    // `in_order` tells whether the ids came out sorted, each once.
    std::optional<problem> read_entries(std::span<entry_t> table, bool& in_order);
    // The same read and checks, decoding a window's worth of entries at a time and keeping none:
    // whether the file can be decoded into a table, and in order, before there is one.
    std::optional<problem> scan_entries(bool& in_order);

  private:
    std::size_t fill(std::vector<std::byte>& bytes, std::size_t count);
    // Decodes `slots` entries at most, each call of the decoder into slots_after(the entries
    // decoded so far).
    std::optional<problem>
    decode(std::uint64_t slots, const std::function<std::span<entry_t>(std::uint64_t)>& slots_after,
           bool& in_order);

    byte_reader read_;
    std::optional<std::uint64_t> size_;
    std::optional<expected_game> game_;
    header_t header_;
    std::uint64_t header_size_ = 0;
};
} // namespace REL::database
