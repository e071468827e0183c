#include "files/PerSystemFiles.h"

#include "files/UniqueFile.h"

#include "util/UniqueHandle.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>

namespace versionlib
{
namespace
{
// What GetFileType tells of an open handle; one on disk is a regular file unless its attributes
// say more.
file_kind kind_by_type(HANDLE handle)
{
    switch (GetFileType(handle))
    {
    case FILE_TYPE_DISK:
        return file_kind::regular;
    case FILE_TYPE_CHAR:
        return file_kind::device;
    case FILE_TYPE_PIPE:
        return file_kind::pipe;
    default:
        return file_kind::other;
    }
}
} // namespace

std::FILE* open_file(const std::filesystem::path& path, bool for_writing)
{
    return _wfopen(path.c_str(), for_writing ? L"wb" : L"rb");
}

// Windows opens no pipe that no server offers, so nothing here waits.
std::FILE* open_to_read(const std::filesystem::path& path, std::optional<file_kind>& kind,
                        std::uint64_t* size)
{
    kind.reset();
    unique_c_file file(open_file(path, false));
    if (!file)
    {
        return nullptr;
    }
    // A directory does not open, so a file on disk is a regular one.
    kind = kind_by_type(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file.get()))));
    if (size && kind == file_kind::regular)
    {
        const auto held = size_of(file.get());
        if (!held)
        {
            kind.reset();
            return nullptr;
        }
        *size = *held;
    }
    return kind == file_kind::regular ? file.release() : nullptr;
}

std::optional<std::uint64_t> size_of(std::FILE* file)
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))), &size))
    {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(size.QuadPart);
}

bool seek_to(std::FILE* file, std::uint64_t offset)
{
    return offset <= static_cast<std::uint64_t>(INT64_MAX) &&
           _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
}

bool read_at(std::FILE* file, std::uint64_t offset, std::span<std::byte> bytes, std::size_t& count)
{
    count = 0;
    if (!seek_to(file, offset))
    {
        return false;
    }
    count = std::fread(bytes.data(), 1, bytes.size(), file);
    return !std::ferror(file);
}

std::optional<std::filesystem::file_time_type> changed_time(const std::filesystem::path& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    std::error_code error;
    const auto modified = std::filesystem::last_write_time(path, error);
    if (error || !GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
    {
        return std::nullopt;
    }
    const auto ticks = [](const FILETIME& time)
    {
        return (static_cast<std::int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    // FILETIME counts 100-nanosecond ticks.
    const auto since_modified =
        std::chrono::nanoseconds((ticks(data.ftCreationTime) - ticks(data.ftLastWriteTime)) * 100);
    return since_modified > std::filesystem::file_time_type::duration::zero()
               ? modified + std::chrono::duration_cast<std::filesystem::file_time_type::duration>(
                                since_modified)
               : modified;
}

// _O_CREAT | _O_EXCL is CreateFileW's CREATE_NEW, its failure told as errno, as on Linux.
std::error_code create_new_file(const std::filesystem::path& path)
{
    int fd = -1;
    if (const int error = _wsopen_s(&fd, path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                                    _SH_DENYRW, _S_IREAD | _S_IWRITE))
    {
        return {error, std::generic_category()};
    }
    _close(fd);
    return {};
}

std::optional<file_identity> identity_of(const std::filesystem::path& path)
{
    // No access asked; a folder opens too, and a junction or link is followed to its target.
    const unique_file file(
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file || !GetFileInformationByHandle(file.get(), &info))
    {
        return std::nullopt;
    }
    return file_identity{info.dwVolumeSerialNumber,
                         (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

// Windows compares the names itself.
std::filesystem::path find_in_folder(const std::filesystem::path& folder,
                                     const std::filesystem::path& relative)
{
    return folder / relative;
}

file_kind kind_of(const std::filesystem::path& path, std::error_code& error)
{
    error.clear();
    // No access asked, so that nothing is kept from opening it; the link or junction itself,
    // not its target; a directory as well as a file.
    const unique_file file(CreateFileW(
        path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file)
    {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
        {
            return file_kind::absent;
        }
        error = std::error_code(static_cast<int>(code), std::system_category());
        return file_kind::other;
    }

    const auto kind = kind_by_type(file.get());
    if (kind != file_kind::regular)
    {
        return kind;
    }
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (!GetFileInformationByHandleEx(file.get(), FileAttributeTagInfo, &info, sizeof info))
    {
        error = std::error_code(static_cast<int>(GetLastError()), std::system_category());
        return file_kind::other;
    }
    if ((info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        (info.ReparseTag == IO_REPARSE_TAG_SYMLINK ||
         info.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT))
    {
        return file_kind::symbolic_link;
    }
    if (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY)
    {
        return file_kind::directory;
    }
    // Other reparse points, such as files kept in the cloud, are files all the same.
    return file_kind::regular;
}
} // namespace versionlib
