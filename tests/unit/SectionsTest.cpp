/*
 * Checks scan_sections, image_size and module_key against PE header blocks built byte by byte in
 * this file. make_image lays out just the header fields the tests rely on and leaves the rest
 * zero, so no real executable is needed. The scan gets the buffer and a made-up base, and its
 * results, indexed by Kind, are compared with records made by at(). A default ModuleSection means
 * that no header was taken for that kind.
 */
#include "REL/ModuleSection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>
#include <vector>

namespace
{
using Kind = REL::ModuleSection::Kind;

// The memory permission bits of a PE section header's Characteristics field.
constexpr std::uint32_t kExecute = 0x20000000;
constexpr std::uint32_t kWrite = 0x80000000;
constexpr std::uint32_t kRead = 0x40000000;
constexpr std::uint64_t kBase = 0x140000000;

// Address comes before size here, the reverse of their order in the PE section header, where
// make_image writes the size at 8 and the address at 12.
struct SectionHeader
{
    std::string_view name;
    std::uint32_t virtual_address;
    std::uint32_t virtual_size;
    std::uint32_t characteristics;
};

// A PE header block as the loader maps it: DOS header, NT signature, file header, an optional
// header of `optional_size` bytes, then the section headers.
std::vector<std::byte> make_image(const std::vector<SectionHeader>& sections,
                                  std::uint16_t optional_size = 240,
                                  std::uint32_t size_of_image = 0x5000)
{
    // Any offset past the DOS header would do, as long as the field at 0x3C names the same one.
    constexpr std::size_t nt_offset = 0x80;
    // 24 is the 4-byte signature plus the 20-byte file header, and each section header takes 40.
    // The vector starts zeroed, so fields not written below read as 0.
    std::vector<std::byte> image(nt_offset + 24 + optional_size + 40 * sections.size());
    // Copies as many bytes as the value's type has, so callers must pass the exact field type.
    // memcpy also avoids any demand on alignment; nothing checks that the field lies within the
    // buffer.
    auto put = [&](std::size_t at, auto value)
    {
        std::memcpy(&image[at], &value, sizeof value);
    };
    put(0x3C, static_cast<std::int32_t>(nt_offset));
    // Within the file header, which follows the 4-byte signature, the section count is at 2 and
    // the optional header's size at 16.
    put(nt_offset + 4 + 2, static_cast<std::uint16_t>(sections.size()));
    put(nt_offset + 4 + 16, optional_size);
    // SizeOfImage is at 56 in the optional header, for PE32 and PE32+ alike. optional_size must be
    // at least 60, or this write leaves that header.
    put(nt_offset + 24 + 56, size_of_image);
    for (std::size_t i = 0; i < sections.size(); ++i)
    {
        const auto at = nt_offset + 24 + optional_size + 40 * i;
        // The name field holds 8 bytes: a shorter name is padded with the zeros already there, and
        // one of exactly 8, such as .textbss, has no terminator.
        std::memcpy(&image[at], sections[i].name.data(),
                    std::min<std::size_t>(8, sections[i].name.size()));
        put(at + 8, sections[i].virtual_size);
        put(at + 12, sections[i].virtual_address);
        put(at + 36, sections[i].characteristics);
    }
    return image;
}

// Expected addresses are absolute: at(0x2000, 0x20) stands for a section at 0x140002000.
REL::ModuleSection at(std::uint32_t address, std::uint32_t size)
{
    return {kBase, kBase + address, size};
}

TEST(ScanSections, RecordsEachKindByNamePrefixAndRequiredFlags)
{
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
    // No header here is a .text section left over for this kind: the one there was could execute,
    // so Text took it.
    EXPECT_EQ(sections[size_t(Kind::WritableText)], REL::ModuleSection{});
    EXPECT_EQ(sections[size_t(Kind::GuardFunctionIds)], at(0x7000, 0x70));
}

TEST(ScanSections, TextIsTakenByTheFirstKindWhoseFlagsAllMatch)
{
    const auto both =
        REL::scan_sections(make_image({{".text", 0x1000, 0x10, kExecute | kWrite}}).data(), kBase);
    EXPECT_EQ(both[size_t(Kind::Text)], at(0x1000, 0x10));
    EXPECT_EQ(both[size_t(Kind::WritableText)], REL::ModuleSection{});

    const auto writable =
        REL::scan_sections(make_image({{".text", 0x1000, 0x10, kWrite}}).data(), kBase);
    EXPECT_EQ(writable[size_t(Kind::Text)], REL::ModuleSection{});
    EXPECT_EQ(writable[size_t(Kind::WritableText)], at(0x1000, 0x10));

    // Without execute the section fails Text and falls through to WritableText, which asks for
    // write.
    const auto neither =
        REL::scan_sections(make_image({{".text", 0x1000, 0x10, kRead}}).data(), kBase);
    EXPECT_EQ(neither, REL::ModuleSections{});
}

// Both headers match Data, so the second overwrites the first. The 112-byte optional header also
// moves the section headers 128 bytes nearer than the default does.
TEST(ScanSections, TheLaterOfTwoMatchingHeadersStands)
{
    const auto sections = REL::scan_sections(
        make_image({{".data", 0x1000, 0x10, kRead}, {".data", 0x2000, 0x20, kRead}}, 112).data(),
        kBase);
    EXPECT_EQ(sections[size_t(Kind::Data)], at(0x2000, 0x20));
}

TEST(ScanSections, ExaminesOnlyTheFirstEightHeaders)
{
    // The .reloc headers match no kind, so an empty result shows that the ninth header, a valid
    // .data, was not reached.
    std::vector<SectionHeader> headers(8, {".reloc", 0x1000, 0x10, kRead});
    headers.push_back({".data", 0x9000, 0x90, kRead});
    const auto sections = REL::scan_sections(make_image(headers).data(), kBase);
    EXPECT_EQ(sections, REL::ModuleSections{});
}

TEST(ImageSize, IsTheOptionalHeadersSizeOfImage)
{
    // The second value changes the optional header's length, which must not affect where the image
    // size is read.
    EXPECT_EQ(REL::image_size(make_image({}, 240, 0x7654'3000).data()), 0x7654'3000u);
    EXPECT_EQ(REL::image_size(make_image({}, 112, 0x2000).data()), 0x2000u);
}

TEST(ModuleKey, ClearsTheTwoLowestBits)
{
    EXPECT_EQ(REL::module_key(0x140000000), 0x140000000u);
    EXPECT_EQ(REL::module_key(0x140000001), 0x140000000u);
    EXPECT_EQ(REL::module_key(0x140000002), 0x140000000u);
    EXPECT_EQ(REL::module_key(0x140000003), 0x140000000u);
    EXPECT_EQ(REL::module_key(0x140000004), 0x140000004u);
}
} // namespace
