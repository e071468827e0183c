#pragma once

#include "REL/ImageLayout.h"
#include "REL/Version.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace REL
{
// Why a file gives no version, in the same words from every reader of version resources.
inline constexpr std::string_view kNoVersionInformation = "it has no version information";
inline constexpr std::string_view kNoProductVersion =
    "its version information has no ProductVersion in block 040904B0";

// The version a file's version resource gives, or why it gives none. (A plain record: the
// portable code builds with compilers whose library lacks std::expected.)
struct version_reading
{
    std::optional<Version> version;
    std::string reason; // empty when there is a version

    friend bool operator==(const version_reading&, const version_reading&) = default;
};

// The version a ProductVersion value gives, or why it gives none.
version_reading product_version_of(std::u16string_view value);

// The ProductVersion of block 040904B0 in the version resource of a Windows executable, read from
// the file's own bytes as Windows reads it: the headers, the resource directory, resource type 16
// (RT_VERSION) with id 1 (VS_VERSION_INFO) in its first language, then
// \StringFileInfo\040904B0\ProductVersion, each name compared without regard to case. Only the
// headers and the pieces of the resource section on the way are read, each checked to lie
// within what the file holds: where one does not, the file has no version information, or none
// that holds the value.
version_reading read_version_resource(const file_bytes& read);

// The same for a file read whole.
version_reading read_version_resource(std::span<const std::byte> file);
} // namespace REL
