/*
 * Reads the headers of a PE image through a `file_bytes` callback that returns the bytes at an
 * offset, so that one parser serves any source. read_image_headers does the parsing.
 * read_image_layout feeds it an image in memory through bytes_of and keeps the sizes and sections,
 * while loader_refusal uses the same headers to say why a file will not do as a 64-bit DLL or
 * executable. Each part is fetched whole before a field of it is used, and a part that comes short
 * gives nullopt or a refusal.
 */
#include "REL/ImageLayout.h"

#include <algorithm>
#include <cstring>

namespace REL
{
namespace
{
// A little-endian number at `at`, which the caller has checked to lie in `bytes`.
template <class T>
T read_at(std::span<const std::byte> bytes, std::size_t at)
{
    // Copied rather than cast, because `at` need not be aligned for T.
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

// The `size` bytes at `offset`, all of them or none.
std::optional<std::vector<std::byte>> read_whole(const file_bytes& read, std::uint64_t offset,
                                                 std::size_t size)
{
    // A source may give fewer bytes near its end. Turning that into nullopt lets callers index
    // anywhere below `size` without a further test. A size of 0 succeeds with an empty vector, as
    // for an image without sections.
    auto got = read(offset, size);
    if (got.size() != size)
    {
        return std::nullopt;
    }
    return got;
}
} // namespace

// The first two tests keep both subtractions from wrapping, so they must come first. With start
// 0x1000, length 0x200 and address 0x11F0, a size of 0x10 passes (0x1F0 <= 0x1F0) and 0x11 fails
// (0x1F0 <= 0x1EF).
bool range_holds(std::uint64_t start, std::uint64_t length, std::uint64_t address,
                 std::uint64_t size)
{
    // Differences, not sums, so that nothing wraps near the top of the address space.
    return address >= start && size <= length && address - start <= length - size;
}

// The returned callable holds a view, not a copy: the memory behind `bytes` must outlive it.
file_bytes bytes_of(std::span<const std::byte> bytes)
{
    return [bytes](std::uint64_t offset, std::size_t size)
    {
        // Tested before the cast and the subspan, which may not start past the end.
        if (offset >= bytes.size())
        {
            return std::vector<std::byte>{};
        }
        const auto rest = bytes.subspan(static_cast<std::size_t>(offset));
        const auto part = rest.first(std::min(size, rest.size()));
        return std::vector<std::byte>(part.begin(), part.end());
    };
}

// Walks from the DOS header to the NT headers, the optional header and the section table, each
// placed by what was read before it.
std::optional<image_headers> read_image_headers(const file_bytes& read)
{
    const auto dos = read_whole(read, 0, pe::kDosHeaderSize);
    if (!dos || std::memcmp(dos->data(), "MZ", 2) != 0)
    {
        return std::nullopt;
    }
    const auto nt = read_at<std::int32_t>(*dos, pe::kNtHeadersOffsetAt);
    // The field is signed; a negative value would turn into a huge offset in the cast below.
    if (nt < 0)
    {
        return std::nullopt;
    }
    const auto nt_at = static_cast<std::uint64_t>(nt);
    const auto nt_headers = read_whole(read, nt_at, pe::kNtHeadersSize);
    if (!nt_headers || read_at<std::uint32_t>(*nt_headers, 0) != pe::kNtSignature)
    {
        return std::nullopt;
    }
    // Both fields are 16 bits wide, which bounds the reads below and keeps the sums of offsets
    // from wrapping.
    const std::size_t section_count = read_at<std::uint16_t>(*nt_headers, pe::kSectionCountAt);
    const std::size_t optional_size =
        read_at<std::uint16_t>(*nt_headers, pe::kOptionalHeaderSizeAt);
    const auto optional_at = nt_at + pe::kNtHeadersSize;
    auto optional = read_whole(read, optional_at, optional_size);
    // The section table follows the optional header by its stated size, not by the size of a fixed
    // structure.
    const auto sections =
        read_whole(read, optional_at + optional_size, section_count * pe::kSectionHeaderSize);
    if (!optional || !sections)
    {
        return std::nullopt;
    }
    image_headers headers{.machine = read_at<std::uint16_t>(*nt_headers, pe::kMachineAt),
                          .characteristics =
                              read_at<std::uint16_t>(*nt_headers, pe::kCharacteristicsAt),
                          .optional_header = std::move(*optional),
                          .sections = {}};
    headers.sections.reserve(section_count);
    for (std::size_t i = 0; i < section_count; ++i)
    {
        const auto at = i * pe::kSectionHeaderSize;
        // The numbers are places within one section header; the last field read ends at byte 40 of
        // it.
        headers.sections.push_back({.virtual_size = read_at<std::uint32_t>(*sections, at + 8),
                                    .virtual_address = read_at<std::uint32_t>(*sections, at + 12),
                                    .raw_size = read_at<std::uint32_t>(*sections, at + 16),
                                    .raw_offset = read_at<std::uint32_t>(*sections, at + 20),
                                    .characteristics = read_at<std::uint32_t>(*sections, at + 36)});
    }
    return headers;
}

// PE32 and PE32+ keep their directories at different places, so the magic decides where to look.
// The result is nullopt for another magic, for an entry outside the optional header and for an
// index the stored count does not cover: a count of 16 admits 0 to 15.
std::optional<image_directory> image_headers::data_directory(std::size_t index) const
{
    const auto& optional = optional_header;
    if (optional.size() < 2)
    {
        return std::nullopt;
    }
    const auto magic = read_at<std::uint16_t>(optional, 0);
    const auto directories_at = magic == pe::kPe32PlusMagic ? pe::kPe32PlusDirectoriesAt
                                : magic == pe::kPe32Magic   ? pe::kPe32DirectoriesAt
                                                            : 0;
    // The count lies just before the directories; `index` is bounded first so that the entry's
    // place cannot wrap.
    if (directories_at == 0 || index >= optional.size() / pe::kDirectoryEntrySize ||
        directories_at + (index + 1) * pe::kDirectoryEntrySize > optional.size() ||
        read_at<std::uint32_t>(optional, directories_at - 4) <= index)
    {
        return std::nullopt;
    }
    const auto at = directories_at + index * pe::kDirectoryEntrySize;
    return image_directory{read_at<std::uint32_t>(optional, at),
                           read_at<std::uint32_t>(optional, at + 4)};
}

// Returns the first reason found, or nullopt when none is. The size test on the optional header
// covers the fixed reads of the magic and the image size further down.
std::optional<image_refusal> loader_refusal(const file_bytes& read, std::uint64_t file_size,
                                            image_kind wanted)
{
    const auto headers = read_image_headers(read);
    if (!headers || headers->optional_header.size() < pe::kSizeOfImageAt + 4)
    {
        return image_refusal::not_a_program;
    }
    if (headers->machine != pe::kMachineAmd64 ||
        read_at<std::uint16_t>(headers->optional_header, 0) != pe::kPe32PlusMagic)
    {
        return image_refusal::not_64_bit;
    }
    // A DLL carries both flags, so the executable flag alone does not tell the two kinds apart.
    const bool dll = (headers->characteristics & pe::kDllImage) != 0;
    const bool executable = (headers->characteristics & pe::kExecutableImage) != 0;
    if (wanted == image_kind::dll && (!dll || !executable))
    {
        return image_refusal::not_a_dll;
    }
    if (wanted == image_kind::executable && (dll || !executable))
    {
        return image_refusal::not_an_executable;
    }
    const std::uint64_t image_size =
        read_at<std::uint32_t>(headers->optional_header, pe::kSizeOfImageAt);
    for (const auto& section : headers->sections)
    {
        // A section without bytes in the file is not held to its raw offset.
        if (section.raw_size != 0 &&
            !range_holds(0, file_size, section.raw_offset, section.raw_size))
        {
            return image_refusal::section_past_end;
        }
        // A section with no size of its own in memory takes its bytes' size.
        const auto in_memory = section.virtual_size != 0 ? section.virtual_size : section.raw_size;
        // With a virtual size of 0, a raw size of 0x200 and an address of 0x1000, the image size
        // must be at least 0x1200.
        if (!range_holds(0, image_size, section.virtual_address, in_memory))
        {
            return image_refusal::image_too_small;
        }
    }
    return std::nullopt;
}

// The size of the headers is the later of the two fields read, so the one length test covers both.
std::optional<image_layout> read_image_layout(std::span<const std::byte> image)
{
    const auto headers = read_image_headers(bytes_of(image));
    if (!headers || headers->optional_header.size() < pe::kSizeOfHeadersAt + 4)
    {
        return std::nullopt;
    }
    image_layout layout;
    layout.size = read_at<std::uint32_t>(headers->optional_header, pe::kSizeOfImageAt);
    layout.headers_size = read_at<std::uint32_t>(headers->optional_header, pe::kSizeOfHeadersAt);
    layout.sections.reserve(headers->sections.size());
    for (const auto& section : headers->sections)
    {
        layout.sections.push_back({.virtual_address = section.virtual_address,
                                   .virtual_size = section.virtual_size,
                                   .characteristics = section.characteristics});
    }
    return layout;
}
} // namespace REL
