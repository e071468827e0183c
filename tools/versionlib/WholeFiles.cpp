/*
 * Reads and writes whole files and converts between UTF-8 text and paths. Opening goes through one
 * function that refuses what is not a regular file, and reading builds on it. Writing fills a
 * temporary file and renames it, removing it again if a later step fails. Failures leave as a
 * thrown command_error.
 */
#include "WholeFiles.h"

#include "CommandError.h"
#include "ErrorText.h"
#include "PerSystemFiles.h"
#include "PrintableText.h"
#include "Translate.h"
#include "UniqueFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>

namespace versionlib
{
namespace
{
// Each kind's clause is a text of its own, so that every language words the whole of it.
std::string_view not_regular(file_kind kind)
{
    switch (kind)
    {
    case file_kind::directory:
        return tr("it is a directory, not a regular file");
    case file_kind::symbolic_link:
        return tr("it is a symbolic link, not a regular file");
    case file_kind::device:
        return tr("it is a device, not a regular file");
    case file_kind::pipe:
        return tr("it is a pipe, not a regular file");
    default:
        return tr("it is a special file, not a regular file");
    }
}
} // namespace

std::filesystem::path file_path(std::string_view path)
{
    // The char8_t string makes the path take the bytes as UTF-8; from plain char, Windows would
    // read them in the system's code page.
    return std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size());
}

std::string path_text(const std::filesystem::path& path)
{
    const auto text = path.u8string();
    return {text.begin(), text.end()};
}

unique_c_file open_regular_file(const std::filesystem::path& path)
{
    std::optional<file_kind> kind;
    unique_c_file file(open_to_read(path, kind));
    if (file)
    {
        return file;
    }
    // An empty kind means that the open itself failed and errno has the reason; a kind that is set
    // names what was found in the file's place.
    if (!kind)
    {
        fail("{}: cannot open: {}", printable(path_text(path)), error_text(errno));
    }
    fail("{}: cannot read: {}", printable(path_text(path)), not_regular(*kind));
}

std::vector<std::byte> read_file(const std::filesystem::path& path, std::size_t limit)
{
    const auto file = open_regular_file(path);
    std::vector<std::byte> bytes;
    std::byte chunk[1 << 16];
    std::size_t count;
    // Each read asks for no more than the limit leaves: with a limit of 100000 the first takes up
    // to 65536 bytes, the next at most 34464. A limit of 0 reads nothing.
    while (bytes.size() < limit &&
           (count = std::fread(chunk, 1, std::min(sizeof chunk, limit - bytes.size()),
                               file.get())) != 0)
    {
        bytes.insert(bytes.end(), chunk, chunk + count);
    }
    // A count of 0 ends the loop both at the file's end and on an error; only ferror tells them
    // apart.
    if (std::ferror(file.get()))
    {
        fail("{}: cannot read: {}", printable(path_text(path)), error_text(errno));
    }
    return bytes;
}

// The rename would put the file in the place of whatever is there, a symbolic link rather than
// its target or a device included, so only a regular file is replaced.
void write_file(std::string_view path, std::span<const std::byte> bytes)
{
    const auto target = file_path(path);
    std::error_code unknown;
    const auto kind = kind_of(target, unknown);
    if (unknown)
    {
        fail("{}: cannot write: {}", printable(path), error_text(unknown));
    }
    if (kind != file_kind::absent && kind != file_kind::regular)
    {
        fail("{}: cannot write: {}", printable(path), not_regular(kind));
    }

    std::random_device random;
    auto temporary = target;
    // Appended to the whole name, so the temporary file lies in the target's folder and the rename
    // stays within one file system. The number is padded to eight hexadecimal digits.
    temporary += fmt::format(".versionlib-{:08x}.tmp", random());

    unique_c_file file(open_file(temporary, true));
    if (!file)
    {
        fail("{}: cannot write: {}", printable(path), error_text(errno));
    }
    // A short write skips the flush. An empty span passes, as 0 bytes written equal 0 asked for,
    // and gives an empty file.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size() &&
                         std::fflush(file.get()) == 0;
    const int error = errno;
    // release() gives up ownership, so the file is not closed a second time. It is closed after a
    // failed write too, because Windows may refuse to remove or rename an open file.
    const bool closed = std::fclose(file.release()) == 0;
    std::error_code ignored;
    if (!written || !closed)
    {
        std::filesystem::remove(temporary, ignored);
        fail("{}: cannot write: {}", printable(path), error_text(error));
    }
    std::error_code renamed;
    std::filesystem::rename(temporary, target, renamed);
    if (renamed)
    {
        // A failure to clean up goes to its own error code, so the reason reported stays that of
        // the rename.
        std::filesystem::remove(temporary, ignored);
        fail("{}: cannot write: {}", printable(path), error_text(renamed));
    }
}
} // namespace versionlib
