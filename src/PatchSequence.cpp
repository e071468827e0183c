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

#include <optional>

namespace
{
constexpr std::size_t kPatchedByteOffset = 63;
// The bytes from the function's entry whose protection is changed, which hold the patched one.
constexpr std::size_t kProtectedSize =
    game::used_object_of(game::id::PlayerNameAndAddressGetter).size;
static_assert(kPatchedByteOffset < kProtectedSize);

struct title_names
{
    const char* mr;
    const char* miss;
};
constexpr title_names kLowerCaseTitles{"sDefaultPlayerAddressDisplayMr",
                                       "sDefaultPlayerAddressDisplayMiss"};
constexpr title_names kCapitalSTitles{"SDefaultPlayerAddressDisplayMr",
                                      "SDefaultPlayerAddressDisplayMiss"};

constexpr std::string_view kTag = "HandleOnPostDataLoad";

// The language check: the game's interface language index when it is one to patch for; else
// the stop line, and nothing.
std::optional<std::int32_t> language_to_patch_for()
{
    const std::int32_t LanguageIndex = GetInterfaceLanguageIndex();
    if (LanguageIndex == kEnglishLanguageIndex)
    {
        LogError(fmt::format("LanguageIndex [{}] is English. Shutting down.", LanguageIndex), kTag);
        return std::nullopt;
    }
    if (!is_supported_language_index(LanguageIndex))
    {
        LogError(fmt::format("LanguageIndex [{}] is out of the supported range. Shutting down.",
                             LanguageIndex),
                 kTag);
        return std::nullopt;
    }
    LogInfo(
        fmt::format("LanguageIndex [{}] is in the supported range. Proceeding...", LanguageIndex),
        kTag);
    return LanguageIndex;
}

// The entry of the function to patch when it lies in the game's code; else the stop line, and
// nothing.
std::optional<std::uint64_t> getter_to_patch()
{
    const auto PlayerNameAndAddressGetter_func =
        REL::ID(game::id::PlayerNameAndAddressGetter).address();
    const auto function_hex = AddressToHex(PlayerNameAndAddressGetter_func);
    if (!is_in_game_image_range(PlayerNameAndAddressGetter_func,
                                reinterpret_cast<std::uint64_t>(GameModuleHandle)))
    {
        LogError(fmt::format("PlayerNameAndAddressGetter_func.address [{}]", function_hex) +
                     " is out of the valid range. Shutting down.",
                 kTag);
        return std::nullopt;
    }
    // The range check above admits addresses that hold no code at all; the bytes protected and
    // written must be the game's code.
    if (placement_of(game::id::PlayerNameAndAddressGetter, PlayerNameAndAddressGetter_func) !=
        REL::database::placement::fits)
    {
        LogError(fmt::format("PlayerNameAndAddressGetter_func.address [{}]", function_hex) +
                     " is outside the game's code. Shutting down.",
                 kTag);
        return std::nullopt;
    }
    LogInfo(fmt::format("PlayerNameAndAddressGetter_func.address [{}]", function_hex) +
                " is in the valid range. Proceeding...",
            kTag);
    return PlayerNameAndAddressGetter_func;
}

// Every object the library gives lies where the plugin may reach it, also those this start would
// not read: a library that misplaces one does not fit the game, so nothing is changed, rather
// than the byte alone. Else the stop line.
bool every_object_in_place()
{
    if (const auto misplaced = first_misplaced_object())
    {
        LogError(*misplaced + " Shutting down.", kTag);
        return false;
    }
    return true;
}

// The byte patch: the language index written into the function at `function_entry`, under a
// protection change that is undone after. False after a stop line.
bool patch_language_byte(std::uint64_t function_entry, std::int32_t LanguageIndex)
{
    auto* const function = reinterpret_cast<void*>(function_entry);
    auto* const bytePtr =
        reinterpret_cast<volatile std::uint8_t*>(function_entry + kPatchedByteOffset);
    LogInfo(fmt::format("bytePtr starting value is [{}]. Proceeding...", unsigned{*bytePtr}), kTag);

    scoped_protection writable(function, kProtectedSize, PAGE_EXECUTE_READWRITE);
    if (!writable.changed())
    {
        LogError("VirtualProtect error 01. Shutting down.", kTag);
        return false;
    }
    LogInfo("VirtualProtect complete 01. Proceeding...", kTag);
    *bytePtr = static_cast<std::uint8_t>(LanguageIndex);
    FlushInstructionCache(GetCurrentProcess(), function, kProtectedSize);
    LogInfo(fmt::format("bytePtr new value is [{}]. Proceeding...", unsigned{*bytePtr}), kTag);
    if (!writable.restore())
    {
        LogError("VirtualProtect error 02. Shutting down.", kTag);
        return false;
    }
    LogInfo("VirtualProtect complete 02. Proceeding...", kTag);
    return true;
}

// The titles: both forms of address, read under the lower-case names or else the capital-S ones,
// written back without their full stops. False after a stop line.
bool rewrite_titles()
{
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
        LogError("sCaptainMr is empty. Shutting down.", kTag);
        return false;
    }
    if (sCaptainMiss.empty())
    {
        LogError("sCaptainMiss is empty. Shutting down.", kTag);
        return false;
    }
    // The game's texts, escaped: a line break in a setting must not start a log line.
    const auto shown = [](const std::string& text)
    {
        return escape_control_characters(text);
    };
    LogInfo(fmt::format("sCaptainMr (original) is [{}].", shown(sCaptainMr)), kTag);
    LogInfo(fmt::format("sCaptainMiss (original) is [{}].", shown(sCaptainMiss)), kTag);
    LogInfo(fmt::format("iCase is [{}].", iCase ? 1 : 0), kTag);

    sCaptainMr = remove_full_stops(std::move(sCaptainMr));
    sCaptainMiss = remove_full_stops(std::move(sCaptainMiss));
    LogInfo(fmt::format("sCaptainMr (new) is [{}].", shown(sCaptainMr)), kTag);
    LogInfo(fmt::format("sCaptainMiss (new) is [{}].", shown(sCaptainMiss)), kTag);

    const auto& names = iCase ? kCapitalSTitles : kLowerCaseTitles;
    SetGameSetting(names.mr, sCaptainMr);
    SetGameSetting(names.miss, sCaptainMiss);
    LogInfo(fmt::format("sCaptainMr (new GS) is [{}].", shown(GetGameSetting(names.mr))), kTag);
    LogInfo(fmt::format("sCaptainMiss (new GS) is [{}].", shown(GetGameSetting(names.miss))), kTag);
    return true;
}
} // namespace

// The language stops come first: the language read checks what it reads (the INI collections and
// the language function) before it reads or calls it, and an English game is left alone without
// the other ids resolved. Every object is checked after the getter's own checks, which keep their
// lines, and before the first change.
void PatchForInterfaceLanguage()
{
    const auto LanguageIndex = language_to_patch_for();
    if (!LanguageIndex)
    {
        return;
    }
    const auto getter = getter_to_patch();
    if (getter && every_object_in_place() && patch_language_byte(*getter, *LanguageIndex) &&
        rewrite_titles())
    {
        LogInfo("patching done.", kTag);
    }
}
