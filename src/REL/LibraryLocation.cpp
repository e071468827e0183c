/*
 * Locates the address library of the running game. It picks the platform, builds the path under
 * the working directory and checks that the file exists, then returns the path together with the
 * platform that chose its name. A missing file is reported, while another error of the status
 * query is thrown as a filesystem_error.
 */
#include "REL/IDDatabase.h"

#include "REL/LibraryFileName.h"
#include "REL/Module.h"
#include "util/UniqueHandle.h"

#include <fmt/format.h>

#include <windows.h>

#include <filesystem>
#include <system_error>

namespace REL
{
namespace
{
// The Windows error of a status query that follows links; 0 when the path exists.
DWORD status_error(const std::wstring& path)
{
    // This query describes a link itself, not its target, hence the second step below.
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &attributes))
    {
        return GetLastError();
    }
    if ((attributes.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
    {
        return 0;
    }
    // A link: what it points at must exist too.
    const unique_file target(CreateFileW(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    // The open follows the link, so one that leads nowhere fails here with the error of its
    // target.
    return target ? 0 : GetLastError();
}
} // namespace

IDDatabase::library_file IDDatabase::addresslib_filename()
{
    constexpr std::string_view plugin_directory = "Data\\SFSE\\Plugins";
    // Only looks for a module already loaded in the process; it loads nothing.
    const auto platform =
        GetModuleHandleW(L"steam_api64") ? RuntimePlatform::Steam : RuntimePlatform::MicrosoftStore;
    const auto file = fmt::format("{}\\{}", plugin_directory,
                                  database::file_name(host_module().version(), platform));

    auto path = (std::filesystem::current_path() / file).wstring();
    switch (const DWORD error = status_error(path))
    {
    case ERROR_SUCCESS:
        return {std::move(path), platform};
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_NAME:
        report_missing_file(path);
    default:
        throw std::filesystem::filesystem_error(
            "exists", path, std::error_code(static_cast<int>(error), std::system_category()));
    }
}
} // namespace REL
