// Treats the input as Mod Organizer 2's ModOrganizer.ini and as a profile's modlist.txt, and
// checks the readers' answers: a text they refuse is refused at one of its lines; every section,
// key and value read is UTF-8, whatever the escapes made of it; every mod read has a name of one
// line. The sanitizers watch every read.
#include "mo2/Mo2Files.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace
{
// abort() makes libFuzzer keep the input as a crash artifact.
void check(bool holds, const char* property)
{
    if (!holds)
    {
        std::fprintf(stderr, "property violated: %s\n", property);
        std::abort();
    }
}

bool is_utf8(std::string_view text)
{
    for (std::size_t at = 0; at < text.size();)
    {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = lead < 0x80                   ? 1
                                   : lead >= 0xC2 && lead < 0xE0 ? 2
                                   : lead >= 0xE0 && lead < 0xF0 ? 3
                                   : lead >= 0xF0 && lead < 0xF5 ? 4
                                                                 : 0;
        if (length == 0 || at + length > text.size())
        {
            return false;
        }
        for (std::size_t next = 1; next < length; ++next)
        {
            if ((static_cast<unsigned char>(text[at + next]) & 0xC0) != 0x80)
            {
                return false;
            }
        }
        at += length;
    }
    return true;
}

std::size_t line_count(std::string_view text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto lines = line_count(text);

    const auto ini = versionlib::read_qt_ini(text);
    if (ini.fault)
    {
        check(ini.fault->line >= 1 && ini.fault->line <= lines, "an INI fault at one of its lines");
    }
    else
    {
        for (const auto& [section, keys] : ini.ini.sections)
        {
            check(is_utf8(section), "a section's name is UTF-8");
            for (const auto& [key, value] : keys)
            {
                check(is_utf8(key) && is_utf8(value), "a key and its value are UTF-8");
            }
        }
        const auto settings = versionlib::settings_of(ini.ini);
        check(!settings.profile.empty(), "a profile is named");
    }

    const auto list = versionlib::read_mod_list(text);
    if (list.fault)
    {
        check(list.fault->line >= 1 && list.fault->line <= lines,
              "a list fault at one of its lines");
    }
    for (const auto& mod : list.mods)
    {
        check(!mod.name.empty() && mod.name.find('\n') == std::string::npos,
              "a mod's name is one line");
        check(mod.separator == mod.name.ends_with("_separator"), "a separator by its name");
    }
    return 0;
}
