/*
 * Reads and writes files for the commands, ending in fail() with a printable path and a reason
 * when something goes wrong. Every read starts from open_or_say_why, which accepts regular files
 * only; open_regular_file and the regular_file constructor turn its refusal into fail(), while
 * regular_file::open hands the reason back. A regular_file keeps the size found at opening, and
 * read, pieces and read_log work within that size. write_file goes through a temporary file and a
 * rename, so that the target is not left half written.
 */
#include "files/WholeFiles.h"

#include "cli/CommandError.h"
#include "cli/ErrorText.h"
#include "cli/PrintableText.h"
#include "files/PerSystemFiles.h"
#include "files/UniqueFile.h"
#include "language/Translate.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <system_error>
#include <utility>

namespace versionlib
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

std::filesystem::path file_path(std::string_view path)
{
    // A u8string makes the path decode the bytes as UTF-8; a plain char string would be taken in
    // the system's narrow encoding, which on Windows need not be UTF-8.
    return std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size());
}

std::string path_text(const std::filesystem::path& path)
{
    const auto text = path.u8string();
    return {text.begin(), text.end()};
}

namespace
{
// The file, or why it cannot be read: the system's error when it cannot be opened, the kind of
// what is there when that is no regular file.
unique_c_file open_or_say_why(const std::filesystem::path& path, std::string& why, bool& not_opened,
                              std::uint64_t* size = nullptr)
{
    std::optional<file_kind> kind;
    unique_c_file file(open_to_read(path, kind, size));
    if (!file)
    {
        // An empty kind means the system could not open the path, and errno still holds the
        // reason. A kind that is set means something was opened and then refused.
        not_opened = !kind;
        why = kind ? std::string(not_regular(*kind)) : error_text(errno);
    }
    return file;
}

// Never returns, so callers need no path for a missing file after it.
[[noreturn]] void fail_to_read(const std::filesystem::path& path, const std::string& why,
                               bool not_opened)
{
    if (not_opened)
    {
        fail("{}: cannot open: {}", printable(path_text(path)), why);
    }
    fail("{}: cannot read: {}", printable(path_text(path)), why);
}
} // namespace

unique_c_file open_regular_file(const std::filesystem::path& path)
{
    std::string why;
    bool not_opened = false;
    auto file = open_or_say_why(path, why, not_opened);
    if (!file)
    {
        fail_to_read(path, why, not_opened);
    }
    return file;
}

regular_file::regular_file(std::filesystem::path path, unique_c_file file, std::uint64_t size)
    : path_(std::move(path)), file_(std::move(file)), size_(size)
{
}

regular_file::regular_file(const std::filesystem::path& path)
{
    std::string why;
    bool not_opened = false;
    auto opened = open(path, why, not_opened);
    if (!opened)
    {
        fail_to_read(path, why, not_opened);
    }
    *this = std::move(*opened);
}

std::optional<regular_file> regular_file::open(const std::filesystem::path& path, std::string& why)
{
    bool not_opened = false;
    return open(path, why, not_opened);
}

// `why` and `not_opened` are written only on failure, so callers give them starting values. The
// size comes from the same open as the file, not from a separate lookup of the path.
std::optional<regular_file> regular_file::open(const std::filesystem::path& path, std::string& why,
                                               bool& not_opened)
{
    std::uint64_t size = 0;
    auto file = open_or_say_why(path, why, not_opened, &size);
    if (!file)
    {
        return std::nullopt;
    }
    return regular_file(path, std::move(file), size);
}

std::vector<std::byte> regular_file::read(std::uint64_t offset, std::size_t size) const
{
    std::vector<std::byte> bytes;
    if (offset >= size_)
    {
        return bytes;
    }
    // Compares with the bytes left instead of adding offset and size, which could overflow. For a
    // 100-byte file, offset 90 and size 50 give 10 bytes.
    bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size, size_ - offset)));
    std::size_t count = 0;
    if (!read_at(file_.get(), offset, bytes, count))
    {
        fail("{}: cannot read: {}", printable(path_text(path_)), error_text(errno));
    }
    // The file may have become shorter since it was opened; only the bytes really read are kept.
    bytes.resize(count);
    return bytes;
}

