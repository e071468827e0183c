/*
 * Reads a plugin's version record out of the bytes of its DLL without loading it. The image layout
 * leads to the export directory, the export's name leads to the record's address, and the record
 * is copied out and unpacked. Addresses in the image are relative virtual addresses, and every
 * read of one goes through bytes_at, which maps it to a file offset and checks its bounds. A step
 * that can't be followed gives none instead of a partial record.
 */
#include "PluginRecord.h"

#include "SFSE/PluginVersionData.h"

#include "REL/ImageLayout.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace versionlib
{
namespace
{
constexpr std::string_view kRecordExport = "SFSEPlugin_Version";
// The export directory's counts and tables, and a bound on the names read from it.
constexpr std::size_t kExportDirectorySize = 40;
constexpr std::size_t kFunctionCountAt = 20;
constexpr std::size_t kNameCountAt = 24;
constexpr std::size_t kFunctionsAt = 28;
constexpr std::size_t kNamesAt = 32;
constexpr std::size_t kOrdinalsAt = 36;
constexpr std::uint32_t kMostNames = 1u << 16;

// The file's bytes at the relative virtual address `address`, `size` of them, when they lie in it.
std::optional<std::span<const std::byte>> bytes_at(std::span<const std::byte> file,
                                                   const REL::image_layout& layout,
                                                   std::uint64_t address, std::uint64_t size)
{
    const auto offset = REL::file_offset_of(layout, address, size);
    // The offset is checked first, so the subtraction can't wrap. In a file of 100 bytes, 20 bytes
    // at offset 90 are refused because only 10 remain.
    if (!offset || *offset > file.size() || size > file.size() - *offset)
    {
        return std::nullopt;
    }
    return file.subspan(*offset, size);
}

template <class T>
std::optional<T> value_at(std::span<const std::byte> file, const REL::image_layout& layout,
                          std::uint64_t address)
{
    const auto bytes = bytes_at(file, layout, address, sizeof(T));
    if (!bytes)
    {
        return std::nullopt;
    }
    T value;
    // Copied rather than cast, since the bytes may not be aligned for T. T must be trivially
    // copyable.
    std::memcpy(&value, bytes->data(), sizeof value);
    return value;
}

// Whether the NUL-terminated name at `address` is `wanted`.
bool name_is(std::span<const std::byte> file, const REL::image_layout& layout,
             std::uint64_t address, std::string_view wanted)
{
    // One byte more than the name, for its NUL: 19 for the 18 characters of kRecordExport. Without
    // that check, a longer export with the same beginning would match.
    const auto bytes = bytes_at(file, layout, address, wanted.size() + 1);
    return bytes && std::memcmp(bytes->data(), wanted.data(), wanted.size()) == 0 &&
           (*bytes)[wanted.size()] == std::byte{0};
}

// The relative virtual address that the export `wanted` names.
std::optional<std::uint32_t> export_address(std::span<const std::byte> file,
                                            const REL::image_layout& layout,
                                            std::string_view wanted)
{
    if (layout.directories.size() <= REL::kExportDirectory)
    {
        return std::nullopt;
    }
    const auto directory = layout.directories[REL::kExportDirectory].virtual_address;
    if (directory == 0 || !bytes_at(file, layout, directory, kExportDirectorySize))
    {
        return std::nullopt;
    }
    const auto field = [&](std::size_t at)
    {
        // The whole directory was found readable above, and the last field, at 36, ends exactly at
        // its 40 bytes.
        return value_at<std::uint32_t>(file, layout, directory + at).value_or(0);
    };
    const auto functions = field(kFunctionCountAt);
    // The count comes from the file, so the cap bounds the loop whatever it claims.
    const auto names = std::min(field(kNameCountAt), kMostNames);
    for (std::uint32_t index = 0; index < names; ++index)
    {
        // The ull factor makes the sum 64-bit, so a large table address can't wrap round to a
        // small one.
        const auto name = value_at<std::uint32_t>(file, layout, field(kNamesAt) + 4ull * index);
        if (!name || !name_is(file, layout, *name, wanted))
        {
            continue;
        }
        // The name's index selects a two-byte ordinal, which in turn selects a four-byte function
        // address. For index 3 and ordinal 5, the reads are at 12 in the names, 6 in the ordinals
        // and 20 in the functions.
        const auto ordinal =
            value_at<std::uint16_t>(file, layout, field(kOrdinalsAt) + 2ull * index);
        // The wanted name has been found by now, so a bad ordinal ends the search, while an
        // unreadable name is merely skipped.
        if (!ordinal || *ordinal >= functions)
        {
            return std::nullopt;
        }
        return value_at<std::uint32_t>(file, layout, field(kFunctionsAt) + 4ull * *ordinal);
    }
    return std::nullopt;
}

std::string text_of(const char (&field)[256])
{
    // A field with no NUL gives all 256 characters, and the search never runs past the array.
    return {field, std::find(std::begin(field), std::end(field), '\0')};
}
} // namespace

REL::Version unpacked_version(std::uint32_t packed)
{
    // From the top, the parts take 8, 8, 12 and 4 bits: 0x01020030 unpacks to 1, 2, 3 and 0.
    return REL::Version(static_cast<std::uint16_t>(packed >> 24),
                        static_cast<std::uint16_t>((packed >> 16) & 0xFF),
                        static_cast<std::uint16_t>((packed >> 4) & 0xFFF),
                        static_cast<std::uint16_t>(packed & 0xF));
}

std::optional<plugin_record> read_plugin_record(std::span<const std::byte> file)
{
    const auto layout = REL::read_image_layout(file);
    if (!layout)
    {
        return std::nullopt;
    }
    const auto address = export_address(file, *layout, kRecordExport);
    if (!address)
    {
        return std::nullopt;
    }
    // The whole record must lie in the file, since the copy below takes its full size.
    const auto bytes = bytes_at(file, *layout, *address, sizeof(SFSE::PluginVersionData));
    if (!bytes)
    {
        return std::nullopt;
    }
    SFSE::PluginVersionData data;
    std::memcpy(&data, bytes->data(), sizeof data);
    plugin_record record{.name = text_of(data.pluginName),
                         .version = unpacked_version(data.pluginVersion)};
    for (const auto packed : data.gameVersions)
    {
        const auto version = unpacked_version(packed);
        // Zero slots are passed over rather than ending the list, and repeats are dropped: A, 0,
        // B, A gives A, B in order of first appearance.
        if (packed != 0 && std::find(record.game_versions.begin(), record.game_versions.end(),
                                     version) == record.game_versions.end())
        {
            record.game_versions.push_back(version);
        }
    }
    return record;
}
} // namespace versionlib
