/*
 * Calls the plugin's settings functions against a fake game inside the test process and checks
 * both their results and the exact log lines. The fixture points id resolution at the fake address
 * library, empties the INI collections and then starts the capture. Ordinary game settings are not
 * reset between tests, so a test sets the ones it reads, and "sUnknown" must stay unset
 * throughout.
 */
#include "GameSettings.h"
#include "Main.h"

#include "CapturedLog.h"
#include "FakeGameLibrary.h"
#include "REL/ID.h"
#include "game/IDs.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The plugin's settings access against the fake game in this process, with the log it writes.
namespace
{
using Lines = std::vector<std::string>;

class GameSettings : public CapturedLog
{
  protected:
    // The capture starts last, so whatever the first two steps may log stays out of lines().
    void SetUp() override
    {
        use_fake_game_library();
        fake_game::clear_ini_settings();
        CapturedLog::SetUp();
    }
};

// Both collections hold the name with different texts, so "fr" proves that the INI collection
// wins. The empty log shows that a hit there reports no miss.
TEST_F(GameSettings, AnINISettingIsFoundInTheINICollectionWhateverItsCase)
{
    fake_game::add_ini_setting(fake_game::ini_settings(), "sLanguage:General", "fr");
    fake_game::add_ini_setting(fake_game::ini_pref_settings(), "sLanguage:General", "de");
    EXPECT_EQ(GetGameINISetting("SLANGUAGE:GENERAL"), "fr");
    EXPECT_EQ(lines(), Lines{});
}

// A miss in the first collection is logged as an error even when the second one answers. Clearing
// the log lets the second half check its two errors alone.
TEST_F(GameSettings, TheINIPreferenceCollectionIsAskedWhenTheINICollectionMisses)
{
    fake_game::add_ini_setting(fake_game::ini_pref_settings(), "sLanguage:General", "de");
    EXPECT_EQ(GetGameINISetting("sLanguage:General"), "de");
    EXPECT_EQ(lines(), Lines{"error [GetGameINISetting] no INI setting"});

    clear();
    EXPECT_EQ(GetGameINISetting("sMissing:General"), "");
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(lines(), (Lines{"error [GetGameINISetting] no INI setting",
                              "error [GetGameINISetting] no INIPref setting"}));
}

// A setting with neither text still counts as found: the result is empty, but no error is logged.
TEST_F(GameSettings, AnINISettingsTextIsItsValueElseItsAlternateValue)
{
    fake_game::add_ini_setting(fake_game::ini_settings(), "sAlternate:General", nullptr, "alt");
    fake_game::add_ini_setting(fake_game::ini_settings(), "sNone:General", nullptr, nullptr);
    EXPECT_EQ(GetGameINISetting("sAlternate:General"), "alt");
    EXPECT_EQ(GetGameINISetting("sNone:General"), "");
    EXPECT_EQ(lines(), Lines{});
}

TEST_F(GameSettings, TheININameIsSearchedUpToItsFirstNul)
{
    using namespace std::string_literals;
    fake_game::add_ini_setting(fake_game::ini_settings(), "sLanguage:General", "fr");
    // The s suffix keeps the bytes after the NUL in the string; a plain literal would end there
    // and test nothing.
    EXPECT_EQ(GetGameINISetting("sLanguage:General\0:Display"s), "fr");

    // A name whose first byte is NUL is searched as "": only a nameless setting matches it.
    fake_game::add_ini_setting(fake_game::ini_settings(), nullptr, "nameless");
    EXPECT_EQ(GetGameINISetting("\0sLanguage:General"s), "nameless");
}

// The nameless setting is there to be found by mistake: were "" looked up, the result would be
// "nameless". The name in the test above starts with NUL but is not empty, so it passes this
// check.
TEST_F(GameSettings, AnEmptyININameIsAParamErrorAndReadsNothing)
{
    fake_game::add_ini_setting(fake_game::ini_settings(), nullptr, "nameless");
    EXPECT_EQ(GetGameINISetting(""), "");
    EXPECT_EQ(lines(), Lines{"error [GetGameINISetting] param error"});
}

// The node without a setting shares the collection with a real one, which must still be found. The
// null pointer then has to act like a miss and lead on to the preference collection.
TEST_F(GameSettings, AMissingCollectionOrASettinglessNodeIsNotFound)
{
    fake_game::add_empty_ini_node(fake_game::ini_settings());
    fake_game::add_ini_setting(fake_game::ini_settings(), "sLanguage:General", "fr");
    EXPECT_EQ(GetGameINISetting("sLanguage:General"), "fr");

    fake_game::ini_settings_pointer = nullptr;
    fake_game::add_ini_setting(fake_game::ini_pref_settings(), "sLanguage:General", "de");
    EXPECT_EQ(GetGameINISetting("sLanguage:General"), "de");
    // The fake game lasts for the whole process, so later tests need the pointer back. The checks
    // before this are EXPECTs, which do not leave the test early.
    fake_game::ini_settings_pointer = &fake_game::ini_settings();
    EXPECT_EQ(lines(), Lines{"error [GetGameINISetting] no INI setting"});
}

TEST_F(GameSettings, EveryGameSettingLookupLogsWhereTheGamesLookupIs)
{
    // Where the fake game's own address library puts the lookup, not where the plugin says it is.
    const auto base = reinterpret_cast<std::uint64_t>(GetModuleHandleW(nullptr));
    const auto entries = fake_game::address_library_entries(base);
    const auto lookup =
        std::find_if(entries.begin(), entries.end(),
                     [](const auto& entry) { return entry.id == game::id::LookupGameSetting; });
    // Stops the test before the end iterator could be dereferenced.
    ASSERT_NE(lookup, entries.end());
    const auto address = std::to_string(base + lookup->offset);
    // Addresses are logged in decimal: a base of 1000 and an offset of 24 would give 1024, 24 and
    // 1024. The same three lines are expected for a known and an unknown name.
    const Lines logged = {
        "info [GetGameSettingInternal] funcPtr.address " + address,
        "info [GetGameSettingInternal] funcPtr.offset " + std::to_string(lookup->offset),
        "info [GetGameSettingInternal] funcPtr.get " + address,
    };

    fake_game::set_game_setting("sTitle", "Mr.");
    for (const auto& [name, text] : {std::pair{"sTitle", "Mr."}, std::pair{"sUnknown", ""}})
    {
        SCOPED_TRACE(name);
        clear();
        EXPECT_EQ(GetGameSetting(name), text);
        EXPECT_EQ(lines(), logged);
    }
}

// A lookup logs three lines, as the test above shows, so the empty log proves that none of these
// calls got as far as a lookup.
TEST_F(GameSettings, EmptyOrNullNamesAndEmptyTextsReachNothing)
{
    EXPECT_EQ(GetGameSettingInternal(nullptr), nullptr);
    EXPECT_EQ(GetGameSetting(""), "");
    fake_game::set_game_setting("sTitle", "Mr.");
    SetGameSetting("sTitle", "");
    SetGameSetting("", "Mr");
    EXPECT_EQ(fake_game::find_game_setting("sTitle")->value, std::string("Mr."));
    EXPECT_EQ(lines(), Lines{});
}

// Changing `text` after the call would show through if the setting kept a pointer to it. The
// second call must store a new copy and leave the first one allocated and unchanged.
TEST_F(GameSettings, ASetTextIsACopyTheSettingKeeps)
{
    fake_game::set_game_setting("sTitle", "Mr.");
    std::string text = "Mr";
    SetGameSetting("sTitle", text);
    text = "changed";
    const auto* setting = fake_game::find_game_setting("sTitle");
    EXPECT_STREQ(setting->value, "Mr");

    const char* first_copy = setting->value;
    SetGameSetting("sTitle", "M");
    EXPECT_STREQ(setting->value, "M");
    EXPECT_NE(setting->value, first_copy);
    EXPECT_STREQ(first_copy, "Mr"); // the game may still read the old copy
    EXPECT_EQ(GetGameSetting("sTitle"), "M");

    SetGameSetting("sUnknown", "text"); // looked up, not found, nothing written
    EXPECT_EQ(fake_game::find_game_setting("sUnknown"), nullptr);
}

// "FR" reaches the game unchanged and yields -1, while "de" yields 3. The log is cleared between
// the two, so the five lines belong to the second call.
TEST_F(GameSettings, TheInterfaceLanguageIsTheGamesIndexOfATwoLetterCode)
{
    fake_game::add_ini_setting(fake_game::ini_settings(), "sLanguage:General", "FR");
    EXPECT_EQ(GetInterfaceLanguageIndex(), -1); // passed as it is: the game knows only "fr"
    EXPECT_EQ(fake_game::language_codes_asked().back(), "FR");

    fake_game::clear_ini_settings();
    fake_game::add_ini_setting(fake_game::ini_settings(), "sLanguage:General", "de");
    clear();
    EXPECT_EQ(GetInterfaceLanguageIndex(), 3);
    const auto logged = lines();
    // An ASSERT, as the indexing below needs all five lines.
    ASSERT_EQ(logged.size(), 5u);
    EXPECT_EQ(logged[0], "warning [GetInterfaceLanguageIndex] sINILanguage.size == 2 --> de");
    EXPECT_EQ(logged[1], "info [GetInterfaceLanguageIndex] sINILanguage.size == 2 --> de");
    const auto address =
        reinterpret_cast<std::uint64_t>(REL::ID(game::id::LanguageCodeToIndex).address());
    const auto base = reinterpret_cast<std::uint64_t>(GetModuleHandleW(nullptr));
    EXPECT_EQ(logged[2],
              "info [GetInterfaceLanguageIndex]   funcPtr.address " + std::to_string(address));
    EXPECT_EQ(logged[3], "info [GetInterfaceLanguageIndex]   funcPtr.offset " +
                             std::to_string(address - base));
    EXPECT_EQ(logged[4],
              "info [GetInterfaceLanguageIndex]   funcPtr.get " + std::to_string(address));
}

// The number of codes asked is compared before and after, since earlier tests may have added their
// own. Sizes 0 and 3 are both refused; the missing setting logs two lookup errors first, which
// makes six lines in all.
TEST_F(GameSettings, ALanguageCodeOfAnotherLengthIsRefusedUnasked)
{
    const auto asked = fake_game::language_codes_asked().size();
    EXPECT_EQ(GetInterfaceLanguageIndex(), -1); // no setting at all
    fake_game::add_ini_setting(fake_game::ini_settings(), "sLanguage:General", "fra");
    EXPECT_EQ(GetInterfaceLanguageIndex(), -1);
    EXPECT_EQ(fake_game::language_codes_asked().size(), asked);
    EXPECT_EQ(lines(), (Lines{"error [GetGameINISetting] no INI setting",
                              "error [GetGameINISetting] no INIPref setting",
                              "warning [GetInterfaceLanguageIndex] sINILanguage.size == 0 --> ",
                              "error [GetInterfaceLanguageIndex] sINILanguage.size != 2 --> ",
                              "warning [GetInterfaceLanguageIndex] sINILanguage.size == 3 --> fra",
                              "error [GetInterfaceLanguageIndex] sINILanguage.size != 2 --> fra"}));
}
} // namespace
