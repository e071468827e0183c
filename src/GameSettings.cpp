/*
 * Reads the game's INI settings, reads and replaces game settings, and asks the game for its
 * language index. INI texts are found by walking the collections directly, while game settings go
 * through the game's own lookup function, called by address. GetGameSetting and SetGameSetting
 * both rest on GetGameSettingInternal, as GetInterfaceLanguageIndex rests on GetGameINISetting. A
 * game function is called only after is_reachable accepts its address; a refusal gives null or -1.
 */
#include "GameSettings.h"

#include "GameObjects.h"
#include "IniSettingList.h"
#include "Main.h"
#include "REL/ID.h"
#include "game/IDs.h"
#include "util/LogText.h"

#include <fmt/format.h>

#include <cstring>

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
        game_pointer<game::INISettingCollection>(game::id::INISettingCollection, tag), wanted);
    if (!setting)
    {
        // This error line does not end the search: the preference collection is tried next, and
        // only a miss in both returns the empty text.
        LogError("no INI setting", tag);
        setting = GetSetting(
            game_pointer<game::INIPrefSettingCollection>(game::id::INIPrefSettingCollection, tag),
            wanted);
        if (!setting)
        {
            LogError("no INIPref setting", tag);
            return {};
        }
    }
    return setting_text(*setting);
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
    LogInfo(fmt::format("funcPtr.offset {}", offset_in_game_image(function)), tag);
    LogInfo(fmt::format("funcPtr.get {}", function), tag);
    if (!is_reachable(game::id::LookupGameSetting, function, tag))
    {
        return nullptr;
    }

    auto* collection =
        game_pointer<game::GameSettingCollection>(game::id::GameSettingCollection, tag);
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
    // An empty result stands for a missing setting as well as one without text, so callers cannot
    // tell them apart.
    return setting ? setting_text(*setting) : std::string{};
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
        // Only the pointer is replaced; when _strdup returns null, the setting keeps its old text.
        setting->value = copy;
    }
}

std::int32_t GetInterfaceLanguageIndex()
{
    constexpr std::string_view tag = "GetInterfaceLanguageIndex";
    const auto code = GetGameINISetting("sLanguage:General");
    // The escaped form is for the log alone; the size check and the game's function take the raw
    // code.
    const auto shown = escape_control_characters(code);
    const auto size_line = fmt::format("sINILanguage.size == {} --> {}", code.size(), shown);
    LogWarning(size_line, tag);
    // Counts bytes, so "en" passes, while the empty text of a missing setting gives -1, which
    // is_supported_language_index rejects.
    if (code.size() != 2)
    {
        LogError(fmt::format("sINILanguage.size != 2 --> {}", shown), tag);
        return -1;
    }
    LogInfo(size_line, tag);

    const auto function = REL::ID(game::id::LanguageCodeToIndex).address();
    LogInfo(fmt::format("  funcPtr.address {}", function), tag);
    LogInfo(fmt::format("  funcPtr.offset {}", offset_in_game_image(function)), tag);
    LogInfo(fmt::format("  funcPtr.get {}", function), tag);
    if (!is_reachable(game::id::LanguageCodeToIndex, function, tag))
    {
        return -1;
    }
    return reinterpret_cast<game::LanguageCodeToIndexFunc*>(function)(code.c_str());
}
