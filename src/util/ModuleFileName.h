#pragma once

#include <windows.h>

#include <optional>
#include <string>

// The full path of a loaded module's file (null: the process's executable), however long.
std::optional<std::wstring> module_file_name(HMODULE module);

// The module that holds this code: the plugin DLL, or the executable it is linked into.
HMODULE own_module();
