#include "REL/LibraryReader.h"

#include "REL/EntryDecoder.h"

#include <algorithm>
#include <new>

namespace REL::database
{
library_reader::library_reader(byte_reader read, std::optional<std::uint64_t> size,
                               std::optional<expected_game> game)
    : read_(std::move(read)), size_(size), game_(game)
{
}

std::size_t library_reader::fill(std::vector<std::byte>& bytes, std::size_t count)
{
    std::size_t added = 0;
    while (added < count)
    {
        const auto at = bytes.size();
        bytes.resize(at + std::min(count - added, kChunkSize));
        const auto got = read_(std::span(bytes).subspan(at));
        bytes.resize(at + got);
        added += got;
        if (got == 0)
        {
            break;
        }
    }
    return added;
}

std::vector<problem> library_reader::read_header()
{
    std::uint64_t bytes = 0; // read so far: where a header cut short ends
    const auto read = database::read_header(
        [&](std::span<std::byte> into)
        {
            const auto got = read_(into);
            bytes += got;
            return got;
        },
        header_);
    header_size_ = read.position;
    if (read.status == read_status::unsupported_format)
    {
        return {{.kind = problem_kind::unsupported_format, .value = header_.format}};
    }
    if (!read.ok())
    {
        return {{.kind = problem_kind::header_ends_early, .field = read.field, .byte = bytes}};
    }
    std::vector<problem> problems;
    if (game_ && header_.version != game_->version)
    {
        problems.push_back({.kind = problem_kind::version_mismatch, .version = header_.version});
    }
    if (header_.address_count == 0)
    {
        problems.push_back({.kind = problem_kind::no_entries});
    }
    return problems;
}

std::uint64_t library_reader::table_size() const
{
    const std::uint64_t count = header_.address_count;
    return size_ ? std::min(count, *size_ - std::min(*size_, header_size_)) : count;
}

std::optional<problem> library_reader::reserve_table(std::unique_ptr<entry_t[]>& room) const
{
    try
    {
        room = std::make_unique_for_overwrite<entry_t[]>(static_cast<std::size_t>(table_size()));
    }
    catch (const std::bad_alloc&)
    {
        return problem{.kind = problem_kind::table_too_large, .value = header_.address_count};
    }
    return std::nullopt;
}

std::optional<problem> library_reader::read_entries(std::span<entry_t> table, bool& in_order)
{
    return decode(
        table.size(), [table](std::uint64_t decoded) { return table.subspan(decoded); }, in_order);
}

std::optional<problem> library_reader::scan_entries(bool& in_order)
{
    // A window of 64 KiB: the entries of a chunk or so at a time.
    std::vector<entry_t> entries(4096);
    const std::span<entry_t> window(entries);
    const auto slots = table_size();
    return decode(
        slots,
        [window, slots](std::uint64_t decoded)
        {
            return window.first(
                static_cast<std::size_t>(std::min<std::uint64_t>(window.size(), slots - decoded)));
        },
        in_order);
}

std::optional<problem>
library_reader::decode(std::uint64_t slots,
                       const std::function<std::span<entry_t>(std::uint64_t)>& slots_after,
                       bool& in_order)
{
    // Offsets scaled by another size than the game's pointers' point anywhere in it: decoded
    // with a size of 0, such a file stops at its first scaled entry. One whose entries do not
    // scale decodes the same either way.
    auto decoding = header_;
    if (game_ && decoding.pointer_size != game_->pointer_size)
    {
        decoding.pointer_size = 0;
    }

    // Never more than the header announces, nor than the file holds when its size is known.
    std::uint64_t left = slots * kLongestEntry;
    if (size_)
    {
        left = std::min(left, *size_ - std::min(*size_, header_size_));
    }
    std::uint64_t start = header_size_; // where `bytes` starts in the file
    std::vector<std::byte> bytes;
    std::size_t used = 0; // of `bytes`, by the entries decoded
    bool at_end = false;
    bool more = true;
    unpack_state state;
    for (;;)
    {
        if (more)
        {
            // What is left of the last chunk, then the next.
            bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(used));
            start += used;
            used = 0;
            const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunkSize));
            const auto got = fill(bytes, wanted);
            left -= got;
            at_end = left == 0 || got < wanted;
            more = false;
        }
        const auto decoded = unpack_entries(std::span(bytes).subspan(used), decoding,
                                            slots_after(state.entries), state);
        if (decoded.ok())
        {
            used += decoded.position;
            if (state.entries < slots)
            {
                continue; // a window full, and more to decode
            }
            if (slots < header_.address_count)
            {
                return problem{.kind = problem_kind::entries_end_early,
                               .field = file_field::entry_type,
                               .byte = start + used,
                               .entry = slots + 1};
            }
            break;
        }
        if (decoded.status == read_status::ends_early && !at_end)
        {
            used += decoded.position;
            more = true;
            continue;
        }
        const auto at = used + decoded.position;
        problem found{.field = decoded.field, .byte = start + at, .entry = state.entries + 1};
        if (at < bytes.size())
        {
            found.type = std::to_integer<std::uint8_t>(bytes[at]);
        }
        switch (decoded.status)
        {
        case read_status::ends_early:
            found.kind = problem_kind::entries_end_early;
            found.byte = start + bytes.size(); // where the file ends
            break;
        case read_status::unhandled_type:
            found.kind = problem_kind::unhandled_type;
            break;
        case read_status::zero_pointer_size:
        case read_status::unsupported_format: // never from the entries
        case read_status::ok:
            found.kind = problem_kind::pointer_size;
            found.value = header_.pointer_size;
            break;
        }
        return found;
    }
    in_order = state.in_order;
    return std::nullopt;
}
} // namespace REL::database
