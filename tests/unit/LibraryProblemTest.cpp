/*
 * Checks that a published table is judged by its tail: ids that rise to the last entry pass, gaps
 * included, while zero entries after a real one report a short table.
 */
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
    // A lone zero entry passes: no id stands before it that it fails to exceed.
    EXPECT_FALSE(check_published(std::vector<entry_t>{{0, 0}}));
    // One entry short, and two or more: the tail reads {0, 0}, then {0, 0} again.
    for (const auto& short_table : {std::vector<entry_t>{{1, 0x10}, {2, 0x18}, {0, 0}},
                                    std::vector<entry_t>{{1, 0x10}, {0, 0}, {0, 0}},
                                    std::vector<entry_t>{{1, 0x10}, {2, 0x18}, {0, 0}, {0, 0}},
                                    std::vector<entry_t>{{5, 0x10}, {0, 0}, {0, 0}, {0, 0}}})
    {
        SCOPED_TRACE(short_table.size());
        const auto found = check_published(short_table);
        // Ends the test here when nothing was found, before the result is dereferenced.
        ASSERT_TRUE(found);
        EXPECT_EQ(found->kind, problem_kind::published_table_short);
    }
}
} // namespace
