/*
 * Joins the paths of the player's folders and works out, from where the game's folder lies in a
 * Steam library, which Proton prefixes may hold them. The joins do not touch the disk; the search
 * for prefixes does.
 */
#include "search/PlayerDocuments.h"

#include "files/FileQueries.h"

#include <system_error>

namespace versionlib
{
namespace fs = std::filesystem;

fs::path documents_starfield(const fs::path& documents)
{
    return documents / "My Games" / "Starfield";
}

fs::path documents_plugins(const fs::path& documents)
{
    return documents_starfield(documents) / "Data" / "SFSE" / "Plugins";
}

fs::path documents_logs(const fs::path& documents)
{
    return documents_starfield(documents) / "SFSE" / "Logs";
}

std::vector<fs::path> proton_documents(const fs::path& game_folder)
{
    std::error_code error;
    // Links and ".." are resolved first, because parent_path() below only cuts the path's text.
    auto folder = fs::weakly_canonical(fs::absolute(game_folder, error), error);
    if (error)
    {
        return {};
    }
    const auto common = folder.parent_path();
    const auto steamapps = common.parent_path();
    if (!same_name(common, "common") || !same_name(steamapps, "steamapps"))
    {
        return {};
    }
    const auto compatdata = steamapps / "compatdata";
    const auto documents_in = [](const fs::path& prefix)
    {
        return prefix / "pfx" / "drive_c" / "users" / "steamuser" / "Documents";
    };
    // Added without a look at the disk, so a result that is not empty means "in a Steam library",
    // and documents_for() can name the folder even before it exists.
    std::vector<fs::path> found{documents_in(compatdata / kStarfieldAppId)};
    // The other prefixes of the library, in name order; an app's folder without one is passed over.
    for (const auto& entry : entries_of(compatdata))
    {
        std::error_code ignored;
        if (entry.filename() != kStarfieldAppId && fs::is_directory(documents_in(entry), ignored))
        {
            found.push_back(documents_in(entry));
        }
    }
    return found;
}
} // namespace versionlib
