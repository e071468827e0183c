/*
 * Redirects one import of a loaded module by overwriting its slot in the import address table. It
 * finds the DLL's descriptor, walks its names and slots in step, and stops at the first match.
 * Calls that do not go through this slot, such as those by an address from GetProcAddress, are
 * unaffected.
 */
#include "ImportHook.h"

#include <cstddef>
#include <cstring>

bool hook_import(HMODULE module, std::string_view dll, std::string_view function, void* replacement)
{
    auto* base = reinterpret_cast<std::byte*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
    const auto& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0)
    {
        return false;
    }

    for (auto* descriptor =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         descriptor->Name != 0; ++descriptor)
    {
        const auto* name = reinterpret_cast<const char*>(base + descriptor->Name);
        // The lengths must agree because _strnicmp compares only the first dll.size() characters,
        // and a mere prefix would match.
        if (dll.size() != std::strlen(name) || _strnicmp(name, dll.data(), dll.size()) != 0)
        {
            continue;
        }
        // The loader has replaced the contents of FirstThunk with addresses, so the names are read
        // from OriginalFirstThunk.
        const auto* lookup =
            reinterpret_cast<const IMAGE_THUNK_DATA64*>(base + descriptor->OriginalFirstThunk);
        auto* slot = reinterpret_cast<IMAGE_THUNK_DATA64*>(base + descriptor->FirstThunk);
        for (; lookup->u1.AddressOfData != 0; ++lookup, ++slot)
        {
            // An import by ordinal has no name, and its value is not an offset to follow.
            if (IMAGE_SNAP_BY_ORDINAL64(lookup->u1.Ordinal))
            {
                continue;
            }
            const auto* by_name =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + lookup->u1.AddressOfData);
            if (function != reinterpret_cast<const char*>(by_name->Name))
            {
                continue;
            }
            DWORD protection = 0;
            VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, PAGE_READWRITE,
                           &protection);
            slot->u1.Function = reinterpret_cast<ULONGLONG>(replacement);
            VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, protection, &protection);
            return true;
        }
    }
    return false;
}
