#include "REL/SharedMapping.h"

#include <spdlog/spdlog.h>

#include <windows.h>

namespace REL::database
{
void shared_map_t::close()
{
    view_.reset();
    handle_.reset();
}

namespace
{
constexpr DWORD kAccess = FILE_MAP_READ | FILE_MAP_WRITE;

unique_view map_view(const unique_handle& handle, std::uint64_t size)
{
    return unique_view(MapViewOfFile(handle.get(), kAccess, 0, 0, static_cast<SIZE_T>(size)));
}
} // namespace

bool shared_map_t::open(const std::wstring& name, std::uint64_t size)
{
    close();
    unique_handle handle(OpenFileMappingW(kAccess, FALSE, name.c_str()));
    if (!handle)
    {
        return false;
    }
    auto view = map_view(handle, size);
    if (!view)
    {
        return false;
    }
    handle_ = std::move(handle);
    view_ = std::move(view);
    return true;
}

bool shared_map_t::create(const std::wstring& name, std::uint64_t size)
{
    close();
    handle_.reset(OpenFileMappingW(kAccess, FALSE, name.c_str()));
    if (!handle_)
    {
        handle_.reset(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                         static_cast<DWORD>(size >> 32), static_cast<DWORD>(size),
                                         name.c_str()));
    }
    if (!handle_)
    {
        return false;
    }
    view_ = map_view(handle_, size);
    return static_cast<bool>(view_);
}

// A cold load holds the lock for tens of milliseconds; the bound leaves a slow disk room and still
// lets a game start while another holds the lock for longer (its fatal message box open, say).
constexpr DWORD kPublicationWaitSeconds = 5;

publication_lock::publication_lock(const std::wstring& mapping_name)
{
    const auto name = mapping_name + L"-publishing";
    unique_handle mutex(CreateMutexW(nullptr, FALSE, name.c_str()));
    if (!mutex)
    {
        // The name is taken by an object of another kind, or by a lock this loader may not open:
        // it goes on unguarded, and says so.
        SPDLOG_WARN("cannot open the address library's publication lock (Windows error {}); "
                    "loading without it",
                    GetLastError());
        return;
    }
    // WAIT_ABANDONED: the holder ended without releasing it, and the lock is this loader's now.
    const DWORD waited = WaitForSingleObject(mutex.get(), kPublicationWaitSeconds * 1000);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED)
    {
        if (waited == WAIT_TIMEOUT)
        {
            SPDLOG_WARN("gave up waiting for the address library's publication lock after {} "
                        "seconds; loading without it",
                        kPublicationWaitSeconds);
        }
        else
        {
            SPDLOG_WARN("cannot wait for the address library's publication lock (Windows error "
                        "{}); loading without it",
                        GetLastError());
        }
        return;
    }
    mutex_.reset(mutex.release());
}
} // namespace REL::database
