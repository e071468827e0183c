/*
 * Finds the Documents folder through the Proton or Wine prefix the game runs in. A game in a Steam
 * library is settled by proton_documents() alone, and Wine's prefix is tried only when that gives
 * nothing. Either way the result has a game folder or the reason why it has none.
 */
#include "search/PlayerDocuments.h"

#include "files/WholeFiles.h"
#include "language/Translate.h"

#include <cstdlib>
#include <system_error>

namespace versionlib
{
namespace fs = std::filesystem;

namespace
{
// The user's folder in a Wine prefix: the one named as the user, else the only one but Public.
std::optional<fs::path> wine_user_documents(const fs::path& prefix)
{
    const auto users = prefix / "drive_c" / "users";
    // USER decides only if the prefix has a folder of that name; otherwise the folders are
    // searched.
    if (const char* user = std::getenv("USER"); user && *user)
    {
        std::error_code error;
        if (fs::is_directory(users / user, error))
        {
            return users / user / "Documents";
        }
    }
    std::optional<fs::path> only;
    std::error_code error;
    for (fs::directory_iterator entry(users, error); !error && entry != fs::directory_iterator();
         entry.increment(error))
    {
        if (entry->path().filename() == "Public" || !entry->is_directory(error))
        {
            continue;
        }
        // A second candidate makes the choice a guess, so there is none: Public and ann give ann's
        // Documents, but Public, ann and bob give nothing.
        if (only)
        {
            return std::nullopt;
        }
        only = entry->path() / "Documents";
    }
    return only;
}
} // namespace

documents_folders documents_for(const fs::path& game_folder)
{
    documents_folders found;
    auto proton = proton_documents(game_folder);
    if (!proton.empty())
    {
        std::error_code error;
        if (fs::is_directory(proton.front(), error))
        {
            found.game = proton.front();
        }
        else
        {
            found.unknown = say("the game's Proton prefix, {}, is not there yet: start the game "
                                "once from Steam",
                                path_text(proton.front()));
        }
        // Filled even when the game's own prefix is missing, so logs in the other prefixes can
        // still be found.
        found.others.assign(proton.begin() + 1, proton.end());
        return found;
    }
    fs::path prefix;
    if (const char* given = std::getenv("WINEPREFIX"); given && *given)
    {
        prefix = file_path(given);
    }
    else if (const char* home = std::getenv("HOME"); home && *home)
    {
        prefix = file_path(home) / ".wine";
    }
    // The prefix is empty when WINEPREFIX and HOME are both unset or empty.
    found.game = prefix.empty() ? std::nullopt : wine_user_documents(prefix);
    if (!found.game)
    {
        found.unknown = say("the game is in no Steam library and no Wine prefix was found: give "
                            "the Documents folder with --documents");
    }
    return found;
}
} // namespace versionlib
