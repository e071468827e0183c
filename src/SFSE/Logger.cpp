#include "SFSE/Logger.h"

#include "PluginInfo.h"

#include "SFSE/DebuggerSink.h"
#include "SFSE/PluginVersionData.h"
#include "util/ModuleFileName.h"
#include "util/UniqueHandle.h"

#include <fmt/format.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <knownfolders.h>
#include <shlobj.h>
#include <windows.h>

#include <memory>

namespace SFSE::log
{
std::optional<std::filesystem::path> log_directory()
{
    // The folder's string is to be freed even when the call fails; its owner frees it.
    unique_cotaskmem_string folder;
    const HRESULT result = SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, folder.put());
    if (FAILED(result) || !folder)
    {
        SPDLOG_ERROR("failed to get known folder path");
        return std::nullopt;
    }
    const std::filesystem::path directory(folder.get());
    return directory / "My Games" / "Starfield" / "SFSE" / "Logs";
}

namespace
{
// The name field of the plugin's own identity record, as the host sees it.
const char* plugin_name()
{
    const auto* record = reinterpret_cast<const PluginVersionData*>(
        GetProcAddress(own_module(), "SFSEPlugin_Version"));
    return record ? record->pluginName : nullptr;
}
} // namespace

void open_plugin_log()
{
    const auto directory = log_directory();
    if (!directory)
    {
        return;
    }
    const char* name = plugin_name();
    if (!name)
    {
        SPDLOG_ERROR("failed to find the export SFSEPlugin_Version");
        return;
    }
    const auto path = *directory / fmt::format("{}.log", name);

    std::shared_ptr<spdlog::sinks::sink> file_sink;
    try
    {
        // The wide path, so that a Documents folder named in any language works.
        file_sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path.wstring(), true);
    }
    catch (const spdlog::spdlog_ex& error)
    {
        SPDLOG_ERROR("failed to open the log file: {}", error.what());
        return;
    }

    auto logger = std::make_shared<spdlog::logger>(
        "SFSE", spdlog::sinks_init_list{file_sink, std::make_shared<debugger_sink_mt>()});
    logger->set_level(spdlog::level::info);
    logger->flush_on(spdlog::level::info);

    spdlog::set_default_logger(std::move(logger));
    spdlog::set_formatter(std::make_unique<spdlog::pattern_formatter>(
        "%+", spdlog::pattern_time_type::local, "\r\n"));
    // A log pasted into a support thread says what wrote it.
    SPDLOG_INFO("{} {}", name, CORBELWICK_RELEASE_VERSION);
}
} // namespace SFSE::log
