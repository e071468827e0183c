#include "REL/EntryDecoder.h"

#include "LibraryBytes.h"
#include "fuzz/PlainCodes.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace library_bytes;

// The format's rules written out plainly, one entry after another, for the tests below to compare
// the decoder's paths with: a code's payload, little-endian, and what it does to the previous
// value.
std::vector<entry_t> plain_decode(std::span<const std::byte> entries, std::uint64_t pointer_size,
                                  std::size_t count)
{
    std::size_t at = 0;
    const auto take = [&](unsigned code, std::uint64_t previous)
    {
        std::uint64_t payload = 0;
        for (std::size_t k = 0; k < plain_codes::kPayloadSize[code]; ++k)
        {
            payload |= std::to_integer<std::uint64_t>(entries[at++]) << (8 * k);
        }
        return plain_codes::apply(code, previous, payload);
    };
    std::vector<entry_t> out;
    std::uint64_t id = 0;
    std::uint64_t offset = 0;
    for (std::size_t k = 0; k < count; ++k)
    {
        const auto type = std::to_integer<unsigned>(entries[at++]);
        id = take(type & 7, id);
        offset = (type & 0x80) != 0 ? take((type >> 4) & 7, offset / pointer_size) * pointer_size
                                    : take((type >> 4) & 7, offset);
        out.push_back({id, offset});
    }
    return out;
}

TEST(BulkDecoder, EveryBitOfEveryPayloadCountsInTheBulkPath)
{
    // Each pattern cut to a payload's width: all ones, the top bit alone, the top and bottom bits,
    // the bottom bit alone. A mask or a load one bit or one byte short changes at least one.
    constexpr std::uint64_t kPatterns[] = {~std::uint64_t{0}, std::uint64_t{1} << 63,
                                           std::uint64_t{1} << 63 | 1, 1};
    const auto payload = [](std::uint64_t pattern, unsigned code)
    {
        std::vector<std::byte> out;
        const auto width = plain_codes::kPayloadSize[code];
        if (width == 0)
        {
            return out;
        }
        // The top bit of the pattern stands for the payload's top bit.
        const auto value = width == 8 ? pattern
                                      : (pattern & ((std::uint64_t{1} << (8 * width - 1)) - 1)) |
                                            (pattern >> 63 << (8 * width - 1));
        for (std::size_t k = 0; k < width; ++k)
        {
            out.push_back(static_cast<std::byte>(value >> (8 * k)));
        }
        return out;
    };
    // Previous values near zero, where subtractions wrap, and near the top, where additions do.
    const struct
    {
        std::uint64_t id;
        std::uint64_t offset;
    } previous[] = {{0x10, 0x40}, {~std::uint64_t{0} - 0x10, ~std::uint64_t{0} - 0x3F}};
    constexpr std::size_t kBefore = 8;
    for (const std::uint32_t pointer_size : {4u, 8u})
    {
        for (const bool alternating : {false, true})
        {
            for (const auto& [id, offset] : previous)
            {
                for (const auto pattern : kPatterns)
                {
                    for (unsigned type = 0; type < 256; ++type)
                    {
                        if ((type & 0x08) != 0)
                        {
                            continue;
                        }
                        // Runs before and after the entry, so that the bulk path decodes it.
                        std::size_t first = 0;
                        auto entries = lead(alternating, first);
                        append(entries, absolute(id - kBefore, offset - kBefore * pointer_size));
                        append(entries, usual(kBefore));
                        entries.push_back(static_cast<std::byte>(type));
                        append(entries, payload(pattern, type & 7));
                        append(entries, payload(pattern, (type >> 4) & 7));
                        append(entries, usual(kLongRun));
                        const auto count = first + 1 + kBefore + 1 + kLongRun;
                        const auto decoded =
                            decode(file(entries, static_cast<std::uint32_t>(count), pointer_size));
                        ASSERT_EQ(decoded.result, read_status::ok);
                        const auto expected = plain_decode(entries, pointer_size, count);
                        const auto differs = std::mismatch(decoded.table.begin(),
                                                           decoded.table.end(), expected.begin());
                        ASSERT_TRUE(differs.first == decoded.table.end())
                            << "type 0x" << std::hex << type << ", pattern 0x" << pattern
                            << ", previous id 0x" << id << ", pointer size " << std::dec
                            << pointer_size << (alternating ? ", after runs" : "") << ": entry "
                            << differs.first - decoded.table.begin();
                    }
                }
            }
        }
    }
}
} // namespace
