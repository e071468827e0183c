#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace REL
{
// What a section of an executable image may hold, from its header's Characteristics.
namespace section_flags
{
inline constexpr std::uint32_t kCode = 0x00000020;              // IMAGE_SCN_CNT_CODE
inline constexpr std::uint32_t kInitializedData = 0x00000040;   // IMAGE_SCN_CNT_INITIALIZED_DATA
inline constexpr std::uint32_t kUninitializedData = 0x00000080; // IMAGE_SCN_CNT_UNINITIALIZED_DATA
inline constexpr std::uint32_t kExecute = 0x20000000;           // IMAGE_SCN_MEM_EXECUTE
inline constexpr std::uint32_t kWrite = 0x80000000;             // IMAGE_SCN_MEM_WRITE
} // namespace section_flags

// One section once the image is loaded: from VirtualAddress to VirtualAddress + VirtualSize
// (which covers the zero-filled tail that has no bytes in the file).
struct image_section
{
    std::uint32_t virtual_address = 0;
    std::uint32_t virtual_size = 0;
    std::uint32_t characteristics = 0;
    // Where its bytes lie in the file: SizeOfRawData bytes from PointerToRawData.
    std::uint32_t raw_size = 0;
    std::uint32_t raw_offset = 0;

    friend constexpr bool operator==(const image_section&, const image_section&) = default;
};

// One of the optional header's data directories: the export table (kExportDirectory), the
// resources and the others, at a relative virtual address.
struct image_directory
{
    std::uint32_t virtual_address = 0;
    std::uint32_t size = 0;
};
inline constexpr std::size_t kExportDirectory = 0;

// An executable image as its headers lay it out in memory, as offsets from its base.
struct image_layout
{
    std::uint64_t size = 0;         // SizeOfImage
    std::uint64_t headers_size = 0; // SizeOfHeaders: the headers lie from 0 to here
    std::vector<image_section> sections;
    // As many as the optional header counts and holds.
    std::vector<image_directory> directories = {};
};

// The layout from the headers at the start of `image`, an image in memory or the start of its
// file (the headers lie alike in both); none when the bytes do not hold the headers of a Windows
// executable, every section header included.
std::optional<image_layout> read_image_layout(std::span<const std::byte> image);

// Where in the file the `size` bytes at the relative virtual address `address` lie: in the
// headers, or all within one section's bytes in the file. None when they do not lie so.
std::optional<std::uint64_t> file_offset_of(const image_layout& layout, std::uint64_t address,
                                            std::uint64_t size);
} // namespace REL
