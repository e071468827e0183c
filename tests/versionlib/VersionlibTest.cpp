/*
 * Runs the versionlib command line in-process through the fixture's run() and compares its exit
 * code, standard output and standard error with expected text. The tests of dump mostly feed it
 * files laid out byte by byte, so reading is checked without trusting pack; pack is then checked
 * by dumping what it wrote and, for its compact coding, by looking at the bytes. Refused input has
 * one pattern: code 2, one line on standard error, nothing on standard output and a directory left
 * as it was. An '@' in a name or argument becomes the test's directory; tests that call enter()
 * can use relative names instead.
 */
#include "VersionlibFixture.h"
#include "report/TextWrap.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace
{
using namespace versionlib_test;
namespace fs = std::filesystem;

// The file holds 300000 before 299997 while the dump lists them the other way round, so the order
// comes from sorting and not from the file. The nine-byte name moves the entries from byte 32 to
// 41, which a reader that ignored the name's length would miss.
TEST_F(Versionlib, DumpsTheWorkedExampleInIdOrder)
{
    write("@lib.bin", library({.count = 4, .name = "Starfield"}, kExampleEntries));

    const auto result = run({"dump", "@lib.bin"});

    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.out, "format: 2\n"
                          "version: 1.2.3.4\n"
                          "name: Starfield\n"
                          "pointer size: 8\n"
                          "entries: 4\n" +
                              kExampleDump);
    EXPECT_EQ(result.err, "");
}

TEST_F(Versionlib, DumpShowsTheHeaderAsTheReaderKeepsIt)
{
    // Version parts keep their low 16 bits; the name its first 19 bytes.
    write("@lib.bin", library({.count = 0,
                               .pointer_size = 4,
                               .name = "Starfield 1.10.32.0 Steam",
                               .version = {0x10001, 0x20002, 3, 0xFFFF0004}},
                              ""));

    const auto result = run({"dump", "@lib.bin"});

    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.out, "format: 2\n"
                          "version: 1.2.3.4\n"
                          "name: Starfield 1.10.32.0\n"
                          "pointer size: 4\n"
                          "entries: 0\n"
                          "id,offset\n");
}

TEST_F(Versionlib, PackThenDumpGivesBackThePairsInIdOrder)
{
    // Out of order, with gaps, big jumps both ways, unaligned offsets and ids beyond 32 bits;
    // CRLF endings, a header line and a blank last line.
    write("@in.csv", "id,offset\r\n"
                     "5000000000,0x123456789abcdef0\r\n"
                     "2,0x8\r\n"
                     "0,0\r\n"
                     "1,16\r\n"
                     "3,0x10008\r\n"
                     "1000,0x7\r\n"
                     "70000,0x200000000\r\n"
                     "4294967296,0x1\r\n"
                     "18446744073709551615,0xFFFFFFFFFFFFFFFF\r\n"
                     "18446744073709551614,0\r\n"
                     "\r\n");
    // Ids are ordered as numbers, not as text: 70000 comes before 4294967296 and 5000000000.
    // Offsets are printed in lowercase hexadecimal however they were written, so 16 becomes 0x10
    // and 0 becomes 0x0.
    const std::string pairs = "id,offset\n"
                              "0,0x0\n"
                              "1,0x10\n"
                              "2,0x8\n"
                              "3,0x10008\n"
                              "1000,0x7\n"
                              "70000,0x200000000\n"
                              "4294967296,0x1\n"
                              "5000000000,0x123456789abcdef0\n"
                              "18446744073709551614,0x0\n"
                              "18446744073709551615,0xffffffffffffffff\n";

    // The pointer size is the unit of scaled offsets, so it may change the bytes pack writes but
    // never the pairs read back. With 8, an offset such as 0x7 is no multiple and has to be stored
    // unscaled; with 0 nothing can be scaled, as dump rejects a scaled offset there.
    for (const std::string_view pointer_size : {"8", "4", "1", "0"})
    {
        SCOPED_TRACE(pointer_size);
        const auto packed = run({"pack", "--game-version", "1.10.32.0", "--pointer-size",
                                 pointer_size, "--name", "round trip", "@in.csv", "@out.bin"});
        // Stops here on failure: @out.bin from the pointer size before would still be there, and
        // the dump would then judge the wrong file.
        ASSERT_EQ(packed.code, 0) << packed.err;

        const auto dumped = run({"dump", "@out.bin"});
        EXPECT_EQ(dumped.code, 0) << dumped.err;
        // Ten entries, as neither the heading nor the blank last line of the CSV counts as one.
        EXPECT_EQ(dumped.out, fmt::format("format: 2\nversion: 1.10.32.0\nname: round trip\n"
                                          "pointer size: {}\nentries: 10\n",
                                          pointer_size) +
                                  pairs);
    }
}

