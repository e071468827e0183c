#include "Main.h"

#include "PluginInfo.h"
#include "REL/ID.h"
#include "REL/Module.h"
#include "SFSE/API.h"
#include "SFSE/PluginVersionData.h"
#include "Settings.h"
#include "game/IDs.h"
#include "game/Version.h"
#include "util/LogText.h"
#include "util/ScopedProtection.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <cstring>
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

namespace
{
std::uint64_t OffsetInGameImage(std::uint64_t address)
{
    return address - REL::host_module().base_address();
}

// Where the object of `id` at `address` lies in the game image, for the way the plugin uses it:
// an address library that does not fit the game points anywhere.
REL::database::placement Placement(std::uint64_t id, std::uint64_t address)
{
    const auto& object = game::used(id);
    return REL::database::place(REL::host_module().layout(), object.kind,
                                OffsetInGameImage(address), object.size);
}

// Whether the object of `id` at `address` lies where the plugin may reach it before anything is
// read, called or written through it: a function in the game's code, a variable in its writable
// data. Logs an error line if not.
bool IsReachable(std::uint64_t id, std::uint64_t address, std::string_view tag)
{
    const auto where = Placement(id, address);
    if (where == REL::database::placement::fits)
    {
        return true;
    }
    const auto& object = game::used(id);
    const auto* outside = object.kind == game::object_kind::function ? "is outside the game's code."
                          : where == REL::database::placement::outside_image
                              ? "is outside the game image."
                              : "is not in the game's writable data.";
    LogError(fmt::format("{} (id {}) at [{}] {}", object.name, id, AddressToHex(address), outside),
             tag);
    return false;
}

// The game object that the variable at `id` points to now; never kept, as the game may move it.
// Null, with an error line, when the variable lies outside the game image.
template <class T>
T* GamePointer(std::uint64_t id, std::string_view tag)
{
    const auto variable = REL::ID(id).address();
    return IsReachable(id, variable, tag) ? *reinterpret_cast<T**>(variable) : nullptr;
}
} // namespace

std::string GetGameINISetting(std::string name)
{
    constexpr std::string_view tag = "GetGameINISetting";
    if (name.empty())
    {
        LogError("param error", tag);
        return {};
    }
    const std::string_view wanted(name.c_str()); // up to the first NUL, as the game sees it

    const auto* setting = GetSetting(
        GamePointer<game::INISettingCollection>(game::id::INISettingCollection, tag), wanted);
    if (!setting)
    {
        LogError("no INI setting", tag);
        setting = GetSetting(
            GamePointer<game::INIPrefSettingCollection>(game::id::INIPrefSettingCollection, tag),
            wanted);
        if (!setting)
        {
            LogError("no INIPref setting", tag);
            return {};
        }
    }
    return SettingText(*setting);
}

game::Setting* GetGameSettingInternal(const char* name)
{
    constexpr std::string_view tag = "GetGameSettingInternal";
    if (!name)
    {
        return nullptr;
    }
    const auto function = REL::ID(game::id::LookupGameSetting).address();
    LogInfo(fmt::format("funcPtr.address {}", function), tag);
    LogInfo(fmt::format("funcPtr.offset {}", OffsetInGameImage(function)), tag);
    LogInfo(fmt::format("funcPtr.get {}", function), tag);
    if (!IsReachable(game::id::LookupGameSetting, function, tag))
    {
        return nullptr;
    }

    auto* collection =
        GamePointer<game::GameSettingCollection>(game::id::GameSettingCollection, tag);
    if (!collection)
    {
        return nullptr;
    }
    return reinterpret_cast<game::LookupGameSettingFunc*>(function)(collection, name);
}

std::string GetGameSetting(std::string name)
{
    if (name.empty())
    {
        return {};
    }
    const auto* setting = GetGameSettingInternal(name.c_str());
    return setting ? SettingText(*setting) : std::string{};
}

void SetGameSetting(std::string name, std::string text)
{
    if (name.empty() || text.empty())
    {
        return;
    }
    auto* setting = GetGameSettingInternal(name.c_str());
    if (!setting)
    {
        return;
    }
    // The game keeps reading the text, so the copy is never freed.
    if (const char* copy = _strdup(text.c_str()))
    {
        setting->value = copy;
    }
}

std::int32_t GetInterfaceLanguageIndex()
{
    constexpr std::string_view tag = "GetInterfaceLanguageIndex";
    const auto code = GetGameINISetting("sLanguage:General");
    const auto shown = escape_control_characters(code);
    const auto size_line = fmt::format("sINILanguage.size == {} --> {}", code.size(), shown);
    LogWarning(size_line, tag);
    if (code.size() != 2)
    {
        LogError(fmt::format("sINILanguage.size != 2 --> {}", shown), tag);
        return -1;
    }
    LogInfo(size_line, tag);

    const auto function = REL::ID(game::id::LanguageCodeToIndex).address();
    LogInfo(fmt::format("  funcPtr.address {}", function), tag);
    LogInfo(fmt::format("  funcPtr.offset {}", OffsetInGameImage(function)), tag);
    LogInfo(fmt::format("  funcPtr.get {}", function), tag);
    if (!IsReachable(game::id::LanguageCodeToIndex, function, tag))
    {
        return -1;
    }
    return reinterpret_cast<game::LanguageCodeToIndexFunc*>(function)(code.c_str());
}

