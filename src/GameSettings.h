#pragma once

#include "game/Settings.h"

#include <cstdint>
#include <string>

// The game's settings as the plugin reads and writes them: INI settings by name, game settings
// through the game's own lookup, and the interface language.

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
