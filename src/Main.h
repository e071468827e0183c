#pragma once

#include "SFSE/Interfaces.h"
#include "game/Settings.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

// The handle of "Starfield.exe" when the plugin was loaded, null without such a module.
extern const HMODULE GameModuleHandle;

// One log line "[tag] message" at info, warning or error level through the default logger.
void LogInfo(std::string_view message, std::string_view tag);
void LogWarning(std::string_view message, std::string_view tag);
void LogError(std::string_view message, std::string_view tag);

// Upper-case hexadecimal without prefix; the empty text for 0.
std::string AddressToHex(std::uint64_t address);

// The text of the game's INI setting "name:section" from the INI collection, else from the INI
// preference collection; "" when neither has it.
std::string GetGameINISetting(std::string name);

// The game setting of that name through the game's own lookup, or null.
game::Setting* GetGameSettingInternal(const char* name);
// Its text, or "".
std::string GetGameSetting(std::string name);
// Points the setting at a copy of `text` that lives as long as the game; does nothing for an
// empty name or text or a setting the game does not have.
void SetGameSetting(std::string name, std::string text);

// The game's index of its interface language, 1 for English; -1 when the code is not two letters.
std::int32_t GetInterfaceLanguageIndex();

// The host's message listener: acts on the post-data-load message alone.
void HandleOnPostDataLoad(SFSE::MessagingInterface::Message* message);

extern "C" bool SFSEPlugin_Load(const SFSE::LoadInterface* loadInterface);
