#include "PatchSequence.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace
{
TEST(RemoveFullStops, DropsEveryFullStopAndKeepsTheRest)
{
    const std::pair<std::string, std::string> cases[] = {
        {"Mr.", "Mr"}, {"Miss.", "Miss"}, {"M..r.", "Mr"}, {"Mr", "Mr"},
        {"...", ""},   {"", ""},          {"M. r", "M r"}, {"\xC3\xA9.", "\xC3\xA9"},
    };
    for (const auto& [text, expected] : cases)
    {
        EXPECT_EQ(RemoveFullStops(text), expected) << text;
    }
}

TEST(IsSupportedLanguageIndex, RunsFromEnglishTo20)
{
    for (const std::int32_t index : {1, 2, 20})
    {
        EXPECT_TRUE(IsSupportedLanguageIndex(index)) << index;
    }
    for (const std::int32_t index : {-1, 0, 21, INT32_MIN, INT32_MAX})
    {
        EXPECT_FALSE(IsSupportedLanguageIndex(index)) << index;
    }
}

TEST(IsInGameImageRange, IncludesTheBaseAndTwiceTheBase)
{
    constexpr std::uint64_t base = 0x140000000;
    EXPECT_FALSE(IsInGameImageRange(base - 1, base));
    EXPECT_TRUE(IsInGameImageRange(base, base));
    EXPECT_TRUE(IsInGameImageRange(base + 0x1000, base));
    EXPECT_TRUE(IsInGameImageRange(2 * base, base));
    EXPECT_FALSE(IsInGameImageRange(2 * base + 1, base));
    // Without a game image every address is out of range but 0 itself.
    EXPECT_FALSE(IsInGameImageRange(base, 0));
}
} // namespace
