#pragma once

#include "REL/Version.h"

#include <expected>
#include <string>

namespace REL
{
// The ProductVersion of block 040904B0 in a file's version resource, or why there is none.
std::expected<Version, std::string> read_product_version(const std::wstring& path);
} // namespace REL
