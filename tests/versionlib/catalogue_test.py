#!/usr/bin/env python3
"""catalogue_test.py CATALOGUE.py: each fault a translator can make, in a .po file of its own
against one template, is refused with its own message; a translation that reorders its
arguments by index, or that is whole, passes. A text with a count has the forms of the file's
Plural-Forms rule, which must be a C expression of n giving each of its forms."""

import importlib
import os
import sys
import tempfile

TEMPLATE = r'''
msgid "FAIL: {} does not fit {}"
msgstr ""

msgid "{} (id {}) at offset {:#x}"
msgstr ""

msgid "{name} in {{braces}}"
msgstr ""

msgid "Press Enter to close this window."
msgstr ""

msgid "{}: {} entry"
msgid_plural "{}: {} entries"
msgstr[0] ""
msgstr[1] ""
'''

TWO_FORMS = "nplurals=2; plural=(n > 1);"

GOOD = {
    "FAIL: {} does not fit {}": "FAIL: {} ne convient pas à {}",
    "{} (id {}) at offset {:#x}": "オフセット {2:#x} の {0}（ID {1}）",
    "{name} in {{braces}}": "{name} dans {{accolades}}",
    "Press Enter to close this window.": "Appuyez sur Entrée.",
    "{}: {} entry": ["{}\u00a0: {} entrée", "{}\u00a0: {} entrées"],
}
POLISH = "nplurals=3; plural=(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);"

# What a case changes in the good translation (None: the entry left out), and what the check
# must say of it; an empty `said` for a translation that must pass.
CASES = [
    ("whole", {}, ""),
    ("an entry left out", {"Press Enter to close this window.": None}, "missing"),
    ("an entry empty", {"Press Enter to close this window.": ""}, "not translated"),
    ("an entry fuzzy", {"#fuzzy": "Press Enter to close this window."}, "fuzzy"),
    ("a placeholder fewer", {"FAIL: {} does not fit {}": "FAIL: {} ne convient pas"},
     "the placeholders differ"),
    ("a placeholder more", {"FAIL: {} does not fit {}": "FAIL: {} {} {}"},
     "the placeholders differ"),
    ("a placeholder's format lost", {"{} (id {}) at offset {:#x}": "{} (id {}) au décalage {}"},
     "the placeholders differ"),
    ("an index used twice", {"{} (id {}) at offset {:#x}": "{0} {0} {2:#x}"},
     "the placeholders differ"),
    ("a named placeholder renamed", {"{name} in {{braces}}": "{nom} dans {{accolades}}"},
     "the placeholders differ"),
    ("an escaped brace lost", {"{name} in {{braces}}": "{name} dans {{accolades}"},
     "the translation: a lone }"),
    ("escaped braces made a placeholder", {"{name} in {{braces}}": "{name} dans {accolades}"},
     "the placeholders differ"),
    ("a brace left open", {"FAIL: {} does not fit {}": "FAIL: {} ne convient pas à {"},
     "the translation: a { without its }"),
    ("numbered and automatic mixed", {"FAIL: {} does not fit {}": "FAIL: {1} à {}"},
     "the translation: both {} and numbered or named placeholders"),
    ("three forms by their own rule", {"#header": POLISH, "{}: {} entry": ["{} {} a", "{} {} b", "{} {} c"]},
     ""),
    ("one form by its own rule", {"#header": "nplurals=1; plural=0;", "{}: {} entry": ["{} {}"]},
     ""),
    ("a form fewer than the rule's", {"{}: {} entry": ["{}\u00a0: {} entrée"]},
     "1 forms, where the language's rule has 2"),
    ("a form more than the rule's", {"{}: {} entry": ["{} {}", "{} {}", "{} {}"]},
     "3 forms, where the language's rule has 2"),
    ("a form without the count", {"{}: {} entry": ["{}\u00a0: une entrée", "{}\u00a0: {} entrées"]},
     "form 0: the placeholders differ"),
    ("a form empty", {"{}: {} entry": ["{}\u00a0: {} entrée", ""]}, "form 1 not translated"),
    ("a text with a count given one text", {"{}: {} entry": "{}\u00a0: {} entrées"},
     "not translated as a text with a count"),
    ("no Plural-Forms", {"#header": None}, "Plural-Forms: no Plural-Forms header"),
    ("a rule giving a form that is not there", {"#header": "nplurals=2; plural=n % 3;"},
     "gives form 2 of 2"),
    ("a rule never giving a form", {"#header": "nplurals=2; plural=0;"}, "gives only 1 of the 2"),
    ("a rule that is no expression of n", {"#header": "nplurals=2; plural=(n > 1) + exit(0);"},
     "is not a C expression of n"),
    # The rule is compiled as it is: a comment in it would hide the code after it.
    ("a rule with a comment", {"#header": "nplurals=2; plural=n > 1 /* */;"}, "does not compute"),
]


