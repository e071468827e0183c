#include "IniSettingList.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cstdint>
#include <deque>
#include <string>

namespace
{
// A collection whose list holds the given records, in order; null entries are nodes without a
// setting.
class Collection
{
  public:
    explicit Collection(std::initializer_list<game::Setting*> items)
    {
        auto* node = &collection_.settings;
        bool first = true;
        for (auto* item : items)
        {
            if (!first)
            {
                node = node->next = &nodes_.emplace_back();
            }
            node->item = item;
            first = false;
        }
    }
    const game::INISettingCollection* get() const { return &collection_; }

  private:
    game::INISettingCollection collection_{};
    std::deque<game::SettingNode> nodes_;
};

game::Setting setting(const char* name, const char* value = "v", const char* alternate = nullptr)
{
    game::Setting record{};
    record.name = name;
    record.value = value;
    record.alternateValue = alternate;
    return record;
}

TEST(GetSetting, MatchesNamesWhateverTheCaseOfAToZ)
{
    auto language = setting("sLanguage:General");
    auto other = setting("iSize H:Display");
    const Collection collection{&other, &language};
    EXPECT_EQ(GetSetting(collection.get(), "sLanguage:General"), &language);
    EXPECT_EQ(GetSetting(collection.get(), "SLANGUAGE:GENERAL"), &language);
    EXPECT_EQ(GetSetting(collection.get(), "slanguage:general"), &language);
    EXPECT_EQ(GetSetting(collection.get(), "sLanguage"), nullptr);
    EXPECT_EQ(GetSetting(collection.get(), "sLanguage:General "), nullptr);
}

TEST(GetSetting, OnlyAToZAreFolded)
{
    auto accented = setting("s\xC9t\xE9:General");
    const Collection collection{&accented};
    EXPECT_EQ(GetSetting(collection.get(), "s\xC9t\xE9:general"), &accented);
    EXPECT_EQ(GetSetting(collection.get(), "s\xE9t\xE9:General"), nullptr);
}

// The game may set a locale whose folding takes in more letters, as code page 1252 folds \xC9
// into \xE9; the names stay told apart. Where no such locale exists, nothing to show.
TEST(GetSetting, OnlyAToZAreFoldedWhateverTheLocale)
{
    struct restored_locale
    {
        std::string name = std::setlocale(LC_CTYPE, nullptr);
        ~restored_locale() { std::setlocale(LC_CTYPE, name.c_str()); }
    } const restore;
    // Asked at run time: the compiler may fold a constant argument as the C locale would.
    volatile int capital = 0xC9;
    const auto folds_beyond_ascii = [&capital](const char* name)
    {
        return std::setlocale(LC_CTYPE, name) && std::tolower(capital) == 0xE9;
    };
    if (!folds_beyond_ascii(".1252") && !folds_beyond_ascii("fr_FR.ISO-8859-1") &&
        !folds_beyond_ascii("de_DE.ISO-8859-1"))
    {
        GTEST_SKIP() << "no locale here folds letters beyond A-Z";
    }
    auto accented = setting("s\xC9t\xE9:General");
    const Collection collection{&accented};
    EXPECT_EQ(GetSetting(collection.get(), "s\xE9t\xE9:General"), nullptr);
    EXPECT_EQ(GetSetting(collection.get(), "S\xC9T\xE9:GENERAL"), &accented);
}

TEST(GetSetting, TheFirstMatchInListOrderWins)
{
    auto first = setting("sName:A");
    auto second = setting("SNAME:A");
    const Collection collection{&first, &second};
    EXPECT_EQ(GetSetting(collection.get(), "sname:a"), &first);
}

TEST(GetSetting, EmptyListsNamelessSettingsAndMissingCollectionsFindNothing)
{
    const Collection empty{};
    EXPECT_EQ(GetSetting(empty.get(), "sLanguage:General"), nullptr);
    EXPECT_EQ(GetSetting(empty.get(), ""), nullptr);
    EXPECT_EQ(GetSetting(nullptr, "sLanguage:General"), nullptr);

    // A setting without name is named "": it matches an empty request only.
    auto nameless = setting(nullptr);
    auto language = setting("sLanguage:General");
    const Collection collection{&nameless, nullptr, &language};
    EXPECT_EQ(GetSetting(collection.get(), ""), &nameless);
    // A node without setting is passed over.
    EXPECT_EQ(GetSetting(collection.get(), "sLanguage:General"), &language);
}

TEST(SettingText, IsTheValueElseTheAlternateElseEmpty)
{
    EXPECT_EQ(setting_text(setting("n", "value", "alternate")), "value");
    EXPECT_EQ(setting_text(setting("n", nullptr, "alternate")), "alternate");
    EXPECT_EQ(setting_text(setting("n", nullptr, nullptr)), "");
    EXPECT_EQ(setting_text(setting("n", "", "alternate")), "");
}
} // namespace
