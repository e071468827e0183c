// Treats the input as an address-library file and checks the decoder against a second, independent
// decoder, then checks sorting, lookup and that the encoder's output decodes back.
#include "REL/AddressLibrary.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace
{
using namespace REL::database;

// abort() makes libFuzzer keep the input as a crash artifact.
void check(bool holds, const char* property)
{
    if (!holds)
    {
        std::fprintf(stderr, "property violated: %s\n", property);
        std::abort();
    }
}

// A second decoder written from the file layout alone, on raw pointers and with none of the code
// under test, so that a fault shows as a disagreement instead of agreeing with itself.
struct reference_file
{
    enum outcome_t
    {
        ok,
        short_header, // the file ends inside the header
        other_format,
        unhandled_type,
        zero_pointer_size,
        short_entries, // the file ends inside an entry
    };
    outcome_t outcome = ok;
    std::uint32_t format = 0;
    std::uint16_t version[4]{};
    std::string_view name; // the whole name, not cut to 19 bytes
    std::uint32_t pointer_size = 0;
    std::uint32_t address_count = 0;
    std::size_t header_end = 0;
    std::vector<entry_t> entries; // the complete ones
    std::vector<std::size_t> entry_sizes;
    std::vector<bool> scale_wrapped; // the scaled offset's product overflowed 64 bits
    std::size_t end = 0;             // where decoding stopped
};

class raw_cursor
{
  public:
    explicit raw_cursor(std::span<const std::uint8_t> bytes)
        : at_(bytes.data()), begin_(bytes.data()), end_(bytes.data() + bytes.size())
    {
    }

    bool has(std::size_t count) const { return static_cast<std::size_t>(end_ - at_) >= count; }
    std::size_t position() const { return static_cast<std::size_t>(at_ - begin_); }

    // Little-endian by hand, unlike the memcpy the decoder uses.
    std::uint64_t take(std::size_t count)
    {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < count; ++i)
        {
            value |= std::uint64_t{at_[i]} << (8 * i);
        }
        at_ += count;
        return value;
    }

    const char* skip(std::size_t count)
    {
        const auto* start = reinterpret_cast<const char*>(at_);
        at_ += count;
        return start;
    }

  private:
    const std::uint8_t* at_;
    const std::uint8_t* begin_;
    const std::uint8_t* end_;
};

// Payload sizes of the eight codes; code 1 has none.
constexpr std::size_t kPayload[8] = {8, 0, 1, 1, 2, 2, 2, 4};

std::uint64_t apply_code(unsigned code, std::uint64_t previous, std::uint64_t payload)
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

reference_file reference_decode(std::span<const std::uint8_t> bytes)
{
    reference_file file;
    raw_cursor in(bytes);
    auto stop = [&](reference_file::outcome_t outcome)
    {
        file.outcome = outcome;
        file.end = in.position();
        return file;
    };
    if (!in.has(4))
    {
        return stop(reference_file::short_header);
    }
    file.format = static_cast<std::uint32_t>(in.take(4));
    if (file.format != 2)
    {
        return stop(reference_file::other_format);
    }
    if (!in.has(4 * 4 + 4))
    {
        return stop(reference_file::short_header);
    }
    for (auto& part : file.version)
    {
        part = static_cast<std::uint16_t>(in.take(4));
    }
    const auto name_length = static_cast<std::uint32_t>(in.take(4));
    if (!in.has(std::size_t{name_length} + 8))
    {
        return stop(reference_file::short_header);
    }
    file.name = std::string_view(in.skip(name_length), name_length);
    file.pointer_size = static_cast<std::uint32_t>(in.take(4));
    file.address_count = static_cast<std::uint32_t>(in.take(4));
    file.header_end = in.position();

    std::uint64_t id = 0;
    std::uint64_t offset = 0;
    for (std::uint32_t i = 0; i < file.address_count; ++i)
    {
        const auto start = in.position();
        if (!in.has(1))
        {
            return stop(reference_file::short_entries);
        }
        const auto type = static_cast<unsigned>(in.take(1));
        const unsigned id_code = type & 15;
        const unsigned offset_code = (type >> 4) & 7;
        const bool scaled = (type & 128) != 0;
        if (id_code >= 8)
        {
            return stop(reference_file::unhandled_type);
        }
        if (!in.has(kPayload[id_code]))
        {
            return stop(reference_file::short_entries);
        }
        id = apply_code(id_code, id, in.take(kPayload[id_code]));
        if (scaled && file.pointer_size == 0)
        {
            return stop(reference_file::zero_pointer_size);
        }
        if (!in.has(kPayload[offset_code]))
        {
            return stop(reference_file::short_entries);
        }
        const auto payload = in.take(kPayload[offset_code]);
        bool wrapped = false;
        if (scaled)
        {
            const auto units = apply_code(offset_code, offset / file.pointer_size, payload);
            wrapped = units > UINT64_MAX / file.pointer_size;
            offset = units * file.pointer_size;
        }
        else
        {
            offset = apply_code(offset_code, offset, payload);
        }
        file.entries.push_back({id, offset});
        file.entry_sizes.push_back(in.position() - start);
        file.scale_wrapped.push_back(wrapped);
    }
    return stop(reference_file::ok);
}

