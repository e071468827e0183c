/*
 * Checks three small rules on their own, with plain values and no game running: the removal of
 * full stops from a text, the span of language indices accepted, and the span of addresses taken
 * to belong to the game's image.
 */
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
        EXPECT_EQ(remove_full_stops(text), expected) << text;
    }
}

TEST(IsSupportedLanguageIndex, RunsFromEnglishTo20)
{
    // Both ends of the span, 1 and 20, are accepted; 0 and 21 are the nearest values refused.
    for (const std::int32_t index : {1, 2, 20})
    {
        EXPECT_TRUE(is_supported_language_index(index)) << index;
    }
    for (const std::int32_t index : {-1, 0, 21, INT32_MIN, INT32_MAX})
    {
        EXPECT_FALSE(is_supported_language_index(index)) << index;
    }
}

TEST(IsInGameImageRange, IncludesTheBaseAndTwiceTheBase)
{
    constexpr std::uint64_t base = 0x140000000;
    EXPECT_FALSE(is_in_game_image_range(base - 1, base));
    EXPECT_TRUE(is_in_game_image_range(base, base));
    EXPECT_TRUE(is_in_game_image_range(base + 0x1000, base));
    // The upper bound is inclusive: with this base 0x280000000 is still in range and 0x280000001
    // is not.
    EXPECT_TRUE(is_in_game_image_range(2 * base, base));
    EXPECT_FALSE(is_in_game_image_range(2 * base + 1, base));
    // Without a game image every address is out of range but 0 itself.
    EXPECT_FALSE(is_in_game_image_range(base, 0));
}
} // namespace
