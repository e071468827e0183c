/*
 * Checks the file name built from a version and a platform: Steam gets the four numbers alone, the
 * Microsoft Store a further "-1".
 */
#include "REL/LibraryFileName.h"

#include "LibraryBytes.h"

#include <gtest/gtest.h>

namespace
{
using namespace library_bytes;

TEST(LibraryFileName, TheFileNameCarriesTheVersionAndAnyStoreButSteam)
{
    EXPECT_EQ(file_name({1, 2, 3, 4}, REL::RuntimePlatform::Steam), "versionlib-1-2-3-4.bin");
    EXPECT_EQ(file_name({1, 2, 3, 4}, REL::RuntimePlatform::MicrosoftStore),
              "versionlib-1-2-3-4-1.bin");
    EXPECT_EQ(file_name({0, 65535, 10, 0}, REL::RuntimePlatform::Steam),
              "versionlib-0-65535-10-0.bin");
}
} // namespace
