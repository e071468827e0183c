#pragma once

#include "REL/Version.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ios>
#include <span>
#include <string_view>
#include <vector>

// The address-library file: a header, then packed (id, offset) entries, each delta-coded against
// the entry before it. Windows-free, so the plugin, the versionlib tool, the fuzzer and the
// benchmark share one decoder.
namespace REL::database
{
// The only file format this layer reads; also the first number of the shared mapping's name.
inline constexpr std::uint32_t kFormat = 2;

// One table entry: an object's offset from the game image base. This is also the layout of the
// shared mapping that other modules read.
struct entry_t
{
    std::uint64_t id;
    std::uint64_t offset;

    friend constexpr bool operator==(const entry_t&, const entry_t&) = default;
};
static_assert(sizeof(entry_t) == 16);

static_assert(std::endian::native == std::endian::little, "the file is little-endian");

// A bounds-checked cursor over a file's bytes. Reading past the end throws
// std::ios_base::failure, as the stream it stands in for would.
class byte_reader
{
  public:
    explicit byte_reader(std::span<const std::byte> bytes) : bytes_(bytes) {}

    template <class T>
    T read()
    {
        T value;
        std::memcpy(&value, take(sizeof value), sizeof value);
        return value;
    }

    // Copies the next bytes into `out`, and skips `count` bytes in all.
    void read_into(std::span<std::byte> out, std::size_t count)
    {
        const auto* bytes = take(count);
        std::memcpy(out.data(), bytes, std::min(out.size(), count));
    }

    // The bytes not read yet, for decoding many at once; skip() then consumes those used.
    std::span<const std::byte> unread() const { return bytes_.subspan(position_); }
    void skip(std::size_t count) { take(count); }

    std::size_t position() const { return position_; }
    std::size_t remaining() const { return bytes_.size() - position_; }

  private:
    const std::byte* take(std::size_t count)
    {
        if (count > remaining())
        {
            position_ = bytes_.size();
            throw std::ios_base::failure("unexpected end of file");
        }
        const auto* at = bytes_.data() + position_;
        position_ += count;
        return at;
    }

    std::span<const std::byte> bytes_;
    std::size_t position_ = 0;
};

struct header_t
{
    std::uint32_t format = 0;
    char name[20]{}; // at most 19 bytes of the file's name and a terminating zero
    Version version;
    std::uint32_t pointer_size = 0;
    std::uint32_t address_count = 0;

    // Reads the header's fields; stops right after the format when it is not kFormat. Each
    // version part keeps its low 16 bits.
    void read(byte_reader& in);
};

enum class unpack_result
{
    ok,
    unhandled_type,    // an identifier code above 7
    zero_pointer_size, // a scaled offset in a file whose pointer size is 0
};

// Decodes `table.size()` packed entries into `table`, in file order.
unpack_result unpack_entries(byte_reader& in, const header_t& header, std::span<entry_t> table);

// Sorts the table by id, unsigned; a table already in id order, as files normally are, is left
// as it is.
void sort_entries(std::span<entry_t> table);

// The first entry with `id` in a table sorted by id, or null when there is none.
const entry_t* find_entry(std::span<const entry_t> table, std::uint64_t id);

// A complete file in format kFormat with every entry in its shortest packed form.
std::vector<std::byte> encode_file(const Version& version, std::uint32_t pointer_size,
                                   std::string_view name, std::span<const entry_t> entries);
} // namespace REL::database
