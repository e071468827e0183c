#pragma once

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
