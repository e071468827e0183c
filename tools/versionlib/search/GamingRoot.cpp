#include "search/GamingRoot.h"

#include "util/AsciiCase.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace versionlib
{
namespace
{
constexpr std::size_t kFieldsSize = 8; // "RGBX" and the field after it

// Whether `name` stays under the drive's root: no root or drive of its own, no part that is or
// may be taken for a step up or in place, no control character.
bool stays_under_root(std::u16string_view name)
{
    if (name.empty() || name.front() == u'\\' || name.front() == u'/' ||
        name.find(u':') != std::u16string_view::npos ||
        std::any_of(name.begin(), name.end(), [](char16_t unit) { return unit < 0x20; }))
    {
        return false;
    }
    for (std::size_t start = 0; start <= name.size();)
    {
        auto end = name.find_first_of(u"\\/", start);
        if (end == std::u16string_view::npos)
        {
            end = name.size();
        }
        // Windows drops a name's trailing dots and spaces, so that ". ." or "..." would be "..":
        // no part may end in either.
        const auto part = name.substr(start, end - start);
        if (part.empty() || part.back() == u'.' || part.back() == u' ')
        {
            return false;
        }
        start = end + 1;
    }
    return true;
}
} // namespace

std::optional<std::vector<std::u16string>> gaming_root_folders(std::span<const std::byte> bytes)
{
    if (bytes.size() < kFieldsSize || std::memcmp(bytes.data(), "RGBX", 4) != 0 ||
        (bytes.size() - kFieldsSize) % 2 != 0)
    {
        return std::nullopt;
    }
    std::vector<std::u16string> names;
    std::u16string name;
    for (std::size_t at = kFieldsSize; at < bytes.size(); at += 2)
    {
        const auto unit = static_cast<char16_t>(std::to_integer<unsigned>(bytes[at]) |
                                                (std::to_integer<unsigned>(bytes[at + 1]) << 8));
        if (unit != 0)
        {
            name += unit;
            continue;
        }
        if (stays_under_root(name))
        {
            names.push_back(std::move(name));
        }
        name.clear();
    }
    if (!name.empty())
    {
        return std::nullopt;
    }
    return names;
}

std::vector<std::filesystem::path> xbox_game_folders(const std::filesystem::path& root,
                                                     const std::vector<std::u16string>& named)
{
    std::vector<std::u16string> folders{u"XboxGames"};
    for (const auto& name : named)
    {
        if (std::none_of(folders.begin(), folders.end(),
                         [&](const std::u16string& known)
                         { return equal_but_for_ascii_case<char16_t>(known, name); }))
        {
            folders.push_back(name);
        }
    }
    std::vector<std::filesystem::path> places;
    for (const auto& folder : folders)
    {
        places.push_back(root / std::filesystem::path(folder).make_preferred() / "Starfield" /
                         "Content");
    }
    return places;
}
} // namespace versionlib
