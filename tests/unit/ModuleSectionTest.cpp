/*
 * Checks the reading of a PE image's headers as they lie in memory, and the address arithmetic
 * built on it. Each scan test builds a header block with make_image, passes its bytes and a
 * separate base address to scan_sections, and looks results up by Kind. A kind that no header
 * matched keeps a default ModuleSection, which is how the tests show that a section was passed
 * over. The remaining tests cover the image size, the module key and range_holds, which need no
 * sections.
 */
#include "REL/ModuleSection.h"
#include "REL/ImageLayout.h"
#include "support/PeImage.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Kind = REL::ModuleSection::Kind;

using pe_image::kExecute;
using pe_image::kRead;
using pe_image::kWrite;
using pe_image::make_image;
using pe_image::SectionHeader;
// Handed to the scan as a plain number, apart from the buffer's real address, so expected
// addresses are the same on every run.
constexpr std::uint64_t kBase = 0x140000000;

// The record expected for a section: the module's base, the absolute address and the size.
// at(0x1000, 0x10) gives 0x140000000, 0x140001000 and 0x10.
REL::ModuleSection at(std::uint32_t address, std::uint32_t size)
{
    return {kBase, kBase + address, size};
}

TEST(ScanSections, RecordsEachKindByNamePrefixAndRequiredFlags)
{
    // .textbss and .data1 are longer than the names they stand under, so they are found only if
    // the names are compared by prefix.
    const auto image = make_image({
        {".textbss", 0x1000, 0x10, kExecute | kRead},
        {".idata", 0x2000, 0x20, kRead},
        {".rdata", 0x3000, 0x30, kRead},
        {".data1", 0x4000, 0x40, kRead | kWrite},
        {".pdata", 0x5000, 0x50, kRead},
        {".tls", 0x6000, 0x60, kRead | kWrite},
        {".gfids", 0x7000, 0x70, kRead},
    });
    const auto sections = REL::scan_sections(image.data(), kBase);

    EXPECT_EQ(sections[size_t(Kind::Text)], at(0x1000, 0x10));
    EXPECT_EQ(sections[size_t(Kind::ImportData)], at(0x2000, 0x20));
    EXPECT_EQ(sections[size_t(Kind::ReadOnlyData)], at(0x3000, 0x30));
    EXPECT_EQ(sections[size_t(Kind::Data)], at(0x4000, 0x40));
    EXPECT_EQ(sections[size_t(Kind::ExceptionData)], at(0x5000, 0x50));
    EXPECT_EQ(sections[size_t(Kind::ThreadLocal)], at(0x6000, 0x60));
    // .textbss may execute but not be written, so it went to Text and nothing is left for this
    // kind.
    EXPECT_EQ(sections[size_t(Kind::WritableText)], REL::ModuleSection{});
    EXPECT_EQ(sections[size_t(Kind::GuardFunctionIds)], at(0x7000, 0x70));
}

TEST(ScanSections, TextIsTakenByTheFirstKindWhoseFlagsAllMatch)
{
    // Execute alone satisfies Text, which comes before WritableText, so a section with both flags
    // never reaches the second kind. The temporary image lives until the whole expression ends,
    // long enough for the scan.
    const auto both =
        REL::scan_sections(make_image({{".text", 0x1000, 0x10, kExecute | kWrite}}).data(), kBase);
    EXPECT_EQ(both[size_t(Kind::Text)], at(0x1000, 0x10));
    EXPECT_EQ(both[size_t(Kind::WritableText)], REL::ModuleSection{});

    const auto writable =
        REL::scan_sections(make_image({{".text", 0x1000, 0x10, kWrite}}).data(), kBase);
    EXPECT_EQ(writable[size_t(Kind::Text)], REL::ModuleSection{});
    EXPECT_EQ(writable[size_t(Kind::WritableText)], at(0x1000, 0x10));

    const auto neither =
        REL::scan_sections(make_image({{".text", 0x1000, 0x10, kRead}}).data(), kBase);
    EXPECT_EQ(neither, REL::ModuleSections{});
}

TEST(ScanSections, TheLaterOfTwoMatchingHeadersStands)
{
    // The optional header is 112 bytes here, not 240, so the section headers are found only by
    // using the size the file header gives.
    const auto sections = REL::scan_sections(
        make_image({{".data", 0x1000, 0x10, kRead}, {".data", 0x2000, 0x20, kRead}}, 112).data(),
        kBase);
    EXPECT_EQ(sections[size_t(Kind::Data)], at(0x2000, 0x20));
}

TEST(ScanSections, ExaminesOnlyTheFirstEightHeaders)
{
    // Eight headers that match no kind fill the limit; the ninth would be recorded as Data if it
    // were looked at.
    std::vector<SectionHeader> headers(8, {".reloc", 0x1000, 0x10, kRead});
    headers.push_back({".data", 0x9000, 0x90, kRead});
    const auto sections = REL::scan_sections(make_image(headers).data(), kBase);
    EXPECT_EQ(sections, REL::ModuleSections{});
}

TEST(ImageSize, IsTheOptionalHeadersSizeOfImage)
{
    EXPECT_EQ(REL::image_size(make_image({}, 240, 0x7654'3000).data()), 0x7654'3000u);
    EXPECT_EQ(REL::image_size(make_image({}, 112, 0x2000).data()), 0x2000u);
}

TEST(ModuleKey, ClearsTheTwoLowestBits)
{
    EXPECT_EQ(REL::module_key(0x140000000), 0x140000000u);
    EXPECT_EQ(REL::module_key(0x140000001), 0x140000000u);
    EXPECT_EQ(REL::module_key(0x140000002), 0x140000000u);
    EXPECT_EQ(REL::module_key(0x140000003), 0x140000000u);
    // Bit 2 is the lowest bit that survives, so keys differ in steps of four.
    EXPECT_EQ(REL::module_key(0x140000004), 0x140000004u);
}
TEST(RangeHolds, OnlyRangesWhollyWithin)
{
    constexpr std::uint64_t start = 0x140000000;
    constexpr std::uint64_t length = 0x5000;
    // The range ends at 0x140005000, exclusive: 100 bytes from 0x140004F9C end exactly there and
    // fit, and one byte further on they do not.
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
    // Here start + length wraps to 0, yet the last byte of the address space is inside, so the
    // check cannot rest on comparing with a computed end.
    EXPECT_TRUE(REL::range_holds(~std::uint64_t{0} - 1, 2, ~std::uint64_t{0}, 1));
}
} // namespace
