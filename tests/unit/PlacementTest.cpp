#include "REL/Placement.h"

#include "support/PeImage.h"

#include <gtest/gtest.h>

namespace
{
using namespace REL::database;
using REL::image_layout;
using REL::image_section;

// An image of headers, code, read-only data, initialised and uninitialised writable data, and
// writable sections of code.
const image_layout kImage{
    .size = 0x8000,
    .headers_size = 0x400,
    .sections = {
        {0x1000, 0x1800, pe_image::kCode | pe_image::kExecute | pe_image::kRead},
        {0x3000, 0x200, pe_image::kInitializedData | pe_image::kRead},
        {0x4000, 0x300, pe_image::kInitializedData | pe_image::kRead | pe_image::kWrite},
        {0x5000, 0x2000, pe_image::kUninitializedData | pe_image::kRead | pe_image::kWrite},
        {0x7000, 0x100, pe_image::kCode | pe_image::kExecute | pe_image::kWrite},
        // Initialised data that may execute, but no code flag; writable code with a data flag.
        {0x7100, 0x100, pe_image::kExecute | pe_image::kWrite | pe_image::kInitializedData},
        {0x7200, 0x100,
         pe_image::kCode | pe_image::kExecute | pe_image::kWrite | pe_image::kInitializedData},
    }};

TEST(Place, AFunctionLiesInCodeAndAVariableInWritableDataWholly)
{
    const struct
    {
        object_kind kind;
        std::uint64_t offset;
        std::uint64_t size;
        placement where;
    } cases[] = {
        // Functions: the code's first byte, its last 100, and a range that runs past its end.
        {object_kind::function, 0x1000, 1, placement::fits},
        {object_kind::function, 0x2800 - 100, 100, placement::fits},
        {object_kind::function, 0x2800 - 99, 100, placement::past_section_end},
        {object_kind::function, 0x2800, 1, placement::between_sections},
        {object_kind::function, 0x7000, 100, placement::fits},
        {object_kind::function, 0x10, 1, placement::in_headers},
        // Exactly where the headers end, in no section.
        {object_kind::function, 0x400, 1, placement::between_sections},
        {object_kind::variable, 0x400, 8, placement::between_sections},
        {object_kind::function, 0x3000, 1, placement::in_read_only_data},
        {object_kind::function, 0x4000, 1, placement::in_writable_data},
        {object_kind::function, 0x8000, 1, placement::outside_image},
        // Variables: either kind of writable data, whole; not code, even writable code.
        {object_kind::variable, 0x4000, 8, placement::fits},
        {object_kind::variable, 0x4300 - 8, 8, placement::fits},
        {object_kind::variable, 0x4300 - 4, 8, placement::past_section_end},
        {object_kind::variable, 0x6FF8, 8, placement::fits},
        {object_kind::variable, 0x0, 8, placement::in_headers},
        {object_kind::variable, 0x1000, 8, placement::in_code},
        {object_kind::variable, 0x7000, 8, placement::in_code},
        // Code by either flag, whatever data flag it also has.
        {object_kind::variable, 0x7100, 8, placement::in_code},
        {object_kind::variable, 0x7200, 8, placement::in_code},
        {object_kind::variable, 0x3000, 8, placement::in_read_only_data},
        {object_kind::variable, 0x7FF9, 8, placement::outside_image},
        {object_kind::variable, ~std::uint64_t{0} - 3, 8, placement::outside_image},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.offset << " size " << c.size);
        EXPECT_EQ(place(kImage, c.kind, c.offset, c.size), c.where);
    }
}
} // namespace
