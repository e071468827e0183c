#include "REL/EntrySort.h"

#include "LibraryBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
using namespace library_bytes;

TEST(EntrySort, SortEntriesOrdersByUnsignedId)
{
    std::vector<entry_t> table{{~0ull, 1}, {5, 2}, {0, 3}, {1ull << 63, 4}};
    sort_entries(table);
    EXPECT_EQ(table, (std::vector<entry_t>{{0, 3}, {5, 2}, {1ull << 63, 4}, {~0ull, 1}}));
}

// A table made of ascending runs of `length` entries: run r holds the ids first(r, 0),
// first(r, 1), ...; the runs are laid out in the order `order` gives. Offsets count the entries,
// so that each entry can be told from another with the same id.
template <class Id>
std::vector<entry_t> runs_table(std::size_t runs, std::size_t length,
                                const std::vector<std::size_t>& order, Id id)
{
    std::vector<entry_t> out;
    for (std::size_t r = 0; r < runs; ++r)
    {
        for (std::size_t k = 0; k < length; ++k)
        {
            out.push_back({id(order[r], k), out.size()});
        }
    }
    return out;
}

// 0..count-1, shuffled the same way on every machine.
std::vector<std::size_t> shuffled(std::size_t count)
{
    std::vector<std::size_t> order(count);
    for (std::size_t k = 0; k < count; ++k)
    {
        order[k] = k;
    }
    std::uint64_t state = 12345;
    for (std::size_t k = count - 1; k > 0; --k)
    {
        state = state * 6364136223846793005 + 1442695040888963407;
        std::swap(order[k], order[(state >> 33) % (k + 1)]);
    }
    return order;
}

TEST(EntrySort, SortEntriesGivesTheSortedTableWhateverItsRuns)
{
    constexpr auto kTop = ~std::uint64_t{0};
    const auto in_turn = [](std::size_t count)
    {
        std::vector<std::size_t> order(count);
        for (std::size_t k = 0; k < count; ++k)
        {
            order[k] = count - 1 - k;
        }
        return order;
    };
    const struct
    {
        const char* name;
        std::vector<entry_t> table;
    } cases[] = {
        // Each run a stretch of ids of its own, as a real file's: placed in one pass.
        {"stretches, shuffled",
         runs_table(40, 50, shuffled(40), [](std::size_t r, std::size_t k) { return r * 50 + k; })},
        {"stretches, last first",
         runs_table(40, 50, in_turn(40), [](std::size_t r, std::size_t k) { return r * 50 + k; })},
        // Every run amid every other: merged, in two passes or three, or sorted when too many.
        {"three interleaved runs",
         runs_table(3, 300, {2, 0, 1}, [](std::size_t r, std::size_t k) { return k * 3 + r; })},
        {"five interleaved runs",
         runs_table(5, 300, shuffled(5), [](std::size_t r, std::size_t k) { return k * 5 + r; })},
        {"interleaved runs",
         runs_table(20, 60, shuffled(20), [](std::size_t r, std::size_t k) { return k * 20 + r; })},
        // Stretches, some of which overlap the one after.
        {"stretches that overlap", runs_table(30, 40, shuffled(30),
                                              [](std::size_t r, std::size_t k)
                                              { return r * 35 + k + (r % 3 == 0 ? 1 : 0); })},
        // Ids at the top of the range, compared unsigned.
        {"ids past 2^63",
         runs_table(24, 30, shuffled(24),
                    [](std::size_t r, std::size_t k)
                    { return kTop - 24 * 30 + (r % 2 == 0 ? r * 30 + k : k * 24 + r); })},
        // One id in two runs, and an id twice inside a run.
        {"an id in two runs",
         runs_table(20, 40, shuffled(20), [](std::size_t r, std::size_t k) { return r * 39 + k; })},
        {"an id twice in a run",
         runs_table(20, 40, shuffled(20),
                    [](std::size_t r, std::size_t k) { return r * 40 + k - (k == 7 ? 1 : 0); })},
        // Runs too short to merge, as a random table: sorted as any table.
        {"short runs",
         runs_table(300, 3, shuffled(300), [](std::size_t r, std::size_t k) { return r * 3 + k; })},
        {"one run", runs_table(1, 100, {0}, [](std::size_t, std::size_t k) { return 2 * k; })},
    };
    const auto by_id_then_offset = [](const entry_t& left, const entry_t& right)
    {
        return left.id != right.id ? left.id < right.id : left.offset < right.offset;
    };
    for (const auto& [name, table] : cases)
    {
        auto sorted = table;
        sort_entries(sorted);
        EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(),
                                   [](const entry_t& left, const entry_t& right)
                                   { return left.id < right.id; }))
            << name;
        // The same entries; which of two with one id comes first is not defined.
        auto expected = table;
        std::sort(expected.begin(), expected.end(), by_id_then_offset);
        auto got = sorted;
        std::sort(got.begin(), got.end(), by_id_then_offset);
        EXPECT_EQ(got, expected) << name;
    }
}
} // namespace
