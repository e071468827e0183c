/*
 * Checks how report text is fitted to a screen: display_width counts the columns a text takes,
 * screen_columns settles how many there are, and wrapped breaks the text to that number. The
 * functions are called directly on tables, with the variable's value and the console's width
 * passed in, so the terminal of the test run has no influence. The Japanese rows of the last test
 * rest on the widths checked in the first.
 */
#include "report/TextWrap.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace
{
TEST(DisplayWidth, CountsWideAndFullWidthAsTwoAmbiguousAsOneMarksAsNone)
{
    const struct
    {
        std::string_view text;
        // Columns, not bytes or characters: フォルダー is 5 characters in 15 bytes and takes 10. Bytes
        // that form no character count one each, so damaged text still gets a width.
        std::size_t columns;
    } cases[] = {
        {"", 0},
        {"plugin", 6},
        {"é à ß ł ж", 9},        // Latin and Cyrillic, composed
        {"e\u0301", 1},          // a combining accent adds nothing
        {"フォルダー", 10},      // kana
        {"游戏文件夹", 10},      // ideographs
        {"（）：。", 8},         // full-width punctuation
        {"ＡＢ", 4},             // full-width Latin
        {"…±§°", 4},             // ambiguous: one, as a Western console shows them
        {"\u00a0:", 2},          // the no-break space before a French colon
        {"한국", 4},             // Hangul syllables
        {"\xff\xfe", 2},         // bytes that are no UTF-8: a column each
        {"\xe3\x83", 2},         // a sequence cut short
        {"\xf0\x9f\x98\x80", 2}, // an emoji outside the first plane
        {"\xf0\xa0\x80\x80", 2}, // an ideograph of the second plane
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(versionlib::display_width(c.text), c.columns);
    }
}

TEST(ScreenColumns, TakesColumnsThenTheConsoleThenAHundred)
{
    const struct
    {
        // Null when unset. It counts only if the whole of it is a positive number that fits:
        // "60x", "0", "-5" and the overlong one all fall through to the console's width.
        const char* variable;
        // A width of 0 is treated like none and gives 100.
        std::optional<std::size_t> console;
        std::size_t columns;
    } cases[] = {
        {"60", 120, 60},   {nullptr, 120, 120}, {nullptr, std::nullopt, 100},
        {"", 80, 80},      {"abc", 80, 80},     {"60x", std::nullopt, 100},
        {"0", 80, 80},     {"-5", 80, 80},      {"99999999999999999999", 80, 80},
        {nullptr, 0, 100},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.variable ? c.variable : "(unset)");
        EXPECT_EQ(versionlib::screen_columns(c.variable, c.console), c.columns);
    }
}

TEST(Wrapped, BreaksAtSpacesWithAHangingIndentAndKeepsWholeTextsWhole)
{
    // Texts that must stay on one line although they hold spaces; breaks may come before and after
    // them, not inside.
    const std::vector<std::string> whole = {"/home/me/My Games/Starfield/SFSE/Logs",
                                            "versionlib-1-10-32-0 (1).bin",
                                            "[info] patching done. (it took 11 ms)"};
    const struct
    {
        std::string_view what;
        std::string_view text;
        // The rows' further lines are indented by the first line's indent plus four, up to half
        // the columns: 2 + 4 = 6 at 20 columns, but 5 at 10 and 2 at 4.
        std::size_t columns;
        // Where a break is not allowed a line may run over: "dossier" with its no-break space and
        // colon takes 11 of 10 columns. Before closing punctuation a character moves down too:
        // ファイルです fills 14 columns exactly, yet す goes on with 。 to the next line.
        std::string_view lines;
    } cases[] = {
        {"a line that fits stays as it is, its spaces too", "  a  b:   c\n", 11, "  a  b:   c\n"},
        {"a layer's line goes on four further in", "  log folder: this is too long\n", 20,
         "  log folder: this\n      is too long\n"},
        {"a verdict at column 0 goes on at column 4", "FAIL: one two three four", 14,
         "FAIL: one two\n    three four"},
        {"a path with a space is never broken",
         "    fix: rename versionlib-1-10-32-0 (1).bin to x\n", 41,
         "    fix: rename\n        versionlib-1-10-32-0 (1).bin to x\n"},
        {"one wider than the room stands on a line of its own",
         "  log folder: /home/me/My Games/Starfield/SFSE/Logs cannot be written", 30,
         "  log folder:\n      /home/me/My Games/Starfield/SFSE/Logs\n      cannot be written"},
        {"a quoted log line is kept whole",
         "  last start: Corbelwick.log: [info] patching done. (it took 11 ms)", 44,
         "  last start: Corbelwick.log:\n      [info] patching done. (it took 11 ms)"},
        {"a word longer than the line is not cut", "  abcdefghijklmnop q", 8,
         "  abcdefghijklmnop\n    q"},
        {"Japanese breaks between wide characters, by their columns",
         "  ログフォルダーに書き込めません", 16,
         "  ログフォルダー\n      に書き込め\n      ません"},
        {"no line starts with closing punctuation", "  ファイルです。", 14,
         "  ファイルで\n      す。"},
        {"no line ends with opening punctuation", "  ファイル（ゲーム", 14,
         "  ファイル\n      （ゲーム"},
        {"a French colon's no-break space holds", "  dossier\u00a0: non", 10,
         "  dossier\u00a0:\n     non"},
        {"on a very narrow screen the indent stays inside it", "  a b c d", 4,
         "  a\n  b\n  c\n  d"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(versionlib::wrapped(c.text, c.columns, whole), c.lines);
    }
}
} // namespace
