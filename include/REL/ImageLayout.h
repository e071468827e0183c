#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace REL
{
// Where the headers of a Windows executable lie and what they hold, as far as this code reads
// them; the same in a file and in an image in memory.
namespace pe
{
inline constexpr std::size_t kDosHeaderSize = 0x40;
inline constexpr std::size_t kNtHeadersOffsetAt = 0x3C;   // e_lfanew, in the DOS header
inline constexpr std::uint32_t kNtSignature = 0x00004550; // "PE\0\0"
inline constexpr std::size_t kNtHeadersSize = 24;         // the signature and the file header
inline constexpr std::size_t kMachineAt = 4;              // from the NT signature
inline constexpr std::size_t kSectionCountAt = 6;         // from the NT signature
inline constexpr std::size_t kOptionalHeaderSizeAt = 20;  // from the NT signature
inline constexpr std::size_t kCharacteristicsAt = 22;     // from the NT signature
inline constexpr std::uint16_t kMachineAmd64 = 0x8664;    // IMAGE_FILE_MACHINE_AMD64
inline constexpr std::uint16_t kExecutableImage = 0x0002; // IMAGE_FILE_EXECUTABLE_IMAGE
inline constexpr std::uint16_t kDllImage = 0x2000;        // IMAGE_FILE_DLL
inline constexpr std::size_t kSizeOfImageAt = 56;   // in the optional header, PE32 and PE32+ alike
inline constexpr std::size_t kSizeOfHeadersAt = 60; // likewise
inline constexpr std::size_t kSectionHeaderSize = 40;
// The optional header's magic for PE32 and PE32+, which differ in where the data directories
// start (just after their count); each directory is its address and its size.
inline constexpr std::uint16_t kPe32Magic = 0x10B;
inline constexpr std::uint16_t kPe32PlusMagic = 0x20B;
inline constexpr std::size_t kPe32DirectoriesAt = 96;
inline constexpr std::size_t kPe32PlusDirectoriesAt = 112;
inline constexpr std::size_t kDirectoryEntrySize = 8;
} // namespace pe

// What a section of an executable image may hold, from its header's Characteristics.
namespace section_flags
{
inline constexpr std::uint32_t kCode = 0x00000020;              // IMAGE_SCN_CNT_CODE
inline constexpr std::uint32_t kInitializedData = 0x00000040;   // IMAGE_SCN_CNT_INITIALIZED_DATA
inline constexpr std::uint32_t kUninitializedData = 0x00000080; // IMAGE_SCN_CNT_UNINITIALIZED_DATA
inline constexpr std::uint32_t kExecute = 0x20000000;           // IMAGE_SCN_MEM_EXECUTE
inline constexpr std::uint32_t kWrite = 0x80000000;             // IMAGE_SCN_MEM_WRITE
} // namespace section_flags

// The `size` bytes of a file or image from `offset`, or fewer where it ends before them.
using file_bytes = std::function<std::vector<std::byte>(std::uint64_t offset, std::size_t size)>;

// One section header: where the section lies once loaded, and where its bytes lie in the file.
struct section_header
{
    std::uint32_t virtual_size = 0;
    std::uint32_t virtual_address = 0;
    std::uint32_t raw_size = 0;   // SizeOfRawData
    std::uint32_t raw_offset = 0; // PointerToRawData
    std::uint32_t characteristics = 0;
};

// One of the optional header's data directories: the export table, the resources and the
// others, at a relative virtual address.
struct image_directory
{
    std::uint32_t virtual_address = 0;
    std::uint32_t size = 0;
};
inline constexpr std::size_t kExportDirectory = 0;
inline constexpr std::size_t kResourceDirectory = 2;

// The headers of an executable: the optional header's bytes, as many as the file header gives,
// and every section header.
struct image_headers
{
    std::uint16_t machine = 0;
    std::uint16_t characteristics = 0; // the file header's
    std::vector<std::byte> optional_header;
    std::vector<section_header> sections;

    // The data directory `index` (kExportDirectory, kResourceDirectory, ...); none when the
    // optional header is neither PE32 nor PE32+, counts no more than `index` directories, or
    // ends before that directory's entry does.
    std::optional<image_directory> data_directory(std::size_t index) const;
};

// The headers read through `read`, each piece checked to be there in full before it is used;
// none when the bytes do not hold the headers of a Windows executable, every section header
// included.
std::optional<image_headers> read_image_headers(const file_bytes& read);

// Why the Windows loader would refuse to map a file as a 64-bit program of the kind asked for,
// judged by its headers and its size alone: what it checks before it runs or resolves anything.
enum class image_refusal
{
    not_a_program,     // no headers of a Windows program (an empty file among them)
    not_64_bit,        // not for AMD64, or its optional header is not PE32+
    not_a_dll,         // a DLL was asked for
    not_an_executable, // an executable was asked for: a DLL, or not marked executable
    section_past_end,  // a section's bytes lie past the file's end: the file is cut short
    image_too_small,   // SizeOfImage does not cover every section
};

enum class image_kind
{
    dll,
    executable,
};

// What the loader refuses in the file of `file_size` bytes that `read` reads, or nothing when it
// maps it. Bytes past the last section's (a signature, debug data) are not mapped: a file cut
// there is taken.
std::optional<image_refusal> loader_refusal(const file_bytes& read, std::uint64_t file_size,
                                            image_kind wanted);

// `read` over bytes in memory.
file_bytes bytes_of(std::span<const std::byte> bytes);

// Whether the `size` bytes at `address` all lie in the `length` bytes from `start`.
bool range_holds(std::uint64_t start, std::uint64_t length, std::uint64_t address,
                 std::uint64_t size);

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

// The layout from the headers at the start of `image`, an image in memory or the start of its
// file (the headers lie alike in both); none when the bytes do not hold the headers of a Windows
// executable, every section header included, or its optional header is too short for the sizes.
std::optional<image_layout> read_image_layout(std::span<const std::byte> image);
} // namespace REL
