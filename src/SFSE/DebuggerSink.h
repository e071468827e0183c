#pragma once

#include "util/Text.h"

#include <spdlog/sinks/base_sink.h>

#include <windows.h>

#include <mutex>

namespace SFSE::log
{
// Sends each formatted record to an attached debugger; writes nothing while none is attached.
// Not spdlog's msvc_sink: in Debian 12's spdlog (1.10) it passes every record to
// OutputDebugStringA, with no check for a debugger and no way to ask for one, and as the UTF-8
// bytes, which a debugger reads as text of the ANSI code page. The plugin's log goes to a debugger
// only while one is attached, and in UTF-16, so that paths and names in any language arrive whole.
template <class Mutex>
class debugger_sink final : public spdlog::sinks::base_sink<Mutex>
{
  protected:
    void sink_it_(const spdlog::details::log_msg& msg) override
    {
        if (!IsDebuggerPresent())
        {
            return;
        }
        spdlog::memory_buf_t formatted;
        this->formatter_->format(msg, formatted);
        if (const auto text = widen_utf8({formatted.data(), formatted.size()}))
        {
            OutputDebugStringW(text->c_str());
        }
    }

    void flush_() override {}
};

using debugger_sink_mt = debugger_sink<std::mutex>;
} // namespace SFSE::log