// Without options the name is empty and the pointer size 8; the empty name still leaves a space
// after "name:". The game version is given in its --game-version=VALUE form here, where other
// tests pass the value as an argument of its own.
TEST_F(Versionlib, PackDefaultsAndTheWorkedExampleSurviveARoundTrip)
{
    // The pairs of the worked example, unsorted, with decimal offsets among the hexadecimal ones
    // (4096 is 0x1000, 128 is 0x80) and no line break after the last line, which must still be
    // read.
    write("@in.csv", "300000,0x3008\n100,4096\n299997,128\n105,0x1008");

    ASSERT_EQ(run({"pack", "--game-version=1.2.3.4", "@in.csv", "@out.bin"}).code, 0);

    EXPECT_EQ(run({"dump", "@out.bin"}).out, "format: 2\nversion: 1.2.3.4\nname: \n"
                                             "pointer size: 8\nentries: 4\n" +
                                                 kExampleDump);
}

// Spreadsheets save CSV with a UTF-8 byte-order mark first.
TEST_F(Versionlib, PackTakesAByteOrderMarkBeforeTheFirstLine)
{
    // The mark stands once before a heading and once before data: it must neither hide the heading
    // nor become part of the first id. The second literal is split after \xBF because a
    // hexadecimal escape takes every hex digit that follows, so "\xBF1" would be read as one
    // escape.
    for (const std::string csv :
         {"\xEF\xBB\xBFid,offset\r\n1,2\r\n300000,0x3008\r\n", "\xEF\xBB\xBF"
                                                               "1,2\n300000,0x3008\n"})
    {
        SCOPED_TRACE(csv);
        write("@in.csv", csv);
        const auto packed = run({"pack", "--game-version", "1.2.3.4", "@in.csv", "@out.bin"});
        ASSERT_EQ(packed.code, 0) << packed.err;
        EXPECT_EQ(run({"dump", "@out.bin"}).out,
                  "format: 2\nversion: 1.2.3.4\nname: \npointer size: 8\nentries: 2\n"
                  "id,offset\n1,0x2\n300000,0x3008\n");
    }
}

// Checks the bytes and not just a round trip, since a pack that spent more bytes than needed on
// each entry would still dump correctly.
TEST_F(Versionlib, ConsecutiveIdsEightBytesApartTakeOneByteEach)
{
    std::string csv;
    for (unsigned i = 0; i < 100; ++i)
    {
        // Ids run from 1000 to 1099 and offsets from 0x10000 to 0x10318 in steps of 8, the default
        // pointer size, so that each offset is the next one in scaled units too.
        csv += fmt::format("{},{:#x}\n", 1000 + i, 0x10000 + 8 * i);
    }
    write("@in.csv", csv);

    ASSERT_EQ(run({"pack", "--game-version", "1.2.3.4", "@in.csv", "@out.bin"}).code, 0);

    // A 32-byte header, the first entry (type, u16 id, scaled u16 offset), then 0x91 alone:
    // next id, next scaled offset.
    const auto file = read("@out.bin");
    // Must hold before the substr below, which throws when the file is shorter than 37 bytes. The
    // sum is 136: 32 of header, 5 for the first entry and one for each of the 99 others.
    ASSERT_EQ(file.size(), 32u + 5 + 99);
    EXPECT_EQ(file.substr(37), std::string(99, '\x91'));
}

