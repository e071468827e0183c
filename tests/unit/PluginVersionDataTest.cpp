#include "SFSE/PluginVersionData.h"

#include <gtest/gtest.h>

namespace
{
TEST(PackVersion, PlacesEachPartInItsBits)
{
    EXPECT_EQ(SFSE::PackVersion(1, 0, 0, 0), 0x01000000u);
    EXPECT_EQ(SFSE::PackVersion(1, 10, 32, 0), 0x010A0200u);
    EXPECT_EQ(SFSE::PackVersion(0xFF, 0xFF, 0xFFF, 0xF), 0xFFFFFFFFu);
    // Parts wider than their field do not spill into their neighbours.
    EXPECT_EQ(SFSE::PackVersion(0, 0, 0x1000, 0x10), 0u);
}
} // namespace
