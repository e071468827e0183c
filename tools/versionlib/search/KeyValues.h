#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace versionlib
{
// Valve's KeyValues text, in which Steam keeps its list of libraries (libraryfolders.vdf):
// entries of a key and either a text value or a block of entries in braces. Keys and values are
// quoted, or single words; inside quotes \\ stands for a backslash and \" for a quote, and any
// other backslash for itself. Whitespace of any kind separates them, "//" starts a comment to
// the end of the line, and a condition in brackets ([$WIN32]) is skipped.

struct key_value
{
    std::string key;
    std::string value; // empty for a block
    std::vector<key_value> block;
    bool is_block = false;
};

// Why a text is not KeyValues.
enum class key_values_fault
{
    unterminated_quote, // the text ends inside a quoted key or value
    unterminated_block, // the text ends before a block's closing brace
    missing_value,      // a key is the text's last word
    unexpected_open,    // a block where a key was expected
    unexpected_close,   // a closing brace that closes no block
    too_deep,           // blocks nested deeper than any Steam writes
    no_library_list,    // KeyValues, but without the "libraryfolders" block
};

struct key_values_error
{
    key_values_fault fault;
    std::size_t line; // from 1
};

struct parsed_key_values
{
    std::vector<key_value> entries;
    std::optional<key_values_error> error; // when set, `entries` is empty
};

parsed_key_values parse_key_values(std::string_view text);

// A Steam library as libraryfolders.vdf lists it: its folder, as written, and whether Steam lists
// the app in it, unknown when the entry has no "apps" block (as in files of older Steam
// versions, which list the folders alone).
struct steam_library
{
    std::string path;
    std::optional<bool> holds_app;
};

// The libraries that a parsed libraryfolders.vdf lists, in its order, and whether each holds
// `app`; keys are compared without regard to case. Without a "libraryfolders" block the error
// is no_library_list.
struct listed_libraries
{
    std::vector<steam_library> libraries;
    std::optional<key_values_error> error;
};

listed_libraries steam_libraries(std::string_view text, std::string_view app);
} // namespace versionlib
