// SFSE's log lines that name the plugin, in the shapes players quote them from the script
// extenders of this family, told by kind with the Windows error they give.
#include "layers/LastStart.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace
{
using versionlib::sfse_line;
using kind = versionlib::sfse_line_kind;

// One log line with what the search must make of it; said, line and error together are the
// sfse_line expected.
struct line_case
{
    const char* what;
    // Written without a line end, since the test adds that itself. The result must quote this
    // string exactly.
    std::string line;
    // What the line says, or none when it does not name Corbelwick.dll.
    std::optional<kind> said;
    // The number as a value, however the line spells it. None also for a refusal that gives no
    // number, as in "no error given"; the default lets rows without an error leave it out.
    std::optional<unsigned long> error = std::nullopt;
};

} // namespace

namespace versionlib
{
// GoogleTest finds this function by argument-dependent lookup, so it has to stand in the namespace
// of sfse_line. Among the tests in the unnamed namespace it would not be found, and a failed
// comparison would not show the fields this way.
void PrintTo(const sfse_line& line, std::ostream* out)
{
    *out << "{kind " << static_cast<int>(line.kind) << ", \"" << line.line << "\", error "
         << (line.error ? std::to_string(*line.error) : "none") << "}";
}
} // namespace versionlib

namespace
{
// A line names the plugin by its DLL's whole file name, in any case, after either kind of slash or
// in quotes, or else by the name in its record. So X.dll with the record "Corbelwick" counts,
// while "Corbelwick Extras", NotCorbelwick.dll and Corbelwick.dll.bak do not.
std::vector<line_case> line_cases()
{
    // Eight digits after the refusal are read as hex, so 0000007E is 7 * 16 + 14 = 126, while a
    // short number such as 193 is decimal. The record's numbers and the handle must not be taken
    // for the error: the row with 01020000 and handle 48 still gives 126.
    return {
        {"loaded, the name alone",
         "plugin Corbelwick.dll (00000001 Corbelwick 01000000) loaded correctly", kind::loaded},
        {"loaded, after a Windows path",
         "plugin C:\\Games\\Starfield\\Data\\SFSE\\Plugins\\Corbelwick.dll (00000001 Corbelwick "
         "01000000) loaded correctly",
         kind::loaded},
        {"loaded, after a relative path with slashes, in another case",
         "plugin Data/SFSE/Plugins/corbelwick.DLL (00000001 Corbelwick 01000000) loaded correctly",
         kind::loaded},
        {"error 126 in decimal, the record's numbers and the handle left aside",
         "plugin Corbelwick.dll (00000001 Corbelwick 01020000) couldn't load plugin 126 (handle "
         "48)",
         kind::cannot_load, 126},
        {"error 193 as Error N",
         "couldn't load plugin C:\\Games\\Starfield\\Data\\SFSE\\Plugins\\Corbelwick.dll (Error "
         "193)",
         kind::cannot_load, 193},
        {"error 5 as eight hex digits",
         "plugin Corbelwick.dll (00000001 Corbelwick 01000000) couldn't load plugin 00000005",
         kind::cannot_load, 5},
        {"error 126 as eight hex digits",
         "plugin Corbelwick.dll couldn't load plugin 0000007E (handle 0)", kind::cannot_load, 126},
        {"no error given", "plugin Corbelwick.dll couldn't load plugin", kind::cannot_load},
        {"could not load, in words", "could not load plugin Corbelwick.dll: 5", kind::cannot_load,
         5},
        {"disabled as incompatible with the runtime",
         "plugin Corbelwick.dll (00000001 Corbelwick 01000000) disabled, incompatible with "
         "current runtime version",
         kind::incompatible},
        {"reported as incompatible during query",
         "plugin Data\\SFSE\\Plugins\\Corbelwick.dll (00000001 Corbelwick 01000000) reported as "
         "incompatible during query",
         kind::refused_in_query},
        {"reported as incompatible during load",
         "plugin Corbelwick.dll (00000001 Corbelwick 01000000) reported as incompatible during "
         "load",
         kind::refused_in_load},
        {"no version data", "plugin Corbelwick.dll (00000000  00000000) no version data",
         kind::no_version_data},
        {"a fatal error while loading",
         "plugin Corbelwick.dll (00000001 Corbelwick 01000000) disabled, fatal error occurred "
         "while loading plugin",
         kind::fatal_while_loading},
        {"another shape", "checking plugin Data\\SFSE\\Plugins\\Corbelwick.dll", kind::other},
        {"in quotes", "plugin \"Corbelwick.dll\" loaded correctly", kind::loaded},
        {"another DLL whose name ends in the plugin's",
         "plugin NotCorbelwick.dll (00000001 NotCorbelwick 01000000) loaded correctly",
         std::nullopt},
        {"another DLL whose name starts with the plugin's",
         "plugin Corbelwick.dll.bak couldn't load plugin 193", std::nullopt},
        {"another DLL whose record is Corbelwick's",
         "plugin Corbelwick (1).dll (00000001 Corbelwick 01000000) loaded correctly", kind::loaded},
        {"another DLL whose record is Corbelwick's, that Windows refused",
         "plugin C:\\Mods\\X.dll (00000001 Corbelwick 01000000) couldn't load plugin 126",
         kind::cannot_load, 126},
        {"another plugin, its name holding Corbelwick's",
         "plugin X.dll (00000001 Corbelwick Extras 01000000) loaded correctly", std::nullopt},
    };
}

TEST(SfseLogLines, TellsEachLineNamingThePluginByKindWithItsErrorAndQuotesItWhole)
{
    for (const auto& c : line_cases())
    {
        SCOPED_TRACE(c.what);
        // The line amid others, and last without its line end.
        for (const auto* after : {"\r\nplugin directory = x\r\n", ""})
        {
            // The DLL's name and the plugin's name are separate arguments because a line may hold
            // just one of them. The neighbouring lines must add nothing, although one of them
            // starts with "plugin" too.
            const auto found = versionlib::sfse_lines_naming(
                "SFSE runtime: initialize\r\n" + c.line + after, "Corbelwick.dll", "Corbelwick");
            if (!c.said)
            {
                // The streamed part is evaluated only when the expectation fails, that is when
                // found has an entry, so front is not called on an empty vector.
                EXPECT_TRUE(found.empty()) << found.front().line;
                // Goes on to the other ending of the same line, not to the next case.
                continue;
            }
            // The whole vector is compared: exactly one entry, its text without the line end, the
            // same whether the line was ended or was the last.
            EXPECT_EQ(found, (std::vector<sfse_line>{{*c.said, c.line, c.error}}));
        }
    }
}

TEST(SfseLogLines, RefusalsAreTheKindsThatDoNotTakeThePlugin)
{
    // The kinds are listed by hand, so a new one goes unchecked until it is added here or to the
    // two below.
    for (const auto each : {kind::incompatible, kind::refused_in_query, kind::refused_in_load,
                            kind::no_version_data, kind::fatal_while_loading, kind::cannot_load})
    {
        EXPECT_TRUE(versionlib::refuses(each)) << static_cast<int>(each);
    }
    EXPECT_FALSE(versionlib::refuses(kind::loaded));
    // A line of another shape, such as "checking plugin", names the plugin without telling how it
    // fared, so it must not count as a refusal.
    EXPECT_FALSE(versionlib::refuses(kind::other));
}
} // namespace
