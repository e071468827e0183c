#pragma once

#include "REL/ImageLayout.h"
#include "REL/ModuleSection.h"
#include "REL/Version.h"
#include "util/Fatal.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace REL
{
// One executable image in the process: base, sections, and the version and path of the process's
// executable. Made once per base by lookup_module and never copied.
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
    const ModuleSection& section(ModuleSection::Kind kind) const
    {
        return sections_[static_cast<std::size_t>(kind)];
    }
    const Version& version() const { return version_; }
    const std::wstring& executable_path() const { return executable_path_; }

  private:
    // Reads the sections, the executable's path and its version; ends the process when the
    // descriptor cannot be completed.
    void describe_image();

    std::uint64_t base_ = 0;
    image_layout layout_;
    ModuleSections sections_{};
    Version version_;
    std::wstring executable_path_;
};

// The process-wide descriptor for `handle`, made on first request.
Module& lookup_module(const void* handle);

// The descriptor of the process's executable, the game image, found by its path; a process whose
// executable's path cannot be read gets the null-base descriptor's fatal report.
Module& host_module();
} // namespace REL
