#include "PerSystemFiles.h"

#include "GameFolder.h"

#include <optional>

namespace versionlib
{
namespace fs = std::filesystem;

std::FILE* open_file(const fs::path& path, bool for_writing)
{
    return std::fopen(path.c_str(), for_writing ? "wb" : "rb");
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
