#include "search/GameSearch.h"

#include "cli/CommandError.h"
#include "files/WholeFiles.h"
#include "files/WindowsNames.h"
#include "language/Translate.h"
#include "search/GamingRoot.h"

#include "util/UniqueHandle.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace versionlib
{
namespace fs = std::filesystem;

namespace
{
// A text value of the registry, when it is there and not empty.
std::optional<std::wstring> registry_text(HKEY root, const wchar_t* key, const wchar_t* value)
{
    DWORD size = 0;
    if (RegGetValueW(root, key, value, RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS)
    {
        return std::nullopt;
    }
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (RegGetValueW(root, key, value, RRF_RT_REG_SZ, nullptr, text.data(), &size) != ERROR_SUCCESS)
    {
        return std::nullopt;
    }
    text.resize(std::wcslen(text.c_str()));
    if (text.empty())
    {
        return std::nullopt;
    }
    return text;
}
// The folders the drive's .GamingRoot names; none when it has none that can be read.
std::vector<std::u16string> gaming_root_of(const fs::path& drive)
{
    std::string ignored;
    const auto file = regular_file::open(drive / L".GamingRoot", ignored);
    if (!file || file->size() > kLargestGamingRoot)
    {
        return {};
    }
    try
    {
        const auto bytes = file->read(0, kLargestGamingRoot);
        return gaming_root_folders(bytes).value_or(std::vector<std::u16string>{});
    }
    catch (const command_error&)
    {
        return {};
    }
}
} // namespace

// Steam's folder as the client records it for the user (with forward slashes), then as its
// installer records it for the machine; and on each fixed or removable drive the Xbox app's
// folders: XboxGames and those its .GamingRoot names.
search_places places_to_search()
{
    struct registry_value
    {
        HKEY root;
        const wchar_t* key;
        const wchar_t* value;
        const char* shown;
    };
    static const registry_value kSteamValues[] = {
        {HKEY_CURRENT_USER, L"Software\\Valve\\Steam", L"SteamPath",
         "HKCU\\Software\\Valve\\Steam SteamPath"},
        {HKEY_LOCAL_MACHINE, L"SOFTWARE\\WOW6432Node\\Valve\\Steam", L"InstallPath",
         "HKLM\\SOFTWARE\\WOW6432Node\\Valve\\Steam InstallPath"},
    };
    search_places places;
    for (const auto& value : kSteamValues)
    {
        if (const auto text = registry_text(value.root, value.key, value.value))
        {
            places.steam.push_back({fs::path(*text).make_preferred(), value.shown});
        }
        else
        {
            places.unnamed.push_back(
                say("Steam's folder in the registry, {}: not set", value.shown));
        }
    }

    std::vector<wchar_t> drives(GetLogicalDriveStringsW(0, nullptr) + 1);
    const DWORD length = GetLogicalDriveStringsW(static_cast<DWORD>(drives.size()), drives.data());
    for (const wchar_t* drive = drives.data(); length != 0 && length < drives.size() && *drive;
         drive += std::wcslen(drive) + 1)
    {
        // The Xbox app installs onto fixed and removable drives, never onto network ones.
        const auto type = GetDriveTypeW(drive);
        if (type == DRIVE_FIXED || type == DRIVE_REMOVABLE)
        {
            const auto folders = xbox_game_folders(drive, gaming_root_of(drive));
            places.xbox.insert(places.xbox.end(), folders.begin(), folders.end());
        }
    }
    return places;
}

std::string example_game_folder()
{
    return "\"C:\\Games\\Starfield\"";
}

std::string folder_identity(const fs::path& folder)
{
    // The folder's own final path: junctions and links followed, names as stored.
    const unique_file handle(
        CreateFileW(folder.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (handle)
    {
        std::wstring path(MAX_PATH, L'\0');
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            const DWORD length = GetFinalPathNameByHandleW(
                handle.get(), path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
            if (length == 0)
            {
                break;
            }
            if (length < path.size())
            {
                path.resize(length);
                return windows_name_key(path_text(path));
            }
            path.resize(length + 1);
        }
    }
    std::error_code ignored;
    return windows_name_key(path_text(fs::absolute(folder, ignored).lexically_normal()));
}
} // namespace versionlib