// The same output name is used for a failing pack and then a good one, so the test sees both that
// the old content survives an error and that an existing file is no obstacle.
TEST_F(Versionlib, PackReplacesAnOutputOnlyWhenItSucceeds)
{
    write("@out.bin", "old");
    // The first line is good and the second has no offset, so the error comes after part of the
    // input has been accepted; even then the output must stay untouched.
    write("@bad.csv", "1,2\n3\n");
    write("@good.csv", "1,2\n");

    const auto failed = run({"pack", "--game-version", "1.2.3.4", "@bad.csv", "@out.bin"});
    EXPECT_EQ(failed.code, 2);
    EXPECT_EQ(read("@out.bin"), "old");

    const auto packed = run({"pack", "--game-version", "1.2.3.4", "@good.csv", "@out.bin"});
    EXPECT_EQ(packed.code, 0) << packed.err;
    EXPECT_EQ(run({"dump", "@out.bin"}).out,
              "format: 2\nversion: 1.2.3.4\nname: \npointer size: 8\nentries: 1\n"
              "id,offset\n1,0x2\n");
    // No temporary file is left beside the output.
    EXPECT_EQ(listing(), (std::vector<std::string>{"bad.csv", "good.csv", "out.bin"}));
}

// Covers outputs that exist but are not regular files. Each must be refused by its kind, and
// neither it nor what a link points to may change.
TEST_F(Versionlib, PackReplacesNothingButARegularFile)
{
    // The relative names written below resolve in the test's directory, and the messages can be
    // compared with the short path as it was passed.
    enter();
    write("in.csv", "1,2\n");
    write("target.bin", "old");
    ASSERT_TRUE(fs::create_directory("folder"));
    struct refused
    {
        std::string path;
        std::string kind;
    };
    std::vector<refused> cases = {{"folder", "directory"}};
#ifdef _WIN32
    // NUL is a device name that Windows knows in any directory, so there is nothing to create for
    // this case.
    cases.push_back({"NUL", "device"});
#else
    // One link leads to an existing file and the other to none. A pack that followed them would
    // overwrite target.bin in the first case and create none.bin in the second.
    fs::create_symlink("target.bin", "link.bin");
    fs::create_symlink("none.bin", "dangling.bin");
    // Opening a FIFO for writing normally blocks until something reads from it, so pack has to
    // recognise it before opening it or this test would hang.
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    cases.push_back({"link.bin", "symbolic link"});
    cases.push_back({"dangling.bin", "symbolic link"});
    cases.push_back({"fifo", "pipe"});
#endif
    // Each name with the kind of what it is, links not followed.
    const auto kinds = [this]
    {
        std::vector<std::pair<std::string, fs::file_type>> out;
        for (const auto& item : fs::directory_iterator(dir_))
        {
            // symlink_status() describes the link itself; status() would report link.bin as a
            // regular file and hide that a link had been replaced by one.
            out.emplace_back(utf8(item.path().filename()), item.symlink_status().type());
        }
        // Directory iteration has no set order, so two listings can be compared only once sorted.
        std::sort(out.begin(), out.end());
        return out;
    };
    const auto before = kinds();

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        const auto result = run({"pack", "--game-version", "1.2.3.4", "in.csv", c.path});

        EXPECT_EQ(result.code, 2);
        EXPECT_EQ(result.err, "versionlib: " + c.path + ": cannot write: it is a " + c.kind +
                                  ", not a regular file\n");
        EXPECT_EQ(result.out, "");
        // Compared after every case, so a leftover temporary file, a link turned into a file or a
        // newly created none.bin is blamed on the case that caused it.
        EXPECT_EQ(kinds(), before);
    }
    // Writing through link.bin would leave all names and kinds as they were, so the content of its
    // target needs a check of its own.
    EXPECT_EQ(read("target.bin"), "old");
}

