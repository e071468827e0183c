/*
 * Maps a Windows path to Linux through the drive links of a Wine prefix, which is found by
 * climbing from a folder inside it.
 */
#include "mo2/Mo2Paths.h"

#include "files/PerSystemFiles.h"
#include "files/WholeFiles.h"

#include "util/AsciiCase.h"

#include <algorithm>
#include <string>
#include <system_error>

namespace versionlib
{
namespace fs = std::filesystem;

fs::path prefix_around(const fs::path& folder)
{
    std::error_code error;
    // Made absolute and free of ".." first, so that each parent_path is a real step up. The climb
    // starts at the folder itself and stops before the root is tested.
    auto at = fs::absolute(folder, error).lexically_normal();
    while (!error && at.has_relative_path())
    {
        std::error_code ignored;
        if (fs::is_directory(at / "dosdevices", ignored))
        {
            return at;
        }
        at = at.parent_path();
    }
    return {};
}

std::optional<fs::path> linux_path(std::string_view written, const fs::path& base,
                                   const fs::path& prefix)
{
    std::string slashed(written);
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    const bool drive = slashed.size() >= 2 && slashed[1] == ':' && ascii_lower(slashed[0]) >= 'a' &&
                       ascii_lower(slashed[0]) <= 'z';
    if (!drive)
    {
        // Must come before the test for one slash, which a share's path would pass too.
        if (slashed.starts_with("//"))
        {
            return std::nullopt; // a network share
        }
        if (slashed.starts_with('/'))
        {
            return file_path(slashed); // a Linux path already, as Wine hands some on
        }
        return base / file_path(slashed).relative_path();
    }
    fs::path root;
    const char letter = ascii_lower(slashed[0]);
    if (!prefix.empty())
    {
        std::error_code error;
        // The braces make the two characters "c:"; parentheses would ask for 99 colons. For
        // "C:\Games\SF" the link's target becomes the root and "Games/SF" is looked up below it.
        const auto link = prefix / "dosdevices" / std::string{letter, ':'};
        root = fs::canonical(link, error);
        if (error)
        {
            return std::nullopt;
        }
    }
    else if (letter == 'z')
    {
        root = "/";
    }
    else
    {
        return std::nullopt;
    }
    // Wine finds each name whatever its case, as the game does.
    return find_in_folder(root, file_path(slashed.substr(2)).relative_path());
}
} // namespace versionlib
