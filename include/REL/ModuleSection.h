#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace REL
{
struct ModuleSection
{
    enum class Kind : std::size_t
    {
        Text,
        ImportData,
        ReadOnlyData,
        Data,
        ExceptionData,
        ThreadLocal,
        WritableText,
        GuardFunctionIds,
    };
    static constexpr std::size_t kKindCount = 8;

    std::uint64_t image_base = 0;
    std::uint64_t start = 0;
    std::uint64_t size = 0;

    friend constexpr bool operator==(const ModuleSection&, const ModuleSection&) = default;
};

using ModuleSections = std::array<ModuleSection, ModuleSection::kKindCount>;

// Where each kind of section of the image mapped at `image` lies once based at `base`: the first
// eight section headers are examined, each recorded under the first kind it matches.
ModuleSections scan_sections(const std::byte* image, std::uint64_t base);

// The image's size in memory, SizeOfImage of the headers of the image mapped at `image`.
std::uint64_t image_size(const std::byte* image);

// Module handles carry flags in their two lowest bits; descriptors are keyed without them.
constexpr std::uint64_t module_key(std::uintptr_t handle)
{
    return handle & ~std::uint64_t{3};
}
} // namespace REL
