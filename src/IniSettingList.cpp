#include "IniSettingList.h"

#include "util/AsciiCase.h"

const game::Setting* GetSetting(const game::INISettingCollection* collection, std::string_view name)
{
    if (!collection)
    {
        return nullptr;
    }
    for (const auto* node = &collection->settings; node; node = node->next)
    {
        const auto* setting = node->item;
        // The game's names are ASCII: a locale's folding of other bytes would match names the
        // game tells apart.
        if (setting &&
            equal_but_for_ascii_case(std::string_view(setting->name ? setting->name : ""), name))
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
