// The bottom of the plugin, which every layer above reports through: its identity record, the
// handle of the game image it patches, and the tagged log functions with the hexadecimal form of
// an address. It calls nothing of the plugin; the entry points live in PluginEntry.cpp.
// The log functions' statements keep their lines: every record carries its statement's position,
// and the players' guides quote them.

#include "Main.h"

#include "PluginInfo.h"
#include "SFSE/PluginVersionData.h"
#include "game/Version.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace
{
constexpr std::uint32_t kGameVersion =
    SFSE::PackVersion(game::kBuiltForVersion[0], game::kBuiltForVersion[1],
                      game::kBuiltForVersion[2], game::kBuiltForVersion[3]);
} // namespace

extern "C" constinit const SFSE::PluginVersionData SFSEPlugin_Version{
    .recordVersion = SFSE::PluginVersionData::kRecordVersion,
    .pluginVersion = SFSE::PackVersion(CORBELWICK_VERSION_MAJOR, CORBELWICK_VERSION_MINOR,
                                       CORBELWICK_VERSION_PATCH, CORBELWICK_VERSION_TWEAK),
    .pluginName = CORBELWICK_NAME,
    .author = CORBELWICK_AUTHOR,
    .addressFlags = SFSE::PluginVersionData::kAddressLibraryFlag,
    .structureFlags = SFSE::PluginVersionData::kStructureFlag,
    // The game version the plugin is built for, listed twice as the host expects.
    .gameVersions = {kGameVersion, kGameVersion},
    .minimumHostVersion = 0,
    .reserved = {},
};

const HMODULE GameModuleHandle = GetModuleHandleA("Starfield.exe");

namespace
{
std::string tagged(std::string_view message, std::string_view tag)
{
    return fmt::format("[{}] {}", tag, message);
}
} // namespace

// Each function logs from its own statement, so its records carry that one source position.
void LogInfo(std::string_view message, std::string_view tag)
{
    SPDLOG_LOGGER_INFO(spdlog::default_logger_raw(), "{}", tagged(message, tag));
}

void LogWarning(std::string_view message, std::string_view tag)
{
    SPDLOG_LOGGER_WARN(spdlog::default_logger_raw(), "{}", tagged(message, tag));
}

void LogError(std::string_view message, std::string_view tag)
{
    SPDLOG_LOGGER_ERROR(spdlog::default_logger_raw(), "{}", tagged(message, tag));
}

std::string AddressToHex(std::uint64_t address)
{
    return address == 0 ? std::string{} : fmt::format("{:X}", address);
}