void check_header(const header_t& header, const reference_file& expected)
{
    check(header.format == expected.format, "header format");
    if (expected.format != kFormat)
    {
        return;
    }
    for (std::size_t part = 0; part < 4; ++part)
    {
        check(header.version[part] == expected.version[part], "header version keeps low 16 bits");
    }
    const auto kept = std::min<std::size_t>(expected.name.size(), sizeof header.name - 1);
    check(std::memcmp(header.name, expected.name.data(), kept) == 0, "header name bytes");
    check(std::all_of(header.name + kept, std::end(header.name), [](char c) { return c == 0; }),
          "header name zero-filled after the kept bytes");
    check(header.pointer_size == expected.pointer_size, "header pointer size");
    check(header.address_count == expected.address_count, "header address count");
}

bool id_less(const entry_t& left, const entry_t& right)
{
    return left.id < right.id;
}

bool entry_less(const entry_t& left, const entry_t& right)
{
    return left.id != right.id ? left.id < right.id : left.offset < right.offset;
}

void check_sort_and_find(const std::vector<entry_t>& decoded)
{
    auto sorted = decoded;
    sort_entries(sorted);
    check(std::is_sorted(sorted.begin(), sorted.end(), id_less), "sort_entries orders by id");
    if (std::is_sorted(decoded.begin(), decoded.end(), id_less))
    {
        check(sorted == decoded, "sort_entries leaves an id-ordered table as it is");
    }
    auto before = decoded;
    auto after = sorted;
    std::sort(before.begin(), before.end(), entry_less);
    std::sort(after.begin(), after.end(), entry_less);
    check(before == after, "sort_entries keeps the same entries");

    const std::span<const entry_t> table(sorted);
    for (std::size_t i = 0; i < table.size(); ++i)
    {
        const auto* found = find_entry(table, table[i].id);
        check(found != nullptr && found->id == table[i].id, "find_entry finds a present id");
        check(found == table.data() || found[-1].id != table[i].id,
              "find_entry gives the first of equal ids");
        // The ids just outside a run of equal ids: the neighbouring entries tell whether they are
        // present, wrapping at either end of the id range.
        const auto id = table[i].id;
        if (i + 1 == table.size() || table[i + 1].id != id)
        {
            const bool present = id == UINT64_MAX
                                     ? table.front().id == 0
                                     : i + 1 < table.size() && table[i + 1].id == id + 1;
            check((find_entry(table, id + 1) != nullptr) == present, "find_entry of the id after");
        }
        if (i == 0 || table[i - 1].id != id)
        {
            const bool present =
                id == 0 ? table.back().id == UINT64_MAX : i > 0 && table[i - 1].id == id - 1;
            check((find_entry(table, id - 1) != nullptr) == present, "find_entry of the id before");
        }
    }
    check(find_entry(table.first(0), 0) == nullptr, "find_entry on an empty table");
}

