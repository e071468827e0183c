#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// Address-library ids of the game objects and functions the plugin reaches.
namespace game::id
{
inline constexpr std::uint64_t INISettingCollection = 885862;       // holds the collection pointer
inline constexpr std::uint64_t INIPrefSettingCollection = 885866;   // holds the collection pointer
inline constexpr std::uint64_t GameSettingCollection = 879099;      // holds the collection pointer
inline constexpr std::uint64_t LookupGameSetting = 88638;           // function entry
inline constexpr std::uint64_t LanguageCodeToIndex = 211747;        // function entry
inline constexpr std::uint64_t PlayerNameAndAddressGetter = 113039; // function entry, patched
} // namespace game::id

namespace game
{
// The game is a 64-bit program: its pointers, and the scale of the address library's offsets.
inline constexpr std::uint32_t kPointerSize = 8;

// How the plugin uses what an id names, which says where it must lie in the game.
enum class id_kind : std::uint8_t
{
    function, // called or patched: inside the game's code
    variable, // read: inside the game image
};

struct used_id
{
    std::uint64_t id;
    std::string_view name; // as the plugin's log names it
    id_kind kind;
    std::uint64_t size; // the bytes from the address on that the plugin reaches
};

// Every id the plugin resolves. A variable holds one of the game's pointers; the plugin
// calls a function at its entry, and makes the first 100 bytes of the one it patches writable.
inline constexpr std::array<used_id, 6> kUsedIds{{
    {id::INISettingCollection, "INISettingCollection", id_kind::variable, kPointerSize},
    {id::INIPrefSettingCollection, "INIPrefSettingCollection", id_kind::variable, kPointerSize},
    {id::GameSettingCollection, "GameSettingCollection", id_kind::variable, kPointerSize},
    {id::LookupGameSetting, "LookupGameSetting", id_kind::function, 1},
    {id::LanguageCodeToIndex, "LanguageCodeToIndex", id_kind::function, 1},
    {id::PlayerNameAndAddressGetter, "PlayerNameAndAddressGetter", id_kind::function, 100},
}};

// The entry of kUsedIds for `id`, one of the six.
constexpr const used_id& used(std::uint64_t id)
{
    for (const auto& entry : kUsedIds)
    {
        if (entry.id == id)
        {
            return entry;
        }
    }
    throw "not an id the plugin uses"; // at compile time, an error
}
} // namespace game
