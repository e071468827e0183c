#pragma once

#include "REL/VersionResource.h"
#include "support/PeImage.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// A whole 64-bit Windows executable file with a resource section, laid out by hand as a resource
// compiler and a linker lay it out, so that a reader of version resources is checked against the
// format and not against itself.
namespace pe_image
{
namespace detail
{
template <class T>
void put(std::vector<std::byte>& bytes, std::size_t at, T value)
{
    std::memcpy(&bytes[at], &value, sizeof value);
}

template <class T>
T get(const std::vector<std::byte>& bytes, std::size_t at)
{
    T value;
    std::memcpy(&value, &bytes[at], sizeof value);
    return value;
}
} // namespace detail

// Where the section's pieces lie in the file: the NT headers, and in the optional header the
// magic, the count of data directories and the resource directory's address and size.
inline constexpr std::size_t kNtHeaders = 0x80;
inline constexpr std::size_t kOptionalHeader = kNtHeaders + 24;
inline constexpr std::size_t kDirectoryCount = kOptionalHeader + 108;
inline constexpr std::size_t kResourceDirectory = kOptionalHeader + 112 + 16;
inline constexpr std::uint32_t kFileAlignment = 0x200;

// The file offset of the header of section `index`, in an image with an optional header of 240
// bytes, and there of SizeOfRawData and PointerToRawData.
constexpr std::size_t section_header(std::size_t index)
{
    return kOptionalHeader + 240 + 40 * index;
}
inline constexpr std::size_t kRawSize = 16;
inline constexpr std::size_t kRawOffset = 20;

// `image`, headers from make_image with an optional header of 240 bytes, made a whole PE32+ file
// with `raw` as the bytes of section `index`, after the headers on the next file-alignment
// boundary, and the resource directory at that section's start.
inline std::vector<std::byte> with_resource_section(std::vector<std::byte> image, std::size_t index,
                                                    const std::vector<std::byte>& raw)
{
    using detail::put;
    put(image, kOptionalHeader, std::uint16_t{0x20B});
    put(image, kDirectoryCount, std::uint32_t{16});
    const auto address = detail::get<std::uint32_t>(image, section_header(index) + 12);
    put(image, kResourceDirectory, address);
    put(image, kResourceDirectory + 4, static_cast<std::uint32_t>(raw.size()));
    const auto offset = (image.size() + kFileAlignment - 1) / kFileAlignment * kFileAlignment;
    put(image, section_header(index) + kRawSize, static_cast<std::uint32_t>(raw.size()));
    put(image, section_header(index) + kRawOffset, static_cast<std::uint32_t>(offset));
    image.resize(offset);
    image.insert(image.end(), raw.begin(), raw.end());
    return image;
}

// A resource section's pieces, from its start: the directories of types, ids and languages of
// one entry each, the data entry, and the resource's bytes.
namespace resource_layout
{
inline constexpr std::size_t kTypeEntry = 16;
inline constexpr std::size_t kIdDirectory = 24;
inline constexpr std::size_t kIdEntry = kIdDirectory + 16;
inline constexpr std::size_t kLanguageDirectory = 48;
inline constexpr std::size_t kLanguageEntry = kLanguageDirectory + 16;
inline constexpr std::size_t kDataEntry = 72;
inline constexpr std::size_t kData = 88;
} // namespace resource_layout

inline constexpr std::uint32_t kVersionType = 16; // RT_VERSION
inline constexpr std::uint32_t kSubdirectory = 0x80000000;

// The bytes of a resource section at `address` that holds one resource, `data`, of type `type`
// and id `id` in `language`.
inline std::vector<std::byte> resource_section(std::uint32_t address,
                                               const std::vector<std::byte>& data,
                                               std::uint32_t type = kVersionType,
                                               std::uint32_t id = 1,
                                               std::uint32_t language = 0x0409)
{
    using namespace resource_layout;
    using detail::put;
    std::vector<std::byte> bytes(kData + data.size());
    if (!data.empty())
    {
        std::memcpy(&bytes[kData], data.data(), data.size());
    }
    const auto directory = [&](std::size_t at, std::uint32_t name, std::uint32_t target)
    {
        put(bytes, at + 14, std::uint16_t{1}); // one id entry
        put(bytes, at + 16, name);
        put(bytes, at + 20, target);
    };
    directory(0, type, kSubdirectory | kIdDirectory);
    directory(kIdDirectory, id, kSubdirectory | kLanguageDirectory);
    directory(kLanguageDirectory, language, kDataEntry);
    put(bytes, kDataEntry, static_cast<std::uint32_t>(address + kData));
    put(bytes, kDataEntry + 4, static_cast<std::uint32_t>(data.size()));
    return bytes;
}

// A node of a version resource: its key, its value (text in UTF-16, or bytes) and its children.
struct version_node
{
    std::u16string key;
    std::vector<std::byte> value = {};
    bool text = false;
    std::vector<version_node> children = {};
};

inline std::vector<std::byte> utf16(std::u16string_view text)
{
    std::vector<std::byte> out;
    for (const char16_t unit : text)
    {
        out.push_back(static_cast<std::byte>(unit & 0xFF));
        out.push_back(static_cast<std::byte>(unit >> 8));
    }
    return out;
}

// The node as a resource compiler writes it: wLength, wValueLength (characters for a text,
// bytes otherwise), wType, the key with its terminator, then the value and each child on a
// 4-byte boundary.
inline std::vector<std::byte> encode(const version_node& node)
{
    std::vector<std::byte> out(6);
    const auto align = [&out]
    {
        out.resize((out.size() + 3) & ~std::size_t{3});
    };
    const auto key = utf16(node.key + u'\0');
    out.insert(out.end(), key.begin(), key.end());
    align();
    out.insert(out.end(), node.value.begin(), node.value.end());
    for (const auto& child : node.children)
    {
        align();
        const auto bytes = encode(child);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    detail::put(out, 0, static_cast<std::uint16_t>(out.size()));
    detail::put(out, 2,
                static_cast<std::uint16_t>(node.text ? node.value.size() / 2 : node.value.size()));
    detail::put(out, 4, std::uint16_t{node.text});
    return out;
}

// A text value and its terminator, counted in its length as resource compilers count it.
inline version_node text_value(std::u16string key, std::u16string_view text)
{
    return {std::move(key), utf16(std::u16string(text) + u'\0'), true};
}

inline version_node block(std::u16string key, std::vector<version_node> children)
{
    return {std::move(key), {}, true, std::move(children)};
}

// VS_VERSIONINFO with its fixed record, and the string table `strings` named `table`.
inline version_node version_info(std::vector<version_node> strings,
                                 std::u16string table = u"040904B0")
{
    std::vector<std::byte> fixed(52);
    detail::put(fixed, 0, std::uint32_t{0xFEEF04BD});
    std::vector<std::byte> translation(4);
    detail::put(translation, 0, std::uint32_t{0x04B00409});
    return {u"VS_VERSION_INFO",
            fixed,
            false,
            {block(u"StringFileInfo", {block(std::move(table), std::move(strings))}),
             block(u"VarFileInfo", {{u"Translation", translation}})}};
}

// The game's executable with `version` as its ProductVersion.
inline version_node game_version_info(std::u16string_view version)
{
    return version_info({text_value(u"FileDescription", u"Starfield"),
                         text_value(u"FileVersion", version),
                         text_value(u"ProductVersion", version)});
}

// A whole executable: code, read-only and writable data, and a resource section holding
// `resources`, or none when it is empty. Its headers are those of make_image, with SizeOfImage
// 0x5000.
inline constexpr std::uint32_t kResourceAddress = 0x4000;
inline constexpr std::size_t kResourceSection = 3;
inline std::vector<std::byte> make_executable(const std::vector<std::byte>& resources,
                                              std::uint32_t resources_size = 0x1000)
{
    auto sections =
        std::vector<SectionHeader>{{".text", 0x1000, 0x2000, kCode | kExecute | kRead},
                                   {".rdata", 0x3000, 0x400, kInitializedData | kRead},
                                   {".data", 0x3400, 0x400, kInitializedData | kRead | kWrite}};
    if (resources.empty())
    {
        auto image = make_image(sections, 240, 0x5000);
        detail::put(image, kOptionalHeader, std::uint16_t{0x20B});
        detail::put(image, kDirectoryCount, std::uint32_t{16});
        return image;
    }
    sections.push_back({".rsrc", kResourceAddress, resources_size, kInitializedData | kRead});
    const auto image_size = kResourceAddress + ((resources_size + 0xFFF) & ~std::uint32_t{0xFFF});
    return with_resource_section(make_image(sections, 240, image_size), kResourceSection,
                                 resources);
}

// The game's executable whose version resource's data entry says `size` bytes, its tree followed
// by `padding` zero bytes in the section; by default the size of the tree and the padding.
inline std::vector<std::byte> executable_with_data_size(std::optional<std::uint32_t> size,
                                                        std::size_t padding)
{
    auto data = encode(game_version_info(u"1.10.32.0"));
    data.resize(data.size() + padding);
    auto resources = resource_section(kResourceAddress, data);
    if (size)
    {
        detail::put(resources, resource_layout::kDataEntry + 4, *size);
    }
    return make_executable(resources, static_cast<std::uint32_t>(resources.size()));
}

// Data entries of other sizes than their trees', which Windows' reader reads all the same: the
// bytes the file holds, whatever the size says beyond them.
struct sized_data_case
{
    const char* what;
    std::optional<std::uint32_t> size;
    std::size_t padding;
};
inline constexpr sized_data_case kSizedData[] = {
    {"a size past the section's bytes", 0x1000, 0},
    {"a size of 0x10000, the tree alone held", 0x10000, 0},
    {"a size past 0xFFFF, all of it held", std::nullopt, 0x10100},
    {"a size past 0xFFFF, 0x8000 held", 0x20000, 0x8000},
    {"a size of 16 MiB, the tree alone held", 0x1000000, 0},
};

// The executable with `info` as its version resource.
inline std::vector<std::byte> executable_with_version(const version_node& info)
{
    return make_executable(resource_section(kResourceAddress, encode(info)));
}
} // namespace pe_image

namespace REL
{
// A reading as a failed expectation shows it.
inline void PrintTo(const version_reading& reading, std::ostream* out)
{
    if (reading.version)
    {
        *out << reading.version->text(".");
    }
    else
    {
        *out << "no version: " << reading.reason;
    }
}
} // namespace REL
