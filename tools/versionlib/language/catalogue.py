#!/usr/bin/env python3
"""Turns the translations of versionlib's texts into a table compiled into the program, and
refuses translations that would show a player English or a wrong text:
   catalogue.py TEMPLATE.pot OUT.cpp LANG.po...   check, then write OUT.cpp
   catalogue.py TEMPLATE.pot - LANG.po...          check only
   ... LANG.po... --sources SOURCE...             and check the code's calls too
TEMPLATE.pot holds the texts of the code (xgettext over tools/versionlib). Each LANG.po must
translate every one of them, none fuzzy, each with the same fmt placeholders as its English
text: {} and {0}, {name}, with their formats ({:#x}), and the escaped braces {{ and }}. A
translation may reorder arguments by index ({1} ... {0}) as long as it uses each as often as the
English does. Every problem is printed as FILE: "MSGID": WHAT, and the exit status is 1.
With --sources, each say() and fail() of the code must be given its English text as a string
literal: xgettext sees no other (a text made by macros, such as NAME " is ...", would go
untranslated), and tr() is given either a literal or a text marked() where it is defined."""

import gettext
import os
import re
import sys

import polib


def placeholders(text):
    """The placeholders of the fmt format string `text`, as a sorted list of (argument, format),
    then the counts of escaped braces; raises ValueError when it is no format string."""
    found = []
    escaped = {"{{": 0, "}}": 0}
    automatic = manual = False
    index = 0
    at = 0
    while at < len(text):
        c = text[at]
        if c == "{" and text.startswith("{{", at):
            escaped["{{"] += 1
            at += 2
        elif c == "}" and text.startswith("}}", at):
            escaped["}}"] += 1
            at += 2
        elif c == "}":
            raise ValueError("a lone }")
        elif c == "{":
            end = text.find("}", at)
            if end < 0:
                raise ValueError("a { without its }")
            field = text[at + 1:end]
            if "{" in field:
                raise ValueError("a { inside a placeholder")
            argument, _, format_options = field.partition(":")
            if argument == "":
                automatic = True
                argument = str(index)
                index += 1
            else:
                manual = True
            found.append((argument, format_options))
            at = end + 1
        else:
            at += 1
    if automatic and manual:
        raise ValueError("both {} and numbered or named placeholders")
    return sorted(found), escaped


CALL = re.compile(r"(?<![\w.:>])(say|fail|say_count)\(\s*(?!\s)")


def check_sources(sources):
    """The calls of say() and fail() whose first argument is no string literal."""
    problems = []
    for source in sources:
        with open(source, encoding="utf-8") as code:
            text = code.read()
        for call in CALL.finditer(text):
            rest = text[call.end():]
            if call.group(1) == "say_count":
                # The count comes first, then the two English forms.
                rest = re.sub(r"^[^,;\"]*,\s*", "", rest, count=1)
            if rest.startswith('"') or rest.startswith('R"'):
                continue
            # A comment that names them.
            if "//" in text[text.rfind("\n", 0, call.start()) + 1:call.start()]:
                continue
            # The definitions and the forwarders of the two themselves.
            if re.match(r"(fmt::format_string|format\s*,)", rest):
                continue
            line = text.count("\n", 0, call.start()) + 1
            problems.append(f"{source}:{line}: {call.group(1)}() without an English literal "
                            "first, which the catalogue cannot see")
    return problems


PLURAL_FORMS = re.compile(r"^\s*nplurals\s*=\s*([0-9]+)\s*;\s*plural\s*=\s*([^;]+?)\s*;?\s*$")
# What a rule may be made of: n, numbers, C's operators and parentheses, nothing else, so that it
# compiles into the program as the C++ expression it is.
RULE_TOKENS = re.compile(r"^(?:\s|n\b|[0-9]+|[()?:%<>=!&|+*/-])*$")
# The counts a rule is tried on: enough to see each form of the languages' rules.
TRIED_COUNTS = list(range(0, 1001)) + [1000000, 1000001, 1000002, 1000005, 4294967296]


