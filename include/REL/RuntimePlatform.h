#pragma once

#include <cstdint>
#include <string_view>

namespace REL
{
// The store the running game was sold through; each has an address library of its own.
enum class RuntimePlatform : std::int32_t
{
    Undetected = -1,
    Steam = 0,
    MicrosoftStore = 1,
};

// The store's name in messages: "Steam" once Steam is detected, "Microsoft Store" otherwise.
constexpr std::string_view platform_name(RuntimePlatform platform)
{
    return platform == RuntimePlatform::Steam ? "Steam" : "Microsoft Store";
}
} // namespace REL