// Takes each script through pack, dump, check and a failed open, with the script in the folder's
// name and another non-ASCII letter in the CSV's, so that both opening and printing see such
// paths.
TEST_F(Versionlib, PathsInAnyScriptAreOpenedAndPrintedAsGiven)
{
    enter();
    // Cyrillic, CJK, letters beyond the BMP (surrogate pairs in UTF-16), and Latin letters that
    // Windows-1252 has, but as other bytes than UTF-8's.
    for (const std::string script : {"Дмитрий", "文档", "𝔘𝔫𝔦𝔠𝔬𝔡𝔢", "Ünïcødé"})
    {
        SCOPED_TRACE(script);
        const auto in = script + "/例.csv";
        const auto lib = script + "/lib.bin";
        const auto none = script + "/none.bin";
        ASSERT_TRUE(fs::create_directory(utf8_path(script)));
        write(in, "300000,0x3008\n100,4096\n299997,128\n105,0x1008\n");

        const auto packed = run({"pack", "--game-version", "1.2.3.4", in, lib});
        EXPECT_EQ(packed.code, 0) << packed.err;
        // The 49 bytes are the 32-byte header and 17 bytes of entries. The hand-laid example
        // spends 30 on the same four pairs, 17 of them on its first entry alone, so pack's files
        // need not equal it byte for byte.
        EXPECT_EQ(packed.out, lib + ": 4 entries, 49 bytes\n");
        // Lists the folder through std::filesystem, apart from versionlib: had pack converted the
        // name wrongly, lib.bin would have ended up in another folder or under another name.
        EXPECT_EQ(listing("@" + script), (std::vector<std::string>{"lib.bin", "例.csv"}));

        const auto dumped = run({"dump", lib});
        EXPECT_EQ(dumped.code, 0) << dumped.err;
        EXPECT_TRUE(dumped.out.ends_with(kExampleDump)) << dumped.out;

        EXPECT_TRUE(run({"check", lib, "--game-version", "1.2.3.5"})
                        .out.starts_with("FAIL: " + lib + " does not fit Starfield 1.2.3.5\n"));
        EXPECT_EQ(run({"dump", none}).err,
                  "versionlib: " + none + ": cannot open: No such file or directory\n");
    }
}

// One row of the table of refused inputs: the files to lay out first, the arguments to run and the
// error line to expect.
struct bad_input_case
{
    // Pairs of name and content. An '@' is expanded in the name but not in the content.
    std::vector<std::pair<std::string, std::string>> files;
    // These are views, so what they point to must outlive the table: use string literals or the
    // constants at namespace scope, never a string built inside bad_input_cases().
    std::vector<std::string_view> args;
    std::string message; // after "versionlib: "
};

// std::string can repeat a single char by itself, but the letters used here take two to four bytes
// each.
std::string repeated(std::string_view text, std::size_t count)
{
    std::string out;
    for (std::size_t index = 0; index < count; ++index)
    {
        out += text;
    }
    return out;
}

// Texts longer than a message shows, 80 bytes: where the 80th byte ends a letter, and where it
// falls inside a two- or three-byte one.
const std::string kLong(100, 'a');
// Four bytes a letter, 100 in all: the 80th byte ends the 20th letter, so exactly 20 are shown.
const std::string kLongAstral = repeated("𝔘", 25);
// The one-byte x shifts the two-byte letters: x and 39 of them fill 79 bytes, and the 40th would
// take bytes 80 and 81, so the cut falls before it.
const std::string kLongCyrillic = std::string("x").append(repeated("Ж", 50));
// Three bytes a letter: 26 fill 78 bytes and the 27th would take bytes 79 to 81, so 26 are shown.
const std::string kLongCjk = repeated("文", 30);

