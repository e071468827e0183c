/*
 * Opens files and tells what sits at a path through the standard library.
 */
#include "FileSystem.h"

std::FILE* open_file(const std::filesystem::path& path, bool for_writing)
{
    // Writing empties a file that is already there; a failed open returns null.
    return std::fopen(path.c_str(), for_writing ? "wb" : "rb");
}

file_kind kind_of(const std::filesystem::path& path, std::error_code& error)
{
    using type = std::filesystem::file_type;
    const auto status = std::filesystem::symlink_status(path, error);
    switch (status.type())
    {
    case type::not_found:
        // A missing path may set the error too; cleared, so that absence is not taken for failure.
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
