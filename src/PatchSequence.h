#pragma once

#include <cstdint>
#include <string>

// The plugin's job, run once the game's data has loaded: write the interface language index into
// PlayerNameAndAddressGetter and drop the full stops from the player's two default forms of
// address. Each step is a log line; each stop is one error line, and the game goes on. Before the
// first change, every object the address library gives must lie where the plugin may reach it,
// so that a library that does not fit the game leaves it as it was.
void PatchForInterfaceLanguage();

// The sequence's rules, Windows-free.

// The game's interface language indices the plugin patches for: English, 1, to 20.
inline constexpr std::int32_t kEnglishLanguageIndex = 1;
bool is_supported_language_index(std::int32_t index);

// Whether the game function at `address` lies where the game image can be, from `image_base`
// to twice that, both included.
bool is_in_game_image_range(std::uint64_t address, std::uint64_t image_base);

// `text` without its full stops.
std::string remove_full_stops(std::string text);