// Builds the table in order of where the input fails: library files, then CSV lines and files,
// then commands and arguments. To add a case, give a message without "versionlib: "; an '@' in it
// is expanded like one in the arguments.
std::vector<bad_input_case> bad_input_cases()
{
    const std::pair<std::string, std::string> good_csv{"@in.csv", "1,2\n"};
    // The message continues right after "@in.csv:". It therefore starts with the line number for a
    // bad line ("2: bad line ...") and with a space for an error about the whole file (" no
    // entries ...").
    const auto pack_csv = [&](std::string csv, std::string message)
    {
        return bad_input_case{
            {{"@in.csv", std::move(csv)}},
            {"pack", "--game-version", "1.2.3.4", "@in.csv", "@out.bin"},
            "@in.csv:" + std::move(message),
        };
    };
    // The message gives the byte offset at which reading stopped or the faulty item starts, as in
    // "byte 49" for an entry that begins at 49.
    const auto dump_lib = [](std::string lib, std::string message)
    {
        return bad_input_case{{{"@lib.bin", std::move(lib)}},
                              {"dump", "@lib.bin"},
                              "@lib.bin: " + std::move(message)};
    };
    const std::string bad_id = "the id is not a decimal number from 0 to 18446744073709551615";
    const std::string bad_offset =
        "the offset is not a decimal or 0x-hexadecimal number of at most 64 bits";
    // With an empty name the entry count is at bytes 28 to 31, the last field of the 32-byte
    // header. Setting it to 4294967295 leaves the four real entries readable, so the error comes
    // at byte 62, the end of the file, for entry 5.
    auto huge = kExample;
    huge.replace(28, 4, "\xFF\xFF\xFF\xFF");

    // The lengths passed to substr() follow the layout: format at 0, version at 4, name length at
    // 20, name at 24, then pointer size and count. Without a name these last two are at 24 and 28,
    // so 26 cuts the pointer size and 31 the count. Entries start at 32, 49, 51 and 58: 57 is
    // inside the third, 51 is just before it.
    std::vector<bad_input_case> cases = {
        // Short headers: each field cut.
        dump_lib("", "byte 0: file ends inside the header (format)"),
        dump_lib(kExample.substr(0, 10), "byte 10: file ends inside the header (game version)"),
        dump_lib(kExample.substr(0, 22), "byte 22: file ends inside the header (name length)"),
        dump_lib(library({.count = 0, .name = "0123456789"}, "").substr(0, 27),
                 "byte 27: file ends inside the header (name)"),
        dump_lib(kExample.substr(0, 26), "byte 26: file ends inside the header (pointer size)"),
        dump_lib(kExample.substr(0, 31), "byte 31: file ends inside the header (address count)"),
        // Short entries, inside one and between two.
        dump_lib(kExample.substr(0, 33), "byte 33: file ends inside entry 1 of 4"),
        dump_lib(kExample.substr(0, 57), "byte 57: file ends inside entry 3 of 4"),
        dump_lib(kExample.substr(0, 51), "byte 51: file ends before entry 3 of 4"),
        dump_lib(kExample.substr(0, 61), "byte 61: file ends inside entry 4 of 4"),
        // A count the bytes cannot hold, which must not be allocated for.
        dump_lib(huge, "byte 62: file ends before entry 5 of 4294967295"),
        dump_lib(huge.substr(0, 32), "byte 32: file ends before entry 1 of 4294967295"),
        // Entries that cannot be decoded, and a format not read.
        dump_lib(library({.count = 2}, kExampleEntries.substr(0, 17) + bytes({0x0A, 1})),
                 "byte 49: entry 2 of 2 has unhandled type 0x0a (identifier code 10)"),
        dump_lib(library({.count = 1, .pointer_size = 0}, bytes({0x91})),
                 "byte 32: entry 1 of 1 has a scaled offset (type 0x91) but the pointer size is 0"),
        dump_lib(library({.count = 0, .format = 3}, ""),
                 "byte 0: format 3 is not supported; only format 2 is"),
        {{}, {"dump", "@none.bin"}, "@none.bin: cannot open: No such file or directory"},
        // check opens the file as dump does.
        {{},
         {"check", "@none.bin", "--game-version", "1.2.3.4"},
         "@none.bin: cannot open: No such file or directory"},

        // Bad CSV lines, each with its line number.
        pack_csv("1,0x10\nabc,1\n", "2: bad line \"abc,1\": " + bad_id),
        pack_csv("1\n", "1: bad line \"1\": expected id,offset"),
        pack_csv("1,2,3\n", "1: bad line \"1,2,3\": expected id,offset"),
        pack_csv(",1\n", "1: bad line \",1\": " + bad_id),
        pack_csv("-1,5\n", "1: bad line \"-1,5\": " + bad_id),
        pack_csv("18446744073709551616,0\n", "1: bad line \"18446744073709551616,0\": " + bad_id),
        pack_csv("1,\n", "1: bad line \"1,\": " + bad_offset),
        pack_csv("1,-5\n", "1: bad line \"1,-5\": " + bad_offset),
        pack_csv("1, 2\n", "1: bad line \"1, 2\": " + bad_offset),
        pack_csv("1,0x\n", "1: bad line \"1,0x\": " + bad_offset),
        pack_csv("1,0xg\n", "1: bad line \"1,0xg\": " + bad_offset),
        pack_csv("1,0x10000000000000000\n", "1: bad line \"1,0x10000000000000000\": " + bad_offset),
        pack_csv("1,2\x01\n", "1: bad line \"1,2\\x01\": " + bad_offset),
        pack_csv("1,2\n\n3,4\n", "2: bad line \"\": blank line"),
        pack_csv("1,2\nid,offset\n", "2: bad line \"id,offset\": " + bad_id),
        pack_csv("1,2\r\n5,6\r\n1,7\r\n", "3: id 1 is already on line 1"),
        // The byte-order mark only opens the file.
        pack_csv("1,2\n\xEF\xBB\xBF"
                 "3,4\n",
                 "2: bad line \"\xEF\xBB\xBF"
                 "3,4\": " +
                     bad_id),
        // A file with no entries, which neither the plugin nor check would take.
        pack_csv("", " no entries: an address library needs one at least"),
        pack_csv("id,offset\r\n", " no entries: an address library needs one at least"),
        pack_csv("\xEF\xBB\xBFid,offset\n", " no entries: an address library needs one at least"),
        pack_csv("\n\r\n\n", " no entries: an address library needs one at least"),
        {{},
         {"pack", "--game-version", "1.2.3.4", "@none.csv", "@out.bin"},
         "@none.csv: cannot open: No such file or directory"},
        {{good_csv},
         {"pack", "--game-version", "1.2.3.4", "@in.csv", "@nowhere/out.bin"},
         "@nowhere/out.bin: cannot write: No such file or directory"},

        // Commands and arguments.
        {{}, {"frob", "x"}, "unknown command \"frob\" (try versionlib --help)"},
        // Line breaks and other control bytes are escaped, so that the message stays one line.
        {{}, {"fr\nob\r\x7f"}, "unknown command \"fr\\nob\\r\\x7f\" (try versionlib --help)"},
        // A long text is cut after 80 bytes, or before the letter that byte is in.
        {{},
         {std::string_view(kLong)},
         fmt::format("unknown command \"{}...\" (try versionlib --help)", kLong.substr(0, 80))},
        {{},
         {std::string_view(kLongCyrillic)},
         fmt::format("unknown command \"x{}...\" (try versionlib --help)", repeated("Ж", 39))},
        {{},
         {std::string_view(kLongCjk)},
         fmt::format("unknown command \"{}...\" (try versionlib --help)", repeated("文", 26))},
        {{},
         {std::string_view(kLongAstral)},
         fmt::format("unknown command \"{}...\" (try versionlib --help)", repeated("𝔘", 20))},
        {{}, {"dump"}, "dump: missing FILE (try versionlib --help)"},
        {{},
         {"dump", "a.bin", "b.bin"},
         "dump: unexpected argument \"b.bin\" (try versionlib --help)"},
        {{}, {"dump", "-x", "a.bin"}, "dump: unknown option \"-x\" (try versionlib --help)"},
        {{},
         {"dump", "--game-version", "1.2.3.4", "a.bin"},
         "dump: unknown option \"--game-version\" (try versionlib --help)"},
        {{good_csv}, {"pack", "@in.csv", "@out.bin"}, "pack: missing --game-version A.B.C.D"},
        {{good_csv},
         {"pack", "--game-version", "1.2.3.4", "@in.csv"},
         "pack: missing OUT.bin (try versionlib --help)"},
        {{good_csv},
         {"pack", "@in.csv", "@out.bin", "--game-version"},
         "pack: --game-version needs a value"},
        {{good_csv},
         {"pack", "--game-version", "1.2.3.4", "--name", "a", "--name", "b", "@in.csv", "@out.bin"},
         "pack: --name given twice"},
        {{good_csv},
         {"pack", "--game-version", "1.2.3.4", "--id", "1", "@in.csv", "@out.bin"},
         "pack: unknown option \"--id\" (try versionlib --help)"},
        {{{"@lib.bin", kExample}},
         {"check", "@lib.bin"},
         "check: missing --game-version A.B.C.D (the file is not in the " + kPluginsShown +
             " folder of a game)"},
        {{{"@lib.bin", kExample}},
         {"check", "@lib.bin", "--game-version", "1.2.3.4", "--id", "x1"},
         "check: bad --id \"x1\": expected a decimal number from 0 to 18446744073709551615"},
        {{{"@lib.bin", kExample}},
         {"check", "@lib.bin", "--game-version", "1.2.3.4", "--id", "1", "2.bin"},
         "check: unexpected argument \"2.bin\" (try versionlib --help)"},
    };
    // Empty, not a number, negative, one more than 32 bits hold, and a digit with a trailing
    // space. Zero is not here, as pack accepts it.
    for (const std::string_view size : {"", "x", "-1", "4294967296", "8 "})
    {
        cases.push_back(
            {{good_csv},
             {"pack", "--game-version", "1.2.3.4", "--pointer-size", size, "@in.csv", "@out.bin"},
             fmt::format("pack: bad --pointer-size \"{}\": expected a decimal number from 0 to "
                         "4294967295",
                         size)});
    }
    // Too few and too many parts, empty parts at the end, the start and the middle, one past the
    // largest 16-bit part (65536), and signs, spaces, letters or commas that a lenient number
    // parser might let through.
    for (const std::string_view version :
         {"", "1.2.3", "1.2.3.4.5", "1.2.3.4.", ".1.2.3", "1..3.4", "1.2.3.65536", "a.b.c.d",
          "+1.2.3.4", " 1.2.3.4", "1.2.3.-4", "1,2,3,4"})
    {
        cases.push_back({{good_csv},
                         {"pack", "--game-version", version, "@in.csv", "@out.bin"},
                         fmt::format("pack: bad --game-version \"{}\": expected four decimal "
                                     "parts from 0 to 65535, such as 1.10.32.0",
                                     version)});
    }
    return cases;
}

