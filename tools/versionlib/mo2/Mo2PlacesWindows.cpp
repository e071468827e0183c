/*
 * Finds the global instances and resolves written paths by Windows' own rules, so neither the
 * games nor the instance's folder is needed.
 */
#include "mo2/Mo2Instance.h"

#include "files/WholeFiles.h"
#include "util/UniqueHandle.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

namespace versionlib
{
namespace fs = std::filesystem;

// %LOCALAPPDATA%\ModOrganizer, by the known folder, wherever it was moved.
std::vector<fs::path> global_instance_folders(const std::vector<fs::path>&)
{
    unique_cotaskmem_string folder;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, folder.put())) || !folder)
    {
        return {};
    }
    // Returned without a check that it exists.
    return {fs::path(folder.get()) / "ModOrganizer"};
}

std::optional<fs::path> instance_path(const std::string& written, const fs::path& base,
                                      const fs::path&)
{
    auto path = file_path(written);
    path.make_preferred();
    // "D:\Mods" is kept and "mods" goes under the base. "\mods" has no drive, so it is not
    // absolute: joined to C:\MO2 it gives C:\mods.
    return path.is_absolute() ? path : base / path;
}
} // namespace versionlib