def po_text(entries, fuzzy, header=TWO_FORMS):
    out = 'msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n'
    if header:
        out += f'"Plural-Forms: {header}\\n"\n'
    out += "\n"
    quote = lambda text: text.replace("\\", "\\\\").replace('"', '\\"')
    for msgid, msgstr in entries.items():
        if msgstr is None:
            continue
        if msgid == fuzzy:
            out += "#, fuzzy\n"
        out += f'msgid "{quote(msgid)}"\n'
        if isinstance(msgstr, list):
            out += f'msgid_plural "{quote("{}: {} entries")}"\n'
        if isinstance(msgstr, list):
            out += "".join(f'msgstr[{index}] "{quote(form)}"\n' for index, form in enumerate(msgstr))
        else:
            out += f'msgstr "{quote(msgstr)}"\n'
        out += "\n"
    return out


def main(catalogue_path):
    sys.path.insert(0, os.path.dirname(os.path.abspath(catalogue_path)))
    catalogue = importlib.import_module(os.path.splitext(os.path.basename(catalogue_path))[0])
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        template = os.path.join(folder, "versionlib.pot")
        with open(template, "w", encoding="utf-8") as out:
            out.write(TEMPLATE)
        for what, change, said in CASES:
            entries = dict(GOOD)
            fuzzy = change.get("#fuzzy")
            header = change.get("#header", TWO_FORMS)
            entries.update({key: value for key, value in change.items() if not key.startswith("#")})
            po_file = os.path.join(folder, "xx.po")
            with open(po_file, "w", encoding="utf-8") as out:
                out.write(po_text(entries, fuzzy, header))
            problems = catalogue.check(template, [po_file])[0]
            ok = (not problems) if not said else (len(problems) == 1 and said in problems[0])
            print(f"{'ok' if ok else 'WRONG'}: {what}: {problems}")
            failures += not ok
        # The table itself: a whole catalogue is written, and lists each text once.
        po_file = os.path.join(folder, "xx.po")
        with open(po_file, "w", encoding="utf-8") as out:
            out.write(po_text(GOOD, None))
        problems, english, counted, languages = catalogue.check(template, [po_file])
        table = os.path.join(folder, "Catalogue.cpp")
        catalogue.write(table, english, counted, languages)
        with open(table, encoding="utf-8") as made:
            text = made.read()
        translations = [text for value in GOOD.values()
                        for text in (value if isinstance(value, list) else [value])]
        written = all(text.count(catalogue.literal(value)) == 1 for value in translations)
        written = written and "return static_cast<std::size_t>((n > 1));" in text
        print(f"{'ok' if written else 'WRONG'}: the table holds each translation once")
        failures += not written
        # The code's calls: a text made by a macro is one xgettext cannot see.
        source = os.path.join(folder, "Code.cpp")
        with open(source, "w", encoding="utf-8") as out:
            out.write('// say() and fail() named in a comment\n'
                      'auto a = say("FAIL: {} does not fit {}", file, game);\n'
                      'auto b = say(R"(raw {})", 1);\n'
                      'fail(\n    "{} (id {}) at offset {:#x}", name, id, at);\n'
                      'auto c = say(NAME " is made for {}", game);\n'
                      'auto d = say(text, 1);\n'
                      'auto e = say_count(files.size(), "{} file", "{} files", files.size());\n'
                      'auto f = say_count(n, one_text, "{} files", n);\n')
        problems = catalogue.check_sources([source])
        lines = [problem.split(":")[1] for problem in problems]
        found = lines == ["6", "7", "9"]
        print(f"{'ok' if found else 'WRONG'}: the calls without a literal: {problems}")
        failures += not found
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
