#pragma once

#include <cstddef>
#include <cstdint>

namespace SFSE
{
// Packs a four-part version the way the host reads it: major in bits 31-24, minor in 23-16,
// build in 15-4 and sub-build in 3-0.
constexpr std::uint32_t PackVersion(std::uint32_t major, std::uint32_t minor, std::uint32_t build,
                                    std::uint32_t sub)
{
    return ((major & 0xFF) << 24) | ((minor & 0xFF) << 16) | ((build & 0xFFF) << 4) | (sub & 0xF);
}

// The record the host reads from the export SFSEPlugin_Version before it calls the load entry.
struct PluginVersionData
{
    static constexpr std::uint32_t kRecordVersion = 1;
    static constexpr std::uint32_t kAddressLibraryFlag = 1u << 1;
    static constexpr std::uint32_t kStructureFlag = 1u << 2;

    std::uint32_t recordVersion;
    std::uint32_t pluginVersion;
    char pluginName[256];
    char author[256];
    std::uint32_t addressFlags;
    std::uint32_t structureFlags;
    std::uint32_t gameVersions[16];
    std::uint32_t minimumHostVersion;
    std::uint32_t reserved[2];
};

static_assert(offsetof(PluginVersionData, pluginVersion) == 4);
static_assert(offsetof(PluginVersionData, pluginName) == 8);
static_assert(offsetof(PluginVersionData, author) == 264);
static_assert(offsetof(PluginVersionData, addressFlags) == 520);
static_assert(offsetof(PluginVersionData, structureFlags) == 524);
static_assert(offsetof(PluginVersionData, gameVersions) == 528);
static_assert(offsetof(PluginVersionData, minimumHostVersion) == 592);
static_assert(offsetof(PluginVersionData, reserved) == 596);
static_assert(sizeof(PluginVersionData) == 604);
} // namespace SFSE
