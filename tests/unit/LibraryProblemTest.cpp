#include "REL/LibraryProblem.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace REL::database;

TEST(CheckPublished, AShorterTableShowsAsZeroEntriesAtItsEnd)
{
    const std::vector<entry_t> whole{{1, 0x10}, {2, 0x18}, {7, 0x20}};
    EXPECT_FALSE(check_published(whole));
    EXPECT_FALSE(check_published(std::vector<entry_t>{{0, 0}}));
    const std::vector<entry_t> short_table{{1, 0x10}, {2, 0x18}, {0, 0}};
    ASSERT_TRUE(check_published(short_table));
    EXPECT_EQ(check_published(short_table)->kind, problem_kind::published_table_short);
}
} // namespace
