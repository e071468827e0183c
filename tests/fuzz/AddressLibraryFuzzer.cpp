// Treats the input as an address-library file and checks the decoder against a second, independent
// decoder, result field by result field, and against itself decoding in chunks and windows, then
// checks sorting, lookup and that the encoder's output decodes back.
#include "REL/EntryDecoder.h"
#include "REL/EntryLookup.h"
#include "REL/EntrySort.h"
#include "REL/LibraryEncoder.h"

#include "PlainCodes.h"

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
// under test, so that a fault shows as a disagreement instead of agreeing with itself. It speaks
// the decoder's result vocabulary (read_status, file_field) so the two compare field by field.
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

struct reference_header
{
    read_status status = read_status::ok;
    file_field field = file_field::format; // on failure
    std::size_t position = 0;              // the failing field's start, or the header's size
    std::uint32_t format = 0;
    std::uint16_t version[4]{};
    std::string_view name; // the whole name, not cut to 19 bytes
    std::uint32_t pointer_size = 0;
    std::uint32_t address_count = 0;
};

reference_header reference_read_header(std::span<const std::uint8_t> bytes)
{
    reference_header header;
    raw_cursor in(bytes);
    // Each field in turn: where the file ends inside one, that field is named.
    const auto present = [&](std::size_t size, file_field field)
    {
        if (in.has(size))
        {
            return true;
        }
        header.status = read_status::ends_early;
        header.field = field;
        header.position = in.position();
        return false;
    };
    if (!present(4, file_field::format))
    {
        return header;
    }
    header.format = static_cast<std::uint32_t>(in.take(4));
    if (header.format != 2)
    {
        header.status = read_status::unsupported_format;
        return header;
    }
    if (!present(16, file_field::version))
    {
        return header;
    }
    for (auto& part : header.version)
    {
        part = static_cast<std::uint16_t>(in.take(4));
    }
    if (!present(4, file_field::name_length))
    {
        return header;
    }
    const auto name_length = static_cast<std::uint32_t>(in.take(4));
    if (!present(name_length, file_field::name))
    {
        return header;
    }
    header.name = std::string_view(in.skip(name_length), name_length);
    if (!present(4, file_field::pointer_size))
    {
        return header;
    }
    header.pointer_size = static_cast<std::uint32_t>(in.take(4));
    if (!present(4, file_field::address_count))
    {
        return header;
    }
    header.address_count = static_cast<std::uint32_t>(in.take(4));
    header.position = in.position();
    return header;
}

struct reference_entries
{
    read_status status = read_status::ok;
    file_field field = file_field::format; // on failure
    std::size_t position = 0;              // the failing entry's start, or the bytes read
    bool in_order = true;
    bool scaled = false;          // a complete entry scales its offset
    std::vector<entry_t> entries; // the complete ones
    std::vector<std::size_t> sizes;
    std::vector<bool> scale_wrapped; // the scaled offset's product overflowed 64 bits
};

constexpr auto& kPayload = plain_codes::kPayloadSize;

std::uint64_t apply_code(unsigned code, std::uint64_t previous, std::uint64_t payload)
{
    return plain_codes::apply(code, previous, payload);
}

// The first `count` entries of `bytes`, the bytes after the header.
reference_entries reference_decode(std::span<const std::uint8_t> bytes, std::uint32_t pointer_size,
                                   std::size_t count)
{
    reference_entries out;
    raw_cursor in(bytes);
    std::uint64_t id = 0;
    std::uint64_t offset = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        const auto start = in.position();
        const auto stop = [&](read_status status, file_field field)
        {
            out.status = status;
            out.field = field;
            out.position = start;
            return out;
        };
        if (!in.has(1))
        {
            return stop(read_status::ends_early, file_field::entry_type);
        }
        const auto type = static_cast<unsigned>(in.take(1));
        const unsigned id_code = type & 15;
        const unsigned offset_code = (type >> 4) & 7;
        const bool scaled = (type & 128) != 0;
        if (id_code >= 8)
        {
            return stop(read_status::unhandled_type, file_field::entry_type);
        }
        if (!in.has(kPayload[id_code]))
        {
            return stop(read_status::ends_early, file_field::entry_id);
        }
        const auto previous_id = id;
        id = apply_code(id_code, id, in.take(kPayload[id_code]));
        if (scaled && pointer_size == 0)
        {
            return stop(read_status::zero_pointer_size, file_field::entry_offset);
        }
        if (!in.has(kPayload[offset_code]))
        {
            return stop(read_status::ends_early, file_field::entry_offset);
        }
        const auto payload = in.take(kPayload[offset_code]);
        bool wrapped = false;
        if (scaled)
        {
            const auto units = apply_code(offset_code, offset / pointer_size, payload);
            wrapped = units > UINT64_MAX / pointer_size;
            offset = units * pointer_size;
        }
        else
        {
            offset = apply_code(offset_code, offset, payload);
        }
        if (i > 0 && id <= previous_id)
        {
            out.in_order = false;
        }
        out.scaled = out.scaled || scaled;
        out.entries.push_back({id, offset});
        out.sizes.push_back(in.position() - start);
        out.scale_wrapped.push_back(wrapped);
    }
    out.position = in.position();
    return out;
}

