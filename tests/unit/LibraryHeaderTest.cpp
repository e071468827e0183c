/*
 * Feeds headers built in memory to the reader and checks what it keeps, where it stops and what it
 * reports. Complete files go through decode, which also yields the entries; cut or foreign ones go
 * straight to read_header, whose result carries a status, a field and a position.
 */
#include "REL/LibraryHeader.h"

#include "LibraryBytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace library_bytes;

TEST(LibraryHeader, HeaderKeepsLowVersionBitsAndAtMost19NameBytes)
{
    const std::string long_name(300, 'n');
    // 65537 is 0x10001, so its low 16 bits give version part 1.
    const auto decoded = decode(file(bytes({0x11}), 1, 8, long_name, kFormat, {65537, 2, 3, 4}));
    EXPECT_EQ(decoded.header.version, REL::Version(1, 2, 3, 4));
    EXPECT_EQ(std::string(decoded.header.name), std::string(19, 'n'));
    // The whole name was skipped: the entry after it decodes.
    ASSERT_EQ(decoded.result, read_status::ok);
    // Had only the 19 kept bytes been skipped, the remaining 'n' bytes would be read as the
    // pointer size and count.
    EXPECT_EQ(decoded.table, (std::vector<entry_t>{{1, 1}}));

    // The explicit length 3 keeps the bytes after the leading zero in the string.
    const auto binary = decode(file({}, 0, 8, std::string("\0\xFF\n", 3)));
    EXPECT_EQ(binary.header.name[1], '\xFF');
}

TEST(LibraryHeader, AnotherFormatStopsTheHeaderRightAfterIt)
{
    for (const std::uint32_t format : {1u, 3u})
    {
        std::vector<std::byte> data;
        append_u32(data, format); // nothing follows
        header_t header;
        // Reading on past the format would give ends_early here, not unsupported_format.
        const auto result = read_header(data, header);
        EXPECT_EQ(result.status, read_status::unsupported_format);
        EXPECT_EQ(header.format, format);
    }
}

TEST(LibraryHeader, AHeaderThatEndsEarlyNamesTheFieldAndWhereItBegins)
{
    // Format 0-3, version 4-19, name length 20-23, the name "lib" 24-26, pointer size 27-30,
    // address count 31-34.
    const auto whole = file({}, 0);
    // Each field is cut twice, before its first byte and before its last: length 23 leaves three
    // of the name length's four bytes, yet the position stays 20.
    const struct
    {
        std::size_t length;
        file_field field;
        std::size_t position;
    } cases[] = {
        {0, file_field::format, 0},          {3, file_field::format, 0},
        {4, file_field::version, 4},         {19, file_field::version, 4},
        {20, file_field::name_length, 20},   {23, file_field::name_length, 20},
        {24, file_field::name, 24},          {26, file_field::name, 24},
        {27, file_field::pointer_size, 27},  {30, file_field::pointer_size, 27},
        {31, file_field::address_count, 31}, {34, file_field::address_count, 31},
    };
    for (const auto& [length, field, position] : cases)
    {
        const std::vector<std::byte> cut(whole.begin(), whole.begin() + length);
        header_t header;
        const auto result = read_header(cut, header);
        EXPECT_EQ(result.status, read_status::ends_early) << length;
        EXPECT_EQ(result.field, field) << length;
        EXPECT_EQ(result.position, position) << length;
    }
    header_t header;
    const auto result = read_header(whole, header);
    ASSERT_TRUE(result.ok());
    // Without entries the header is the whole file, 35 bytes.
    EXPECT_EQ(result.position, whole.size());
    EXPECT_EQ(header.size(), whole.size());
}
} // namespace
