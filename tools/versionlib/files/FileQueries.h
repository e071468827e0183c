#pragma once

#include <filesystem>
#include <vector>

namespace versionlib
{
// The questions about files that every system answers alike.

// Whether the two paths end in one name as Windows compares names (windows_name_key).
bool same_name(const std::filesystem::path& left, const std::filesystem::path& right);

// Whether `path` names a regular file; a path that cannot be looked at names none.
bool is_file(const std::filesystem::path& path);

// The entries of `folder` in name order, none when it cannot be listed.
std::vector<std::filesystem::path> entries_of(const std::filesystem::path& folder);
} // namespace versionlib
