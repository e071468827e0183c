#pragma once

#include "UniqueFile.h"

#include <cstddef>
#include <filesystem>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace versionlib
{
// Whole files read and written for the commands; a failure fails the command with the path.

// Paths are UTF-8 text, as every text here; on Windows the path holds them in UTF-16.
std::filesystem::path file_path(std::string_view path);
// The path as UTF-8 text, as given.
std::string path_text(const std::filesystem::path& path);

// The regular file at `path`, open to read: what cannot be opened, or is not a regular file (a
// pipe, a device), fails the command before anything is read.
unique_c_file open_regular_file(const std::filesystem::path& path);

// The file's bytes, its first `limit` at most.
std::vector<std::byte> read_file(const std::filesystem::path& path,
                                 std::size_t limit = std::numeric_limits<std::size_t>::max());

// A log as far as it is read: its first line, then the text from the first line start in its
// last `tail` bytes, so that a long log's opening record and its last run are both there. A log
// no longer than that is read whole.
std::string read_log(const std::filesystem::path& path, std::size_t tail);

// Writes beside `path` and renames over it, so that `path` is either left alone or complete.
// Only a regular file is replaced.
void write_file(std::string_view path, std::span<const std::byte> bytes);
} // namespace versionlib
