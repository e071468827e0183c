#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace versionlib
{
// Mod Organizer 2's own files as it writes them, from their text: an instance's
// ModOrganizer.ini, in Qt's INI form, and a profile's modlist.txt. Windows-free, and free of the
// file system: the fuzzer reads any text with them.

// What is wrong with a file, at its line (1 for the first).
enum class text_fault_kind
{
    not_utf8,
    section_not_closed, // "[General" without its "]"
    not_a_key,          // neither a [section] nor key=value
    quote_not_closed,
    no_mark, // a list's line that starts with none of + - * #
    no_name, // a mark without a mod's name after it
};

struct text_fault
{
    std::size_t line;
    text_fault_kind kind;
};

// The keys of each [section], section and key names decoded (%XX, %UXXXX), the values unquoted
// and unescaped (\\, \", \xHHHH and the letter escapes), @ByteArray(...) unwrapped, in UTF-8.
struct qt_ini
{
    std::map<std::string, std::map<std::string, std::string>> sections;

    // The value of `key` in `section`, names compared without regard to the case of A-Z.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
};

struct qt_ini_result
{
    qt_ini ini;
    std::optional<text_fault> fault;
};

qt_ini_result read_qt_ini(std::string_view text);

// One line of a profile's modlist.txt, in the file's order: the first has the highest priority.
struct mod_entry
{
    enum class state
    {
        enabled,  // +
        disabled, // -
        foreign,  // *: a game's own or another's entry, no folder of the mods folder
    };
    std::string name;
    state is;
    // A name ending in "_separator": a heading of MO2's list, never a mod.
    bool separator = false;
};

struct mod_list_result
{
    std::vector<mod_entry> mods;
    std::optional<text_fault> fault;
};

mod_list_result read_mod_list(std::string_view text);

// The folders of an instance as its ModOrganizer.ini names them, each path as written there,
// %BASE_DIR% replaced by the base; the defaults where it names none.
struct instance_settings
{
    std::optional<std::string> game_name = {};
    std::optional<std::string> game_path = {};
    std::string profile = "Default";
    std::string base = {}; // empty: the instance's folder
    std::string mods = {}; // relative ones lie under the base
    std::string profiles = {};
    std::string overwrite = {};
};

instance_settings settings_of(const qt_ini& ini);

} // namespace versionlib