def plural_rule(header):
    """(number of forms, C expression of n) of a Plural-Forms header; raises ValueError when the
    header is no rule, or when its rule gives a form that is not there or never gives one."""
    found = PLURAL_FORMS.match(header or "")
    if not found:
        raise ValueError("no Plural-Forms header of the form nplurals=N; plural=EXPRESSION;")
    forms, rule = int(found.group(1)), found.group(2)
    if forms < 1:
        raise ValueError("nplurals is not 1 or more")
    if not RULE_TOKENS.match(rule):
        raise ValueError(f"the rule {rule!r} is not a C expression of n")
    try:
        form_for = gettext.c2py(rule)
        taken = {form_for(count) for count in TRIED_COUNTS}
    except (ValueError, SyntaxError, ZeroDivisionError, RecursionError) as error:
        raise ValueError(f"the rule {rule!r} does not compute: {error}") from error
    if not taken <= set(range(forms)):
        raise ValueError(f"the rule {rule!r} gives form {max(taken)} of {forms}")
    if len(taken) != forms:
        raise ValueError(f"the rule {rule!r} gives only {len(taken)} of the {forms} forms")
    return forms, rule


def shown(text):
    return text if len(text) <= 60 else text[:57] + "..."


def check(template, po_files):
    """The problems of the translations, and the texts of the code."""
    problems = []
    template_entries = [entry for entry in polib.pofile(template) if not entry.obsolete]
    english = [entry.msgid for entry in template_entries if not entry.msgid_plural]
    counted = {entry.msgid: entry.msgid_plural for entry in template_entries
               if entry.msgid_plural}
    for msgid in english + list(counted):
        try:
            placeholders(msgid)
        except ValueError as error:
            problems.append(f'{template}: "{shown(msgid)}": the English text: {error}')
    for one, many in counted.items():
        try:
            if placeholders(many) != placeholders(one):
                problems.append(f'{template}: "{shown(one)}": the English plural "{shown(many)}" '
                                "has other placeholders")
        except ValueError as error:
            problems.append(f'{template}: "{shown(many)}": the English text: {error}')
    languages = {}
    for po_file in po_files:
        catalogue = polib.pofile(po_file)
        entries = {entry.msgid: entry for entry in catalogue if not entry.obsolete}
        texts = {}
        code = os.path.splitext(os.path.basename(po_file))[0]
        try:
            forms, rule = plural_rule(catalogue.metadata.get("Plural-Forms"))
        except ValueError as error:
            problems.append(f"{po_file}: Plural-Forms: {error}")
            forms, rule = 0, None
        counted_texts = {}
        for one, many in counted.items():
            where = f'{po_file}: "{shown(one)}"'
            entry = usable_entry(entries, one, where, problems)
            if entry is None:
                continue
            if not entry.msgid_plural or entry.msgid_plural != many:
                problems.append(f'{where}: not translated as a text with a count (msgid_plural '
                                f'"{shown(many)}")')
                continue
            if rule is None:
                continue
            given = entry.msgstr_plural
            if sorted(given) != list(range(forms)):
                problems.append(f"{where}: {len(given)} forms, where the language's rule has "
                                f"{forms}")
                continue
            texts_of_entry = [given[index] for index in range(forms)]
            wrong = False
            for index, text in enumerate(texts_of_entry):
                if not text:
                    problems.append(f"{where}: form {index} not translated")
                    wrong = True
                    continue
                try:
                    theirs = placeholders(text)
                except ValueError as error:
                    problems.append(f"{where}: form {index}: {error}")
                    wrong = True
                    continue
                try:
                    ours = placeholders(many)
                except ValueError:
                    continue
                if theirs != ours:
                    problems.append(f'{where}: form {index}: the placeholders differ: '
                                    f'"{shown(text)}"')
                    wrong = True
            if not wrong:
                counted_texts[one] = texts_of_entry
        for msgid in english:
            where = f'{po_file}: "{shown(msgid)}"'
            entry = usable_entry(entries, msgid, where, problems)
            if entry is None:
                continue
            if not entry.msgstr:
                problems.append(f"{where}: not translated")
                continue
            try:
                theirs = placeholders(entry.msgstr)
            except ValueError as error:
                problems.append(f"{where}: the translation: {error}")
                continue
            try:
                ours = placeholders(msgid)
            except ValueError:
                continue
            if theirs != ours:
                problems.append(f'{where}: the placeholders differ: "{shown(entry.msgstr)}"')
                continue
            texts[msgid] = entry.msgstr
        languages[code] = {"texts": texts, "counted": counted_texts, "forms": forms,
                           "rule": rule}
    return problems, english, counted, languages


