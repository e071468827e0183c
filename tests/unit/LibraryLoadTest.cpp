#include "REL/LibraryLoad.h"
#include "REL/LibraryEncoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace
{
using namespace REL::database;

const REL::Version kGame(1, 2, 3, 4);
// After the header's 24 bytes, the name "lib" and the pointer size.
constexpr std::size_t kCountAt = 31;
constexpr std::size_t kEntriesAt = kCountAt + 4;

// The file as a stream that may change while it is read: the bytes of `before` up to `at`, those
// of `after` from there on, a few at a time; the size is that of `after`, the file as it is now.
library_reader changing_file(const std::vector<std::byte>& before,
                             const std::vector<std::byte>& after, std::size_t at)
{
    return library_reader(
        [&before, &after, at, position = std::size_t{0}](std::span<std::byte> out) mutable
        {
            const auto& file = position < at ? before : after;
            const auto end = position < at ? std::min(at, file.size()) : file.size();
            const auto count =
                std::min({out.size(), std::size_t{4093}, end - std::min(end, position)});
            std::memcpy(out.data(), file.data() + position, count);
            position += count;
            return count;
        },
        after.size(), expected_game{kGame, 8});
}

library_reader file_reader(const std::vector<std::byte>& file)
{
    return changing_file(file, file, file.size());
}

// A target as the plugin's mapping is: a room of its own, which the load fills or copies into,
// and a table another module published when there is one.
class room_of_its_own final : public table_target
{
  public:
    std::optional<std::span<entry_t>> published(std::uint64_t) override
    {
        if (!other_module.empty())
        {
            return std::span(other_module);
        }
        return std::nullopt;
    }

    std::optional<std::span<entry_t>> room(const library_reader& reader,
                                           std::optional<problem>&) override
    {
        ++rooms;
        space.assign(static_cast<std::size_t>(reader.table_size()), entry_t{});
        return std::span(space);
    }

    std::vector<entry_t> other_module;
    std::vector<entry_t> space;
    int rooms = 0;
};

// The plugin's way: the first problem ends the load.
struct first_problem
{
    std::vector<problem> met;
    bool operator()(const problem& found)
    {
        met.push_back(found);
        return false;
    }
};

std::vector<entry_t> in_id_order(std::uint64_t count)
{
    std::vector<entry_t> entries;
    for (std::uint64_t id = 1; id <= count; ++id)
    {
        entries.push_back({id, id * 8}); // each entry the one byte 0x91, the first too
    }
    return entries;
}

std::vector<std::byte> with_count(std::vector<std::byte> file, std::uint32_t count)
{
    std::memcpy(file.data() + kCountAt, &count, sizeof count);
    return file;
}

struct change_case
{
    std::string what;
    std::vector<std::byte> after; // the file from the change on
    std::optional<problem_kind> stops_with;
    std::vector<entry_t> kept; // else, the table
};

std::vector<change_case> changes()
{
    const auto entries = in_id_order(5000);
    const auto file = encode_file(kGame, 8, "lib", entries);
    auto swapped = entries;
    std::swap(swapped[3000], swapped[3001]);
    auto unhandled = file;
    unhandled[kEntriesAt + 3000] = std::byte{0x08}; // an entry's type byte: each takes one here
    auto cut = file;
    cut.resize(cut.size() - 1);
    return {
        // The header was read once, before the change.
        {"the header's version", encode_file(REL::Version(1, 2, 3, 5), 8, "lib", entries),
         std::nullopt, entries},
        {"the count", with_count(file, 4999), std::nullopt, entries},
        // What was read, sorted.
        {"the order", encode_file(kGame, 8, "lib", swapped), std::nullopt, entries},
        {"the content", unhandled, problem_kind::unhandled_type, {}},
        {"the length", cut, problem_kind::entries_end_early, {}},
    };
}

// A file that changes while its entries are read: the table holds what was read and checked, or
// the load stops, and the target keeps no table.
TEST(LibraryLoad, AFileChangedWhileReadLoadsWhatWasReadOrStopsWithNothingKept)
{
    const auto file = encode_file(kGame, 8, "lib", in_id_order(5000));
    for (const auto& c : changes())
    {
        SCOPED_TRACE(c.what);
        auto reader = changing_file(file, c.after, kEntriesAt + 1000);
        room_of_its_own target;
        first_problem stop;
        const auto loaded = load_library(reader, target, std::ref(stop));

        if (c.stops_with)
        {
            EXPECT_FALSE(loaded.complete);
            EXPECT_TRUE(loaded.table.empty());
            ASSERT_EQ(stop.met.size(), 1u);
            EXPECT_EQ(stop.met[0].kind, *c.stops_with);
        }
        else
        {
            EXPECT_TRUE(stop.met.empty());
            ASSERT_TRUE(loaded.complete);
            EXPECT_EQ(std::vector(loaded.table.begin(), loaded.table.end()), c.kept);
        }
    }
}

// Decoded once, straight into the room, in order or sorted there.
TEST(LibraryLoad, DecodesOnceIntoTheRoomSortedThere)
{
    auto entries = in_id_order(5000);
    std::reverse(entries.begin() + 100, entries.begin() + 200);
    for (const auto& shape : {in_id_order(5000), entries})
    {
        const auto file = encode_file(kGame, 8, "lib", shape);
        auto reader = file_reader(file);
        room_of_its_own target;
        first_problem stop;
        const auto loaded = load_library(reader, target, std::ref(stop));

        EXPECT_TRUE(stop.met.empty());
        ASSERT_TRUE(loaded.complete);
        EXPECT_EQ(target.rooms, 1);
        EXPECT_EQ(loaded.table.data(), target.space.data());
        EXPECT_EQ(std::vector(loaded.table.begin(), loaded.table.end()), in_id_order(5000));
    }
}

// A count of 0xFFFFFFFF in a file of a few KiB, each entry one byte: the room holds no more
// entries than its bytes, and the load stops where they end, though they fill the room.
TEST(LibraryLoad, TheRoomFollowsTheBytesTheFileHolds)
{
    const auto file = with_count(encode_file(kGame, 8, "lib", in_id_order(5000)), 0xFFFFFFFF);
    auto reader = file_reader(file);
    room_of_its_own target;
    first_problem stop;
    const auto loaded = load_library(reader, target, std::ref(stop));

    EXPECT_EQ(target.space.size(), file.size() - kEntriesAt);
    EXPECT_FALSE(loaded.complete);
    ASSERT_EQ(stop.met.size(), 1u);
    EXPECT_EQ(stop.met[0].kind, problem_kind::entries_end_early);
}

// A table another module published is used without reading the entries; one that ends early
// shows as a last id that does not rise, and is refused.
TEST(LibraryLoad, APublishedTableIsUsedAsFoundUnlessShort)
{
    const auto file = encode_file(kGame, 8, "lib", in_id_order(50));
    for (const bool whole : {true, false})
    {
        SCOPED_TRACE(whole);
        auto reader = file_reader(file);
        room_of_its_own target;
        target.other_module = in_id_order(50);
        if (!whole)
        {
            target.other_module.back() = {};
        }
        first_problem stop;
        const auto loaded = load_library(reader, target, std::ref(stop));

        EXPECT_EQ(target.rooms, 0);
        EXPECT_EQ(loaded.complete, whole);
        EXPECT_EQ(loaded.attached, whole);
        EXPECT_EQ(stop.met.empty(), whole);
    }
}

// The plugin stops at the first problem; a caller that goes on is told each, in that order, and
// gets the table.
TEST(LibraryLoad, GoingOnMeetsEveryProblemInThePluginsOrder)
{
    const auto file = encode_file(REL::Version(1, 2, 3, 5), 8, "lib",
                                  std::vector<entry_t>{{7, 0x2000}, {3, 0x1000}, {7, 0x3000}});
    std::vector<problem_kind> met;
    auto reader = file_reader(file);
    room_of_its_own target;
    const auto loaded = load_library(reader, target,
                                     [&](const problem& found)
                                     {
                                         met.push_back(found.kind);
                                         return true;
                                     });
    EXPECT_EQ(met, (std::vector{problem_kind::version_mismatch, problem_kind::duplicate_id}));
    ASSERT_TRUE(loaded.complete);
    EXPECT_EQ(loaded.table.size(), 3u);
    EXPECT_EQ(loaded.table.front().id, 3u);

    auto again = file_reader(file);
    room_of_its_own plugin_target;
    first_problem stop;
    const auto stopped = load_library(again, plugin_target, std::ref(stop));
    ASSERT_EQ(stop.met.size(), 1u);
    EXPECT_EQ(stop.met[0].kind, problem_kind::version_mismatch);
    EXPECT_FALSE(stopped.complete);
    EXPECT_EQ(plugin_target.rooms, 0);
}
} // namespace
