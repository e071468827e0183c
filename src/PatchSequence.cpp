#include "PatchSequence.h"

#include "GameObjects.h"
#include "GameSettings.h"
#include "Main.h"
#include "REL/ID.h"
#include "game/IDs.h"
#include "util/LogText.h"
#include "util/ScopedProtection.h"

#include <fmt/format.h>

#include <windows.h>

namespace
{
constexpr std::size_t kPatchedByteOffset = 63;
// The bytes from the function's entry whose protection is changed, which hold the patched one.
constexpr std::size_t kProtectedSize =
    game::used_object_of(game::id::PlayerNameAndAddressGetter).size;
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

} // namespace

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
