/*
 * Checks that ids resolve from a table in memory once the address library has been read.
 */
#include "REL/IDDatabase.h"

#include "FakeGameLibrary.h"
#include "game/IDs.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>

namespace
{
TEST(ID, TheAddressLibraryIsLoadedOnceThenEveryResolutionUsesTheTable)
{
    const auto& library = use_fake_game_library();
    const auto base = reinterpret_cast<std::uint64_t>(GetModuleHandleW(nullptr));

    // This must come before the file is overwritten, as it makes sure the table is loaded. The
    // next id is a different one, so a remembered single result would not pass.
    EXPECT_EQ(REL::ID(game::id::PlayerNameAndAddressGetter).address(), fake_game::getter_address());
    // Were the file read again, nothing could be resolved from it now.
    std::ofstream(library, std::ios::binary | std::ios::trunc).put('\xFF');
    EXPECT_EQ(REL::ID(game::id::INISettingCollection).address(),
              reinterpret_cast<std::uint64_t>(&fake_game::ini_settings_pointer));
    EXPECT_EQ(REL::IDDatabase::get().id2offset(game::id::PlayerNameAndAddressGetter),
              fake_game::getter_address() - base);
}
} // namespace
