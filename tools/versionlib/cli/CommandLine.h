#pragma once

#include "REL/Version.h"

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace versionlib
{
// The command line: every option listed once (kOptions), and the parser and the usage's lines
// that follow from that list.

// A command's arguments: its positional ones in order and the options it takes.
struct arguments
{
    std::vector<std::string_view> positional;
    std::optional<std::string_view> game_version;
    std::optional<std::string_view> pointer_size;
    std::optional<std::string_view> name;
    std::vector<std::string_view> ids;
    std::optional<std::string_view> documents;
    std::optional<std::string_view> mo2;
    bool json = false;
};

// The forms of the commands that take options, as the usage shows them; a set of them is a
// bitwise or.
using command_forms = unsigned;
inline constexpr command_forms kCheckGame = 1u << 0; // check [GAME-FOLDER]
inline constexpr command_forms kCheckFile = 1u << 1; // check FILE
inline constexpr command_forms kPack = 1u << 2;

// An option: its spelling, its value as the usage names it, where the parser puts it (one value,
// a list that "--option 1 2 3" fills too, or a flag that takes no value), the forms that take it,
// and those that need it. --lang, which every command takes before its own, is read apart
// (Versionlib.cpp).
struct option
{
    std::string_view spelling;
    std::string_view value;
    std::variant<std::optional<std::string_view> arguments::*,
                 std::vector<std::string_view> arguments::*, bool arguments::*>
        slot;
    command_forms taken_by;
    command_forms needed_by = 0;
};

// In the usage's order.
inline constexpr option kOptions[] = {
    {"--game-version", "A.B.C.D", &arguments::game_version, kCheckGame | kCheckFile | kPack, kPack},
    {"--pointer-size", "N", &arguments::pointer_size, kPack},
    {"--name", "TEXT", &arguments::name, kPack},
    {"--id", "N", &arguments::ids, kCheckGame | kCheckFile},
    {"--documents", "FOLDER", &arguments::documents, kCheckGame},
    {"--mo2", "FOLDER", &arguments::mo2, kCheckGame},
    {"--json", "", &arguments::json, kCheckGame | kCheckFile},
};

// The options a command takes: none, pack's, or check's (either form's).
enum class option_set : command_forms
{
    none = 0,
    pack = kPack,
    check = kCheckGame | kCheckFile,
};

// Options in the forms "--option VALUE" and "--option=VALUE", a flag (--json) alone; "--" ends
// them. An option the command does not take, one given twice, or one it needs and did not get
// fails the command.
arguments parse_arguments(std::string_view command, std::span<const std::string_view> args,
                          option_set allowed);

// The usage's lines of the commands with their options, from the versionlib of its first line
// (which follows "usage: " in the player's language) to versionlib --help; each line ends in a
// line break, and every line but the first starts `indent` columns in, under the first's.
std::string usage_lines(std::size_t indent);

// Fails the command unless it got exactly the positional arguments `names`.
void expect_positional(std::string_view command, const arguments& parsed,
                       std::initializer_list<std::string_view> names);

// --game-version when given; fails the command when it is not A.B.C.D.
std::optional<REL::Version> game_version_option(std::string_view command, const arguments& parsed);

// --game-version, which the command needs.
REL::Version require_game_version(std::string_view command, const arguments& parsed);
} // namespace versionlib
