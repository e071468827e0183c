#include "REL/EntryLookup.h"

#include "LibraryBytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace library_bytes;

TEST(EntryLookup, FindEntryFindsExactIdsOnly)
{
    const std::vector<entry_t> table{{100, 1}, {105, 2}, {105, 3}, {299997, 4}};
    EXPECT_EQ(find_entry(table, 100), &table[0]);
    EXPECT_EQ(find_entry(table, 105), &table[1]);
    EXPECT_EQ(find_entry(table, 299997), &table[3]);
    for (const std::uint64_t missing : {0ull, 99ull, 101ull, 299998ull, ~0ull})
    {
        EXPECT_EQ(find_entry(table, missing), nullptr) << missing;
    }
    EXPECT_EQ(find_entry({}, 100), nullptr);
}
} // namespace
