/*
 * Finds the path of a module's file by growing a buffer until the path fits, and finds the module
 * this code was linked into.
 */
#include "util/ModuleFileName.h"

#include <cstdint>
#include <limits>

std::optional<std::wstring> module_file_name(HMODULE module)
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;)
    {
        const DWORD length =
            GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
        {
            return std::nullopt;
        }
        // The length leaves out the terminator when the path fits, so a length equal to the
        // buffer's size means a cut path.
        if (length < buffer.size())
        {
            buffer.resize(length);
            return buffer;
        }
        // A full buffer means the path was cut: try again with twice the room.
        if (buffer.size() > std::numeric_limits<std::uint32_t>::max() / 2)
        {
            return std::nullopt;
        }
        buffer.resize(buffer.size() * 2);
    }
}

HMODULE own_module()
{
    static const HMODULE module = []
    {
        HMODULE handle = nullptr;
        // The function's own address identifies the module. The reference count stays unchanged,
        // so callers must not free the handle.
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                               GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(&own_module), &handle);
        return handle;
    }();
    return module;
}
