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

// The file as a stream that may change between the passes: each reader the load asks for reads
// the next of `passes` (the last one again once they are used up), a few bytes at a time.
class changing_file
{
  public:
    explicit changing_file(std::vector<std::vector<std::byte>> passes) : passes_(std::move(passes))
    {
    }

    library_reader from_start()
    {
        const auto& file = passes_[std::min(opened_++, passes_.size() - 1)];
        return library_reader(
            [&file, at = std::size_t{0}](std::span<std::byte> out) mutable
            {
                const auto count = std::min({out.size(), std::size_t{4093}, file.size() - at});
                std::memcpy(out.data(), file.data() + at, count);
                at += count;
                return count;
            },
            file.size(), expected_game{kGame, 8});
    }

  private:
    std::vector<std::vector<std::byte>> passes_;
    std::size_t opened_ = 0;
};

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

    std::optional<std::span<entry_t>> room(std::uint64_t count, std::unique_ptr<entry_t[]>&,
                                           bool) override
    {
        ++rooms;
        space.assign(static_cast<std::size_t>(count), entry_t{});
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
        entries.push_back({id, 0x1000 + id * 8});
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
    std::vector<std::byte> first;
    std::vector<std::byte> second;
    problem_kind stops_with;
};

std::vector<change_case> changes()
{
    const auto entries = in_id_order(5000);
    const auto file = encode_file(kGame, 8, "lib", entries);
    auto swapped = entries;
    std::swap(swapped[10], swapped[11]);
    auto unhandled = file;
    unhandled[kEntriesAt + 100] = std::byte{0x08}; // an entry's type byte: each takes one here
    auto cut = file;
    cut.resize(cut.size() - 1);
    return {
        {"the header's version", file, encode_file(REL::Version(1, 2, 3, 5), 8, "lib", entries),
         problem_kind::entries_end_early},
        {"the header's pointer size", file, encode_file(kGame, 4, "lib", entries),
         problem_kind::entries_end_early},
        // The same entries with one fewer counted: the second pass would decode them all.
        {"the count, one fewer", file, with_count(file, 4999), problem_kind::entries_end_early},
        {"the count, one more", file, with_count(file, 5001), problem_kind::entries_end_early},
        {"the order", file, encode_file(kGame, 8, "lib", swapped), problem_kind::entries_end_early},
        {"the content", file, unhandled, problem_kind::unhandled_type},
        {"the length", file, cut, problem_kind::entries_end_early},
    };
}

// A file that changes after the first pass checked it: the load stops at the change, and the
// target keeps no table. Ids in order and out of order take different roads to the room.
TEST(LibraryLoad, AFileChangedBetweenThePassesStopsTheLoadAndPublishesNothing)
{
    for (const auto& c : changes())
    {
        SCOPED_TRACE(c.what);
        changing_file stream({c.first, c.second});
        room_of_its_own target;
        first_problem stop;
        const auto loaded =
            load_library([&] { return stream.from_start(); }, target, std::ref(stop));

        EXPECT_FALSE(loaded.complete);
        EXPECT_TRUE(loaded.table.empty());
        ASSERT_EQ(stop.met.size(), 1u);
        EXPECT_EQ(stop.met[0].kind, c.stops_with);
    }
}

// The same file twice is the usual case: the table is the file's, in order or sorted.
TEST(LibraryLoad, TheSameFileTwiceLoadsItsTableSorted)
{
    auto entries = in_id_order(5000);
    std::reverse(entries.begin() + 100, entries.begin() + 200);
    for (const auto& shape : {in_id_order(5000), entries})
    {
        const auto file = encode_file(kGame, 8, "lib", shape);
        changing_file stream({file});
        room_of_its_own target;
        first_problem stop;
        const auto loaded =
            load_library([&] { return stream.from_start(); }, target, std::ref(stop));

        EXPECT_TRUE(stop.met.empty());
        ASSERT_TRUE(loaded.complete);
        EXPECT_EQ(loaded.table.data(), target.space.data());
        EXPECT_EQ(std::vector(loaded.table.begin(), loaded.table.end()), in_id_order(5000));
    }
}

// A table another module published is used without reading the entries; one that ends early
// shows as a last id that does not rise, and is refused.
TEST(LibraryLoad, APublishedTableIsUsedAsFoundUnlessShort)
{
    const auto file = encode_file(kGame, 8, "lib", in_id_order(50));
    for (const bool whole : {true, false})
    {
        SCOPED_TRACE(whole);
        changing_file stream({file});
        room_of_its_own target;
        target.other_module = in_id_order(50);
        if (!whole)
        {
            target.other_module.back() = {};
        }
        first_problem stop;
        const auto loaded =
            load_library([&] { return stream.from_start(); }, target, std::ref(stop));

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
    changing_file stream({file});
    room_of_its_own target;
    const auto loaded = load_library([&] { return stream.from_start(); }, target,
                                     [&](const problem& found)
                                     {
                                         met.push_back(found.kind);
                                         return true;
                                     });
    EXPECT_EQ(met, (std::vector{problem_kind::version_mismatch, problem_kind::duplicate_id}));
    ASSERT_TRUE(loaded.complete);
    EXPECT_EQ(loaded.table.size(), 3u);
    EXPECT_EQ(loaded.table.front().id, 3u);

    changing_file again({file});
    room_of_its_own plugin_target;
    first_problem stop;
    const auto stopped =
        load_library([&] { return again.from_start(); }, plugin_target, std::ref(stop));
    ASSERT_EQ(stop.met.size(), 1u);
    EXPECT_EQ(stop.met[0].kind, problem_kind::version_mismatch);
    EXPECT_FALSE(stopped.complete);
    EXPECT_EQ(plugin_target.rooms, 0);
}
} // namespace
