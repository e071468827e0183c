#pragma once

#include "game/Settings.h"

#include <string>
#include <string_view>

// The INI collections' list of settings as the plugin walks it, Windows-free.

// The first setting of the collection's list whose name equals `name` but for the case of A-Z;
// a setting without name counts as named "", a node without setting is passed over.
const game::Setting* GetSetting(const game::INISettingCollection* collection,
                                std::string_view name);

// A setting's text: its value, else its alternate value, else "".
std::string setting_text(const game::Setting& setting);
