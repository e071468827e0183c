#!/usr/bin/env python3
"""Writes WindowsUpperCase.h, the table by which Windows upper-cases the letters of file names
before it compares them unit by unit: Unicode's simple upper-case mapping of each character of
the Basic Multilingual Plane, from Python's unicodedata (str.upper() of the character alone).
A character whose upper case is not one character of that plane (ß, whose upper case is "SS")
stays as it is, as do the characters beyond the plane, which UTF-16 writes in two units. Run it
after a change of Unicode version:
   windows_upper_case.py tools/versionlib/files/WindowsUpperCase.h"""

import sys
import unicodedata


def upper_of(code):
    upper = chr(code).upper()
    if len(upper) != 1 or ord(upper) > 0xFFFF:
        return code
    return ord(upper)


def runs():
    """Runs of characters at one step from each other (1, or 2 where upper and lower case
    alternate) whose upper cases lie at one distance from them."""
    mapped = [(code, upper_of(code) - code) for code in range(0x10000)
              if 0xD800 > code or code > 0xDFFF]
    mapped = [(code, delta) for code, delta in mapped if delta != 0]
    found = []
    for code, delta in mapped:
        if found:
            first, last, step, run_delta = found[-1]
            if run_delta == delta and step == code - last:
                found[-1][1] = code
                continue
            if run_delta == delta and first == last and code - last == 2:
                found[-1][1:3] = [code, 2]
                continue
        found.append([code, code, 1, delta])
    return found


def main(out):
    lines = [
        "// Written by windows_upper_case.py from Unicode " + unicodedata.unidata_version +
        "; do not edit.",
        "#pragma once",
        "",
        "#include <cstdint>",
        "",
        "namespace versionlib::upper_case",
        "{",
        "struct run",
        "{",
        "    std::uint16_t first;",
        "    std::uint16_t last;",
        "    std::uint8_t step;",
        "    std::int32_t delta;",
        "};",
        "",
        "// The characters of the Basic Multilingual Plane that have an upper case of their own, in",
        "// ascending runs: first, first + step and so on up to last, each upper-cased by adding",
        "// delta. Every other character is its own upper case.",
        "// clang-format off",
        "inline constexpr run kRuns[] = {",
    ]
    for first, last, step, delta in runs():
        lines.append(f"    {{0x{first:04X}, 0x{last:04X}, {step}, {delta}}},")
    lines += ["};", "// clang-format on", "} // namespace versionlib::upper_case", ""]
    with open(out, "w", encoding="utf-8", newline="\n") as file:
        file.write("\n".join(lines))


if __name__ == "__main__":
    main(sys.argv[1])
