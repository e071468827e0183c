/*
 * Compares the descriptor REL::host_module gives for the running executable with what Windows
 * reports for it, then uses its layout to place this program's own function, variable and
 * constant. The remaining tests cover the low bits of a module base, which must make no difference
 * to the key or to the descriptor found, and a null base, which must end the process. That last
 * test runs in a child process, so the logger it installs does not reach the others.
 */
#include "REL/Module.h"
#include "REL/Placement.h"

#include "support/GameVersion.h"
#include "support/SourceLine.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <windows.h>

namespace
{
using REL::database::object_kind;
using REL::database::placement;

int a_data_object = 1;
// An array, not a pointer, so that the name gives the address of the constant bytes themselves.
const char a_read_only_text[] = "read only";

// Also serves as the sample function: the first test places this function's own address as code.
std::uint64_t offset_of(const void* address, std::uint64_t base)
{
    return reinterpret_cast<std::uint64_t>(address) - base;
}

// This test executable stands for the game image: it carries the game's version resource, and
// its layout, read from its headers in memory, places its own code and data.
TEST(HostModule, DescribesTheProcessExecutable)
{
    const auto& module = REL::host_module();
    const auto base = reinterpret_cast<std::uint64_t>(GetModuleHandleW(nullptr));

    EXPECT_EQ(module.base_address(), base);
    EXPECT_EQ(module.version(), kGameVersion);
    // Compares addresses: a second call must return the same object, not an equal copy.
    EXPECT_EQ(&REL::host_module(), &module);

    const auto& layout = module.layout();
    EXPECT_EQ(module.image_size(), layout.size);
    EXPECT_FALSE(layout.sections.empty());
    const auto code = offset_of(reinterpret_cast<const void*>(&offset_of), base);
    EXPECT_EQ(place(layout, object_kind::function, code, 1), placement::fits);
    EXPECT_EQ(
        place(layout, object_kind::variable, offset_of(&a_data_object, base), sizeof a_data_object),
        placement::fits);
    EXPECT_EQ(place(layout, object_kind::variable, offset_of(a_read_only_text, base), 1),
              placement::in_read_only_data);
    // The offset that fits as a function is refused as a variable, so the answer depends on the
    // kind asked for.
    EXPECT_EQ(place(layout, object_kind::variable, code, 1), placement::in_code);
    // Offsets in the image run from 0 to size - 1, so layout.size is the first one outside.
    EXPECT_EQ(place(layout, object_kind::variable, layout.size, 1), placement::outside_image);
}

TEST(ModuleKey, ClearsTheTwoLowestBits)
{
    EXPECT_EQ(REL::module_key(0x140000000), 0x140000000u);
    EXPECT_EQ(REL::module_key(0x140000001), 0x140000000u);
    EXPECT_EQ(REL::module_key(0x140000002), 0x140000000u);
    EXPECT_EQ(REL::module_key(0x140000003), 0x140000000u);
    // 4 is binary 100: its set bit lies above the two cleared ones and stays.
    EXPECT_EQ(REL::module_key(0x140000004), 0x140000004u);
}

TEST(LookupModule, HandlesThatDifferInTheirLowBitsShareOneDescriptor)
{
    const auto handle = reinterpret_cast<std::uintptr_t>(GetModuleHandleW(nullptr));
    const auto& module = REL::lookup_module(reinterpret_cast<const void*>(handle | 1));
    EXPECT_EQ(&REL::lookup_module(reinterpret_cast<const void*>(handle | 2)), &module);
    EXPECT_EQ(&REL::lookup_module(reinterpret_cast<const void*>(handle)), &module);
    EXPECT_EQ(module.base_address(), handle);
}

TEST(LookupModule, ANullBaseEndsTheProcess)
{
    // The logger is set inside the statement so that the child writes to stderr, the stream
    // EXPECT_EXIT matches against the pattern.
    EXPECT_EXIT(
        {
            auto logger = spdlog::stderr_logger_st("stderr");
            logger->set_pattern("[%l] [%s:%#] <%v>");
            spdlog::set_default_logger(logger);
            REL::lookup_module(nullptr);
        },
        testing::ExitedWithCode(1),
        "\\[critical\\] \\[Module\\.h:" +
            std::to_string(source_line(source_file(L"include/REL/Module.h"),
                                       "report_and_fail(\"failed to initializing module")) +
            "\\] <failed to initializing module info with null module base>");
}
} // namespace
