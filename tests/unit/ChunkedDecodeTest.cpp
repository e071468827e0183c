#include "REL/EntryDecoder.h"

#include "LibraryBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace
{
using namespace library_bytes;

// A decode in calls, as the plugin reads a file in chunks into a table, or a tool decodes into a
// small window: the bytes arrive in pieces cut at `cuts` (rising positions in `entries`), the
// slots are handed out `window` at a time, and the bytes of an entry that a piece's end cuts are
// kept and the next piece appended to them. The result is put together as the whole file's
// decode gives it: entries and position over all the calls.
struct Resumed
{
    read_result result;
    std::vector<entry_t> table;
    std::vector<read_result> calls;
    unpack_state state;
};

Resumed decode_in_pieces(std::span<const std::byte> entries, const header_t& header,
                         std::size_t count, const std::vector<std::size_t>& cuts,
                         std::size_t window)
{
    Resumed out;
    out.table.assign(count, kUnwritten);
    std::vector<std::byte> pending;
    std::size_t kept_from = 0; // where pending starts in `entries`
    std::size_t fed = 0;       // bytes of `entries` handed over so far
    std::size_t next_cut = 0;
    const auto feed = [&]
    {
        const auto to = next_cut < cuts.size() ? cuts[next_cut++] : entries.size();
        pending.insert(pending.end(), entries.begin() + static_cast<std::ptrdiff_t>(fed),
                       entries.begin() + static_cast<std::ptrdiff_t>(to));
        fed = to;
    };
    feed();
    for (;;)
    {
        const auto done = static_cast<std::size_t>(out.state.entries);
        const auto slots = std::span(out.table).subspan(done, std::min(window, count - done));
        auto result = unpack_entries(pending, header, slots, out.state);
        out.calls.push_back(result);
        pending.erase(pending.begin(),
                      pending.begin() + static_cast<std::ptrdiff_t>(result.position));
        kept_from += result.position;
        const bool more_slots = result.ok() && out.state.entries < count;
        const bool more_bytes = result.status == read_status::ends_early && fed < entries.size();
        if (more_bytes)
        {
            feed();
        }
        if (!more_slots && !more_bytes)
        {
            result.entries = static_cast<std::size_t>(out.state.entries);
            result.position = kept_from;
            out.result = result;
            return out;
        }
    }
}

// The result fields and table of a decode in calls against the one call's.
void expect_same_as_whole(const Resumed& resumed, const Decoded& whole)
{
    EXPECT_EQ(resumed.result.status, whole.entries_result.status);
    if (!whole.entries_result.ok())
    {
        EXPECT_EQ(resumed.result.field, whole.entries_result.field);
    }
    EXPECT_EQ(resumed.result.entries, whole.entries_result.entries);
    EXPECT_EQ(resumed.result.position, whole.entries_result.position);
    EXPECT_EQ(resumed.result.in_order, whole.entries_result.in_order);
    EXPECT_EQ(resumed.result.scaled, whole.entries_result.scaled);
    EXPECT_EQ(resumed.state.in_order, whole.entries_result.in_order);
    EXPECT_EQ(resumed.state.scaled, whole.entries_result.scaled);
    EXPECT_EQ(resumed.table, whole.table);
}

std::vector<std::byte> joined_bytes(std::initializer_list<std::vector<std::byte>> parts)
{
    std::vector<std::byte> out;
    for (const auto& part : parts)
    {
        append(out, part);
    }
    return out;
}

// Windows of one slot, of a few, about the bulk path's least, and of the whole table.
constexpr std::size_t kWindows[] = {1, 3, 33, 34, 35, ~std::size_t{0}};

TEST(ChunkedDecode, AnEntryCutByAChunkEndIsDecodedOnceTheRestArrives)
{
    // Each case's entry and the cuts inside it, as bytes from its start, with the field that the
    // first piece ends inside.
    const struct
    {
        const char* name;
        std::vector<std::byte> entry;
        std::vector<std::pair<std::size_t, file_field>> cuts;
    } cases[] = {
        {"usual", bytes({0x91}), {{0, file_field::entry_type}}},
        {"absolute64 both",
         bytes({0x00, 1, 2, 3, 4, 5, 6, 7, 0x88, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x98}),
         {{0, file_field::entry_type},
          {1, file_field::entry_id},
          {8, file_field::entry_id},
          {9, file_field::entry_offset},
          {16, file_field::entry_offset}}},
        {"absolute32 id, scaled plus8 offset",
         bytes({0xA7, 0x78, 0x56, 0x34, 0x92, 0xFF}),
         {{1, file_field::entry_id}, {4, file_field::entry_id}, {5, file_field::entry_offset}}},
        {"plus16 id, minus16 offset",
         bytes({0x54, 0xFF, 0xFF, 0x01, 0x80}),
         {{2, file_field::entry_id}, {3, file_field::entry_offset}, {4, file_field::entry_offset}}},
        {"next id, absolute32 offset",
         bytes({0x71, 0xF0, 0xDE, 0xBC, 0x9A}),
         {{1, file_field::entry_offset}, {4, file_field::entry_offset}}},
        {"minus8 id, scaled absolute16 offset",
         bytes({0xE3, 0x81, 0xEF, 0xBE}),
         {{1, file_field::entry_id}, {2, file_field::entry_offset}, {3, file_field::entry_offset}}},
    };
    for (const auto& c : cases)
    {
        for (const bool alternating : {false, true})
        {
            for (const std::size_t before : {0, 5, 40})
            {
                std::size_t first = 0;
                auto entries = lead(alternating, first);
                append(entries, absolute(P, Q));
                append(entries, usual(before));
                const auto at = entries.size(); // where the entry begins
                append(entries, c.entry);
                append(entries, usual(kLongRun));
                const auto count = first + 1 + before + 1 + kLongRun;
                const auto data = file(entries, static_cast<std::uint32_t>(count));
                const auto whole = decode(data);
                ASSERT_EQ(whole.result, read_status::ok);
                const auto body = std::span(data).subspan(whole.header_result.position);
                for (const auto& [cut, field] : c.cuts)
                {
                    for (const auto window : kWindows)
                    {
                        SCOPED_TRACE(testing::Message()
                                     << c.name << ", cut at " << cut << ", " << before
                                     << " usual before" << (alternating ? ", after runs" : "")
                                     << ", window " << static_cast<std::ptrdiff_t>(window));
                        const auto resumed =
                            decode_in_pieces(body, whole.header, count, {at + cut}, window);
                        expect_same_as_whole(resumed, whole);
                        if (window >= count)
                        {
                            // One call up to the cut, one for the rest.
                            ASSERT_EQ(resumed.calls.size(), 2u);
                            const auto& cut_short = resumed.calls[0];
                            EXPECT_EQ(cut_short.status, read_status::ends_early);
                            EXPECT_EQ(cut_short.field, field);
                            EXPECT_EQ(cut_short.position, at);
                            EXPECT_EQ(cut_short.entries, first + 1 + before);
                            EXPECT_EQ(resumed.calls[1].entries, 1 + kLongRun);
                            EXPECT_EQ(resumed.calls[1].position, entries.size() - at);
                        }
                    }
                }
            }
        }
    }
}

TEST(ChunkedDecode, OrderAndScalingCarryFromOneCallToTheNext)
{
    // Each body is cut once, at `cut`, where the second piece's first entry begins.
    const struct
    {
        const char* name;
        std::vector<std::byte> entries;
        std::uint32_t count;
        std::size_t cut;
        bool in_order;
        bool scaled;
    } cases[] = {
        // The file's first entry has nothing before it, even when no byte of it came at first.
        {"first id 0, nothing in the first piece", absolute(0, 8), 1, 0, true, false},
        {"first id 0, cut inside it", absolute(0, 8), 1, 5, true, false},
        {"an id repeated across the cut", joined_bytes({absolute(5, 8), bytes({0x22, 0x00, 0x08})}),
         2, 17, false, false},
        {"a step back across the cut", joined_bytes({absolute(5, 8), bytes({0x33, 0x01, 0x08})}), 2,
         17, false, false},
        {"a rise across the cut", joined_bytes({absolute(5, 8), bytes({0x22, 0x01, 0x08})}), 2, 17,
         true, false},
        {"scaled in the first piece only", joined_bytes({bytes({0x91}), absolute(9, 9)}), 2, 1,
         true, true},
        {"scaled in the second piece only", joined_bytes({absolute(9, 16), bytes({0x91})}), 2, 17,
         true, true},
        // A scaled entry decodes against the offset the first piece ended on.
        {"a scaled step from the last piece's offset",
         joined_bytes({absolute(1, 4100), bytes({0xA1, 0x02})}), 2, 17, true, true},
    };
    for (const auto& c : cases)
    {
        const auto data = file(c.entries, c.count);
        const auto whole = decode(data);
        ASSERT_EQ(whole.result, read_status::ok) << c.name;
        EXPECT_EQ(whole.entries_result.in_order, c.in_order) << c.name;
        EXPECT_EQ(whole.entries_result.scaled, c.scaled) << c.name;
        for (const auto window : kWindows)
        {
            SCOPED_TRACE(testing::Message()
                         << c.name << ", window " << static_cast<std::ptrdiff_t>(window));
            const auto body = std::span(data).subspan(whole.header_result.position);
            expect_same_as_whole(decode_in_pieces(body, whole.header, c.count, {c.cut}, window),
                                 whole);
        }
    }
}

// Payloads with their high bits set, each byte distinct, for each code.
const std::vector<std::byte> kHighPayload[8] = {
    bytes({0x81, 0x92, 0xA3, 0xB4, 0xC5, 0xD6, 0xE7, 0xF8}),
    {},
    bytes({0xF1}),
    bytes({0xE2}),
    bytes({0x93, 0xA4}),
    bytes({0xB5, 0xC6}),
    bytes({0xD7, 0xE8}),
    bytes({0x89, 0x9A, 0xAB, 0xBC})};

// Every type byte the decoder takes, after runs of the usual entry of changing lengths, so that
// each is met by both of the bulk path's scans and at every place in a run; `count` gets the
// number of entries.
std::vector<std::byte> every_type_amid_runs(std::size_t& count)
{
    auto out = lead(true, count);
    append(out, absolute(P, Q));
    ++count;
    for (unsigned type = 0; type < 256; ++type)
    {
        if ((type & 0x08) != 0)
        {
            continue;
        }
        const auto run = (type * 7) % 23;
        append(out, usual(run));
        out.push_back(static_cast<std::byte>(type));
        append(out, kHighPayload[type & 7]);
        append(out, kHighPayload[(type >> 4) & 7]);
        count += run + 1;
    }
    append(out, usual(kLongRun));
    count += kLongRun;
    return out;
}

TEST(ChunkedDecode, AnyChunksAndWindowsGiveTheOneCallResult)
{
    std::size_t count = 0;
    const auto body = every_type_amid_runs(count);
    // The file as it is, cut short inside a run or inside an entry, and with a refused entry.
    auto cut_in_entry = body;
    const auto last = absolute(1, 2);
    cut_in_entry.insert(cut_in_entry.end(), last.begin(), last.end() - 3);
    auto refused = body;
    append(refused, bytes({0x09}));
    append(refused, usual(kLongRun));
    const struct
    {
        const char* name;
        std::vector<std::byte> entries;
        std::size_t count;
        read_status status;
    } files[] = {
        {"complete", body, count, read_status::ok},
        {"cut short in a run", std::vector<std::byte>(body.begin(), body.end() - 40), count,
         read_status::ends_early},
        {"cut short in an entry", cut_in_entry, count + 1, read_status::ends_early},
        {"refused entry", refused, count + 1 + kLongRun, read_status::unhandled_type},
    };
    for (const auto& f : files)
    {
        for (const std::uint32_t pointer_size : {8u, 12u})
        {
            const auto data = file(f.entries, static_cast<std::uint32_t>(f.count), pointer_size);
            const auto whole = decode(data);
            ASSERT_EQ(whole.result, f.status) << f.name;
            const auto entries = std::span(data).subspan(whole.header_result.position);
            for (const std::size_t chunk : {1, 2, 16, 68, 69, 300, 100000})
            {
                std::vector<std::size_t> cuts;
                for (auto at = chunk; at < entries.size(); at += chunk)
                {
                    cuts.push_back(at);
                }
                for (const auto window : kWindows)
                {
                    SCOPED_TRACE(testing::Message()
                                 << f.name << ", pointer size " << pointer_size << ", chunks of "
                                 << chunk << ", window " << static_cast<std::ptrdiff_t>(window));
                    expect_same_as_whole(
                        decode_in_pieces(entries, whole.header, f.count, cuts, window), whole);
                }
            }
        }
    }
}
} // namespace
