#pragma once

#include <optional>
#include <string>
#include <string_view>

// UTF-8 <-> UTF-16 for the texts handed to Windows. Both give no result for empty input or a
// failed conversion; malformed input is replaced, not rejected.
std::optional<std::wstring> widen_utf8(std::string_view text);
std::optional<std::string> narrow_utf8(std::wstring_view text);
