#include "util/ScopedProtection.h"

#include <windows.h>

scoped_protection::scoped_protection(void* address, std::size_t size, std::uint32_t protection)
    : address_(address), size_(size)
{
    DWORD saved = 0;
    changed_ = VirtualProtect(address, size, protection, &saved) != 0;
    saved_ = saved;
}

scoped_protection::~scoped_protection()
{
    restore();
}

bool scoped_protection::restore()
{
    if (!changed_)
    {
        return true;
    }
    changed_ = false; // one attempt: a region that cannot be restored is left as it is
    DWORD previous = 0;
    return VirtualProtect(address_, size_, saved_, &previous) != 0;
}
