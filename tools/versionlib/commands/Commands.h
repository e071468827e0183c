#pragma once

#include <ostream>
#include <span>
#include <string_view>

namespace versionlib
{
// The commands, each given the arguments after its name; each returns the exit status or fails
// with a command_error.

// Prints a file's header, then its entries in id order.
int dump(std::span<const std::string_view> args, std::ostream& out);
// Writes an address-library file from a CSV file.
int pack(std::span<const std::string_view> args, std::ostream& out);
// Tells whether an address-library file fits the game: the one in a game's folder, or a file.
int check(std::span<const std::string_view> args, std::ostream& out);
} // namespace versionlib
