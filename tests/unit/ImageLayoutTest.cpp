#include "REL/ImageLayout.h"

#include "support/PeImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
using pe_image::kExecute;
using pe_image::kRead;
using pe_image::kWrite;
using pe_image::make_image;

// The one reader of headers: the optional header's bytes as the file header sizes them, and every
// section header with where its bytes lie in the file, read through a reader that is never asked
// for more than the pieces on the way.
TEST(ImageHeaders, GivesTheOptionalHeaderAndEverySectionsFileAndMemoryPlaces)
{
    auto image = make_image(
        {{".text", 0x1000, 0x2000, kExecute | kRead}, {".data", 0x3000, 0x100, kRead | kWrite}},
        112);
    const std::size_t sections_at = 0x80 + 24 + 112;
    const auto put = [&](std::size_t at, std::uint32_t value)
    {
        std::memcpy(&image[at], &value, sizeof value);
    };
    put(sections_at + 16, 0x1E00); // SizeOfRawData
    put(sections_at + 20, 0x400);  // PointerToRawData
    put(sections_at + 40 + 16, 0x200);
    put(sections_at + 40 + 20, 0x2200);

    std::size_t most_asked = 0;
    const REL::file_bytes whole = REL::bytes_of(image);
    const auto headers = REL::read_image_headers(
        [&](std::uint64_t offset, std::size_t size)
        {
            most_asked = std::max(most_asked, size);
            return whole(offset, size);
        });
    ASSERT_TRUE(headers);
    EXPECT_EQ(most_asked, 112u); // the optional header, the largest piece
    ASSERT_EQ(headers->optional_header.size(), 112u);
    EXPECT_EQ(std::memcmp(headers->optional_header.data(), image.data() + 0x80 + 24, 112), 0);
    ASSERT_EQ(headers->sections.size(), 2u);
    const auto& text = headers->sections[0];
    EXPECT_EQ(text.virtual_address, 0x1000u);
    EXPECT_EQ(text.virtual_size, 0x2000u);
    EXPECT_EQ(text.raw_size, 0x1E00u);
    EXPECT_EQ(text.raw_offset, 0x400u);
    EXPECT_EQ(text.characteristics, kExecute | kRead);
    EXPECT_EQ(headers->sections[1].raw_offset, 0x2200u);

    // A layout needs SizeOfHeaders, which this optional header holds; 59 bytes hold neither size.
    EXPECT_TRUE(REL::read_image_layout(image));
    std::uint16_t too_short = 59;
    std::memcpy(&image[0x80 + 20], &too_short, sizeof too_short);
    EXPECT_TRUE(REL::read_image_headers(REL::bytes_of(image)));
    EXPECT_FALSE(REL::read_image_layout(image));
}

TEST(RangeHolds, OnlyRangesWhollyWithin)
{
    constexpr std::uint64_t start = 0x140000000;
    constexpr std::uint64_t length = 0x5000;
    const struct
    {
        std::uint64_t address;
        std::uint64_t size;
        bool inside;
    } cases[] = {
        {start, 1, true},
        {start, length, true},
        {start + length - 100, 100, true},
        {start + length - 99, 100, false},
        {start + length, 1, false},
        {start - 1, 1, false},
        {start - 1, 2, false},
        {start, length + 1, false},
        {~std::uint64_t{0}, 2, false}, // would wrap past the top
        {start, ~std::uint64_t{0}, false},
    };
    for (const auto& [address, size, inside] : cases)
    {
        EXPECT_EQ(REL::range_holds(start, length, address, size), inside)
            << std::hex << address << "+" << size;
    }
    EXPECT_FALSE(REL::range_holds(start, 0, start, 1)); // an empty range holds nothing
    EXPECT_TRUE(REL::range_holds(~std::uint64_t{0} - 1, 2, ~std::uint64_t{0}, 1));
}
} // namespace
