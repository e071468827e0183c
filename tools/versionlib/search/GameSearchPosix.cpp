/*
 * Supplies the Linux side of the search: candidate Steam folders under HOME, a sample path for
 * messages, and the identity by which folders are compared. The candidates are not tested here;
 * search_games reports the absent ones and drops those that lead to the same folder.
 */
#include "search/GameSearch.h"

#include "files/WholeFiles.h"
#include "language/Translate.h"

#include <cstdlib>
#include <system_error>

namespace versionlib
{
namespace fs = std::filesystem;

// Steam's folder in a home: the link the Steam client keeps, its own folder, and Flatpak's.
search_places places_to_search()
{
    search_places places;
    const char* home = std::getenv("HOME");
    // An empty HOME would make the paths below relative to the current folder.
    if (!home || !*home)
    {
        places.unnamed.push_back(say("Steam's folders in your home folder: HOME is not set"));
        return places;
    }
    for (const char* folder : {".steam/steam", ".local/share/Steam",
                               ".var/app/com.valvesoftware.Steam/.local/share/Steam"})
    {
        places.steam.push_back({fs::path(home) / folder, {}});
    }
    return places;
}

std::string example_game_folder()
{
    return "~/.steam/steam/steamapps/common/Starfield";
}

std::string folder_identity(const fs::path& folder)
{
    std::error_code error;
    auto resolved = fs::canonical(folder, error);
    if (error)
    {
        // canonical fails for a folder that does not exist; the written path is then made absolute
        // and tidied by name, so a/../b and b still agree.
        resolved = fs::absolute(folder, error).lexically_normal();
    }
    return path_text(resolved);
}
} // namespace versionlib
