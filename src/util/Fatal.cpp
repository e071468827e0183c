#include "util/Fatal.h"

#include "util/FatalMessage.h"
#include "util/ModuleFileName.h"
#include "util/Text.h"

#include <spdlog/spdlog.h>

#include <windows.h>

#include <cstdlib>
#include <filesystem>

namespace
{
// The plugin's file name, for the message box title; empty when it cannot be read.
std::wstring own_file_name()
{
    const auto path = module_file_name(own_module());
    return path ? std::filesystem::path(*path).filename().wstring() : std::wstring{};
}
} // namespace

void report_and_fail(std::string_view message, std::source_location location)
{
    const auto body = widen_utf8(fatal_body(location.file_name(), location.line(), message))
                          .value_or(L"<character encoding error>");
    const auto caption = own_file_name();

    spdlog::default_logger_raw()->log(spdlog::source_loc{location.file_name(),
                                                         static_cast<int>(location.line()),
                                                         location.function_name()},
                                      spdlog::level::critical, "{}", message);

    MessageBoxW(nullptr, body.c_str(), caption.empty() ? nullptr : caption.c_str(), MB_OK);
    TerminateProcess(GetCurrentProcess(), 1);
    std::_Exit(1); // not reached: TerminateProcess does not return for the current process
}
