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

    friend constexpr bool operator==(const image_section&, const image_section&) = default;
};

// An executable image as its headers lay it out in memory, as offsets from its base.
struct image_layout
{
    std::uint64_t size = 0;         // SizeOfImage
    std::uint64_t headers_size = 0; // SizeOfHeaders: the headers lie from 0 to here
    std::vector<image_section> sections;
};

// Whether the `size` bytes at `address` all lie in the `length` bytes from `start`.
bool range_holds(std::uint64_t start, std::uint64_t length, std::uint64_t address,
                 std::uint64_t size);

// The layout from the headers at the start of `image`, an image in memory or the start of its
// file (the headers lie alike in both); none when the bytes do not hold the headers of a Windows
// executable, every section header included.
std::optional<image_layout> read_image_layout(std::span<const std::byte> image);
} // namespace REL
