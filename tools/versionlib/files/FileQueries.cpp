/*
 * Answers simple file questions without raising file-system errors: is_file turns a failed lookup
 * into false, and entries_of returns whatever it had gathered before the listing failed.
 */
#include "files/FileQueries.h"

#include "files/WindowsNames.h"

#include <algorithm>
#include <system_error>

namespace versionlib
{
namespace fs = std::filesystem;

bool same_name(const fs::path& left, const fs::path& right)
{
    const auto key = [](const fs::path& path)
    {
        // The key is made from UTF-8 bytes, whatever encoding the path holds natively.
        const auto name = path.filename().u8string();
        return windows_name_key({reinterpret_cast<const char*>(name.data()), name.size()});
    };
    return key(left) == key(right);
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
    // Directory iteration promises no order, so sorting keeps results repeatable.
    std::sort(found.begin(), found.end());
    return found;
}
} // namespace versionlib