namespace
{
constexpr std::size_t kPatchedByteOffset = 63;
// The bytes from the function's entry whose protection is changed, which hold the patched one.
constexpr std::size_t kProtectedSize = game::used(game::id::PlayerNameAndAddressGetter).size;
static_assert(kPatchedByteOffset < kProtectedSize);

struct TitleNames
{
    const char* mr;
    const char* miss;
};
constexpr TitleNames kLowerCaseTitles{"sDefaultPlayerAddressDisplayMr",
                                      "sDefaultPlayerAddressDisplayMiss"};
constexpr TitleNames kCapitalSTitles{"SDefaultPlayerAddressDisplayMr",
                                     "SDefaultPlayerAddressDisplayMiss"};

// Writes the language index into PlayerNameAndAddressGetter and drops the full stops from the
// player's two default forms of address. Each stop is one error line.
void PatchForInterfaceLanguage()
{
    constexpr std::string_view tag = "HandleOnPostDataLoad";

    const std::int32_t LanguageIndex = GetInterfaceLanguageIndex();
    if (LanguageIndex == kEnglishLanguageIndex)
    {
        LogError(fmt::format("LanguageIndex [{}] is English. Shutting down.", LanguageIndex), tag);
        return;
    }
    if (!IsSupportedLanguageIndex(LanguageIndex))
    {
        LogError(fmt::format("LanguageIndex [{}] is out of the supported range. Shutting down.",
                             LanguageIndex),
                 tag);
        return;
    }
    LogInfo(
        fmt::format("LanguageIndex [{}] is in the supported range. Proceeding...", LanguageIndex),
        tag);

    const auto PlayerNameAndAddressGetter_func =
        REL::ID(game::id::PlayerNameAndAddressGetter).address();
    const auto function_hex = AddressToHex(PlayerNameAndAddressGetter_func);
    if (!IsInGameImageRange(PlayerNameAndAddressGetter_func,
                            reinterpret_cast<std::uint64_t>(GameModuleHandle)))
    {
        LogError(fmt::format("PlayerNameAndAddressGetter_func.address [{}]", function_hex) +
                     " is out of the valid range. Shutting down.",
                 tag);
        return;
    }
    // The range check above admits addresses that hold no code at all; the bytes protected and
    // written must be the game's code.
    if (Placement(game::id::PlayerNameAndAddressGetter, PlayerNameAndAddressGetter_func) !=
        REL::database::placement::fits)
    {
        LogError(fmt::format("PlayerNameAndAddressGetter_func.address [{}]", function_hex) +
                     " is outside the game's code. Shutting down.",
                 tag);
        return;
    }
    LogInfo(fmt::format("PlayerNameAndAddressGetter_func.address [{}]", function_hex) +
                " is in the valid range. Proceeding...",
            tag);

    auto* const function = reinterpret_cast<void*>(PlayerNameAndAddressGetter_func);
    auto* const bytePtr = reinterpret_cast<volatile std::uint8_t*>(PlayerNameAndAddressGetter_func +
                                                                   kPatchedByteOffset);
    LogInfo(fmt::format("bytePtr starting value is [{}]. Proceeding...", unsigned{*bytePtr}), tag);

    scoped_protection writable(function, kProtectedSize, PAGE_EXECUTE_READWRITE);
    if (!writable.changed())
    {
        LogError("VirtualProtect error 01. Shutting down.", tag);
        return;
    }
    LogInfo("VirtualProtect complete 01. Proceeding...", tag);
    *bytePtr = static_cast<std::uint8_t>(LanguageIndex);
    FlushInstructionCache(GetCurrentProcess(), function, kProtectedSize);
    LogInfo(fmt::format("bytePtr new value is [{}]. Proceeding...", unsigned{*bytePtr}), tag);
    if (!writable.restore())
    {
        LogError("VirtualProtect error 02. Shutting down.", tag);
        return;
    }
    LogInfo("VirtualProtect complete 02. Proceeding...", tag);

    bool iCase = false;
    auto sCaptainMr = GetGameSetting(kLowerCaseTitles.mr);
    auto sCaptainMiss = GetGameSetting(kLowerCaseTitles.miss);
    if (sCaptainMr.empty() || sCaptainMiss.empty())
    {
        iCase = true;
        sCaptainMr = GetGameSetting(kCapitalSTitles.mr);
        sCaptainMiss = GetGameSetting(kCapitalSTitles.miss);
    }
    if (sCaptainMr.empty())
    {
        LogError("sCaptainMr is empty. Shutting down.", tag);
        return;
    }
    if (sCaptainMiss.empty())
    {
        LogError("sCaptainMiss is empty. Shutting down.", tag);
        return;
    }
    // The game's texts, escaped: a line break in a setting must not start a log line.
    const auto shown = [](const std::string& text)
    {
        return escape_control_characters(text);
    };
    LogInfo(fmt::format("sCaptainMr (original) is [{}].", shown(sCaptainMr)), tag);
    LogInfo(fmt::format("sCaptainMiss (original) is [{}].", shown(sCaptainMiss)), tag);
    LogInfo(fmt::format("iCase is [{}].", iCase ? 1 : 0), tag);

    sCaptainMr = RemoveFullStops(std::move(sCaptainMr));
    sCaptainMiss = RemoveFullStops(std::move(sCaptainMiss));
    LogInfo(fmt::format("sCaptainMr (new) is [{}].", shown(sCaptainMr)), tag);
    LogInfo(fmt::format("sCaptainMiss (new) is [{}].", shown(sCaptainMiss)), tag);

    const auto& names = iCase ? kCapitalSTitles : kLowerCaseTitles;
    SetGameSetting(names.mr, sCaptainMr);
    SetGameSetting(names.miss, sCaptainMiss);
    LogInfo(fmt::format("sCaptainMr (new GS) is [{}].", shown(GetGameSetting(names.mr))), tag);
    LogInfo(fmt::format("sCaptainMiss (new GS) is [{}].", shown(GetGameSetting(names.miss))), tag);
    LogInfo("patching done.", tag);
}
} // namespace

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
