// Treats the input as a drive's .GamingRoot and checks the reader's answers: the names it gives
// are each a folder under the drive's root, and written again in the file's layout they read
// back the same; a file it refuses names nothing. The sanitizers watch every read.
#include "search/GamingRoot.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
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

std::vector<std::byte> written(const std::vector<std::u16string>& names)
{
    std::vector<std::byte> out;
    for (const char c : std::string("RGBX\1\0\0\0", 8))
    {
        out.push_back(static_cast<std::byte>(c));
    }
    for (const auto& name : names)
    {
        for (const char16_t unit : name + u'\0')
        {
            out.push_back(static_cast<std::byte>(unit & 0xFF));
            out.push_back(static_cast<std::byte>(unit >> 8));
        }
    }
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto bytes = std::as_bytes(std::span(data, size));
    const auto names = versionlib::gaming_root_folders(bytes);
    if (!names)
    {
        return 0;
    }
    for (const auto& name : *names)
    {
        check(!name.empty() && name.find(u'\0') == std::u16string::npos, "each name is whole");
        check(name.find(u':') == std::u16string::npos && name.front() != u'\\' &&
                  name.front() != u'/',
              "each name lies under the drive's root");
        // Each part of it a name of its own: none that Windows could take for "." or "..".
        for (std::size_t start = 0; start <= name.size();)
        {
            auto end = name.find_first_of(u"\\/", start);
            end = end == std::u16string::npos ? name.size() : end;
            check(end > start && name[end - 1] != u'.' && name[end - 1] != u' ',
                  "no part of a name steps up or stays");
            start = end + 1;
        }
    }
    check(versionlib::gaming_root_folders(written(*names)) == names,
          "the names written again read the same");
    return 0;
}
