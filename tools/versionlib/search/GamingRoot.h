#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace versionlib
{
// The Xbox app's .GamingRoot, the file at the root of a drive that names the folders on it the
// app installs games into. Its maker does not document it; as players' files show it, it is the
// four bytes "RGBX", a four-byte field, then folder names in UTF-16 (little-endian), each ending
// in a zero unit, relative to the drive's root: a file that names XboxGames alone is 28 bytes.

// A .GamingRoot is a few dozen bytes; a larger file is none.
inline constexpr std::size_t kLargestGamingRoot = 64 * 1024;

// The folder names of a .GamingRoot's bytes, in its order; none when they are not of that layout
// (another start, an odd length, or a last name without its zero). A name that could lead off
// the drive's root folder (empty, a drive or a root of its own, a part that is empty or ends in a
// dot or a space, as "." and ".." do, a control character) is left out.
std::optional<std::vector<std::u16string>> gaming_root_folders(std::span<const std::byte> bytes);

// The places of the Xbox app's copy of the game on the drive whose root is `root`: in
// <root>\XboxGames, and in each folder its .GamingRoot names (`named`), each once whatever the
// case of its letters, as <folder>\Starfield\Content.
std::vector<std::filesystem::path> xbox_game_folders(const std::filesystem::path& root,
                                                     const std::vector<std::u16string>& named);
} // namespace versionlib