// Returns a reader that fetches small ranges in 4096-byte pieces and remembers them, so that
// repeated nearby reads cost one file access. It holds a pointer to this regular_file, which must
// therefore stay in place and alive as long as the reader is used. Copies of the reader share one
// cache through the shared_ptr.
REL::file_bytes regular_file::pieces() const
{
    constexpr std::size_t kPiece = 4096;
    // The pieces read so far, by their index; a header read touches a handful.
    auto cache = std::make_shared<std::map<std::uint64_t, std::vector<std::byte>>>();
    return [this, cache](std::uint64_t offset, std::size_t size)
    {
        std::vector<std::byte> bytes;
        // Ranges over 64 KiB go straight to the file, so that bulk reads do not fill the cache.
        if (size > 16 * kPiece)
        {
            return read(offset, size);
        }
        // Each round copies what one piece can give. Offset 4000 with size 200 takes 96 bytes from
        // piece 0, then 104 from the start of piece 1.
        while (bytes.size() < size && offset < size_)
        {
            const auto index = offset / kPiece;
            auto found = cache->find(index);
            if (found == cache->end())
            {
                found = cache->emplace(index, read(index * kPiece, kPiece)).first;
            }
            const auto& piece = found->second;
            const auto within = static_cast<std::size_t>(offset - index * kPiece);
            // A piece shorter than the recorded size promised has nothing at this offset; without
            // the break the loop would never advance.
            if (within >= piece.size())
            {
                break;
            }
            const auto taken = std::min(piece.size() - within, size - bytes.size());
            bytes.insert(bytes.end(), piece.begin() + static_cast<std::ptrdiff_t>(within),
                         piece.begin() + static_cast<std::ptrdiff_t>(within + taken));
            offset += taken;
        }
        return bytes;
    };
}

// Reads until the limit or the end of the file without asking its size first. A longer file is cut
// at `limit` silently, so a caller who must notice that has to allow for one byte more.
std::vector<std::byte> read_file(const std::filesystem::path& path, std::size_t limit)
{
    const auto file = open_regular_file(path);
    std::vector<std::byte> bytes;
    std::byte chunk[1 << 16];
    std::size_t count;
    while (bytes.size() < limit &&
           (count = std::fread(chunk, 1, std::min(sizeof chunk, limit - bytes.size()),
                               file.get())) != 0)
    {
        bytes.insert(bytes.end(), chunk, chunk + count);
    }
    // fread returns 0 both at the end and on an error; ferror tells them apart.
    if (std::ferror(file.get()))
    {
        fail("{}: cannot read: {}", printable(path_text(path)), error_text(errno));
    }
    return bytes;
}

// Returns the whole log when it is small, otherwise its first line and the complete records within
// the last `tail` bytes. With a tail of 1000, a file of 70000 bytes exceeds 66536, so the end is
// read from offset 69000.
std::string read_log(const std::filesystem::path& path, std::size_t tail)
{
    // A first line longer than this is no log's record; it is cut there.
    constexpr std::size_t kLongestFirstLine = 1 << 16;
    const regular_file file(path);
    const auto text_of = [](const std::vector<std::byte>& bytes)
    {
        return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    };
    if (file.size() <= kLongestFirstLine + tail)
    {
        return text_of(file.read(0, static_cast<std::size_t>(file.size())));
    }
    auto text = text_of(file.read(0, kLongestFirstLine));
    // Without a line end, find gives npos and min keeps the full length.
    text.resize(std::min(text.find('\n'), text.size()));
    text += '\n';
    const auto end = text_of(file.read(file.size() - tail, tail));
    // The bytes before the first line end are the rest of a record that began earlier.
    const auto record = end.find('\n');
    // A tail without any line end holds no record start, so the first line alone is returned.
    return record == std::string::npos ? text : text + end.substr(record + 1);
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
    // The temporary file sits beside the target, since a rename cannot replace a file across file
    // systems. The random part keeps runs from sharing a name.
    auto temporary = target;
    temporary += fmt::format(".versionlib-{:08x}.tmp", random());

    unique_c_file file(open_file(temporary, true));
    if (!file)
    {
        fail("{}: cannot write: {}", printable(path), error_text(errno));
    }
    // fwrite may only fill the stream's buffer, so fflush is needed to bring out errors such as a
    // full disk before the rename.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size() &&
                         std::fflush(file.get()) == 0;
    const int error = errno;
    // release() gives up ownership first, so the file is not closed twice. It must be closed
    // before the remove or rename, which Windows refuses for a file held open this way.
    const bool closed = std::fclose(file.release()) == 0;
    std::error_code ignored;
    if (!written || !closed)
    {
        std::filesystem::remove(temporary, ignored);
        fail("{}: cannot write: {}", printable(path), error_text(error));
    }
    std::error_code renamed;
    // Only here does the target change; a failure up to this point leaves its old content as it
    // was.
    std::filesystem::rename(temporary, target, renamed);
    if (renamed)
    {
        std::filesystem::remove(temporary, ignored);
        fail("{}: cannot write: {}", printable(path), error_text(renamed));
    }
}
} // namespace versionlib
