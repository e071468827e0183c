#include "REL/ProductVersion.h"

#include "util/Text.h"

#include <fmt/format.h>

#include <windows.h>

#include <cstddef>
#include <vector>

namespace REL
{
std::expected<Version, std::string> read_product_version(const std::wstring& path)
{
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
    if (size == 0)
    {
        return std::unexpected("it has no version information");
    }
    std::vector<std::byte> block(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data()))
    {
        return std::unexpected("its version information cannot be read");
    }
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), L"\\StringFileInfo\\040904B0\\ProductVersion", &value,
                        &length))
    {
        return std::unexpected("its version information has no ProductVersion in block 040904B0");
    }
    const std::u16string_view text{static_cast<const char16_t*>(value), length};
    if (auto version = parse_version_text(text))
    {
        return *version;
    }
    return std::unexpected(
        fmt::format("its ProductVersion \"{}\" is not a version",
                    narrow_utf8({static_cast<const wchar_t*>(value), length}).value_or("")));
}
} // namespace REL
