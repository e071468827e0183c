#include "HeapPeak.h"

#include <atomic>
#include <cstdlib>
#include <new>

// Every operator new and delete of the unit tests, each block with its size in front of it.
namespace
{
constexpr std::size_t kPrefix = alignof(std::max_align_t);
std::atomic<std::size_t> held{0};
std::atomic<std::size_t> peak{0};
std::atomic<std::size_t> base{0};

void* take(std::size_t size)
{
    auto* block = static_cast<unsigned char*>(std::malloc(size + kPrefix));
    if (!block)
    {
        throw std::bad_alloc();
    }
    *reinterpret_cast<std::size_t*>(block) = size;
    const auto now = held.fetch_add(size) + size;
    for (auto most = peak.load(); now > most && !peak.compare_exchange_weak(most, now);)
    {
    }
    return block + kPrefix;
}

void give(void* pointer) noexcept
{
    if (pointer)
    {
        auto* block = static_cast<unsigned char*>(pointer) - kPrefix;
        held.fetch_sub(*reinterpret_cast<std::size_t*>(block));
        std::free(block);
    }
}
} // namespace

void* operator new(std::size_t size)
{
    return take(size);
}
void* operator new[](std::size_t size)
{
    return take(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return take(size);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept
{
    return operator new(size, nothrow);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept
{
    give(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept
{
    give(pointer);
}
void operator delete(void* pointer) noexcept
{
    give(pointer);
}
void operator delete[](void* pointer) noexcept
{
    give(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept
{
    give(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept
{
    give(pointer);
}

namespace heap_peak
{
void reset()
{
    base = held.load();
    peak = base.load();
}

std::size_t above_reset()
{
    return peak.load() - base.load();
}
} // namespace heap_peak
