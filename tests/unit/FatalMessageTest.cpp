#include "util/FatalMessage.h"

#include <gtest/gtest.h>

#include <ostream>

namespace
{
struct LabelCase
{
    const char* file;
    const char* label;

    friend void PrintTo(const LabelCase& c, std::ostream* out) { *out << c.file; }
};

class FatalSourceLabel : public testing::TestWithParam<LabelCase>
{
};

TEST_P(FatalSourceLabel, CutsAfterTheLeftmostSourceRoot)
{
    EXPECT_EQ(fatal_source_label(GetParam().file), GetParam().label);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, FatalSourceLabel,
    testing::Values(LabelCase{"src/SFSE/API.cpp", "SFSE/API.cpp"},
                    LabelCase{"/work/main/src/Main.cpp", "Main.cpp"},
                    LabelCase{"include/REL/Module.h", "REL/Module.h"},
                    LabelCase{"C:\\projects\\plugin\\src\\SFSE\\API.cpp", "SFSE/API.cpp"},
                    // Whichever of the two stands further left wins.
                    LabelCase{"a/include/b/src/c.h", "b/src/c.h"},
                    LabelCase{"a/src/b/include/c.h", "b/include/c.h"},
                    // Normal form first: repeated separators, "." and "x/.." go.
                    LabelCase{"a//./src/x/../SFSE/API.cpp", "SFSE/API.cpp"},
                    LabelCase{"a/src/../lib/API.cpp", "a/lib/API.cpp"},
                    // Only a whole component named exactly include or src counts.
                    LabelCase{"a/Include/API.cpp", "a/Include/API.cpp"},
                    LabelCase{"a/SRC/API.cpp", "a/SRC/API.cpp"},
                    LabelCase{"a/mysrc/API.cpp", "a/mysrc/API.cpp"},
                    LabelCase{"a/srcs/API.cpp", "a/srcs/API.cpp"},
                    LabelCase{"a\\b\\c.cpp", "a/b/c.cpp"}, LabelCase{"Main.cpp", "Main.cpp"}));

TEST(FatalBody, PutsFileAndLineBeforeTheMessage)
{
    EXPECT_EQ(fatal_body("src/SFSE/API.cpp", 56, "interface is null"),
              "SFSE/API.cpp(56): interface is null");
    EXPECT_EQ(fatal_body("src/REL/ID.cpp", 7, "first line\nsecond {} line"),
              "REL/ID.cpp(7): first line\nsecond {} line");
}
} // namespace
