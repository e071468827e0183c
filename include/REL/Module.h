#pragma once

#include "REL/ImageLayout.h"
#include "REL/Version.h"
#include "util/Fatal.h"

#include <cstddef>
#include <cstdint>

namespace REL
{
// One executable image in the process: base, layout, and the version of the process's executable.
// Made once per base by lookup_module and never copied.
class Module
{
  public:
    explicit Module(std::uint64_t base) : base_(base)
    {
        if (base_ == 0)
        {
            report_and_fail("failed to initializing module info with null module base");
        }
        describe_image();
    }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    std::uint64_t base_address() const { return base_; }
    // The image's size in memory: it spans base_address() to base_address() + image_size().
    std::uint64_t image_size() const { return layout_.size; }
    // Every section of the image, by its headers, as offsets from base_address().
    const image_layout& layout() const { return layout_; }
    const Version& version() const { return version_; }

  private:
    // Reads the layout and the executable's version; ends the process when the descriptor cannot
    // be completed.
    void describe_image();

    std::uint64_t base_ = 0;
    image_layout layout_;
    Version version_;
};

// Module handles carry flags in their two lowest bits; descriptors are keyed without them.
constexpr std::uint64_t module_key(std::uintptr_t handle)
{
    return handle & ~std::uint64_t{3};
}

// The process-wide descriptor for `handle`, made on first request.
Module& lookup_module(const void* handle);

// The descriptor of the process's executable, the game image, found by its path; a process whose
// executable's path cannot be read gets the null-base descriptor's fatal report.
Module& host_module();
} // namespace REL
