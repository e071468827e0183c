#pragma once

#include "REL/LibraryFormat.h"
#include "REL/Version.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace REL::database
{
// A complete file in format kFormat with every entry in its shortest packed form.
std::vector<std::byte> encode_file(const Version& version, std::uint32_t pointer_size,
                                   std::string_view name, std::span<const entry_t> entries);
} // namespace REL::database
