#pragma once

#include <windows.h>

#include <string_view>

// Points `module`'s import of `dll`!`function` at `replacement`; false when it has no such import.
bool hook_import(HMODULE module, std::string_view dll, std::string_view function,
                 void* replacement);
