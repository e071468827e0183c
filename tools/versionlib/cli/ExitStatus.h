#pragma once

namespace versionlib
{
// The exit statuses of versionlib.
inline constexpr int kVersionlibOk = 0;
inline constexpr int kVersionlibCheckFailed = 1; // check found problems, each on its own lines
inline constexpr int kVersionlibBadInput = 2;    // bad arguments or unreadable input, one line
} // namespace versionlib
