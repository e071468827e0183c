#include "files/FileQueries.h"

#include "util/AsciiCase.h"

#include <algorithm>
#include <system_error>

namespace versionlib
{
namespace fs = std::filesystem;

bool same_name(const fs::path& left, const fs::path& right)
{
    return equal_but_for_ascii_case<char8_t>(left.filename().u8string(),
                                             right.filename().u8string());
}

bool is_file(const fs::path& path)
{
    std::error_code ignored;
    return fs::is_regular_file(path, ignored);
}

std::vector<fs::path> entries_of(const fs::path& folder)
{
    std::vector<fs::path> found;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error); !error && entry != fs::directory_iterator();
         entry.increment(error))
    {
        found.push_back(entry->path());
    }
    std::sort(found.begin(), found.end());
    return found;
}
} // namespace versionlib
