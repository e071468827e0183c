/*
 * Reads address libraries and judges them. A library_reader takes the header first, because the
 * header's count, pointer size and length steer table_size and the decoding of the entries, which
 * goes chunk by chunk. check_file runs the whole sequence on one file and gathers the problems,
 * while check_object looks up one id and uses place to test its offset against the image's
 * sections. Findings come back as `problem` values.
 */
#include "REL/LibraryPolicy.h"

#include "REL/ModuleSection.h"
#include "game/IDs.h"

#include <algorithm>
#include <new>

namespace REL::database
{
namespace
{
// Entries are read a chunk at a time: a decode in flight holds the table and one chunk.
constexpr std::size_t kChunkSize = std::size_t{1} << 20;

// True only when all of `flags` are set, not just some.
bool has(std::uint32_t characteristics, std::uint32_t flags)
{
    return (characteristics & flags) == flags;
}

bool is_code(const image_section& section)
{
    // Either flag is enough here, while may_hold asks for both before it accepts a function. A
    // section with just one of them therefore holds neither functions nor data.
    return (section.characteristics & (section_flags::kCode | section_flags::kExecute)) != 0;
}

// What an object of `kind` may lie in.
bool may_hold(const image_section& section, object_kind kind)
{
    const auto flags = section.characteristics;
    if (kind == object_kind::function)
    {
        return has(flags, section_flags::kCode | section_flags::kExecute);
    }
    return has(flags, section_flags::kWrite) && !is_code(section) &&
           (flags & (section_flags::kInitializedData | section_flags::kUninitializedData)) != 0;
}

// Names the reason after may_hold has refused a section, so in_code can also be the answer for a
// function, when the section has only one of the two code flags.
placement what_holds(const image_section& section)
{
    if (is_code(section))
    {
        return placement::in_code;
    }
    return has(section.characteristics, section_flags::kWrite) ? placement::in_writable_data
                                                               : placement::in_read_only_data;
}
} // namespace

// Narrows from the image to the section, then to its kind and its end. In a section at 0x1000 of
// size 0x200, an object at 0x11F8 fits with 8 bytes and is past_section_end with 16.
placement place(const image_layout& image, object_kind kind, std::uint64_t offset,
                std::uint64_t size)
{
    if (!range_holds(0, image.size, offset, size))
    {
        return placement::outside_image;
    }
    // Searches by the object's first byte alone, so that one running over a section's end is told
    // apart from one that starts outside every section.
    const auto section =
        std::find_if(image.sections.begin(), image.sections.end(),
                     [&](const image_section& s)
                     { return range_holds(s.virtual_address, s.virtual_size, offset, 1); });
    if (section == image.sections.end())
    {
        return offset < image.headers_size ? placement::in_headers : placement::between_sections;
    }
    if (!may_hold(*section, kind))
    {
        return what_holds(*section);
    }
    return range_holds(section->virtual_address, section->virtual_size, offset, size)
               ? placement::fits
               : placement::past_section_end;
}

std::optional<problem> check_unique(std::span<const entry_t> sorted)
{
    if (const auto* twice = find_duplicate(sorted))
    {
        return problem{.kind = problem_kind::duplicate_id, .id = twice->id};
    }
    return std::nullopt;
}

std::optional<problem> check_published(std::span<const entry_t> table)
{
    // Looks at the last two entries only. A sorted table without duplicates ends on a rising id,
    // while one whose tail is still zero compares 0 <= 0 and is reported. Tables of one entry or
    // none pass.
    if (table.size() > 1 && table.back().id <= table[table.size() - 2].id)
    {
        return problem{.kind = problem_kind::published_table_short, .value = table.size()};
    }
    return std::nullopt;
}

// Without an image only the presence of the id is checked.
std::optional<problem> check_object(std::span<const entry_t> sorted, const used_object& object,
                                    const image_layout* image)
{
    const auto* entry = find_entry(sorted, object.id);
    if (!entry)
    {
        return problem{.kind = problem_kind::missing_id, .id = object.id};
    }
    if (!image)
    {
        return std::nullopt;
    }
    const auto where = place(*image, object.kind, entry->offset, object.size);
    if (where == placement::fits)
    {
        return std::nullopt;
    }
    return problem{
        .kind = problem_kind::misplaced, .value = entry->offset, .id = object.id, .where = where};
}

library_reader::library_reader(byte_reader read, std::optional<std::uint64_t> size,
                               std::optional<Version> game)
    : read_(std::move(read)), size_(size), game_(game)
{
}

// Appends up to `count` bytes, growing by a chunk at most at a time, so that a large count in a
// damaged header takes memory only as bytes really arrive. Fewer come back only when the source
// ends.
std::size_t library_reader::fill(std::vector<std::byte>& bytes, std::size_t count)
{
    std::size_t added = 0;
    while (added < count)
    {
        const auto at = bytes.size();
        bytes.resize(at + std::min(count - added, kChunkSize));
        const auto got = read_(std::span(bytes).subspan(at));
        // Trims what the read did not fill, so that the next one joins on without a gap.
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
    // The header's fixed start, then the name and the counts it announces.
    std::vector<std::byte> bytes;
    fill(bytes, kHeaderStartSize);
    auto read = database::read_header(bytes, header_);
    // With the fixed start alone the parse is expected to stop early, but by then it has the name
    // length that the full size depends on. A start that came short means the file has ended, so
    // no second read is tried.
    if (read.status == read_status::ends_early && bytes.size() == kHeaderStartSize)
    {
        fill(bytes, static_cast<std::size_t>(header_.size() - kHeaderStartSize));
        read = database::read_header(bytes, header_);
    }
    header_size_ = read.position;
    if (read.status == read_status::unsupported_format)
    {
        return {{.kind = problem_kind::unsupported_format, .value = header_.format}};
    }
    if (!read.ok())
    {
        return {
            {.kind = problem_kind::header_ends_early, .field = read.field, .byte = bytes.size()}};
    }
    std::vector<problem> problems;
    // Neither of these two ends the reading of the header, so both can be reported together.
    if (game_ && header_.version != *game_)
    {
        problems.push_back({.kind = problem_kind::version_mismatch, .version = header_.version});
    }
    if (header_.address_count == 0)
    {
        problems.push_back({.kind = problem_kind::no_entries});
    }
    return problems;
}

// An entry takes at least one byte, so the bytes after the header cap the count. A file of 1000
// bytes with a header of 42 and a count of 5000 gets 958 slots. The inner min keeps a file shorter
// than its header from wrapping.
std::uint64_t library_reader::table_size() const
{
    const std::uint64_t count = header_.address_count;
    return size_ ? std::min(count, *size_ - std::min(*size_, header_size_)) : count;
}

std::optional<problem> library_reader::read_entries(std::span<entry_t> table, bool& in_order)
{
    return decode(
        table.size(), [table](std::uint64_t decoded) { return table.subspan(decoded); }, in_order);
}

// Hands out the same window again and again, so later entries overwrite earlier ones. A window of
// 1000 and 2500 slots gives rounds of 1000, 1000 and 500.
std::optional<problem> library_reader::scan_entries(std::span<entry_t> window, bool& in_order)
{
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

// Comes round again for two reasons: the slots handed out are full, or the bytes end within an
// entry. Only the second reads more; `state` carries the decoding across both.
std::optional<problem>
library_reader::decode(std::uint64_t slots,
                       const std::function<std::span<entry_t>(std::uint64_t)>& slots_after,
                       bool& in_order)
{
    // Offsets scaled by another size than the game's pointers' point anywhere in it: decoded
    // with a size of 0, such a file stops at its first scaled entry. One whose entries do not
    // scale decodes the same either way.
    auto decoding = header_;
    if (game_ && decoding.pointer_size != game::kPointerSize)
    {
        decoding.pointer_size = 0;
    }

    std::uint64_t left = slots * kLongestEntry; // never more than the header announces
    std::uint64_t start = header_size_;         // where `bytes` starts in the file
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
            // Keeps `start + used` the true place in the file after the erase.
            start += used;
            used = 0;
            const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunkSize));
            const auto got = fill(bytes, wanted);
            left -= got;
            // From here on an entry cut short is a fault of the file and not of the chunk's edge.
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
            // The table was made smaller than the announced count because the file is too short
            // for it. With 958 slots for 5000 entries, entry 959 is reported as missing even if
            // the first 958 decoded well.
            if (slots < header_.address_count)
            {
                return problem{.kind = problem_kind::entries_end_early,
                               .field = file_field::entry_type,
                               .byte = start + used,
                               .entry = slots + 1};
            }
            break;
        }
        // The undecoded bytes from here on stay in front of the next chunk, so an entry may
        // straddle two chunks.
        if (decoded.status == read_status::ends_early && !at_end)
        {
            used += decoded.position;
            more = true;
            continue;
        }
        const auto at = used + decoded.position;
        problem found{.field = decoded.field, .byte = start + at, .entry = state.entries + 1};
        // The place can lie just past the bytes read, where there is no type to show.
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
            // The header's own value, not the 0 that `decoding` may carry.
            found.value = header_.pointer_size;
            break;
        }
        return found;
    }
    in_order = state.in_order;
    return std::nullopt;
}

