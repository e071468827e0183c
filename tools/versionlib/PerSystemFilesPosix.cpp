#include "PerSystemFiles.h"

#include "FileQueries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

namespace versionlib
{
namespace fs = std::filesystem;

std::FILE* open_file(const fs::path& path, bool for_writing)
{
    return std::fopen(path.c_str(), for_writing ? "wb" : "rb");
}

std::FILE* open_to_read(const fs::path& path, std::optional<file_kind>& kind)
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
        const int error = errno;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    kind = file_kind::other;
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
    std::FILE* file = kind == file_kind::regular ? fdopen(fd, "rb") : nullptr;
    if (!file)
    {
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
    for (; name != relative.end(); ++name)
    {
        found /= *name;
    }
    return found;
}

file_kind kind_of(const fs::path& path, std::error_code& error)
{
    using type = fs::file_type;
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
