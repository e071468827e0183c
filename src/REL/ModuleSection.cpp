/*
 * Reads a loaded PE image's headers in place to get its size and to locate its sections of known
 * kinds. Both public functions go through file_header to the COFF file header and take fields at
 * fixed distances from it. scan_sections then walks the section headers and puts each match in the
 * slot its rule has in kKindRules, so a slot without a match stays value-initialized.
 */
#include "REL/ModuleSection.h"

#include "REL/ImageLayout.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace REL
{
namespace
{
struct SectionKindRule
{
    std::string_view name;
    // All of these bits must be set; 0 accepts any flags. They separate the two .text rules: the
    // first match wins, so an executable .text takes slot 0 even when writable, and one that is
    // writable but not executable takes slot 6.
    std::uint32_t required_characteristics;
};

// Indexed by ModuleSection::Kind.
constexpr std::array<SectionKindRule, ModuleSection::kKindCount> kKindRules{{
    {".text", section_flags::kExecute},
    {".idata", 0},
    {".rdata", 0},
    {".data", 0},
    {".pdata", 0},
    {".tls", 0},
    {".text", section_flags::kWrite},
    {".gfids", 0},
}};

template <class T>
T read_at(const std::byte* at)
{
    // Copied bytewise, since a header field need not be aligned for T.
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

constexpr std::size_t kMaxSectionsExamined = 8;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kFileHeaderSize = 20;

const std::byte* file_header(const std::byte* image)
{
    return image + read_at<std::int32_t>(image + 0x3C) + 4; // past the NT signature
}
} // namespace

std::uint64_t image_size(const std::byte* image)
{
    constexpr std::size_t kSizeOfImageAt = 56; // in the optional header, PE32 and PE32+ alike
    return read_at<std::uint32_t>(file_header(image) + kFileHeaderSize + kSizeOfImageAt);
}

ModuleSections scan_sections(const std::byte* image, std::uint64_t base)
{
    const auto* file = file_header(image);
    const auto section_count = read_at<std::uint16_t>(file + 2);
    const auto optional_header_size = read_at<std::uint16_t>(file + 16);
    // The optional header's length varies between images, so its recorded size leads to the
    // section headers.
    const auto* headers = file + kFileHeaderSize + optional_header_size;

    ModuleSections sections{};
    const auto examined = std::min<std::size_t>(section_count, kMaxSectionsExamined);
    for (std::size_t i = 0; i < examined; ++i)
    {
        const auto* header = headers + i * kSectionHeaderSize;
        const auto virtual_size = read_at<std::uint32_t>(header + 8);
        const auto virtual_address = read_at<std::uint32_t>(header + 12);
        const auto characteristics = read_at<std::uint32_t>(header + 36);

        const auto* rule = std::find_if(
            kKindRules.begin(), kKindRules.end(),
            [&](const SectionKindRule& r)
            {
                return std::memcmp(header, r.name.data(), r.name.size()) == 0 &&
                       (characteristics & r.required_characteristics) == r.required_characteristics;
            });
        if (rule != kKindRules.end())
        {
            // A later section matching the same rule replaces an earlier one.
            sections[static_cast<std::size_t>(rule - kKindRules.begin())] = {
                base, base + virtual_address, virtual_size};
        }
    }
    return sections;
}
} // namespace REL
