#include "IniSettingList.h"

#include <algorithm>
#include <cctype>

namespace
{
std::string Lowered(std::string_view text)
{
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered;
}
} // namespace

const game::Setting* GetSetting(const game::INISettingCollection* collection, std::string_view name)
{
    if (!collection)
    {
        return nullptr;
    }
    const auto wanted = Lowered(name);
    for (const auto* node = &collection->settings; node; node = node->next)
    {
        const auto* setting = node->item;
        if (setting && Lowered(setting->name ? setting->name : "") == wanted)
        {
            return setting;
        }
    }
    return nullptr;
}

std::string SettingText(const game::Setting& setting)
{
    if (setting.value)
    {
        return setting.value;
    }
    return setting.alternateValue ? setting.alternateValue : "";
}
