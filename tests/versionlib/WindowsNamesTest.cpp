#include "files/WindowsNames.h"
#include "files/FileQueries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using versionlib::windows_name_key;

struct name_case
{
    std::string left;
    std::string right;
    bool same;
};

// Each unit upper-cased by Unicode's simple mapping where it is one character of the Basic
// Multilingual Plane; the rest compared as written.
TEST(WindowsNames, ComparesNamesAsWindowsUpperCasesThem)
{
    const std::vector<name_case> cases{
        {"Corbelwick.dll", "CORBELWICK.DLL", true},
        {"sfse_loader.exe", "SFSE_Loader.EXE", true},
        {"a.dll", "b.dll", false},
        {"\u00e9t\u00e9.dll", "\u00c9T\u00c9.DLL", true}, // é, É
        {"\u00ff.dll", "\u0178.dll", true},               // ÿ, Ÿ (Latin-1 to Latin Extended-A)
        {"\u00b5.dll", "\u039c.dll", true},               // the micro sign, Greek Μ
        {"\u03c3\u03bf\u03c6\u03af\u03b1", "\u03a3\u039f\u03a6\u038a\u0391", true}, // σοφία
        {"\u03c2", "\u03a3", true},                                                 // final ς
        {"\u043c\u043e\u0434", "\u041c\u041e\u0414", true}, // мод, МОД
        {"\u0451", "\u0401", true},                         // ё, Ё
        {"\u0131.dll", "I.dll", true},                      // dotless ı
        {"\u0131.dll", "i.dll", true},
        {"\u0130.dll", "i.dll", false},                // İ has no upper case but itself
        {"\u017f.dll", "S.dll", true},                 // long ſ
        {"stra\u00dfe.dll", "STRASSE.DLL", false},     // ß: no single upper case
        {"stra\u00dfe.dll", "STRA\u1e9eE.DLL", false}, // nor ẞ
        {"\u0149", "\u02bcN", false},                  // ŉ
        {"\u1f80", "\u1f88", false},                   // ᾀ's upper case is two characters
        {"\U00010428", "\U00010400", false},           // Deseret: beyond the plane
    };
    // Bytes that are no UTF-8, which only the names of Linux's files hold.
    const std::vector<name_case> not_utf8{
        {"\xc3.dll", "\xc3.DLL", true},         // a lead byte alone
        {"\xe9.dll", "\xc9.dll", false},        // Latin-1's é and É
        {"\xc1\xa1", "A", false},               // a in an overlong form
        {"\xed\xa0\x81", "\xed\xa0\x81", true}, // a surrogate
    };
    for (const auto& [left, right, same] : cases)
    {
        EXPECT_EQ(windows_name_key(left) == windows_name_key(right), same) << left << " " << right;
        EXPECT_EQ(versionlib::same_name(std::u8string(left.begin(), left.end()),
                                        std::u8string(right.begin(), right.end())),
                  same)
            << left << " " << right;
    }
    for (const auto& [left, right, same] : not_utf8)
    {
        EXPECT_EQ(windows_name_key(left) == windows_name_key(right), same) << left << " " << right;
        EXPECT_EQ(windows_name_key(left).front(), left.front()) << left;
    }
    EXPECT_EQ(windows_name_key("Data\\sfse/\u00e9"), "DATA\\SFSE/\u00c9");
}
} // namespace
