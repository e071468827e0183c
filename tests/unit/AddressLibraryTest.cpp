#include "REL/AddressLibrary.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

namespace
{
using namespace REL::database;

std::vector<std::byte> bytes(std::initializer_list<unsigned> values)
{
    std::vector<std::byte> out;
    for (const auto value : values)
    {
        out.push_back(static_cast<std::byte>(value));
    }
    return out;
}

void append_u32(std::vector<std::byte>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        out.push_back(static_cast<std::byte>(value >> (8 * i)));
    }
}

// A header in the file's layout, followed by `entries`.
std::vector<std::byte> file(std::vector<std::byte> entries, std::uint32_t count,
                            std::uint32_t pointer_size = 8, std::string name = "lib",
                            std::uint32_t format = kFormat,
                            std::array<std::uint32_t, 4> version = {1, 10, 32, 0})
{
    std::vector<std::byte> out;
    append_u32(out, format);
    for (const auto part : version)
    {
        append_u32(out, part);
    }
    append_u32(out, static_cast<std::uint32_t>(name.size()));
    for (const char c : name)
    {
        out.push_back(static_cast<std::byte>(c));
    }
    append_u32(out, pointer_size);
    append_u32(out, count);
    out.insert(out.end(), entries.begin(), entries.end());
    return out;
}

const std::vector<std::byte> kWorkedExample =
    bytes({0x00, 0x64, 0,    0,    0,    0,    0,    0, 0, 0x00, 0x10, 0, 0, 0, 0, 0, 0, //
           0x92, 0x05,                                                                   //
           0x47, 0xE0, 0x93, 0x04, 0x00, 0x00, 0x20,                                     //
           0xE3, 0x03, 0x10, 0x00});

struct Decoded
{
    header_t header;
    read_result header_result;
    read_status result = read_status::ends_early;
    std::vector<entry_t> table;
};

Decoded decode(const std::vector<std::byte>& data)
{
    Decoded decoded;
    decoded.header_result = read_header(data, decoded.header);
    if (decoded.header_result.ok())
    {
        decoded.table.resize(decoded.header.address_count);
        decoded.result = unpack_entries(std::span(data).subspan(decoded.header_result.position),
                                        decoded.header, decoded.table)
                             .status;
    }
    return decoded;
}

TEST(AddressLibrary, DecodesTheWorkedExampleIntoASortedTable)
{
    auto decoded = decode(file(kWorkedExample, 4));
    ASSERT_EQ(decoded.result, read_status::ok);
    EXPECT_EQ(decoded.header.format, kFormat);
    EXPECT_EQ(decoded.header.version, REL::Version(1, 10, 32, 0));
    EXPECT_STREQ(decoded.header.name, "lib");
    EXPECT_EQ(decoded.header.pointer_size, 8u);
    EXPECT_EQ(decoded.table,
              (std::vector<entry_t>{{100, 4096}, {105, 4104}, {300000, 12296}, {299997, 128}}));

    sort_entries(decoded.table);
    EXPECT_EQ(decoded.table,
              (std::vector<entry_t>{{100, 4096}, {105, 4104}, {299997, 128}, {300000, 12296}}));
}

TEST(AddressLibrary, EveryCodeDecodesAgainstThePreviousValue)
{
    // Previous entry (1000, 0x5000); then one entry per code for id and offset alike.
    const auto start = bytes({0x77, 0xE8, 0x03, 0, 0, 0x00, 0x50, 0, 0});
    const struct
    {
        std::vector<std::byte> entry;
        entry_t expected;
    } cases[] = {
        {bytes({0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 0, 0, 0, 0}), {0x0807060504030201, 9}},
        {bytes({0x11}), {1001, 0x5001}},
        {bytes({0x22, 0xFF, 0xFF}), {1255, 0x50FF}},
        {bytes({0x33, 0xFF, 0xFF}), {745, 0x4F01}},
        {bytes({0x44, 0x00, 0x01, 0x00, 0x01}), {1256, 0x5100}},
        {bytes({0x55, 0xE8, 0x03, 0x00, 0x50}), {0, 0}},
        {bytes({0x66, 0x34, 0x12, 0x34, 0x12}), {0x1234, 0x1234}},
        {bytes({0x77, 0x78, 0x56, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12}), {0x12345678, 0x12345678}},
        // Wrapping: below zero and past the top both wrap modulo 2^64.
        {bytes({0x35, 0xE9, 0x03, 0xFF}), {~std::uint64_t{0}, 0x4F01}},
    };
    for (const auto& [entry, expected] : cases)
    {
        auto entries = start;
        entries.insert(entries.end(), entry.begin(), entry.end());
        const auto decoded = decode(file(entries, 2));
        ASSERT_EQ(decoded.result, read_status::ok);
        EXPECT_EQ(decoded.table[1], expected) << "type byte " << int(entry[0]);
    }
}

TEST(AddressLibrary, ScaledOffsetsDivideThePreviousOffsetAndMultiplyTheResult)
{
    // Offset 4100 is not a multiple of 8: 4100 / 8 = 512, + 1, * 8 = 4104.
    const auto decoded = decode(file(bytes({0x76, 0, 0, 0x04, 0x10, 0, 0, 0x91, 0x91}), 3));
    ASSERT_EQ(decoded.result, read_status::ok);
    EXPECT_EQ(decoded.table, (std::vector<entry_t>{{0, 4100}, {1, 4104}, {2, 4112}}));
}

