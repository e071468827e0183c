// Treats the input as Steam's libraryfolders.vdf and checks the reader's answers: a text it reads
// reads back the same when written again as Steam writes it, quoted and escaped; a text it cannot
// read is refused at one of its lines; and the libraries it lists each have a folder. The
// sanitizers watch every read and the depth of the nesting.
#include "search/KeyValues.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace
{
// abort() makes libFuzzer keep the input as a crash artifact.
void check(bool holds, const char* property)
{
    if (!holds)
    {
        std::fprintf(stderr, "property violated: %s\n", property);
        std::abort();
    }
}

std::string quoted(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text)
    {
        if (c == '\\' || c == '"')
        {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

void write(const std::vector<versionlib::key_value>& entries, std::string& out)
{
    for (const auto& entry : entries)
    {
        out += quoted(entry.key);
        if (entry.is_block)
        {
            out += "\n{\n";
            write(entry.block, out);
            out += "}\n";
        }
        else
        {
            out += "\t\t" + quoted(entry.value) + "\n";
        }
    }
}

bool same(const std::vector<versionlib::key_value>& left,
          const std::vector<versionlib::key_value>& right)
{
    return std::equal(left.begin(), left.end(), right.begin(), right.end(),
                      [](const versionlib::key_value& a, const versionlib::key_value& b)
                      {
                          return a.key == b.key && a.is_block == b.is_block && a.value == b.value &&
                                 same(a.block, b.block);
                      });
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = versionlib::parse_key_values(text);
    if (parsed.error)
    {
        const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
        check(parsed.entries.empty(), "a refused text gives no entries");
        check(parsed.error->line >= 1 && parsed.error->line <= lines + 1,
              "a refused text is refused at one of its lines");
    }
    else
    {
        std::string again;
        write(parsed.entries, again);
        const auto reread = versionlib::parse_key_values(again);
        check(!reread.error, "a text read and written again reads");
        check(same(parsed.entries, reread.entries), "a text read and written again reads the same");
    }

    const auto listed = versionlib::steam_libraries(text, "1716740");
    check(!listed.error || listed.libraries.empty(), "a refused list names no library");
    check(
        !listed.error == !parsed.error ||
            (!parsed.error && listed.error->fault == versionlib::key_values_fault::no_library_list),
        "the list is refused as the text is, or for want of libraryfolders");
    for (const auto& library : listed.libraries)
    {
        check(!library.path.empty(), "each library has a folder");
    }
    return 0;
}
