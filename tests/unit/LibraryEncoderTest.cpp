#include "REL/LibraryEncoder.h"

#include "LibraryBytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace library_bytes;

TEST(LibraryEncoder, EncodeWritesTheShortestFormsThatDecodeBack)
{
    const std::vector<entry_t> entries{
        {100, 4096},        {101, 4104},      {102, 4112}, // 0x91 runs
        {102, 4112},        {90, 4000},       {70000, 3},  // repeats, steps back, jumps
        {~0ull, ~0ull - 7}, {5, 0x123456789}, {6, 1},
    };
    const auto encoded = encode_file(REL::Version(1, 2, 3, 4), 8, "lib", entries);
    const auto decoded = decode(encoded);
    ASSERT_EQ(decoded.result, read_status::ok);
    EXPECT_EQ(decoded.header.version, REL::Version(1, 2, 3, 4));
    EXPECT_EQ(decoded.table, entries);

    // The single type byte for id + 1 and offset + one pointer size.
    const auto header_size = file({}, 0).size();
    const auto run = encode_file({}, 8, "lib", std::vector<entry_t>{{7, 64}, {8, 72}, {9, 80}});
    ASSERT_EQ(run.size(), header_size + 3 + 1 + 1);
    EXPECT_EQ(run[run.size() - 1], std::byte{0x91});
    EXPECT_EQ(run[run.size() - 2], std::byte{0x91});

    const auto unscaled = encode_file({}, 0, "", std::vector<entry_t>{{1, 8}, {2, 16}});
    EXPECT_EQ(decode(unscaled).table, (std::vector<entry_t>{{1, 8}, {2, 16}}));
}
} // namespace
