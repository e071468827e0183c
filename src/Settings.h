#pragma once

#include "game/Settings.h"

#include <cstdint>
#include <string>
#include <string_view>

// The plugin's Windows-free pieces of settings access and of the patch sequence.

// The first setting of the collection's list whose name equals `name` but for the case of A-Z;
// a setting without name counts as named "", a node without setting is passed over.
const game::Setting* GetSetting(const game::INISettingCollection* collection,
                                std::string_view name);

// A setting's text: its value, else its alternate value, else "".
std::string SettingText(const game::Setting& setting);

// `text` without its full stops.
std::string RemoveFullStops(std::string text);

// The game's interface language indices the plugin patches for: English, 1, to 20.
inline constexpr std::int32_t kEnglishLanguageIndex = 1;
bool IsSupportedLanguageIndex(std::int32_t index);

// Whether the game function at `address` lies where the game image can be, from `image_base`
// to twice that, both included.
bool IsInGameImageRange(std::uint64_t address, std::uint64_t image_base);
