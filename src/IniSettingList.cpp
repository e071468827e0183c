#include "IniSettingList.h"

#include <algorithm>

namespace
{
// A-Z as a-z and every other byte as it is, whatever locale the game has set: the game's names
// are ASCII, and a locale's folding of other bytes would match names the game tells apart.
constexpr char ascii_lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_but_for_ascii_case(std::string_view left, std::string_view right)
{
    return left.size() == right.size() &&
           std::equal(left.begin(), left.end(), right.begin(),
                      [](char l, char r) { return ascii_lower(l) == ascii_lower(r); });
}
} // namespace

const game::Setting* GetSetting(const game::INISettingCollection* collection, std::string_view name)
{
    if (!collection)
    {
        return nullptr;
    }
    for (const auto* node = &collection->settings; node; node = node->next)
    {
        const auto* setting = node->item;
        if (setting && equal_but_for_ascii_case(setting->name ? setting->name : "", name))
        {
            return setting;
        }
    }
    return nullptr;
}

std::string setting_text(const game::Setting& setting)
{
    if (setting.value)
    {
        return setting.value;
    }
    return setting.alternateValue ? setting.alternateValue : "";
}
