/*
 * Implements the per-system file questions with POSIX calls. Failures come back as null, false, an
 * empty optional or an error_code, and callers of open_to_read and read_at find the reason in
 * errno, so errno has to survive any clean-up on the way out. Open files are judged by fstat on
 * the descriptor rather than by a second look at the path, which could by then name something
 * else.
 */
#include "files/PerSystemFiles.h"

#include "files/FileQueries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <limits>
#include <optional>

namespace versionlib
{
namespace fs = std::filesystem;

std::FILE* open_file(const fs::path& path, bool for_writing)
{
    return std::fopen(path.c_str(), for_writing ? "wb" : "rb");
}

std::FILE* open_to_read(const fs::path& path, std::optional<file_kind>& kind, std::uint64_t* size)
{
    kind.reset();
    // Without O_NONBLOCK, opening a pipe waits for a writer; a regular file reads the same.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        return nullptr;
    }
    struct stat status
    {
    };
    if (fstat(fd, &status) != 0)
    {
        // close may overwrite errno, so the fstat error is saved and put back for the caller.
        const int error = errno;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    kind = file_kind::other;
    if (size)
    {
        *size = static_cast<std::uint64_t>(status.st_size);
    }
    if (S_ISREG(status.st_mode))
    {
        kind = file_kind::regular;
    }
    else if (S_ISDIR(status.st_mode))
    {
        kind = file_kind::directory;
    }
    else if (S_ISFIFO(status.st_mode))
    {
        kind = file_kind::pipe;
    }
    else if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))
    {
        kind = file_kind::device;
    }
    // On success the stream owns the descriptor, and fclose will close both.
    std::FILE* file = kind == file_kind::regular ? fdopen(fd, "rb") : nullptr;
    if (!file)
    {
        // Reached when the kind is refused or fdopen fails; neither closes the descriptor, so it
        // is closed here with errno kept.
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

// Wine, which runs the game here, looks each name up so: the name as it is written first, and
// only where nothing has that name, the first entry the directory lists that differs from it in
// case alone. So of two such entries beside none of the exact name ("data" and "DATA" for
// "Data"), the game takes the one its directory lists first, and so does this, reading the same
// listing, so that the verdict is on the file the game reads.
fs::path find_in_folder(const fs::path& folder, const fs::path& relative)
{
    auto found = folder;
    auto name = relative.begin();
    for (; name != relative.end(); ++name)
    {
        std::error_code error;
        // Only a definite "not found" leads to the directory search. A name that exists but cannot
        // be examined is taken as written, and so is a dangling link, since symlink_status does
        // not follow it.
        if (fs::symlink_status(found / *name, error).type() != fs::file_type::not_found)
        {
            found /= *name;
            continue;
        }
        std::optional<fs::path> other_case;
        for (fs::directory_iterator entry(found, error);
             !error && entry != fs::directory_iterator(); entry.increment(error))
        {
            if (same_name(entry->path(), *name))
            {
                other_case = entry->path();
                break;
            }
        }
        if (!other_case)
        {
            break;
        }
        found = *other_case;
    }
    // Names from the first unmatched one on are appended unchanged. With only "data" in the
    // folder, "Data/Sub/x" becomes "data/Sub/x". After a complete match nothing is left to append.
    for (; name != relative.end(); ++name)
    {
        found /= *name;
    }
    return found;
}

std::optional<std::uint64_t> size_of(std::FILE* file)
{
    struct stat status
    {
    };
    if (fstat(fileno(file), &status) != 0)
    {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(status.st_size);
}

bool seek_to(std::FILE* file, std::uint64_t offset)
{
    // The range check comes first because a larger offset would not fit the signed off_t that
    // fseeko takes.
    return offset <= static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) &&
           fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

bool read_at(std::FILE* file, std::uint64_t offset, std::span<std::byte> bytes, std::size_t& count)
{
    // pread may return fewer bytes than asked, so the loop continues from offset + count until the
    // span is full or the file ends. An offset beyond off_t stops it like the end of the file,
    // with count telling how much arrived.
    count = 0;
    while (count < bytes.size())
    {
        const auto at = offset + count;
        if (at > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
        {
            break;
        }
        const auto got = ::pread(fileno(file), bytes.data() + count, bytes.size() - count,
                                 static_cast<off_t>(at));
        if (got < 0)
        {
            // A signal interrupted the call before any data came, so the same read is tried again.
            if (errno == EINTR)
            {
                continue;
            }
            return false;
        }
        if (got == 0)
        {
            break;
        }
        count += static_cast<std::size_t>(got);
    }
    return true;
}

std::optional<fs::file_time_type> changed_time(const fs::path& path)
{
    struct stat status
    {
    };
    std::error_code error;
    const auto modified = fs::last_write_time(path, error);
    if (error || ::stat(path.c_str(), &status) != 0)
    {
        return std::nullopt;
    }
    // Only the gap between the two times is taken from stat, because the file clock may count from
    // another epoch. The nanosecond part may be negative: from 100.9 s to 103.2 s gives 3 s - 0.7
    // s = 2.3 s.
    const auto since_modified =
        std::chrono::seconds(status.st_ctim.tv_sec - status.st_mtim.tv_sec) +
        std::chrono::nanoseconds(status.st_ctim.tv_nsec - status.st_mtim.tv_nsec);
    return since_modified > fs::file_time_type::duration::zero()
               ? modified + std::chrono::duration_cast<fs::file_time_type::duration>(since_modified)
               : modified;
}

std::error_code create_new_file(const fs::path& path)
{
    // Mode 0600 lets no one but the owner read or write the new file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        return {errno, std::generic_category()};
    }
    ::close(fd);
    return {};
}

std::optional<file_identity> identity_of(const fs::path& path)
{
    struct stat status
    {
    };
    if (::stat(path.c_str(), &status) != 0)
    {
        return std::nullopt;
    }
    return file_identity{static_cast<std::uint64_t>(status.st_dev),
                         static_cast<std::uint64_t>(status.st_ino)};
}

file_kind kind_of(const fs::path& path, std::error_code& error)
{
    using type = fs::file_type;
    // A missing path is reported as not_found with an error set as well; absence is an answer
    // here, so the error is cleared. Other failures reach the default case with the error still
    // set.
    const auto status = fs::symlink_status(path, error);
    switch (status.type())
    {
    case type::not_found:
        error.clear();
        return file_kind::absent;
    case type::regular:
        return file_kind::regular;
    case type::directory:
        return file_kind::directory;
    case type::symlink:
        return file_kind::symbolic_link;
    case type::block:
    case type::character:
        return file_kind::device;
    case type::fifo:
        return file_kind::pipe;
    default:
        return file_kind::other;
    }
}
} // namespace versionlib
