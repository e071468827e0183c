#include "REL/ImageLayout.h"

#include "support/PeImage.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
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

// A data directory is read only where the header counts it and holds its whole entry; a damaged
// header gives none rather than bytes past its end.
TEST(ImageHeaders, DataDirectoryOnlyWhereCountedAndHeldWhole)
{
    // An optional header of `size` bytes counting `count` directories, directory i at
    // {0x1000 * (i + 1), 0x10 * (i + 1)} as far as the bytes hold it.
    const auto optional_header = [](std::uint16_t magic, std::size_t size, std::uint32_t count)
    {
        std::vector<std::byte> bytes(size);
        const auto put = [&](std::size_t at, std::uint32_t value)
        {
            if (at + sizeof value <= bytes.size())
            {
                std::memcpy(&bytes[at], &value, sizeof value);
            }
        };
        if (size >= 2)
        {
            std::memcpy(bytes.data(), &magic, sizeof magic);
        }
        const std::size_t directories_at = magic == 0x20B ? 112 : 96;
        put(directories_at - 4, count);
        for (std::uint32_t i = 0; i < 16; ++i)
        {
            put(directories_at + 8 * i, 0x1000 * (i + 1));
            put(directories_at + 8 * i + 4, 0x10 * (i + 1));
        }
        return bytes;
    };
    const std::optional<REL::image_directory> none;
    const auto directory = [](std::uint32_t i)
    {
        return std::optional(REL::image_directory{0x1000 * (i + 1), 0x10 * (i + 1)});
    };
    const struct
    {
        const char* what;
        std::uint16_t magic;
        std::size_t size;
        std::uint32_t count;
        std::size_t index;
        std::optional<REL::image_directory> expected;
    } cases[] = {
        {"PE32+, the export directory", 0x20B, 240, 16, REL::kExportDirectory, directory(0)},
        {"PE32+, the resource directory", 0x20B, 240, 16, REL::kResourceDirectory, directory(2)},
        {"PE32, 16 bytes earlier", 0x10B, 224, 16, REL::kResourceDirectory, directory(2)},
        {"the last one counted", 0x20B, 240, 16, 15, directory(15)},
        {"past the count of 16", 0x20B, 240, 16, 16, none},
        {"a count of 2, the one below it", 0x20B, 240, 2, 1, directory(1)},
        {"a count of 2 is smaller than the index", 0x20B, 240, 2, REL::kResourceDirectory, none},
        {"a count of 0", 0x20B, 240, 0, REL::kExportDirectory, none},
        {"the header ends within the entry", 0x20B, 112 + 16 + 4, 16, REL::kResourceDirectory,
         none},
        {"the header ends with the entry before", 0x20B, 112 + 16 + 4, 16, 1, directory(1)},
        {"the header ends before the count", 0x20B, 110, 16, REL::kExportDirectory, none},
        {"an index that would wrap", 0x20B, 240, 0xFFFFFFFF, ~std::size_t{0}, none},
        {"neither PE32 nor PE32+", 0x107, 240, 16, REL::kExportDirectory, none},
        {"no optional header", 0x20B, 0, 16, REL::kExportDirectory, none},
    };
    for (const auto& c : cases)
    {
        REL::image_headers headers{.optional_header = optional_header(c.magic, c.size, c.count),
                                   .sections = {}};
        const auto got = headers.data_directory(c.index);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.what;
        if (got)
        {
            EXPECT_EQ(got->virtual_address, c.expected->virtual_address) << c.what;
            EXPECT_EQ(got->size, c.expected->size) << c.what;
        }
    }
}

