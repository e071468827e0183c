#!/usr/bin/env python3
"""Writes DisplayWidths.h, the table of the characters a console shows other than one column
wide, from the Unicode data of Python's unicodedata (Unicode's EastAsianWidth and the general
categories): East Asian wide (W) and full-width (F) characters take two columns, combining marks
and format characters none, every other character one (the ambiguous ones too, as a Western
console shows them). Run it after a change of Unicode version:
   display_widths.py tools/versionlib/report/DisplayWidths.h"""

import sys
import unicodedata


# Where Unicode's EastAsianWidth gives unassigned characters the width W.
DEFAULT_WIDE = ((0x3400, 0x4DBF), (0x4E00, 0x9FFF), (0xF900, 0xFAFF), (0x20000, 0x2FFFD),
                (0x30000, 0x3FFFD))


def width(code):
    if code == 0x00AD:  # the soft hyphen, which consoles show
        return 1
    if 0x1160 <= code <= 0x11FF:  # Hangul's medial vowels and final consonants join the syllable
        return 0
    character = chr(code)
    category = unicodedata.category(character)
    if category == "Cn":
        # Python gives unassigned characters no East Asian width of their own; Unicode's data
        # makes those of the ideographs' blocks and planes wide.
        return 2 if any(first <= code <= last for first, last in DEFAULT_WIDE) else 1
    if category in ("Mn", "Me", "Cf"):
        return 0
    if unicodedata.east_asian_width(character) in ("W", "F"):
        return 2
    return 1


def ranges():
    found = []
    for code in range(0x110000):
        columns = width(code)
        if columns == 1:
            continue
        if found and found[-1][1] == code - 1 and found[-1][2] == columns:
            found[-1][1] = code
        else:
            found.append([code, code, columns])
    return found


def main(out):
    lines = [
        "// Written by display_widths.py from Unicode " + unicodedata.unidata_version +
        "; do not edit.",
        "#pragma once",
        "",
        "#include <cstdint>",
        "",
        "namespace versionlib::display",
        "{",
        "struct width_range",
        "{",
        "    std::uint32_t first;",
        "    std::uint32_t last;",
        "    std::uint8_t columns;",
        "};",
        "",
        "// The characters that take no column or two, in ascending ranges; every other one takes one.",
        "// clang-format off",
        "inline constexpr width_range kWidths[] = {",
    ]
    for first, last, columns in ranges():
        lines.append(f"    {{0x{first:04X}, 0x{last:04X}, {columns}}},")
    lines += ["};", "// clang-format on", "} // namespace versionlib::display", ""]
    with open(out, "w", encoding="utf-8", newline="\n") as file:
        file.write("\n".join(lines))


if __name__ == "__main__":
    main(sys.argv[1])
