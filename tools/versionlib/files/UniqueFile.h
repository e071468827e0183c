#pragma once

#include "util/UniqueHandle.h"

#include <cstdio>

namespace versionlib
{
namespace detail
{
inline void close_file(std::FILE* file) noexcept
{
    std::fclose(file);
}
} // namespace detail

// The owner of an open C file, as unique_any is of every Windows handle. Where the close's
// result matters, as after a write, release() it and close it there.
using unique_c_file = unique_any<std::FILE*, detail::close_file>;
} // namespace versionlib
