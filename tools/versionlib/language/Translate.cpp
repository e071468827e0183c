/*
 * Picks one language for the whole process and looks texts up in it. use_language sets the shared
 * pointer `chosen`, which the lookups read at each call, so a text fetched earlier keeps its old
 * language. The English text is the key: a binary search gives its index, and that index leads to
 * the translation.
 */
#include "language/Translate.h"

#include "language/Catalogue.h"
#include "util/AsciiCase.h"

#include <algorithm>
#include <cstddef>

namespace versionlib
{
namespace
{
// The chosen language's texts; none for English.
const catalogue::translation* chosen = nullptr;
} // namespace

std::optional<std::string_view> known_language(std::string_view name)
{
    // The language is the name's start, up to a territory ("_DE", "-JP"), a character set
    // (".UTF-8") or a modifier ("@euro").
    const auto end = name.find_first_of("_-.@");
    const auto primary = name.substr(0, end);
    for (const auto code : kLanguages)
    {
        if (equal_but_for_ascii_case(primary, code))
        {
            // The view is of kLanguages, not of `name`, so it stays valid after the caller's
            // string is gone.
            return code;
        }
    }
    return std::nullopt;
}

std::string_view choose_language(std::optional<std::string_view> option,
                                 std::span<const std::string> preferred)
{
    if (option)
    {
        return known_language(*option).value_or(kLanguages[0]);
    }
    for (const auto& name : preferred)
    {
        if (const auto code = known_language(name))
        {
            return *code;
        }
    }
    return kLanguages[0];
}

void use_language(std::string_view code)
{
    // Reset first, so that a code without a translation gives English instead of keeping the
    // previous language.
    chosen = nullptr;
    for (const auto& language : catalogue::kTranslations)
    {
        if (language.code == code)
        {
            chosen = &language;
        }
    }
}

std::string_view current_language()
{
    return chosen ? chosen->code : kLanguages[0];
}

std::string_view tr(std::string_view english)
{
    if (!chosen)
    {
        return english;
    }
    const auto& texts = catalogue::kEnglish;
    const auto found = std::lower_bound(texts.begin(), texts.end(), english);
    // lower_bound stops at the first text not less than `english`, so a missing text lands on
    // another one or the end.
    if (found == texts.end() || *found != english)
    {
        return english;
    }
    return chosen->texts[static_cast<std::size_t>(found - texts.begin())];
}

std::string_view tr_count(std::uint64_t count, std::string_view one, std::string_view many)
{
    const auto english = count == 1 ? one : many;
    if (!chosen)
    {
        return english;
    }
    const auto& texts = catalogue::kEnglishCounted;
    const auto found = std::lower_bound(texts.begin(), texts.end(), one);
    const auto form = chosen->form_for(count);
    // A form past form_count would read the next text's forms, or past the end for the last text.
    if (found == texts.end() || *found != one || form >= chosen->form_count)
    {
        return english;
    }
    const auto index = static_cast<std::size_t>(found - texts.begin());
    // With 3 forms a text, form 2 of the text at index 4 is at 4 * 3 + 2 = 14.
    return chosen->counted[index * chosen->form_count + form];
}

namespace detail
{
std::string format_translated(fmt::string_view english, std::string_view text,
                              fmt::format_args args)
{
    try
    {
        return fmt::vformat(fmt::string_view(text.data(), text.size()), args);
    }
    catch (const fmt::format_error&)
    {
        return fmt::vformat(english, args);
    }
}
} // namespace detail
} // namespace versionlib
