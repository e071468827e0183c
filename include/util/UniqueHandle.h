#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

// The owner of one value of type T that `Close(value)` gives back, after WIL's unique_any: it
// closes what it holds when it goes or is reset, and holds nothing when its value is `Empty`.
// Move-only. `Empty` may be an integer for a pointer type, since a pointer made from an integer
// (INVALID_HANDLE_VALUE) cannot be a template argument.
template <class T, auto Close, auto Empty = T{}>
class unique_any
{
  public:
    static T empty() noexcept
    {
        if constexpr (std::is_pointer_v<T> && std::is_integral_v<decltype(Empty)>)
        {
            return reinterpret_cast<T>(Empty);
        }
        else
        {
            return static_cast<T>(Empty);
        }
    }

    unique_any() noexcept = default;
    explicit unique_any(T value) noexcept : value_(value) {}
    unique_any(unique_any&& other) noexcept : value_(other.release()) {}
    unique_any& operator=(unique_any&& other) noexcept
    {
        reset(other.release());
        return *this;
    }
    unique_any(const unique_any&) = delete;
    unique_any& operator=(const unique_any&) = delete;
    ~unique_any() { reset(); }

    T get() const noexcept { return value_; }
    explicit operator bool() const noexcept { return value_ != empty(); }

    // Gives up the value without closing it.
    T release() noexcept { return std::exchange(value_, empty()); }
    // Closes what it holds and holds `value`.
    void reset(T value = empty()) noexcept
    {
        const T old = std::exchange(value_, value);
        if (old != empty())
        {
            Close(old);
        }
    }
    // Closes what it holds and gives its place to a function that writes a value out.
    T* put() noexcept
    {
        reset();
        return &value_;
    }

  private:
    T value_ = empty();
};

#ifdef _WIN32
#include <windows.h>

#include <combaseapi.h>

namespace detail
{
inline void release_and_close_mutex(HANDLE mutex) noexcept
{
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}
} // namespace detail

// A kernel object's handle: a mapping, an event, a mutex, a process, a pipe's end.
using unique_handle = unique_any<HANDLE, CloseHandle>;
// A handle from CreateFileW, which fails with INVALID_HANDLE_VALUE rather than null.
using unique_file = unique_any<HANDLE, CloseHandle, std::intptr_t{-1}>;
// A view from MapViewOfFile.
using unique_view = unique_any<void*, UnmapViewOfFile>;
// A string the system allocated with CoTaskMemAlloc, as SHGetKnownFolderPath gives.
using unique_cotaskmem_string = unique_any<wchar_t*, CoTaskMemFree>;
// This thread's ownership of a mutex whose handle another owner keeps open: released when it goes.
using mutex_release = unique_any<HANDLE, ReleaseMutex>;
// A mutex this thread owns, with its own handle: released, then its handle closed.
using unique_owned_mutex = unique_any<HANDLE, detail::release_and_close_mutex>;
#endif
