#include "REL/Module.h"

#include "REL/ProductVersion.h"
#include "util/ModuleFileName.h"
#include "util/Text.h"

#include <fmt/format.h>

#include <windows.h>

#include <unordered_map>

namespace REL
{
namespace
{
// The pages from `image` on that the loader mapped alike, the headers' among them: the bytes the
// layout may be read from.
std::span<const std::byte> mapped_from(const std::byte* image)
{
    MEMORY_BASIC_INFORMATION region{};
    if (VirtualQuery(image, &region, sizeof region) == 0 || region.State != MEM_COMMIT)
    {
        return {};
    }
    const auto skipped =
        static_cast<std::size_t>(image - static_cast<const std::byte*>(region.BaseAddress));
    return {image, region.RegionSize - skipped};
}
} // namespace

void Module::describe_image()
{
    const auto* image = reinterpret_cast<const std::byte*>(base_);
    // The headers of a loaded image hold; should they not, no object fits in it.
    layout_ = read_image_layout(mapped_from(image)).value_or(image_layout{});

    // The wide path, so that folders named in any language read correctly.
    auto path = module_file_name(nullptr);
    if (!path)
    {
        report_and_fail("failed to read the path of the process's executable");
    }
    auto version = read_product_version(*path);
    if (!version)
    {
        report_and_fail(fmt::format("failed to read the version of {}: {}",
                                    narrow_utf8(*path).value_or("<unknown filename>"),
                                    version.error()));
    }
    version_ = *version;
}

Module& lookup_module(const void* handle)
{
    static std::unordered_map<std::uint64_t, Module> registry;
    const auto key = module_key(reinterpret_cast<std::uintptr_t>(handle));
    // Nodes of an unordered_map never move, so references handed out stay valid.
    return registry.try_emplace(key, key).first->second;
}

Module& host_module()
{
    // The wide path, so that a game folder named in any language finds its module.
    const auto path = module_file_name(nullptr);
    return lookup_module(path ? GetModuleHandleW(path->c_str()) : nullptr);
}
} // namespace REL
