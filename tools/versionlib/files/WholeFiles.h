#pragma once

#include "files/PerSystemFiles.h"
#include "files/UniqueFile.h"

#include "REL/ImageLayout.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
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

// What a file of `kind` is instead of a regular file, for the player: "it is a pipe, not a
// regular file".
std::string_view not_regular(file_kind kind);

// The regular file at `path`, open to read: what cannot be opened, or is not a regular file (a
// pipe, a device), fails the command before anything is read.
unique_c_file open_regular_file(const std::filesystem::path& path);

// A regular file open to read by offset: the one way every file the checker reads is opened, so
// that nothing but a regular file is read (no pipe waits, no device runs on), and each read is
// bounded.
class regular_file
{
  public:
    // Fails the command, as open_regular_file does.
    explicit regular_file(const std::filesystem::path& path);
    // None when it cannot be opened or is not a regular file; `why` then says so: the system's
    // error, or what it is instead.
    static std::optional<regular_file> open(const std::filesystem::path& path, std::string& why);

    std::uint64_t size() const { return size_; }
    // The `size` bytes from `offset`, fewer where the file ends; a read error fails the command.
    std::vector<std::byte> read(std::uint64_t offset, std::size_t size) const;
    // The same as a reader of headers takes it, through pieces of 4 KiB read once each, so that
    // many small reads cost a few.
    REL::file_bytes pieces() const;

  private:
    regular_file(std::filesystem::path path, unique_c_file file, std::uint64_t size);
    static std::optional<regular_file> open(const std::filesystem::path& path, std::string& why,
                                            bool& not_opened);

    std::filesystem::path path_;
    unique_c_file file_;
    std::uint64_t size_ = 0;
};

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
