/*
 * Checks how the program picks the language of its messages and what it then prints. The first
 * tests give tables of locale names, options and made-up environments to the choosing functions,
 * so the machine's own settings play no part. The Translate tests share state: use_language sets
 * the language that tr, say and say_count use from then on, so each of these tests ends by setting
 * English again. The last test runs whole commands through the fixture and compares the exit code
 * and both outputs.
 */
#include "VersionlibFixture.h"

#include "language/Catalogue.h"
#include "language/SystemLanguage.h"
#include "language/Translate.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace
{
using namespace versionlib_test;

TEST(KnownLanguage, TakesTheLanguageOfLocaleAndDisplayLanguageNames)
{
    const struct
    {
        std::string_view name;
        // None when the name gives no known language. The code must end where the name ends or at
        // a separator: "deu" and "frisian" do not pass as de and fr on their first two letters.
        // "pt_BR.UTF-8" is well formed, but pt is not among the languages known.
        std::optional<std::string_view> code;
    } cases[] = {
        {"de_DE.UTF-8", "de"},
        {"ja-JP", "ja"},
        {"fr", "fr"},
        {"PL_pl", "pl"},
        {"it_IT@euro", "it"},
        {"es-419", "es"},
        {"en_GB", "en"},
        {"pt_BR.UTF-8", {}},
        {"C", {}},
        {"C.UTF-8", {}},
        {"POSIX", {}},
        {"", {}},
        {"d", {}},
        {"deu", {}},
        {"frisian", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(versionlib::known_language(c.name), c.code);
    }
}

TEST(ChooseLanguage, TakesTheOptionFirstThenTheFirstKnownOfTheSystemsThenEnglish)
{
    using list = std::vector<std::string>;
    const struct
    {
        // An empty option is not the same as none: "" counts as an unknown code and gives English
        // even with de-DE preferred, while none goes on to the preferred list.
        std::optional<std::string_view> option;
        // Searched in order: of pt-BR, pl-PL and fr-FR the first is unknown and passed over, so
        // Polish wins over the later French.
        list preferred;
        std::string_view chosen;
    } cases[] = {
        {"ja", {"de-DE"}, "ja"},
        {"xx", {"de-DE"}, "en"}, // a code it does not know: English, not the system's
        {"", {"de-DE"}, "en"},
        {{}, {"pt-BR", "pl-PL", "fr-FR"}, "pl"},
        {{}, {"C.UTF-8"}, "en"},
        {{}, {}, "en"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.option.value_or("(none)"));
        EXPECT_EQ(versionlib::choose_language(c.option, c.preferred), c.chosen);
    }
}

TEST(MessagesLocale, IsTheFirstOfLcAllLcMessagesAndLangThatIsSet)
{
    using environment = std::map<std::string, std::string>;
    const struct
    {
        // A variable set to the empty string counts as unset: with LC_ALL="" the locale comes from
        // LANG.
        environment variables;
        // Empty when none of the three is set. LANGUAGE has no say here, so that variable alone
        // still gives an empty locale.
        std::string locale;
    } cases[] = {
        {{{"LANG", "de_DE.UTF-8"}}, "de_DE.UTF-8"},
        {{{"LC_MESSAGES", "fr_FR.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, "fr_FR.UTF-8"},
        {{{"LC_ALL", "C.UTF-8"}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "de_DE"}}, "C.UTF-8"},
        {{{"LC_ALL", ""}, {"LANG", "ja_JP.UTF-8"}}, "ja_JP.UTF-8"},
        {{{"LANGUAGE", "pl"}}, ""},
        {{}, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.locale);
        // The variables are read through a function of getenv's shape, so a map can stand in for
        // the environment and the process's own is left untouched.
        EXPECT_EQ(versionlib::messages_locale(
                      [&](const char* name) -> const char*
                      {
                          const auto found = c.variables.find(name);
                          // Null says that the variable is not set, which differs from a set but
                          // empty one. The pointer is into the map's own string, which outlives
                          // the call.
                          return found == c.variables.end() ? nullptr : found->second.c_str();
                      }),
                  c.locale);
    }
}

TEST(GettextLanguages, TakeLanguagesListFirstUnlessTheLocaleIsCThenTheLocale)
{
    using environment = std::map<std::string, std::string>;
    using list = std::vector<std::string>;
    const struct
    {
        environment variables;
        // LANGUAGE split at its colons with empty parts dropped, then the locale as written,
        // encoding included: "::ja::" with LANG=de_DE gives ja, de_DE. Without a locale LANGUAGE
        // is ignored too, and the list is empty.
        list languages;
        std::string_view spoken; // what the run speaks: the first of them that it knows
    } cases[] = {
        // Ubuntu's desktop sets both.
        {{{"LANGUAGE", "de_DE:de:en"}, {"LANG", "de_DE.UTF-8"}},
         {"de_DE", "de", "en", "de_DE.UTF-8"},
         "de"},
        {{{"LANGUAGE", "pt_BR:pl"}, {"LC_MESSAGES", "fr_FR.UTF-8"}},
         {"pt_BR", "pl", "fr_FR.UTF-8"},
         "pl"},
        {{{"LANGUAGE", "pt_BR"}, {"LANG", "it_IT.UTF-8"}}, {"pt_BR", "it_IT.UTF-8"}, "it"},
        {{{"LANGUAGE", "::ja::"}, {"LANG", "de_DE"}}, {"ja", "de_DE"}, "ja"},
        {{{"LANGUAGE", ""}, {"LANG", "it_IT.UTF-8"}}, {"it_IT.UTF-8"}, "it"},
        // The C locale keeps the messages in English whatever LANGUAGE asks.
        {{{"LANGUAGE", "fr"}, {"LC_ALL", "C"}, {"LANG", "de_DE.UTF-8"}}, {"C"}, "en"},
        {{{"LANGUAGE", "fr"}, {"LC_ALL", "C.UTF-8"}}, {"C.UTF-8"}, "en"},
        {{{"LANGUAGE", "fr"}, {"LC_MESSAGES", "POSIX"}}, {"POSIX"}, "en"},
        {{{"LANGUAGE", "fr"}}, {}, "en"},
        // LC_ALL before LC_MESSAGES before LANG, for the locale and for whether it is C.
        {{{"LANGUAGE", "fr"}, {"LC_ALL", "es_ES.UTF-8"}, {"LANG", "C"}},
         {"fr", "es_ES.UTF-8"},
         "fr"},
        {{{"LANGUAGE", "fr"}, {"LC_ALL", "C"}, {"LC_MESSAGES", "pl_PL"}}, {"C"}, "en"},
        {{}, {}, "en"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.variables));
        const auto languages = versionlib::gettext_languages(
            [&](const char* name) -> const char*
            {
                const auto found = c.variables.find(name);
                return found == c.variables.end() ? nullptr : found->second.c_str();
            });
        EXPECT_EQ(languages, c.languages);
        // No option is given, so the list alone decides. For pt_BR, pl, fr_FR.UTF-8 the first is
        // unknown and Polish is spoken; an empty list, or one with only the C locale, ends in
        // English.
        EXPECT_EQ(versionlib::choose_language({}, languages), c.spoken);
    }
}

TEST(Translate, GivesTheChosenLanguagesTextWithItsPlaceholdersFilled)
{
    versionlib::use_language("fr");
    EXPECT_EQ(versionlib::current_language(), "fr");
    // The English text is what the translation is looked up by, and the arguments go in afterwards
    // unchanged: the plain space before the "?" stays, while the translated text brings its own
    // no-break spaces.
    EXPECT_EQ(versionlib::say("{}: cannot open: {}", "a.bin", "?"),
              "a.bin\u00a0: impossible d'ouvrir\u00a0: ?");
    // A moved argument keeps its own format: the offset comes first in Japanese and is still
    // written in hex, as 0x10.
    versionlib::use_language("ja");
    // The translation takes the arguments in another order.
    EXPECT_EQ(versionlib::say("{} (id {}) at offset {:#x}", "LookupGameSetting", 88638, 0x10),
              "オフセット 0x10 の LookupGameSetting（ID 88638）");
    // A text that the catalogue does not hold stays as it is.
    EXPECT_EQ(versionlib::tr("not a text of the code"), "not a text of the code");
    // An unknown code does not leave the former language in force: Japanese was set until here,
    // and English takes its place.
    versionlib::use_language("xx");
    EXPECT_EQ(versionlib::current_language(), "en");
    EXPECT_EQ(versionlib::tr("Press Enter to close this window."),
              "Press Enter to close this window.");
    versionlib::use_language("en");
}

// Each language's form for a count, by its own plural rule: French takes the singular for 0,
// Polish has a form for 1, one for 2-4 and 22, and one for 5 and 12; Japanese has one form.
TEST(Translate, TakesEachLanguagesFormForACount)
{
    // Chosen so that the rules come apart: 12 and 22 both end in 2, but Polish writes "12 wpisów"
    // and "22 wpisy"; 0 tells French from English.
    const std::uint64_t counts[] = {0, 1, 2, 5, 12, 22};
    const struct
    {
        std::string_view language;
        // Read by the same index as counts. A row needs a form for each count: a missing one would
        // be an empty view, which find meets in any text, and that count would go unchecked.
        std::string_view forms[std::size(counts)];
    } cases[] = {
        {"en", {"0 entries", "1 entry", "2 entries", "5 entries", "12 entries", "22 entries"}},
        {"fr", {"0 entrée", "1 entrée", "2 entrées", "5 entrées", "12 entrées", "22 entrées"}},
        {"de",
         {"0 Einträge", "1 Eintrag", "2 Einträge", "5 Einträge", "12 Einträge", "22 Einträge"}},
        {"es",
         {"0 entradas", "1 entrada", "2 entradas", "5 entradas", "12 entradas", "22 entradas"}},
        {"it", {"0 voci", "1 voce", "2 voci", "5 voci", "12 voci", "22 voci"}},
        {"ja",
         {"エントリ 0 個", "エントリ 1 個", "エントリ 2 個", "エントリ 5 個", "エントリ 12 個",
          "エントリ 22 個"}},
        {"pl", {"0 wpisów", "1 wpis", "2 wpisy", "5 wpisów", "12 wpisów", "22 wpisy"}},
    };
    for (const auto& c : cases)
    {
        versionlib::use_language(c.language);
        for (std::size_t index = 0; index < std::size(counts); ++index)
        {
            const auto count = counts[index];
            // The count goes in twice, first to choose the form and last as the number printed in
            // the second placeholder.
            const auto text =
                versionlib::say_count(count, "{}: {} entry", "{}: {} entries", "a.bin", count);
            EXPECT_NE(text.find(c.forms[index]), std::string::npos)
                << c.language << ", " << count << ": " << text;
        }
    }
    versionlib::use_language("en");
}

// French sets a no-break space before : ; ? ! and Japanese no space after a full-width bracket or
// comma, in every text of the catalogue, whole or with a count; a text that composes another keeps
// it so (a game with its store inside the Japanese verdict).
TEST(Translate, KeepsEachLanguagesTypography)
{
    const struct
    {
        std::string_view language;
        // The spaces before the French marks are plain ones, so a no-break space passes. The last
        // Japanese entry holds no space: the full-width comma is refused wherever it stands.
        std::vector<std::string_view> refused;
    } cases[] = {
        {"fr", {" :", " ;", " ?", " !", "« ", " »"}},
        {"ja", {"） ", "」 ", "、 ", "。 ", "，"}},
    };
    for (const auto& c : cases)
    {
        // Starts at the first entry so that it is never null. Should no entry have the code, it
        // still points there, and the assertion after the search stops the test before another
        // language's texts are checked.
        const auto* language = &versionlib::catalogue::kTranslations.front();
        for (const auto& each : versionlib::catalogue::kTranslations)
        {
            if (each.code == c.language)
            {
                language = &each;
            }
        }
        ASSERT_EQ(language->code, c.language);
        std::vector<std::string_view> texts(language->texts.begin(), language->texts.end());
        texts.insert(texts.end(), language->counted.begin(), language->counted.end());
        for (const auto text : texts)
        {
            for (const auto refused : c.refused)
            {
                EXPECT_EQ(text.find(refused), std::string_view::npos)
                    << c.language << ": \"" << refused << "\" in " << text;
            }
        }
    }
    versionlib::use_language("ja");
    // The inner text is made first and then passed as an argument, which checks the joint between
    // two texts; the search through the catalogue sees each text only by itself.
    const auto game = versionlib::say("Starfield {} ({})", "1.10.32.0", "Steam");
    EXPECT_EQ(versionlib::say("{} does not fit {}", "a.bin", game),
              "a.bin は Starfield 1.10.32.0（Steam）に合っていません");
    versionlib::use_language("en");
}

// --lang in each of its forms and places, taken away before the command sees its arguments.
TEST_F(Versionlib, EachCommandTakesLang)
{
    const std::string fr_missing =
        "versionlib: check\u00a0: lib.bin n'existe pas\u00a0: indiquez le "
        "dossier "
        "du jeu, ou un fichier d'Address Library\n";
    // Also expected for "--lang xx": an unknown code is not refused, the command runs on in
    // English.
    const std::string en_missing = "versionlib: check: lib.bin does not exist: give the game's "
                                   "folder, or an address library file\n";
    const struct
    {
        std::vector<std::string_view> args;
        int code;
        // Compared whole. The complaints about --lang itself are in English, even where "--lang
        // fr" came before the second one; the dump row has the system's own error in German as
        // well.
        std::string err;
    } cases[] = {
        {{"check", "lib.bin", "--lang", "fr"}, 2, fr_missing},
        {{"--lang=fr", "check", "lib.bin"}, 2, fr_missing},
        {{"check", "--lang", "FR", "lib.bin"}, 2, fr_missing},
        {{"check", "lib.bin", "--lang", "xx"}, 2, en_missing},
        {{"check", "lib.bin", "--lang", "en"}, 2, en_missing},
        {{"check", "lib.bin", "--lang", "fr", "--lang", "de"},
         2,
         "versionlib: --lang given twice\n"},
        {{"check", "lib.bin", "--lang"},
         2,
         "versionlib: --lang needs a value: en, fr, de, es, it, ja or pl\n"},
        // After "--" it is a file's name.
        {{"check", "--game-version", "1.10.32.0", "--", "--lang"},
         2,
         "versionlib: --lang: cannot open: No such file or directory\n"},
        {{"dump", "--lang", "de", "none.bin"},
         2,
         "versionlib: none.bin: lässt sich nicht öffnen: Datei oder Ordner nicht gefunden\n"},
    };
    enter();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(joined(c.args));
        const auto result = run(c.args);
        EXPECT_EQ(result.code, c.code);
        // Each case fails, so the output must stay empty and the message go to the error stream
        // alone.
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
    }
}
} // namespace