// The executable's headers are read only where its first bytes hold them; a file cut short or
// made up otherwise is no image at all.
TEST(ReadImageLayout, TakesTheHeadersOnlyWhereTheBytesHoldThem)
{
    using namespace pe_image;
    const std::vector<SectionHeader> sections = {
        {".text", 0x1000, 0x2000, kExecute | kRead},
        {".data", 0x3000, 0x1000, kRead | kWrite},
    };
    const auto headers = make_image(sections, 240, 0x5000);
    const auto with = [&](std::size_t at, auto value)
    {
        auto changed = headers;
        std::memcpy(&changed[at], &value, sizeof value);
        return changed;
    };
    std::vector<SectionHeader> nine(9, {".reloc", 0x4000, 0x10, kRead});
    nine.front() = sections.front();
    // Every section header counts, the ninth too.
    auto eight_held = make_image(nine, 240, 0x5000);
    eight_held.resize(eight_held.size() - 40);

    struct image_case
    {
        const char* what;
        std::vector<std::byte> bytes;
        bool read;
    };
    const image_case cases[] = {
        {"whole headers", headers, true},
        {"nine sections, all held", make_image(nine, 240, 0x5000), true},
        {"nine sections, eight of them held", eight_held, false},
        {"the last section header cut short",
         std::vector<std::byte>(headers.begin(), headers.end() - 1), false},
        {"the DOS header cut short", std::vector<std::byte>(headers.begin(), headers.begin() + 63),
         false},
        {"no MZ", with(0, std::uint16_t{0}), false},
        {"no PE signature", with(0x80, std::uint32_t{0}), false},
        {"the NT headers at a negative offset", with(0x3C, std::int32_t{-4}), false},
        {"the NT headers past the end", with(0x3C, std::int32_t{0x7FFF'FFF0}), false},
        {"an optional header without SizeOfImage", with(0x80 + 20, std::uint16_t{59}), false},
        {"an optional header without SizeOfHeaders", with(0x80 + 20, std::uint16_t{63}), false},
        {"an optional header past the end", with(0x80 + 20, std::uint16_t{0xFFFF}), false},
        {"more section headers than held", with(0x80 + 6, std::uint16_t{3}), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);

        const auto image = REL::read_image_layout(c.bytes);

        ASSERT_EQ(image.has_value(), c.read);
        if (image)
        {
            EXPECT_EQ(image->size, 0x5000u);
            EXPECT_EQ(image->headers_size, pe_image::kHeadersSize);
            ASSERT_GE(image->sections.size(), 2u);
            EXPECT_EQ(image->sections[0], (REL::image_section{0x1000, 0x2000, kExecute | kRead}));
        }
    }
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

namespace
{
// The loader's refusals, each by the one field that makes it: a 64-bit DLL (or executable) whose
// two sections' bytes lie at 0x400 and 0x600, 0x200 each, the file ending with the second.
TEST(LoaderRefusal, RefusesWhatTheLoaderRefusesAndTakesAFileCutAfterItsSections)
{
    using REL::image_kind;
    using REL::image_refusal;
    constexpr std::size_t kNt = 0x80;
    constexpr std::size_t kSections = kNt + 24 + 240;
    const auto image = [](std::uint16_t characteristics)
    {
        auto bytes =
            pe_image::as_amd64_program(make_image({{".text", 0x1000, 0x200, kExecute | kRead},
                                                   {".data", 0x2000, 0x180, kRead | kWrite}},
                                                  240, 0x3000),
                                       false);
        const auto put16 = [&](std::size_t at, std::uint16_t value)
        {
            std::memcpy(&bytes[at], &value, sizeof value);
        };
        put16(kNt + 24, 0x20B);
        put16(kNt + 22, characteristics);
        for (std::uint32_t i = 0; i < 2; ++i)
        {
            const std::uint32_t raw_size = 0x200, raw_offset = 0x400 + 0x200 * i;
            std::memcpy(&bytes[kSections + 40 * i + 16], &raw_size, 4);
            std::memcpy(&bytes[kSections + 40 * i + 20], &raw_offset, 4);
        }
        bytes.resize(0x800);
        return bytes;
    };
    const auto dll = image(pe_image::kExecutableImage | pe_image::kDllImage);
    const auto with = [&](std::size_t at, auto value)
    {
        auto changed = dll;
        std::memcpy(&changed[at], &value, sizeof value);
        return changed;
    };
    auto longer = dll;
    longer.resize(0x900); // a signature after the sections, cut or not

    struct refusal_case
    {
        const char* what;
        std::vector<std::byte> bytes;
        std::uint64_t size; // the file's size, which may differ from the bytes held
        image_kind kind;
        std::optional<image_refusal> refusal;
    };
    const refusal_case cases[] = {
        {"a whole DLL", dll, 0x800, image_kind::dll, std::nullopt},
        {"a DLL with bytes after its sections", longer, 0x900, image_kind::dll, std::nullopt},
        {"an executable", image(pe_image::kExecutableImage), 0x800, image_kind::executable,
         std::nullopt},
        {"an empty file", {}, 0, image_kind::dll, image_refusal::not_a_program},
        {"no MZ", with(0, std::uint16_t{0}), 0x800, image_kind::dll, image_refusal::not_a_program},
        {"a 32-bit machine", with(kNt + 4, std::uint16_t{0x14C}), 0x800, image_kind::dll,
         image_refusal::not_64_bit},
        {"a PE32 optional header", with(kNt + 24, std::uint16_t{0x10B}), 0x800, image_kind::dll,
         image_refusal::not_64_bit},
        {"an executable as a DLL", image(pe_image::kExecutableImage), 0x800, image_kind::dll,
         image_refusal::not_a_dll},
        {"a DLL not marked executable", image(pe_image::kDllImage), 0x800, image_kind::dll,
         image_refusal::not_a_dll},
        {"a DLL as an executable", dll, 0x800, image_kind::executable,
         image_refusal::not_an_executable},
        {"cut one byte inside the last section", dll, 0x7FF, image_kind::dll,
         image_refusal::section_past_end},
        {"a section's bytes placed past the end", with(kSections + 40 + 20, std::uint32_t{0x700}),
         0x800, image_kind::dll, image_refusal::section_past_end},
        {"a size of image short of the last section", with(kNt + 24 + 56, std::uint32_t{0x2100}),
         0x800, image_kind::dll, image_refusal::image_too_small},
        {"a size of image that just covers it", with(kNt + 24 + 56, std::uint32_t{0x2180}), 0x800,
         image_kind::dll, std::nullopt},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(REL::loader_refusal(REL::bytes_of(c.bytes), c.size, c.kind), c.refusal);
    }
}
} // namespace
