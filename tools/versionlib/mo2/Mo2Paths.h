#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace versionlib
{
// The Windows paths Mod Organizer 2 writes, as paths of Linux in the Wine prefix MO2 runs in.
// Windows-free.

// `written`, a path as MO2 writes it (backslashes or slashes), made a path of this system:
// relative ones under `base`. A drive letter is the link of that letter in the prefix's
// dosdevices folder (`prefix` empty: none is known, and only Z: is /); none where it leads nowhere.
std::optional<std::filesystem::path> linux_path(std::string_view written,
                                                const std::filesystem::path& base,
                                                const std::filesystem::path& prefix);

// The Wine prefix that holds `folder`: the nearest folder above it with a dosdevices folder.
std::filesystem::path prefix_around(const std::filesystem::path& folder);
} // namespace versionlib
