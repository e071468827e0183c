#pragma once

#include "REL/Placement.h"

#include <array>
#include <cstdint>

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

using REL::database::object_kind;
using used_id = REL::database::used_object;

// Every id the plugin resolves. A variable holds one of the game's pointers; the plugin
// calls a function at its entry, and makes the first 100 bytes of the one it patches writable.
inline constexpr std::array<used_id, 6> kUsedIds{{
    {id::INISettingCollection, "INISettingCollection", object_kind::variable, kPointerSize},
    {id::INIPrefSettingCollection, "INIPrefSettingCollection", object_kind::variable, kPointerSize},
    {id::GameSettingCollection, "GameSettingCollection", object_kind::variable, kPointerSize},
    {id::LookupGameSetting, "LookupGameSetting", object_kind::function, 1},
    {id::LanguageCodeToIndex, "LanguageCodeToIndex", object_kind::function, 1},
    {id::PlayerNameAndAddressGetter, "PlayerNameAndAddressGetter", object_kind::function, 100},
}};

// The entry of kUsedIds for `id`, or none when the plugin does not use that id.
constexpr const used_id* find_used_object(std::uint64_t id)
{
    for (const auto& entry : kUsedIds)
    {
        if (entry.id == id)
        {
            return &entry;
        }
    }
    return nullptr;
}

// The entry of kUsedIds for `id`, one of the six: its name, its kind and its size.
constexpr const used_id& used_object_of(std::uint64_t id)
{
    if (const auto* entry = find_used_object(id))
    {
        return *entry;
    }
    throw "not an id the plugin uses"; // at compile time, an error
}
} // namespace game
