/*
 * Collects the ModOrganizer folders that exist in the Wine prefixes of the games, of Wine itself
 * and of SteamTinkerLaunch, in that order. Two prefixes may be the same one, and the list is not
 * cleared of repeats: find_instances drops an instance it already has.
 */
#include "mo2/Mo2Instance.h"

#include "files/FileQueries.h"
#include "files/WholeFiles.h"
#include "mo2/Mo2Paths.h"
#include "search/GameFolder.h"
#include "search/PlayerDocuments.h"

#include <cstdlib>
#include <system_error>

namespace versionlib
{
namespace fs = std::filesystem;

namespace
{
// Each user's AppData\Local\ModOrganizer in the prefix.
void add_prefix(const fs::path& prefix, std::vector<fs::path>& found)
{
    for (const auto& user : entries_of(prefix / "drive_c" / "users"))
    {
        std::error_code ignored;
        const auto folder = user / "AppData" / "Local" / "ModOrganizer";
        // Public is the profile Windows shares between users, not a user's own.
        if (user.filename() != "Public" && fs::is_directory(folder, ignored))
        {
            found.push_back(folder);
        }
    }
}
} // namespace

std::vector<fs::path> global_instance_folders(const std::vector<fs::path>& games)
{
    std::vector<fs::path> found;
    for (const auto& game : games)
    {
        // The game's own Proton prefix: <library>/steamapps/compatdata/1716740/pfx.
        if (const auto documents = proton_documents(game); !documents.empty())
        {
            // Four steps up pass the user's folder, users and drive_c to reach pfx, so this
            // depends on the depth of the path proton_documents returns.
            add_prefix(documents.front().parent_path().parent_path().parent_path().parent_path(),
                       found);
        }
    }
    const char* home = std::getenv("HOME");
    // A WINEPREFIX that is set takes the place of ~/.wine; an empty one counts as unset.
    if (const char* given = std::getenv("WINEPREFIX"); given && *given)
    {
        add_prefix(file_path(given), found);
    }
    else if (home && *home)
    {
        add_prefix(file_path(home) / ".wine", found);
    }
    if (home && *home)
    {
        add_prefix(file_path(home) / ".config" / "steamtinkerlaunch" / "mo2" / "compatdata" / "pfx",
                   found);
    }
    return found;
}

// MO2 runs in a Wine prefix and writes Windows paths: each drive as the prefix's dosdevices say.
std::optional<fs::path> instance_path(const std::string& written, const fs::path& base,
                                      const fs::path& instance_folder)
{
    // The prefix is sought around the instance, not around `base`, which may lie outside it.
    return linux_path(written, base, prefix_around(instance_folder));
}
} // namespace versionlib