void check_round_trip(const header_t& header, const std::vector<entry_t>& decoded,
                      const reference_file& original)
{
    const std::string_view name(header.name);
    const auto encoded = encode_file(header.version, header.pointer_size, name, decoded);

    byte_reader in(encoded);
    header_t again;
    again.read(in);
    check(again.format == kFormat && again.version == header.version &&
              again.pointer_size == header.pointer_size && again.address_count == decoded.size() &&
              std::string_view(again.name) == name,
          "encoded header reads back");
    std::vector<entry_t> table(again.address_count);
    check(unpack_entries(in, again, table) == unpack_result::ok, "encoded entries decode");
    check(table == decoded, "encoded entries decode to the same entries");
    check(in.remaining() == 0, "encoded file holds nothing after its entries");

    // Shortest forms: never longer than what the input used for the same entry, except where the
    // input's scaled offset overflowed 64 bits, where the encoder may need a longer code.
    const auto reencoded = reference_decode(
        std::span(reinterpret_cast<const std::uint8_t*>(encoded.data()), encoded.size()));
    check(reencoded.outcome == reference_file::ok && reencoded.entries == decoded,
          "encoded file agrees with the reference decoder");
    for (std::size_t i = 0; i < decoded.size(); ++i)
    {
        check(original.scale_wrapped[i] || reencoded.entry_sizes[i] <= original.entry_sizes[i],
              "encoded entry no longer than the input's");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> input(data, size);
    const auto expected = reference_decode(input);

    byte_reader in(std::as_bytes(input));
    header_t header;
    try
    {
        header.read(in);
    }
    catch (const std::ios_base::failure&)
    {
        check(expected.outcome == reference_file::short_header, "header throws only when short");
        check(in.remaining() == 0, "a failed read leaves the reader at the end");
        return 0;
    }
    check(expected.outcome != reference_file::short_header, "a short header throws");
    check_header(header, expected);
    if (header.format != kFormat)
    {
        check(in.position() == 4, "another format stops right after it");
        return 0;
    }
    check(in.position() == expected.header_end, "header ends where the name and counts end");
    // Each entry takes at least its type byte; a count beyond that is not worth a table.
    if (header.address_count > in.remaining())
    {
        return 0;
    }

    // A mark in every slot, to see that decoding writes only the slots of entries it decoded.
    constexpr entry_t kUnwritten{0x5EED'5EED'5EED'5EED, 0xF00D'F00D'F00D'F00D};
    std::vector<entry_t> table(header.address_count, kUnwritten);
    const auto untouched_after_decoded = [&]
    {
        return std::all_of(table.begin() + static_cast<std::ptrdiff_t>(expected.entries.size()),
                           table.end(), [&](const entry_t& slot) { return slot == kUnwritten; });
    };
    unpack_result result;
    try
    {
        result = unpack_entries(in, header, table);
    }
    catch (const std::ios_base::failure&)
    {
        check(expected.outcome == reference_file::short_entries, "entries throw only when short");
        check(in.remaining() == 0, "a failed read leaves the reader at the end");
        check(std::equal(expected.entries.begin(), expected.entries.end(), table.begin()),
              "entries before the short one decode");
        check(untouched_after_decoded(), "slots after the short entry untouched");
        return 0;
    }
    switch (result)
    {
    case unpack_result::ok:
        check(expected.outcome == reference_file::ok, "decoding succeeds only on a good file");
        break;
    case unpack_result::unhandled_type:
        check(expected.outcome == reference_file::unhandled_type, "unhandled type refused");
        break;
    case unpack_result::zero_pointer_size:
        check(expected.outcome == reference_file::zero_pointer_size, "zero pointer size refused");
        break;
    default:
        check(false, "unpack_entries gives a known result");
    }
    check(std::equal(expected.entries.begin(), expected.entries.end(), table.begin()),
          "entries agree with the reference decoder");
    if (result != unpack_result::ok)
    {
        check(untouched_after_decoded(), "slots after the refused entry untouched");
        return 0;
    }
    check(in.position() == expected.end, "decoding stops right after the last entry");

    // A table shorter than the file's count, as a tool finding the first bad entry decodes: the
    // decoder stops after that many entries, right after the last one's bytes.
    if (!table.empty())
    {
        const auto count = data[size - 1] % table.size();
        byte_reader again(std::as_bytes(input));
        header_t same;
        same.read(again);
        std::vector<entry_t> prefix(count, kUnwritten);
        check(unpack_entries(again, same, prefix) == unpack_result::ok, "a prefix decodes");
        check(std::equal(prefix.begin(), prefix.end(), table.begin()), "a prefix's entries");
        std::size_t end = expected.header_end;
        for (std::size_t i = 0; i < count; ++i)
        {
            end += expected.entry_sizes[i];
        }
        check(again.position() == end, "a prefix stops after its last entry");
    }

    check_sort_and_find(table);
    check_round_trip(header, table, expected);
    return 0;
}
