#pragma once

#include "REL/ImageLayout.h"

#include <cstdint>
#include <string_view>

// Where an object the plugin uses may lie in the game image, for the way the plugin uses it.
namespace REL::database
{
// Where an object lies in the image, for the object's kind.
enum class placement : std::uint8_t
{
    fits,
    outside_image,     // not wholly inside the image
    in_headers,        // starts in the image's headers
    in_code,           // starts in a section of code
    in_writable_data,  // starts in a writable data section, not code
    in_read_only_data, // starts in a section neither code nor writable
    past_section_end,  // starts in a section where it may lie, and runs past its end
    between_sections,  // starts in no section
};

// How the plugin uses an object, which says where it may lie: a function it calls or patches in
// a section that holds code and may execute; a variable it reads in a writable data section.
enum class object_kind : std::uint8_t
{
    function,
    variable,
};

struct used_object
{
    std::uint64_t id;
    std::string_view name; // as the plugin's log names it
    object_kind kind;
    std::uint64_t size; // the bytes from its address on that the plugin reaches
};

// Where the `size` bytes at `offset` from the image base lie for an object of `kind`.
placement place(const image_layout& image, object_kind kind, std::uint64_t offset,
                std::uint64_t size);
} // namespace REL::database
