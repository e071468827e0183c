#pragma once

#include "SFSE/PluginVersionData.h"
#include "support/PeImage.h"
#include "support/VersionResourceImage.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A plugin DLL's file laid out by hand: headers of a 64-bit DLL, then one read-only section that
// holds the export table with the one export SFSEPlugin_Version and the identity record it names,
// so that the reader of the record is checked against the format and not against itself.
namespace pe_image
{
struct plugin_identity
{
    std::string name = "Corbelwick";
    std::uint32_t version = SFSE::PackVersion(1, 0, 0, 0);
    std::vector<std::uint32_t> game_versions = {};
    std::string export_name = "SFSEPlugin_Version";
};

inline std::string plugin_dll(const plugin_identity& identity)
{
    constexpr std::uint32_t kSection = 0x2000;
    constexpr std::size_t kFileOffset = 0x400;
    constexpr std::uint32_t kFunctions = 0x40, kNames = 0x44, kOrdinals = 0x48, kName = 0x50,
                            kRecord = 0x100;
    auto image = make_image({{".text", 0x1000, 0x1000, kCode | kExecute | kRead},
                             {".rdata", kSection, 0x400, kInitializedData | kRead}},
                            240, 0x3000);
    detail::put(image, kOptionalHeader, std::uint16_t{0x20B});
    image = as_amd64_program(std::move(image), true);
    detail::put(image, kDirectoryCount, std::uint32_t{16});
    detail::put(image, kOptionalHeader + 112, kSection); // the export directory
    detail::put(image, kOptionalHeader + 116, std::uint32_t{40});
    detail::put(image, section_header(1) + kRawSize, std::uint32_t{0x400});
    detail::put(image, section_header(1) + kRawOffset, static_cast<std::uint32_t>(kFileOffset));
    image.resize(kFileOffset + 0x400);
    const auto at = [&](std::uint32_t offset)
    {
        return kFileOffset + offset;
    };
    detail::put(image, at(20), std::uint32_t{1});
    detail::put(image, at(24), std::uint32_t{1});
    detail::put(image, at(28), kSection + kFunctions);
    detail::put(image, at(32), kSection + kNames);
    detail::put(image, at(36), kSection + kOrdinals);
    detail::put(image, at(kFunctions), kSection + kRecord);
    detail::put(image, at(kNames), kSection + kName);
    detail::put(image, at(kOrdinals), std::uint16_t{0});
    std::memcpy(&image[at(kName)], identity.export_name.c_str(), identity.export_name.size() + 1);

    SFSE::PluginVersionData record{};
    record.recordVersion = SFSE::PluginVersionData::kRecordVersion;
    record.pluginVersion = identity.version;
    std::memcpy(record.pluginName, identity.name.data(), identity.name.size());
    for (std::size_t i = 0; i < identity.game_versions.size() && i < 16; ++i)
    {
        record.gameVersions[i] = identity.game_versions[i];
    }
    std::memcpy(&image[at(kRecord)], &record, sizeof record);
    return {reinterpret_cast<const char*>(image.data()), image.size()};
}
} // namespace pe_image
