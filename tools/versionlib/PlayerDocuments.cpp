/*
 * Builds the paths of the game's folders under Documents, and finds the Documents folders in the
 * Proton prefixes of the Steam library that holds the game. The prefix of the game's own app id
 * comes first whether or not it exists; the others are listed only if their Documents folder does.
 */
#include "PlayerDocuments.h"

#include "GameFolder.h"

#include <algorithm>
#include <system_error>

namespace versionlib
{
namespace fs = std::filesystem;

fs::path documents_plugins(const fs::path& documents)
{
    return documents / "My Games" / "Starfield" / "Data" / "SFSE" / "Plugins";
}

fs::path documents_logs(const fs::path& documents)
{
    return documents / "My Games" / "Starfield" / "SFSE" / "Logs";
}

std::vector<fs::path> proton_documents(const fs::path& game_folder)
{
    std::error_code error;
    // Links are resolved first, so that the parents checked below are those of the real folder.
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
    std::vector<fs::path> found{documents_in(compatdata / kStarfieldAppId)};
    std::vector<fs::path> others;
    for (fs::directory_iterator entry(compatdata, error);
         !error && entry != fs::directory_iterator(); entry.increment(error))
    {
        // The loop's increment overwrites error before it is tested again, so a prefix without
        // Documents doesn't end the listing.
        if (entry->path().filename() != kStarfieldAppId &&
            fs::is_directory(documents_in(entry->path()), error))
        {
            others.push_back(documents_in(entry->path()));
        }
    }
    // Directory order is unspecified; sorting keeps the result stable.
    std::sort(others.begin(), others.end());
    found.insert(found.end(), others.begin(), others.end());
    return found;
}
} // namespace versionlib