// A version mismatch or a duplicate id is noted without ending the check. `decoded` says that the
// entries were read whole, not that no problem was found.
file_check check_file(const byte_reader& read, std::optional<std::uint64_t> size,
                      const std::optional<Version>& game)
{
    file_check result;
    library_reader reader(read, size, game);
    result.problems = reader.read_header();
    result.header = reader.header();
    const auto has = [&](problem_kind kind)
    {
        return std::any_of(result.problems.begin(), result.problems.end(),
                           [kind](const problem& found) { return found.kind == kind; });
    };
    if (has(problem_kind::no_entries))
    {
        result.decoded = true; // all none of them
        return result;
    }
    if (has(problem_kind::unsupported_format) || has(problem_kind::header_ends_early))
    {
        return result;
    }
    try
    {
        // Sized by table_size, so a known file size limits what a false count can ask for.
        result.entries.resize(reader.table_size());
    }
    catch (const std::bad_alloc&)
    {
        result.entries = {};
        result.problems.push_back(
            {.kind = problem_kind::table_too_large, .value = result.header.address_count});
        return result;
    }
    bool in_order = false;
    if (const auto found = reader.read_entries(result.entries, in_order))
    {
        // Drops the part already decoded, so a failed check hands out no partial table.
        result.entries = {};
        result.problems.push_back(*found);
        return result;
    }
    result.decoded = true;
    if (!in_order)
    {
        sort_entries(result.entries);
    }
    // Must follow the sort, since check_unique expects the ids in order.
    if (const auto found = check_unique(result.entries))
    {
        result.problems.push_back(*found);
    }
    return result;
}
} // namespace REL::database
