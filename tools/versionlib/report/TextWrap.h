#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace versionlib
{
// Text laid out for a console of a given width, Windows-free.

// When a console is not there to ask (a file, a pipe), the report takes this width.
inline constexpr std::size_t kColumnsWithoutConsole = 100;

// The columns a console gives UTF-8 `text`: East Asian wide and full-width characters two,
// combining marks none, every other character one (ambiguous ones too); a byte that is not
// UTF-8 one.
std::size_t display_width(std::string_view text);

// The width to lay the report out in: `columns_variable` (COLUMNS) when it holds a number of
// columns, else the console's, else kColumnsWithoutConsole.
std::size_t screen_columns(const char* columns_variable, std::optional<std::size_t> console);

// Each line of `text` that is wider than `columns`, broken at its spaces and between East
// Asian wide characters (not before their closing punctuation, not after the opening one)
// into lines no wider. A continuation is indented four columns more than its line, so that it
// stands under the line's text and never starts at column 0. None of `whole` (paths, quoted log
// lines) is broken inside: one wider than the room left goes on a line of its own. Lines as
// narrow as `columns` stay as they are.
std::string wrapped(std::string_view text, std::size_t columns,
                    std::span<const std::string> whole = {});
} // namespace versionlib
