#include "REL/ImageLayout.h"

#include <algorithm>
#include <cstring>

namespace REL
{
namespace
{
template <class T>
T read_at(std::span<const std::byte> bytes, std::size_t at)
{
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}
} // namespace

std::optional<image_layout> read_image_layout(std::span<const std::byte> image)
{
    // The headers come from outside: each is checked to lie within the bytes before it is read.
    constexpr std::size_t kDosHeaderSize = 0x40;
    constexpr std::size_t kFileHeaderEnd = 24; // from the NT signature
    constexpr std::size_t kSizeOfImageAt = 56; // in the optional header, PE32 and PE32+ alike
    constexpr std::size_t kSizeOfHeadersAt = 60;
    constexpr std::size_t kSectionHeaderSize = 40;
    // Where the data directories' count and the directories lie, for PE32 and PE32+.
    constexpr std::uint16_t kPe32Plus = 0x20B;
    constexpr std::size_t kDirectoryEntrySize = 8;
    if (image.size() < kDosHeaderSize || std::memcmp(image.data(), "MZ", 2) != 0)
    {
        return std::nullopt;
    }
    const auto nt = read_at<std::int32_t>(image, 0x3C);
    if (nt < 0 || static_cast<std::size_t>(nt) > image.size() - kFileHeaderEnd ||
        std::memcmp(image.data() + nt, "PE\0\0", 4) != 0)
    {
        return std::nullopt;
    }
    const std::size_t section_count = read_at<std::uint16_t>(image, nt + 6);
    const std::size_t optional_size = read_at<std::uint16_t>(image, nt + 20);
    const std::size_t optional_at = nt + kFileHeaderEnd;
    const std::size_t sections_at = optional_at + optional_size;
    if (optional_size < kSizeOfHeadersAt + 4 ||
        sections_at + section_count * kSectionHeaderSize > image.size())
    {
        return std::nullopt;
    }

    image_layout layout;
    layout.size = read_at<std::uint32_t>(image, optional_at + kSizeOfImageAt);
    layout.headers_size = read_at<std::uint32_t>(image, optional_at + kSizeOfHeadersAt);
    layout.sections.reserve(section_count);
    for (std::size_t i = 0; i < section_count; ++i)
    {
        const auto at = sections_at + i * kSectionHeaderSize;
        layout.sections.push_back({.virtual_address = read_at<std::uint32_t>(image, at + 12),
                                   .virtual_size = read_at<std::uint32_t>(image, at + 8),
                                   .characteristics = read_at<std::uint32_t>(image, at + 36),
                                   .raw_size = read_at<std::uint32_t>(image, at + 16),
                                   .raw_offset = read_at<std::uint32_t>(image, at + 20)});
    }

    const bool plus = read_at<std::uint16_t>(image, optional_at) == kPe32Plus;
    const std::size_t count_at = plus ? 108 : 92;
    if (optional_size >= count_at + 4)
    {
        const std::size_t counted = read_at<std::uint32_t>(image, optional_at + count_at);
        const std::size_t held = (optional_size - count_at - 4) / kDirectoryEntrySize;
        for (std::size_t i = 0; i < std::min(counted, held); ++i)
        {
            const auto at = optional_at + count_at + 4 + i * kDirectoryEntrySize;
            layout.directories.push_back({.virtual_address = read_at<std::uint32_t>(image, at),
                                          .size = read_at<std::uint32_t>(image, at + 4)});
        }
    }
    return layout;
}
std::optional<std::uint64_t> file_offset_of(const image_layout& layout, std::uint64_t address,
                                            std::uint64_t size)
{
    const auto within = [&](std::uint64_t start, std::uint64_t length)
    {
        return address >= start && size <= length && address - start <= length - size;
    };
    if (within(0, layout.headers_size))
    {
        return address;
    }
    for (const auto& section : layout.sections)
    {
        // Past its bytes in the file a section is zeros in memory, which no file offset holds.
        if (within(section.virtual_address, std::min(section.raw_size, section.virtual_size)))
        {
            return section.raw_offset + (address - section.virtual_address);
        }
    }
    return std::nullopt;
}
} // namespace REL
