/*
 * Decides whether an object of a given kind and size lies wholly in a section fit for it, and
 * names the reason when it does not. place tests from the outside in: the image's bounds, the
 * section holding the first byte, that section's flags, then the object's end, so the first failed
 * test gives the answer.
 */
#include "REL/Placement.h"

#include <algorithm>

namespace REL::database
{
namespace
{
bool has(std::uint32_t characteristics, std::uint32_t flags)
{
    return (characteristics & flags) == flags;
}

bool is_code(const image_section& section)
{
    // Either flag is enough here, while a function needs both: a section with just one is refused
    // for functions and data alike, as in_code.
    return (section.characteristics & (section_flags::kCode | section_flags::kExecute)) != 0;
}

// What an object of `kind` may lie in.
bool may_hold(const image_section& section, object_kind kind)
{
    const auto flags = section.characteristics;
    if (kind == object_kind::function)
    {
        return has(flags, section_flags::kCode | section_flags::kExecute);
    }
    return has(flags, section_flags::kWrite) && !is_code(section) &&
           (flags & (section_flags::kInitializedData | section_flags::kUninitializedData)) != 0;
}

placement what_holds(const image_section& section)
{
    if (is_code(section))
    {
        return placement::in_code;
    }
    return has(section.characteristics, section_flags::kWrite) ? placement::in_writable_data
                                                               : placement::in_read_only_data;
}
} // namespace

placement place(const image_layout& image, object_kind kind, std::uint64_t offset,
                std::uint64_t size)
{
    if (!range_holds(0, image.size, offset, size))
    {
        return placement::outside_image;
    }
    const auto section =
        std::find_if(image.sections.begin(), image.sections.end(),
                     [&](const image_section& s)
                     { return range_holds(s.virtual_address, s.virtual_size, offset, 1); });
    if (section == image.sections.end())
    {
        return offset < image.headers_size ? placement::in_headers : placement::between_sections;
    }
    if (!may_hold(*section, kind))
    {
        return what_holds(*section);
    }
    // With a section at 0x1000 of 0x200 bytes, 16 bytes at 0x11F8 start inside but end at 0x1208,
    // which gives past_section_end.
    return range_holds(section->virtual_address, section->virtual_size, offset, size)
               ? placement::fits
               : placement::past_section_end;
}
} // namespace REL::database
