#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace REL
{
// A four-part version, first part first, as the game's ProductVersion gives it.
class Version
{
  public:
    constexpr Version() = default;
    constexpr Version(std::uint16_t major, std::uint16_t minor, std::uint16_t patch,
                      std::uint16_t build)
        : parts_{major, minor, patch, build}
    {
    }

    constexpr std::uint16_t operator[](std::size_t index) const { return parts_[index]; }

    // The four parts in decimal with `separator` between neighbours: 1-7-23-0.
    std::string text(std::string_view separator) const;

    friend constexpr bool operator==(const Version&, const Version&) = default;
    friend constexpr auto operator<=>(const Version&, const Version&) = default;

  private:
    std::array<std::uint16_t, 4> parts_{};
};

// Reads a ProductVersion text: up to four '.'-separated integers (leading blanks, an optional
// sign, then digits), each kept as its low 16 bits; parts not given are 0. No result when a part
// has no digits or lies outside the 32-bit signed range.
std::optional<Version> parse_version_text(std::u16string_view text);
} // namespace REL