TEST(AddressLibrary, RefusesIdentifierCodesAbove7AndScalingByZero)
{
    for (const unsigned type : {0x08u, 0x1Fu, 0x8Cu})
    {
        EXPECT_EQ(decode(file(bytes({0x11, type, 0, 0, 0, 0, 0, 0, 0, 0}), 2)).result,
                  read_status::unhandled_type)
            << type;
    }
    EXPECT_EQ(decode(file(bytes({0x11, 0x91}), 2, 0)).result, read_status::zero_pointer_size);
    // Unscaled entries need no pointer size.
    EXPECT_EQ(decode(file(bytes({0x11, 0x11}), 2, 0)).result, read_status::ok);
}

TEST(AddressLibrary, HeaderKeepsLowVersionBitsAndAtMost19NameBytes)
{
    const std::string long_name(300, 'n');
    const auto decoded = decode(file(bytes({0x11}), 1, 8, long_name, kFormat, {65537, 2, 3, 4}));
    EXPECT_EQ(decoded.header.version, REL::Version(1, 2, 3, 4));
    EXPECT_EQ(std::string(decoded.header.name), std::string(19, 'n'));
    // The whole name was skipped: the entry after it decodes.
    ASSERT_EQ(decoded.result, read_status::ok);
    EXPECT_EQ(decoded.table, (std::vector<entry_t>{{1, 1}}));

    const auto binary = decode(file({}, 0, 8, std::string("\0\xFF\n", 3)));
    EXPECT_EQ(binary.header.name[1], '\xFF');
}

TEST(AddressLibrary, AnotherFormatStopsTheHeaderRightAfterIt)
{
    for (const std::uint32_t format : {1u, 3u})
    {
        std::vector<std::byte> data;
        append_u32(data, format); // nothing follows
        header_t header;
        const auto result = read_header(data, header);
        EXPECT_EQ(result.status, read_status::unsupported_format);
        EXPECT_EQ(header.format, format);
    }
}

TEST(AddressLibrary, AFileThatEndsEarlySaysWhere)
{
    const auto whole = file(kWorkedExample, 4);
    for (const std::size_t length :
         {std::size_t{0}, std::size_t{3}, std::size_t{20}, std::size_t{34}, whole.size() - 1})
    {
        const std::vector<std::byte> cut(whole.begin(), whole.begin() + length);
        const auto decoded = decode(cut);
        EXPECT_TRUE(decoded.header_result.status == read_status::ends_early ||
                    decoded.result == read_status::ends_early)
            << length;
    }
}

TEST(AddressLibrary, FindEntryFindsExactIdsOnly)
{
    const std::vector<entry_t> table{{100, 1}, {105, 2}, {105, 3}, {299997, 4}};
    EXPECT_EQ(find_entry(table, 100), &table[0]);
    EXPECT_EQ(find_entry(table, 105), &table[1]);
    EXPECT_EQ(find_entry(table, 299997), &table[3]);
    for (const std::uint64_t missing : {0ull, 99ull, 101ull, 299998ull, ~0ull})
    {
        EXPECT_EQ(find_entry(table, missing), nullptr) << missing;
    }
    EXPECT_EQ(find_entry({}, 100), nullptr);
}

TEST(AddressLibrary, SortEntriesOrdersByUnsignedId)
{
    std::vector<entry_t> table{{~0ull, 1}, {5, 2}, {0, 3}, {1ull << 63, 4}};
    sort_entries(table);
    EXPECT_EQ(table, (std::vector<entry_t>{{0, 3}, {5, 2}, {1ull << 63, 4}, {~0ull, 1}}));
}

TEST(AddressLibrary, EncodeWritesTheShortestFormsThatDecodeBack)
{
    const std::vector<entry_t> entries{
        {100, 4096},        {101, 4104},      {102, 4112}, // 0x91 runs
        {102, 4112},        {90, 4000},       {70000, 3},  // repeats, steps back, jumps
        {~0ull, ~0ull - 7}, {5, 0x123456789}, {6, 1},
    };
    const auto encoded = encode_file(REL::Version(1, 2, 3, 4), 8, "lib", entries);
    const auto decoded = decode(encoded);
    ASSERT_EQ(decoded.result, read_status::ok);
    EXPECT_EQ(decoded.header.version, REL::Version(1, 2, 3, 4));
    EXPECT_EQ(decoded.table, entries);

    // The single type byte for id + 1 and offset + one pointer size.
    const auto header_size = file({}, 0).size();
    const auto run = encode_file({}, 8, "lib", std::vector<entry_t>{{7, 64}, {8, 72}, {9, 80}});
    ASSERT_EQ(run.size(), header_size + 3 + 1 + 1);
    EXPECT_EQ(run[run.size() - 1], std::byte{0x91});
    EXPECT_EQ(run[run.size() - 2], std::byte{0x91});

    const auto unscaled = encode_file({}, 0, "", std::vector<entry_t>{{1, 8}, {2, 16}});
    EXPECT_EQ(decode(unscaled).table, (std::vector<entry_t>{{1, 8}, {2, 16}}));
}
} // namespace
