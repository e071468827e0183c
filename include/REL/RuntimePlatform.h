#pragma once

#include <cstdint>

namespace REL
{
// The store the running game was sold through; each has an address library of its own.
enum class RuntimePlatform : std::int32_t
{
    Undetected = -1,
    Steam = 0,
    MicrosoftStore = 1,
};
} // namespace REL
