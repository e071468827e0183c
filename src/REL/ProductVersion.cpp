/*
 * Reads a file's product version through the Windows version API, returning either the parsed
 * Version or a text saying why there is none.
 */
#include "REL/ProductVersion.h"

#include "REL/VersionResource.h"

#include <windows.h>

#include <cstddef>
#include <utility>
#include <vector>

namespace REL
{
std::expected<Version, std::string> read_product_version(const std::wstring& path)
{
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
    if (size == 0)
    {
        return std::unexpected(std::string(kNoVersionInformation));
    }
    std::vector<std::byte> block(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data()))
    {
        return std::unexpected("its version information cannot be read");
    }
    void* value = nullptr;
    UINT length = 0;
    // Only this one string table is asked; a file that keeps the string under another language or
    // code page fails here.
    if (!VerQueryValueW(block.data(), L"\\StringFileInfo\\040904B0\\ProductVersion", &value,
                        &length))
    {
        return std::unexpected(std::string(kNoProductVersion));
    }
    // value points into block, and length counts characters, not bytes.
    auto reading = product_version_of({static_cast<const char16_t*>(value), length});
    if (reading.version)
    {
        return *reading.version;
    }
    return std::unexpected(std::move(reading.reason));
}
} // namespace REL
