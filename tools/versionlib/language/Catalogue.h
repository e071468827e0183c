#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace versionlib::catalogue
{
// The translations of the texts in the code, which the build makes from tools/versionlib/po.

// The English texts without a count, in byte order.
extern const std::span<const std::string_view> kEnglish;

// The texts with a count, by their English form for one, in byte order.
extern const std::span<const std::string_view> kEnglishCounted;

// A language's texts, each at its English text's index.
struct translation
{
    std::string_view code;
    std::span<const std::string_view> texts;
    // Of each text with a count (at its index in kEnglishCounted), `form_count` forms in a row.
    std::span<const std::string_view> counted;
    std::size_t form_count;
    // The form that the language takes for a count: its .po file's plural rule, compiled.
    std::size_t (*form_for)(std::uint64_t count);
};
extern const std::span<const translation> kTranslations;
} // namespace versionlib::catalogue
