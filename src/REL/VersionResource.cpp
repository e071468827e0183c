#include "REL/VersionResource.h"

#include "REL/ImageLayout.h"
#include "util/AsciiCase.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>

namespace REL
{
namespace
{
// UTF-8 as Windows converts UTF-16 for a message: a lone surrogate becomes U+FFFD.
std::string utf8_of(std::u16string_view text)
{
    std::string out;
    const auto put = [&out](char32_t c)
    {
        if (c < 0x80)
        {
            out += static_cast<char>(c);
        }
        else if (c < 0x800)
        {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        else
        {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    };
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char32_t unit = text[i];
        const bool high = unit >= 0xD800 && unit < 0xDC00;
        const bool low = unit >= 0xDC00 && unit < 0xE000;
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
        {
            put(0x10000 + ((unit - 0xD800) << 10) + (text[++i] - 0xDC00));
        }
        else
        {
            put(high || low ? 0xFFFD : unit);
        }
    }
    return out;
}

// A little-endian number at `at`, which the caller has checked to lie in `bytes`.
template <class T>
T le(std::span<const std::byte> bytes, std::size_t at)
{
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
    {
        value |= static_cast<T>(static_cast<T>(bytes[at + i]) << (8 * i));
    }
    return value;
}

constexpr std::uint32_t kVersionType = 16; // RT_VERSION
constexpr std::uint32_t kVersionId = 1;    // VS_VERSION_INFO
constexpr std::uint32_t kSubdirectory = 0x80000000;
constexpr std::size_t kMaxVersionBlock = 0xFFFF; // what a 16-bit length can span

using bytes = std::vector<std::byte>;

// The file, each read giving all that was asked or nothing.
class file_reader
{
  public:
    explicit file_reader(const file_bytes& read) : read_(read) {}

    const file_bytes& source() const { return read_; }

    std::optional<bytes> at(std::uint64_t offset, std::size_t size) const
    {
        auto got = read_(offset, size);
        if (got.size() != size)
        {
            return std::nullopt;
        }
        return got;
    }

  private:
    const file_bytes& read_;
};

// The section that holds the resource directory: addresses in the image to bytes of the file,
// within the section's bytes in the file.
struct section
{
    std::uint32_t virtual_address;
    std::uint32_t raw_size;
    std::uint32_t raw_offset;

    std::optional<bytes> at(const file_reader& file, std::uint64_t address, std::size_t size) const
    {
        if (!range_holds(virtual_address, raw_size, address, size))
        {
            return std::nullopt;
        }
        return file.at(std::uint64_t{raw_offset} + (address - virtual_address), size);
    }

    // `size` bytes from `address`, which the section's bytes must hold: those of them that the
    // section's bytes hold, which the file must hold, and zeros after them.
    std::optional<bytes> padded(const file_reader& file, std::uint64_t address,
                                std::size_t size) const
    {
        if (!range_holds(virtual_address, raw_size, address, 1))
        {
            return std::nullopt;
        }
        const auto held =
            std::min<std::uint64_t>(size, virtual_address + std::uint64_t{raw_size} - address);
        auto got = file.at(std::uint64_t{raw_offset} + (address - virtual_address),
                           static_cast<std::size_t>(held));
        if (got)
        {
            got->resize(size);
        }
        return got;
    }
};

struct resource_directory
{
    section holder;
    std::uint32_t address;
};

// The resource directory from the headers, and the section whose file bytes hold it (the first
// one whose bytes span its address, as the loader finds it).
std::optional<resource_directory> find_resource_directory(const file_bytes& read)
{
    const auto headers = read_image_headers(read);
    if (!headers)
    {
        return std::nullopt;
    }
    const auto directory = headers->data_directory(kResourceDirectory);
    if (!directory || directory->virtual_address == 0)
    {
        return std::nullopt;
    }
    const auto address = directory->virtual_address;
    for (const auto& candidate : headers->sections)
    {
        if (range_holds(candidate.virtual_address, candidate.raw_size, address, 1))
        {
            return resource_directory{
                {candidate.virtual_address, candidate.raw_size, candidate.raw_offset}, address};
        }
    }
    return std::nullopt;
}

// The OffsetToData of the entry for `id` among the id entries of the directory at `offset`, or
// of its first entry when `id` is none.
std::optional<std::uint32_t> find_entry(const file_reader& file, const resource_directory& root,
                                        std::uint32_t offset, std::optional<std::uint32_t> id)
{
    constexpr std::size_t kHeaderSize = 16;
    constexpr std::size_t kEntrySize = 8;
    const auto at = std::uint64_t{root.address} + offset;
    const auto header = root.holder.at(file, at, kHeaderSize);
    if (!header)
    {
        return std::nullopt;
    }
    const std::size_t named = le<std::uint16_t>(*header, 12);
    const std::size_t ids = le<std::uint16_t>(*header, 14);
    const auto first = id ? named : 0;
    const auto count = id ? ids : std::min<std::size_t>(named + ids, 1);
    const auto entries =
        root.holder.at(file, at + kHeaderSize + kEntrySize * first, kEntrySize * count);
    if (!entries)
    {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < count; ++i)
    {
        if (!id || le<std::uint32_t>(*entries, kEntrySize * i) == *id)
        {
            return le<std::uint32_t>(*entries, kEntrySize * i + 4);
        }
    }
    return std::nullopt;
}

// The bytes of the version resource, VS_VERSIONINFO and what follows it.
std::optional<bytes> find_version_block(const file_reader& file)
{
    const auto root = find_resource_directory(file.source());
    if (!root)
    {
        return std::nullopt;
    }
    const auto type = find_entry(file, *root, 0, kVersionType);
    if (!type || !(*type & kSubdirectory))
    {
        return std::nullopt;
    }
    const auto name = find_entry(file, *root, *type & ~kSubdirectory, kVersionId);
    if (!name || !(*name & kSubdirectory))
    {
        return std::nullopt;
    }
    const auto language = find_entry(file, *root, *name & ~kSubdirectory, std::nullopt);
    if (!language || (*language & kSubdirectory))
    {
        return std::nullopt;
    }
    const auto data = root->holder.at(file, std::uint64_t{root->address} + *language, 16);
    if (!data)
    {
        return std::nullopt;
    }
    // As Windows' version library reads it (measured under Wine): the size as the entry gives it,
    // however far past the section's bytes or past 0xFFFF, the bytes the section holds of it and
    // zeros after them. Only the first 0xFFFF can hold the tree, whose length is 16 bits.
    const auto size = std::min<std::size_t>(le<std::uint32_t>(*data, 4), kMaxVersionBlock);
    return root->holder.padded(file, le<std::uint32_t>(*data, 0), size);
}

// One node of the version tree: wLength, wValueLength, wType, the key and its terminator, the
// value and the children, each of the last two starting on a 4-byte boundary of the block.
struct version_node
{
    std::size_t start;
    std::size_t end;
    std::u16string key;
    std::size_t value_at;
    std::size_t value_length; // wValueLength
    std::size_t children_at;
};

constexpr std::size_t align4(std::size_t at)
{
    return (at + 3) & ~std::size_t{3};
}

// The node at `start`, which must end by `limit`.
std::optional<version_node> node_at(std::span<const std::byte> block, std::size_t start,
                                    std::size_t limit)
{
    constexpr std::size_t kHeaderSize = 6;
    if (start > limit || limit - start < kHeaderSize)
    {
        return std::nullopt;
    }
    const std::size_t length = le<std::uint16_t>(block, start);
    if (length < kHeaderSize || length > limit - start)
    {
        return std::nullopt;
    }
    version_node node{start, start + length, {}, 0, le<std::uint16_t>(block, start + 2), 0};
    std::size_t at = start + kHeaderSize;
    for (;; at += 2)
    {
        if (node.end - at < 2)
        {
            return std::nullopt;
        }
        const auto unit = le<std::uint16_t>(block, at);
        if (unit == 0)
        {
            break;
        }
        node.key += static_cast<char16_t>(unit);
    }
    node.value_at = align4(at + 2);
    const bool text = le<std::uint16_t>(block, start + 4) != 0;
    node.children_at = align4(node.value_at + node.value_length * (text ? 2 : 1));
    return node;
}

bool same_key(std::u16string_view left, std::u16string_view right)
{
    return equal_but_for_ascii_case(left, right);
}

// The first child of `parent` named `key`, looked for as far as the children can be read.
std::optional<version_node> find_child(std::span<const std::byte> block, const version_node& parent,
                                       std::u16string_view key)
{
    for (auto at = parent.children_at; at < parent.end;)
    {
        const auto child = node_at(block, at, parent.end);
        if (!child)
        {
            return std::nullopt;
        }
        if (same_key(child->key, key))
        {
            return child;
        }
        at = align4(child->end);
    }
    return std::nullopt;
}

std::optional<std::u16string> find_product_version(std::span<const std::byte> block)
{
    auto node = node_at(block, 0, block.size());
    for (const auto key : {u"StringFileInfo", u"040904B0", u"ProductVersion"})
    {
        if (!node)
        {
            return std::nullopt;
        }
        node = find_child(block, *node, key);
    }
    // The value's length in characters, as VerQueryValueW reports it, within the node.
    if (!node || node->value_at > node->end ||
        (node->end - node->value_at) / 2 < node->value_length)
    {
        return std::nullopt;
    }
    std::u16string value;
    for (std::size_t i = 0; i < node->value_length; ++i)
    {
        value += static_cast<char16_t>(le<std::uint16_t>(block, node->value_at + 2 * i));
    }
    return value;
}
} // namespace

version_reading product_version_of(std::u16string_view value)
{
    if (auto version = parse_version_text(value))
    {
        return {*version, {}};
    }
    // The text as written, without the terminator that resource compilers count in its length.
    const auto text = value.substr(0, value.find_last_not_of(u'\0') + 1);
    return {std::nullopt, fmt::format("its ProductVersion \"{}\" is not a version", utf8_of(text))};
}

version_reading read_version_resource(const file_bytes& read)
{
    const file_reader file(read);
    const auto block = find_version_block(file);
    if (!block)
    {
        return {std::nullopt, std::string(kNoVersionInformation)};
    }
    const auto value = find_product_version(*block);
    if (!value)
    {
        return {std::nullopt, std::string(kNoProductVersion)};
    }
    return product_version_of(*value);
}

version_reading read_version_resource(std::span<const std::byte> file)
{
    return read_version_resource(bytes_of(file));
}
} // namespace REL
