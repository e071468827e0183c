// The plugin's face to the host: its identity record, the handle of the game image it patches,
// the tagged log functions every step reports through, the load entry and the message listener.
// The log functions' statements keep their lines: every record carries its statement's position,
// and the players' guides quote them.

#include "Main.h"

#include "PatchSequence.h"
#include "PluginInfo.h"
#include "SFSE/API.h"
#include "SFSE/PluginVersionData.h"
#include "game/Version.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <cstdint>
#include <exception>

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
std::string Tagged(std::string_view message, std::string_view tag)
{
    return fmt::format("[{}] {}", tag, message);
}
} // namespace

// Each function logs from its own statement, so its records carry that one source position.
void LogInfo(std::string_view message, std::string_view tag)
{
    SPDLOG_LOGGER_INFO(spdlog::default_logger_raw(), "{}", Tagged(message, tag));
}

void LogWarning(std::string_view message, std::string_view tag)
{
    SPDLOG_LOGGER_WARN(spdlog::default_logger_raw(), "{}", Tagged(message, tag));
}

void LogError(std::string_view message, std::string_view tag)
{
    SPDLOG_LOGGER_ERROR(spdlog::default_logger_raw(), "{}", Tagged(message, tag));
}

std::string AddressToHex(std::uint64_t address)
{
    return address == 0 ? std::string{} : fmt::format("{:X}", address);
}

void HandleOnPostDataLoad(SFSE::MessagingInterface::Message* message)
{
    if (message->type != SFSE::MessagingInterface::Message::kPostDataLoad)
    {
        return;
    }
    // Nothing may unwind into the host: a failed step ends the sequence, and the game goes on.
    try
    {
        LogInfo("kPostDataLoad", "HandleOnPostDataLoad");
        PatchForInterfaceLanguage();
    }
    catch (const std::exception& error)
    {
        LogError(fmt::format("{}. Shutting down.", error.what()), "HandleOnPostDataLoad");
    }
    catch (...)
    {
        LogError("Unknown exception. Shutting down.", "HandleOnPostDataLoad");
    }
}

extern "C" bool SFSEPlugin_Load(const SFSE::LoadInterface* loadInterface)
{
    // The host gets true on every path; a failure is reported in the log instead.
    try
    {
        SFSE::Init(loadInterface);
        SFSE::MessagingInterface::RegisterListener("SFSE", HandleOnPostDataLoad);
    }
    catch (const std::exception& error)
    {
        LogError(fmt::format("Loading stopped: {}", error.what()), "SFSEPlugin_Load");
    }
    catch (...)
    {
        LogError("Loading stopped: unknown exception", "SFSEPlugin_Load");
    }
    return true;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
    {
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}
