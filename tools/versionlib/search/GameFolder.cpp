/*
 * Answers questions about a game folder from names and the files present, without opening any of
 * them. Lookups inside a folder go through find_in_folder, and game_folder_of works the other way,
 * climbing from a file to the folder that holds the executable.
 */
#include "search/GameFolder.h"

#include "files/FileQueries.h"
#include "files/PerSystemFiles.h"
#include "language/Translate.h"

#include "REL/LibraryFileName.h"

#include <string>

namespace versionlib
{
namespace fs = std::filesystem;

fs::path plugins_folder()
{
    return fs::path("Data") / "SFSE" / "Plugins";
}

store other_store(store platform)
{
    return platform == store::Steam ? store::MicrosoftStore : store::Steam;
}

std::string_view store_name(store platform)
{
    return platform == store::Steam ? tr("Steam") : tr("Microsoft Store");
}

fs::path executable_in(const fs::path& folder)
{
    return find_in_folder(folder, kExecutableName);
}

bool has_executable(const fs::path& folder)
{
    return is_file(executable_in(folder));
}

store store_of(const fs::path& folder)
{
    // Steam's DLL is the only evidence: a folder without it, even one with no game at all, counts
    // as the Microsoft Store's.
    return is_file(find_in_folder(folder, "steam_api64.dll")) ? store::Steam
                                                              : store::MicrosoftStore;
}

fs::path library_path(const REL::Version& version, store platform)
{
    return plugins_folder() / REL::database::file_name(version, platform);
}

std::optional<fs::path> game_folder_of(const fs::path& file)
{
    // "." and ".." resolved by name, as Windows resolves them, before the names are compared.
    auto folder = fs::absolute(file).lexically_normal().parent_path();
    // Innermost name first: G/Data/SFSE/Plugins/a.dll starts at Plugins and ends at G.
    for (const char* name : {"Plugins", "SFSE", "Data"})
    {
        if (!same_name(folder, name))
        {
            return std::nullopt;
        }
        folder = folder.parent_path();
    }
    if (!has_executable(folder))
    {
        return std::nullopt;
    }
    return folder;
}
} // namespace versionlib
