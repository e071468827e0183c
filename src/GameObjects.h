#pragma once

#include "REL/ID.h"
#include "REL/Placement.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Reaching the game's objects through the address library: where they lie, and whether the plugin
// may read, call or write through them there.

// The offset of `address` from the game image's base.
std::uint64_t offset_in_game_image(std::uint64_t address);

// Where the object of `id` at `address` lies in the game image, for the way the plugin uses it:
// an address library that does not fit the game points anywhere.
REL::database::placement placement_of(std::uint64_t id, std::uint64_t address);

// The error line for the object of `id` at `address` when it lies where the plugin may not reach
// it, "<name> (id N) at [HEX] is outside the game image." and the like; nothing when it fits.
std::optional<std::string> misplacement_of(std::uint64_t id, std::uint64_t address);

// Whether the object of `id` at `address` lies where the plugin may reach it before anything is
// read, called or written through it: a function in the game's code, a variable in its writable
// data. Logs an error line with `tag` if not.
bool is_reachable(std::uint64_t id, std::uint64_t address, std::string_view tag);

// The error line for the first of the plugin's objects, all of them, that lies where the plugin
// may not reach it; nothing when all fit. Resolves each, so an id the library lacks is fatal.
std::optional<std::string> first_misplaced_object();

// The game object that the variable at `id` points to now; never kept, as the game may move it.
// Null, with an error line, when the variable lies where the plugin may not read it.
template <class T>
T* game_pointer(std::uint64_t id, std::string_view tag)
{
    const auto variable = REL::ID(id).address();
    return is_reachable(id, variable, tag) ? *reinterpret_cast<T**>(variable) : nullptr;
}
