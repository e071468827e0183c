#pragma once

#include "REL/LibraryFormat.h"
#include "game/Settings.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

// The game-side objects the plugin reaches, with the game's layouts: the two INI collections,
// the game settings with their lookup, the language-code table and the function the plugin
// patches. The stand-in game and the in-process tests share them.
namespace fake_game
{
game::INISettingCollection& ini_settings();
game::INIPrefSettingCollection& ini_pref_settings();

// Appends a setting to the collection's list; null texts stay null.
void add_ini_setting(game::INISettingCollection& collection, const char* name, const char* value,
                     const char* alternate_value = nullptr);
// Appends a list node without a setting.
void add_empty_ini_node(game::INISettingCollection& collection);
// Empties both INI collections.
void clear_ini_settings();

// Game settings, found by the game's lookup under their exact names.
void set_game_setting(const std::string& name, const std::string& text);
void remove_game_setting(const std::string& name);
const game::Setting* find_game_setting(const std::string& name);

// The variables the collection ids name; a test may make them null.
extern game::INISettingCollection* ini_settings_pointer;
extern game::INIPrefSettingCollection* ini_pref_settings_pointer;
extern game::GameSettingCollection* game_settings_pointer;

// The codes LanguageCodeToIndex was asked for, in order.
const std::vector<std::string>& language_codes_asked();

// PlayerNameAndAddressGetter's byte at entry + 63, which the function returns when called.
std::uint8_t getter_byte();
std::uint8_t call_getter();
std::uint64_t getter_address();

// A game variable, which the game's code reads: not code itself.
const void* a_game_variable();

// The six ids the plugin resolves, as offsets from the image at `image_base`.
std::vector<REL::database::entry_t> address_library_entries(std::uint64_t image_base);

// An address library for the game's version, kGameVersion, with pointer size 8.
std::vector<std::byte> address_library(std::span<const REL::database::entry_t> entries);
// Writes a file, creating the folders of its path.
void write_file(const std::filesystem::path& file, std::span<const std::byte> bytes);
inline void write_address_library(const std::filesystem::path& file,
                                  std::span<const REL::database::entry_t> entries)
{
    write_file(file, address_library(entries));
}
} // namespace fake_game