def usable_entry(entries, msgid, where, problems):
    """The entry of `msgid`, or None, said in `problems`, when it is missing or fuzzy."""
    entry = entries.get(msgid)
    if entry is None:
        problems.append(f"{where}: missing")
    elif "fuzzy" in entry.flags:
        problems.append(f"{where}: fuzzy")
        entry = None
    return entry


def literal(text):
    """`text` as a C++ string literal: UTF-8 as it is, the rest escaped."""
    out = []
    for c in text:
        if c in '\\"':
            out.append("\\" + c)
        elif c == "\n":
            out.append("\\n")
        elif ord(c) < 0x20 or ord(c) == 0x7F:
            out.append(f"\\{ord(c):03o}")
        else:
            out.append(c)
    return '"' + "".join(out) + '"'


def write(out_path, english, counted, languages):
    in_byte_order = lambda texts: sorted(set(texts), key=lambda text: text.encode("utf-8"))
    english = in_byte_order(english)
    counted = in_byte_order(counted)
    lines = [
        "// Made by tools/versionlib/language/catalogue.py from tools/versionlib/po: do not edit.",
        '#include "language/Catalogue.h"',
        "",
        "namespace versionlib::catalogue",
        "{",
        "namespace",
        "{",
        "using namespace std::string_view_literals;",
        "constexpr std::string_view english[] = {",
    ]
    lines += [f"    {literal(text)}sv," for text in english]
    lines.append("};")
    # An array is never empty in C++: a last empty text, which no index reaches.
    lines.append("constexpr std::string_view english_counted[] = {")
    lines += [f"    {literal(text)}sv," for text in counted] + ['    ""sv,', "};"]
    for code, language in languages.items():
        lines.append(f"constexpr std::string_view {code}[] = {{")
        lines += [f"    {literal(language['texts'][text])}sv," for text in english]
        lines.append("};")
        lines.append(f"constexpr std::string_view {code}_counted[] = {{")
        for text in counted:
            lines += [f"    {literal(form)}sv," for form in language["counted"][text]]
        lines += ['    ""sv,', "};"]
        lines.append(f"std::size_t {code}_form_for([[maybe_unused]] std::uint64_t n)")
        lines += ["{", f"    return static_cast<std::size_t>({language['rule']});", "}"]
    lines.append("constexpr translation translations[] = {")
    lines += [f'    {{"{code}", {code}, std::span({code}_counted).first({len(counted)} * '
              f'{language["forms"]}), {language["forms"]}, {code}_form_for}},'
              for code, language in languages.items()]
    lines += [
        "};",
        "} // namespace",
        "const std::span<const std::string_view> kEnglish = english;",
        "const std::span<const std::string_view> kEnglishCounted =",
        f"    std::span(english_counted).first({len(counted)});",
        "const std::span<const translation> kTranslations = translations;",
        "} // namespace versionlib::catalogue",
        "",
    ]
    temporary = out_path + ".tmp"
    with open(temporary, "w", encoding="utf-8") as out:
        out.write("\n".join(lines))
    os.replace(temporary, out_path)


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    template, out_path, po_files = argv[0], argv[1], argv[2:]
    sources = []
    if "--sources" in po_files:
        at = po_files.index("--sources")
        po_files, sources = po_files[:at], po_files[at + 1:]
    problems, english, counted, languages = check(template, po_files)
    problems += check_sources(sources)
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print(f"catalogue.py: {len(problems)} problems in the translations", file=sys.stderr)
        print("catalogue.py: after a change of texts, the target versionlib_po_update brings the "
              ".po files up to the code (cmake --build --preset native --target "
              "versionlib_po_update): new texts empty, an edited text's old translation kept as "
              "fuzzy, for the translators", file=sys.stderr)
        return 1
    if out_path != "-":
        write(out_path, english, counted, languages)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
