#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

// The start of a 64-bit Windows executable, laid out in its file as the loader maps it: a DOS
// header, the NT signature, a file header, an optional header with SizeOfImage and
// SizeOfHeaders (0x400), then the section headers. Nothing else of the headers is filled in
// (as_amd64_program marks it for the loader).
namespace pe_image
{
inline constexpr std::uint32_t kCode = 0x20;
inline constexpr std::uint32_t kInitializedData = 0x40;
inline constexpr std::uint32_t kUninitializedData = 0x80;
inline constexpr std::uint32_t kExecute = 0x20000000;
inline constexpr std::uint32_t kWrite = 0x80000000;
inline constexpr std::uint32_t kRead = 0x40000000;
inline constexpr std::uint32_t kHeadersSize = 0x400;
// The file header's Machine and Characteristics, from the NT signature.
inline constexpr std::size_t kMachineAt = 4;
inline constexpr std::size_t kFileCharacteristicsAt = 22;
inline constexpr std::uint16_t kExecutableImage = 0x0002;
inline constexpr std::uint16_t kLargeAddressAware = 0x0020;
inline constexpr std::uint16_t kDllImage = 0x2000;

struct SectionHeader
{
    std::string_view name;
    std::uint32_t virtual_address;
    std::uint32_t virtual_size;
    std::uint32_t characteristics;
};

// The headers with an optional header of `optional_size` bytes.
inline std::vector<std::byte> make_image(const std::vector<SectionHeader>& sections,
                                         std::uint16_t optional_size = 240,
                                         std::uint32_t size_of_image = 0x5000)
{
    constexpr std::size_t nt_offset = 0x80;
    std::vector<std::byte> image(nt_offset + 24 + optional_size + 40 * sections.size());
    auto put = [&](std::size_t at, auto value)
    {
        std::memcpy(&image[at], &value, sizeof value);
    };
    std::memcpy(image.data(), "MZ", 2);
    put(0x3C, static_cast<std::int32_t>(nt_offset));
    std::memcpy(&image[nt_offset], "PE\0\0", 4);
    put(nt_offset + 4 + 2, static_cast<std::uint16_t>(sections.size()));
    put(nt_offset + 4 + 16, optional_size);
    put(nt_offset + 24 + 56, size_of_image);
    if (optional_size >= 64)
    {
        put(nt_offset + 24 + 60, kHeadersSize);
    }
    for (std::size_t i = 0; i < sections.size(); ++i)
    {
        const auto at = nt_offset + 24 + optional_size + 40 * i;
        std::memcpy(&image[at], sections[i].name.data(),
                    std::min<std::size_t>(8, sections[i].name.size()));
        put(at + 8, sections[i].virtual_size);
        put(at + 12, sections[i].virtual_address);
        put(at + 36, sections[i].characteristics);
    }
    return image;
}

// `image` marked as the loader wants a 64-bit program: for AMD64, executable, and a DLL when
// `dll`.
inline std::vector<std::byte> as_amd64_program(std::vector<std::byte> image, bool dll)
{
    constexpr std::size_t nt_offset = 0x80;
    const std::uint16_t machine = 0x8664;
    const auto characteristics =
        static_cast<std::uint16_t>(kExecutableImage | kLargeAddressAware | (dll ? kDllImage : 0));
    std::memcpy(&image[nt_offset + kMachineAt], &machine, sizeof machine);
    std::memcpy(&image[nt_offset + kFileCharacteristicsAt], &characteristics,
                sizeof characteristics);
    return image;
}
} // namespace pe_image
