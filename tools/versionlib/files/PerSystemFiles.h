#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <system_error>

namespace versionlib
{
// The file-system questions whose answers differ between Windows and the rest.

// Opens `path` to read or to write, as binary. On Windows through the wide C runtime: the narrow
// one would take the path in the ANSI code page.
std::FILE* open_file(const std::filesystem::path& path, bool for_writing);

// What sits at a path, as far as replacing it goes.
enum class file_kind
{
    absent,
    regular,
    directory,
    symbolic_link, // a junction or mount point on Windows too
    device,
    pipe,
    other,
};

// Opens `path`, a link followed, to read as binary when it is a regular file. Once it is open,
// what it is goes to `kind`, told before anything is read and without waiting: a pipe that no
// one writes to is refused at once. Null when it cannot be opened (`kind` empty, errno says why)
// or is not a regular file.
// Its size goes to `size` when given.
std::FILE* open_to_read(const std::filesystem::path& path, std::optional<file_kind>& kind,
                        std::uint64_t* size = nullptr);

// The size of an open file and a move to an offset in it, past 4 GiB too; none or false when the
// system cannot tell or go there.
std::optional<std::uint64_t> size_of(std::FILE* file);
bool seek_to(std::FILE* file, std::uint64_t offset);

// Reads into `bytes` from `offset` of the open file, past its own position, without moving it
// where the system can (pread); how many were read, fewer where the file ends; false on an
// error, with errno set.
bool read_at(std::FILE* file, std::uint64_t offset, std::span<std::byte> bytes, std::size_t& count);

// Makes a new, empty file at `path` and closes it, only where nothing is there yet (O_EXCL,
// CREATE_NEW): never opens, replaces or follows what is there. Why it could not, when it could
// not.
std::error_code create_new_file(const std::filesystem::path& path);

// What the system tells two names of one file or folder by, links and junctions followed: the
// device and inode, or on Windows the volume's serial number and the file index.
struct file_identity
{
    std::uint64_t volume = 0;
    std::uint64_t index = 0;

    friend bool operator==(const file_identity&, const file_identity&) = default;
};

// None when `path` cannot be opened or looked at.
std::optional<file_identity> identity_of(const std::filesystem::path& path);

// When the file at `path`, a link followed, last arrived or changed: the later of its
// modification time and its creation time (Windows) or status change time (elsewhere), since a
// file unpacked from an archive keeps the archive's old modification time. None when it cannot
// be told, as for a file that is not there.
std::optional<std::filesystem::file_time_type> changed_time(const std::filesystem::path& path);

// The kind of `path` itself, a link not followed. When that cannot be told, `error` says why.
file_kind kind_of(const std::filesystem::path& path, std::error_code& error);

// `relative` under `folder` as the game, a Windows program, finds it there: each name of it
// without regard to the case of the letters A to Z. On Windows that is the path itself. Where a
// name is found in no case, the rest of the path is as given.
std::filesystem::path find_in_folder(const std::filesystem::path& folder,
                                     const std::filesystem::path& relative);
} // namespace versionlib
