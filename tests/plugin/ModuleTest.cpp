#include "REL/Module.h"

#include "support/GameVersion.h"
#include "support/SourceLine.h"
#include "util/ModuleFileName.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <windows.h>

namespace
{
using Kind = REL::ModuleSection::Kind;

int a_data_object = 1;
const char a_read_only_text[] = "read only";

bool contains(const REL::ModuleSection& section, const void* address)
{
    const auto at = reinterpret_cast<std::uint64_t>(address);
    return section.start <= at && at < section.start + section.size;
}

// This test executable stands for the game image: it carries the game's version resource.
TEST(HostModule, DescribesTheProcessExecutable)
{
    const auto& module = REL::host_module();
    const auto base = reinterpret_cast<std::uint64_t>(GetModuleHandleW(nullptr));

    EXPECT_EQ(module.base_address(), base);
    EXPECT_EQ(module.version(), kGameVersion);
    EXPECT_EQ(module.executable_path(), module_file_name(nullptr));
    EXPECT_EQ(&REL::host_module(), &module);

    EXPECT_TRUE(contains(module.section(Kind::Text), reinterpret_cast<const void*>(&contains)));
    EXPECT_TRUE(contains(module.section(Kind::Data), &a_data_object));
    EXPECT_TRUE(contains(module.section(Kind::ReadOnlyData), a_read_only_text));
    const REL::ModuleSection image{base, base, module.image_size()};
    EXPECT_TRUE(contains(image, &a_data_object));
    const auto& text = module.section(Kind::Text);
    EXPECT_LE(text.start + text.size, base + module.image_size());
    for (std::size_t kind = 0; kind < REL::ModuleSection::kKindCount; ++kind)
    {
        EXPECT_EQ(module.section(Kind(kind)).image_base,
                  module.section(Kind(kind)).size ? base : 0);
    }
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