// Runs every row of the table in one test; the trace names the arguments and the expected message,
// since the line of the assertion is the same for all.
TEST_F(Versionlib, BadInputGetsOneLineAndNoOutputFile)
{
    for (const auto& c : bad_input_cases())
    {
        SCOPED_TRACE(joined(c.args) + " => " + c.message);
        // Each case starts from an empty directory, so that a file of an earlier row can neither
        // satisfy an "@none" case nor hide an output left behind.
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        for (const auto& [name, content] : c.files)
        {
            write(name, content);
        }
        // Taken after the input files are written: the comparison at the end then catches a new
        // output file as well as a temporary one.
        const auto before = listing();

        const auto result = run(c.args);

        EXPECT_EQ(result.code, 2);
        // The whole of standard error is compared, so a second line or a missing line break fails
        // too. at() expands the message's '@' just as run() does for the arguments.
        EXPECT_EQ(result.err, "versionlib: " + at(c.message) + "\n");
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(listing(), before);
    }
}

// The usage's lines come from the list of options: each command's line names the options it
// takes, in the list's order, those it needs unbracketed, and goes on under its first argument past
// 80 columns.
TEST_F(Versionlib, HelpGoesToStandardOutput)
{
    const auto result = run({"--help"});

    EXPECT_EQ(result.code, 0);
    // Compares the start alone, so the help text below the usage can change without touching this
    // test. The raw string's line breaks and indentation are part of what is expected.
    EXPECT_TRUE(result.out.starts_with(
        R"(usage: versionlib check [GAME-FOLDER] [--game-version A.B.C.D] [--id N ...]
                        [--documents FOLDER] [--mo2 FOLDER] [--json]
       versionlib check FILE [--game-version A.B.C.D] [--id N ...] [--json]
       versionlib dump FILE
       versionlib pack --game-version A.B.C.D [--pointer-size N] [--name TEXT] IN.csv OUT.bin
       versionlib --help
       versionlib                    the same as versionlib check
)")) << result.out;
    EXPECT_EQ(result.err, "");
}

// In every language the commands' lines stand under the first line's versionlib, wherever the
// language's word for "usage:" ends.
TEST_F(Versionlib, UsageLinesStandUnderTheFirstInEveryLanguage)
{
    // Japanese matters most here: its letters take several bytes and two columns each, so neither
    // bytes nor characters counted before the command would give the right indent.
    for (const auto language : {"en", "fr", "de", "es", "it", "ja", "pl"})
    {
        const auto result = run({"--lang", language, "--help"});
        ASSERT_EQ(result.code, 0) << language;
        const auto first_end = result.out.find('\n');
        const auto first = std::string_view(result.out).substr(0, first_end);
        // The column is the display width of what precedes the first "versionlib ": for "usage: "
        // it is 7. The later lines are indented with plain spaces, so there the index of the first
        // other character is already its column.
        const auto column = versionlib::display_width(first.substr(0, first.find("versionlib ")));
        ASSERT_GT(column, 0u) << language;
        std::size_t start = first_end + 1;
        int commands = 0;
        // Starts at the second line and goes on to the first empty one, where end equals start,
        // which closes the usage block.
        for (auto end = result.out.find('\n', start); end != std::string::npos && end > start;
             start = end + 1, end = result.out.find('\n', start))
        {
            const auto line = std::string_view(result.out).substr(start, end - start);
            const auto text = line.find_first_not_of(' ');
            if (line.substr(text).starts_with("versionlib"))
            {
                EXPECT_EQ(text, column) << language << ": " << line;
                ++commands;
            }
            else
            {
                // A line that does not begin with versionlib continues the command above it and
                // may be indented further, but not less.
                EXPECT_GE(text, column) << language << ": " << line;
            }
        }
        // Five after the first line, which the loop skips: check FILE, dump, pack, --help and
        // versionlib alone. Without this count a usage block that ended early would pass; a new
        // command's line changes the number.
        EXPECT_EQ(commands, 5) << language << ":\n" << result.out;
    }
}

// Standard output that takes no byte, as a full disk, or takes them all and fails only when
// flushed, as a buffered one does.
class failing_output : public std::streambuf
{
  public:
    // No put area is ever set up, so nothing is buffered here and each write reaches overflow() or
    // xsputn() at once.
    explicit failing_output(bool on_flush) : on_flush_(on_flush) {}

  protected:
    // Called for single characters. The end-of-file value tells the stream that the write failed;
    // not_eof() gives success even when c is itself that value.
    int_type overflow(int_type c) override
    {
        return on_flush_ ? traits_type::not_eof(c) : traits_type::eof();
    }
    // Called for runs of characters: reports all of them taken, though they are dropped, or none,
    // which makes the stream note a failed write.
    std::streamsize xsputn(const char*, std::streamsize count) override
    {
        return on_flush_ ? count : 0;
    }
    // Called when the stream is flushed; -1 makes the flush fail. In the other mode it succeeds,
    // so there the writes alone must give the error away.
    int sync() override { return on_flush_ ? -1 : 0; }

  private:
    bool on_flush_;
};

// The inputs are good, so the output is the one thing that can fail. A command that checked its
// stream after writing but did not flush it would miss the second mode and report success.
TEST_F(Versionlib, OutputThatCannotBeWrittenFailsTheCommand)
{
    write("@lib.bin", kExample);
    write("@in.csv", "1,2\n");
    // One invocation of each command, as each has its own text to write and must notice the
    // failure whichever it is.
    const std::vector<std::string_view> commands[] = {
        {"--help"},
        {"dump", "@lib.bin"},
        {"pack", "--game-version", "1.2.3.4", "@in.csv", "@out.bin"},
        {"check", "@lib.bin", "--game-version", "1.2.3.4"},
    };
    for (const bool on_flush : {false, true})
    {
        for (const auto& args : commands)
        {
            SCOPED_TRACE(joined(args) + (on_flush ? " (fails on flush)" : " (fails to write)"));
            failing_output output(on_flush);

            const auto result = run(args, &output);

            // The failed write decides the exit code, whatever the command itself achieved, so a
            // script does not take cut-off output for a complete result.
            EXPECT_EQ(result.code, 2);
            EXPECT_EQ(result.err, "versionlib: cannot write standard output\n");
        }
    }
}
} // namespace