void check_header(const read_result& result, const header_t& header,
                  const reference_header& expected)
{
    check(result.status == expected.status, "header status");
    check(result.ok() || result.field == expected.field, "header field that failed");
    check(result.position == expected.position, "header position");
    check(result.entries == 0 && result.in_order, "a header read decodes no entries");
    if (result.status == read_status::unsupported_format)
    {
        check(header.format == expected.format, "the unsupported format is kept");
    }
    if (!result.ok())
    {
        return;
    }
    check(header.format == expected.format, "header format");
    for (std::size_t part = 0; part < 4; ++part)
    {
        check(header.version[part] == expected.version[part], "header version keeps low 16 bits");
    }
    check(header.name_length == expected.name.size(), "header name length");
    const auto kept = std::min<std::size_t>(expected.name.size(), sizeof header.name - 1);
    check(std::memcmp(header.name, expected.name.data(), kept) == 0, "header name bytes");
    check(std::all_of(header.name + kept, std::end(header.name), [](char c) { return c == 0; }),
          "header name zero-filled after the kept bytes");
    check(header.pointer_size == expected.pointer_size, "header pointer size");
    check(header.address_count == expected.address_count, "header address count");
    check(header.size() == expected.position, "header size");
}

// A mark in every slot, to see that decoding writes only the slots of entries it decoded.
constexpr entry_t kUnwritten{0x5EED'5EED'5EED'5EED, 0xF00D'F00D'F00D'F00D};

// Sizes drawn from the input's bytes, from `start` on, round and round, so that libFuzzer steers
// them too: mostly small, which cuts inside every kind of entry and fills windows of a slot or
// two, and now and then large enough for the bulk path's room.
class size_source
{
  public:
    size_source(std::span<const std::uint8_t> bytes, std::size_t start) : bytes_(bytes), at_(start)
    {
    }

    std::size_t next()
    {
        if (bytes_.empty())
        {
            return 1;
        }
        const std::size_t byte = bytes_[at_++ % bytes_.size()];
        return byte < 0xC0 ? 1 + byte % 20 : 64 + (byte - 0xC0) * 16;
    }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_;
};

// Decodes `count` entries again in calls, as a reader with a bounded buffer does: the bytes in
// chunks of the sizes `chunks` gives (all at once without it), the slots in windows of the sizes
// `windows` gives (the whole table without it), the bytes of an entry cut by a chunk's end kept
// for the next call. The calls must come to the one call's result and table.
void check_resumed(std::span<const std::uint8_t> bytes, const header_t& header, std::size_t count,
                   const read_result& whole, const std::vector<entry_t>& whole_table,
                   size_source* chunks, size_source* windows)
{
    std::vector<entry_t> table(count, kUnwritten);
    std::vector<std::byte> pending;
    std::size_t kept_from = 0; // where pending starts in `bytes`
    std::size_t fed = 0;
    const auto feed = [&]
    {
        const auto size = chunks ? chunks->next() : bytes.size();
        const auto to = std::min(bytes.size(), fed + size);
        const auto from = std::as_bytes(bytes.subspan(fed, to - fed));
        pending.insert(pending.end(), from.begin(), from.end());
        fed = to;
    };
    feed();
    unpack_state state;
    for (;;)
    {
        const auto done = static_cast<std::size_t>(state.entries);
        const auto window = std::min(windows ? windows->next() : count, count - done);
        const auto before = state.entries;
        const auto result =
            unpack_entries(pending, header, std::span(table).subspan(done, window), state);
        check(state.entries == before + result.entries, "the state counts the call's entries");
        check(result.entries <= window, "a call decodes no more than its window");
        check(!result.ok() || result.entries == window, "a call succeeds once its window is full");
        check(result.in_order == state.in_order && result.scaled == state.scaled,
              "a call's in_order and scaled are the state's");
        check(result.position <= pending.size(), "a call stops inside its bytes");
        pending.erase(pending.begin(),
                      pending.begin() + static_cast<std::ptrdiff_t>(result.position));
        kept_from += result.position;
        const bool more_slots = result.ok() && state.entries < count;
        const bool more_bytes = result.status == read_status::ends_early && fed < bytes.size();
        if (more_bytes)
        {
            feed();
        }
        if (more_slots || more_bytes)
        {
            continue;
        }
        check(result.status == whole.status, "resumed status agrees with the one call's");
        check(result.ok() || result.field == whole.field,
              "resumed field that failed agrees with the one call's");
        check(state.entries == whole.entries, "resumed entries agree with the one call's");
        check(kept_from == whole.position, "resumed position agrees with the one call's");
        check(state.in_order == whole.in_order, "resumed in_order agrees with the one call's");
        check(state.scaled == whole.scaled, "resumed scaled agrees with the one call's");
        check(table == whole_table, "resumed table agrees with the one call's");
        return;
    }
}

