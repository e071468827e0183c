#pragma once

#include <span>
#include <string_view>

namespace versionlib::catalogue
{
// The translations of the texts in the code, which the build makes from tools/versionlib/po.

// The English texts, in byte order.
extern const std::span<const std::string_view> kEnglish;

// A language's texts, each at its English text's index.
struct translation
{
    std::string_view code;
    std::span<const std::string_view> texts;
};
extern const std::span<const translation> kTranslations;
} // namespace versionlib::catalogue
