#include "layers/PluginRecord.h"

#include "SFSE/PluginVersionData.h"

#include "REL/ImageLayout.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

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

template <class T>
std::optional<T> value_in(std::span<const std::byte> bytes, std::uint64_t at)
{
    if (at > bytes.size() || sizeof(T) > bytes.size() - at)
    {
        return std::nullopt;
    }
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

// A DLL's file read by relative virtual address, through its section headers, a piece at a
// time: of another plugin's DLL only its headers, export directory and record are read.
class mapped_file
{
  public:
    mapped_file(const REL::file_bytes& read, REL::image_headers headers)
        : read_(read), headers_(std::move(headers))
    {
    }

    // The `size` bytes at `address`, when they lie whole in one section's bytes in the file.
    std::optional<std::vector<std::byte>> at(std::uint64_t address, std::uint64_t size) const
    {
        for (const auto& section : headers_.sections)
        {
            // Past its bytes in the file a section is zeros in memory, which no file offset
            // holds.
            if (REL::range_holds(section.virtual_address,
                                 std::min(section.raw_size, section.virtual_size), address, size))
            {
                const auto offset = section.raw_offset + (address - section.virtual_address);
                auto bytes = read_(offset, static_cast<std::size_t>(size));
                if (bytes.size() == size)
                {
                    return bytes;
                }
            }
        }
        return std::nullopt;
    }

    template <class T>
    std::optional<T> value(std::uint64_t address) const
    {
        const auto bytes = at(address, sizeof(T));
        return bytes ? value_in<T>(*bytes, 0) : std::nullopt;
    }

    // Whether the NUL-terminated name at `address` is `wanted`.
    bool name_is(std::uint64_t address, std::string_view wanted) const
    {
        const auto bytes = at(address, wanted.size() + 1);
        return bytes && std::memcmp(bytes->data(), wanted.data(), wanted.size()) == 0 &&
               (*bytes)[wanted.size()] == std::byte{0};
    }

    // The export directory's address, from the optional header's data directories.
    std::optional<std::uint32_t> export_directory() const
    {
        const auto directory = headers_.data_directory(REL::kExportDirectory);
        return directory ? std::optional(directory->virtual_address) : std::nullopt;
    }

  private:
    const REL::file_bytes& read_;
    REL::image_headers headers_;
};

// The relative virtual address that the export `wanted` names.
std::optional<std::uint32_t> export_address(const mapped_file& dll, std::string_view wanted)
{
    const auto directory = dll.export_directory();
    if (!directory || *directory == 0 || !dll.at(*directory, kExportDirectorySize))
    {
        return std::nullopt;
    }
    const auto field = [&](std::size_t at)
    {
        return dll.value<std::uint32_t>(*directory + at).value_or(0);
    };
    const auto functions = field(kFunctionCountAt);
    const auto names = std::min(field(kNameCountAt), kMostNames);
    for (std::uint32_t index = 0; index < names; ++index)
    {
        const auto name = dll.value<std::uint32_t>(field(kNamesAt) + 4ull * index);
        if (!name || !dll.name_is(*name, wanted))
        {
            continue;
        }
        const auto ordinal = dll.value<std::uint16_t>(field(kOrdinalsAt) + 2ull * index);
        if (!ordinal || *ordinal >= functions)
        {
            return std::nullopt;
        }
        return dll.value<std::uint32_t>(field(kFunctionsAt) + 4ull * *ordinal);
    }
    return std::nullopt;
}

std::string text_of(const char (&field)[256])
{
    return {field, std::find(std::begin(field), std::end(field), '\0')};
}
} // namespace

REL::Version unpacked_version(std::uint32_t packed)
{
    return REL::Version(static_cast<std::uint16_t>(packed >> 24),
                        static_cast<std::uint16_t>((packed >> 16) & 0xFF),
                        static_cast<std::uint16_t>((packed >> 4) & 0xFFF),
                        static_cast<std::uint16_t>(packed & 0xF));
}

std::optional<plugin_record> read_plugin_record(const REL::file_bytes& read)
{
    auto headers = REL::read_image_headers(read);
    if (!headers)
    {
        return std::nullopt;
    }
    const mapped_file dll(read, std::move(*headers));
    const auto address = export_address(dll, kRecordExport);
    const auto bytes = address ? dll.at(*address, sizeof(SFSE::PluginVersionData)) : std::nullopt;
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
        if (packed != 0 && std::find(record.game_versions.begin(), record.game_versions.end(),
                                     version) == record.game_versions.end())
        {
            record.game_versions.push_back(version);
        }
    }
    return record;
}
} // namespace versionlib