// Decodes `count` entries into a marked table and compares every result field and slot with the
// reference, then decodes them again in chunks and windows drawn from `input`. Returns the table.
std::vector<entry_t> check_entries(std::span<const std::uint8_t> bytes, const header_t& header,
                                   std::size_t count, std::span<const std::uint8_t> input)
{
    const auto expected = reference_decode(bytes, header.pointer_size, count);
    std::vector<entry_t> table(count, kUnwritten);
    const auto result = unpack_entries(std::as_bytes(bytes), header, table);
    check(result.status == expected.status, "entry status agrees with the reference decoder");
    check(result.ok() || result.field == expected.field, "the field an entry failed in");
    check(result.entries == expected.entries.size(), "entries decoded in full");
    check(result.position == expected.position, "entry position");
    check(result.in_order == expected.in_order, "in_order agrees with the reference decoder");
    check(result.scaled == expected.scaled, "scaled agrees with the reference decoder");
    check(std::equal(expected.entries.begin(), expected.entries.end(), table.begin()),
          "entries agree with the reference decoder");
    check(std::all_of(table.begin() + static_cast<std::ptrdiff_t>(expected.entries.size()),
                      table.end(), [](const entry_t& slot) { return slot == kUnwritten; }),
          "slots after the last decoded entry keep what they held");

    size_source chunks(input, input.size() / 3);
    size_source windows(input, input.size() / 3 * 2);
    check_resumed(bytes, header, count, result, table, &chunks, nullptr);
    check_resumed(bytes, header, count, result, table, nullptr, &windows);
    check_resumed(bytes, header, count, result, table, &chunks, &windows);
    return table;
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
    // Only a strictly rising table is certain to stay as it is: the sort is not stable, so equal
    // ids may change places.
    const auto not_rising = [](const entry_t& left, const entry_t& right)
    {
        return left.id >= right.id;
    };
    if (std::adjacent_find(decoded.begin(), decoded.end(), not_rising) == decoded.end())
    {
        check(sorted == decoded, "sort_entries leaves a strictly rising table as it is");
    }
    auto before = decoded;
    auto after = sorted;
    std::sort(before.begin(), before.end(), entry_less);
    std::sort(after.begin(), after.end(), entry_less);
    check(before == after, "sort_entries keeps the same entries");

    const std::span<const entry_t> table(sorted);
    const auto* duplicate = find_duplicate(table);
    const auto repeated = std::adjacent_find(table.begin(), table.end(),
                                             [](const entry_t& left, const entry_t& right)
                                             { return left.id == right.id; });
    check(repeated == table.end() ? duplicate == nullptr : duplicate == &*repeated,
          "find_duplicate gives the first repeated id");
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
                      const reference_entries& original)
{
    const std::string_view name(header.name);
    const auto encoded = encode_file(header.version, header.pointer_size, name, decoded);

    header_t again;
    const auto read = read_header(encoded, again);
    check(read.ok() && again.format == kFormat && again.version == header.version &&
              again.pointer_size == header.pointer_size && again.address_count == decoded.size() &&
              std::string_view(again.name) == name,
          "encoded header reads back");
    const auto entries = std::span(encoded).subspan(read.position);
    std::vector<entry_t> table(again.address_count);
    const auto result = unpack_entries(entries, again, table);
    check(result.ok() && result.entries == decoded.size(), "encoded entries decode");
    check(table == decoded, "encoded entries decode to the same entries");
    check(result.position == entries.size(), "encoded file holds nothing after its entries");
    check(result.in_order == original.in_order, "encoded entries keep their order");

    // Shortest forms: never longer than what the input used for the same entry, except where the
    // input's scaled offset overflowed 64 bits, where the encoder may need a longer code.
    const auto reencoded = reference_decode(
        std::span(reinterpret_cast<const std::uint8_t*>(entries.data()), entries.size()),
        again.pointer_size, again.address_count);
    check(reencoded.status == read_status::ok && reencoded.entries == decoded,
          "encoded file agrees with the reference decoder");
    for (std::size_t i = 0; i < decoded.size(); ++i)
    {
        check(original.scale_wrapped[i] || reencoded.sizes[i] <= original.sizes[i],
              "encoded entry no longer than the input's");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> input(data, size);
    const auto expected_header = reference_read_header(input);
    header_t header;
    const auto read = read_header(std::as_bytes(input), header);
    check_header(read, header, expected_header);
    if (!read.ok())
    {
        return 0;
    }

    // As versionlib sizes its table: each entry takes at least its type byte, so a count beyond
    // the bytes left cannot be met and needs no more slots than there are bytes.
    const auto bytes = input.subspan(read.position);
    const auto count = std::min<std::size_t>(header.address_count, bytes.size());
    const auto table = check_entries(bytes, header, count, input);

    // A table shorter than that, as a tool finding the first bad entry decodes: the decoder stops
    // after that many entries, right after the last one's bytes.
    if (count != 0)
    {
        check_entries(bytes, header, data[size - 1] % count, input);
    }

    const auto expected = reference_decode(bytes, header.pointer_size, count);
    if (expected.status != read_status::ok)
    {
        return 0;
    }
    check_sort_and_find(table);
    check_round_trip(header, table, expected);
    return 0;
}
