#!/usr/bin/env python3
"""glossary_test.py GLOSSARY.py: a refused variant in a translation or a guide is named by its
file and line; the English of a .po file, its header, code in a guide, an inflected or longer
word, an exception and the glossary's own word are not taken for one; Japanese matches strings."""

import importlib
import os
import sys
import tempfile

FRENCH = """
[layer]
use = étape | étapes
refuse = couche | couches
except = couche de peinture

[store]
use = boutique
refuse = store
except = Microsoft Store
"""

JAPANESE = """
[folder]
use = フォルダー
refuse = フォルダ

[layer]
use = 項目
refuse = レイヤー
except = プレイヤー
"""

# (what, glossary, file name, text, the lines to be named)
CASES = [
    ("a translation", FRENCH, "fr.po",
     'msgid "one line per layer"\nmsgstr "une ligne par couche"\n', [2]),
    ("the English and the header", FRENCH, "fr.po",
     'msgid ""\nmsgstr ""\n"X-Note: couche\\n"\n\nmsgid "the couche store"\nmsgstr "la boutique"\n',
     []),
    ("a variant that the file wraps", FRENCH, "fr.po",
     'msgid ""\n"a b"\nmsgstr ""\n"votre "\n"store, "\n"et le Microsoft "\n"Store"\n', [5]),
    ("each form of a text with a count", FRENCH, "fr.po",
     'msgid "{} layer"\nmsgid_plural "{} layers"\nmsgstr[0] "{} étape"\nmsgstr[1] "{} couches"\n',
     [4]),
    ("an inflected or longer word, an exception", FRENCH, "fr.po",
     'msgid "x"\nmsgstr "recouche, couchette, la couche de peinture, Microsoft Store"\n', []),
    ("any case", FRENCH, "fr.po", 'msgid "x"\nmsgstr "Couches : deux"\n', [2]),
    ("a guide's lines, code aside", FRENCH, "guide.fr.md",
     "# Guide\n\nUne `couche` citée, puis une\ncouche en prose.\n\n"
     "    une couche dans un bloc de code\n\n- un point\n    qui continue en couche\n", [4, 9]),
    ("Japanese, as strings", JAPANESE, "ja.po",
     'msgid "x"\nmsgstr "フォルダを開く、フォルダーを開く、プレイヤーの名前、レイヤー構造"\n', [2]),
]


def main(glossary_path):
    sys.path.insert(0, os.path.dirname(os.path.abspath(glossary_path)))
    glossary = importlib.import_module(os.path.splitext(os.path.basename(glossary_path))[0])
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        for what, terms, name, text, lines in CASES:
            language = "ja" if terms is JAPANESE else "fr"
            terms_path = os.path.join(folder, f"glossary.{language}.ini")
            with open(terms_path, "w", encoding="utf-8") as out:
                out.write(terms)
            path = os.path.join(folder, name)
            with open(path, "w", encoding="utf-8") as out:
                out.write(text)
            problems = glossary.check(terms_path, [path])
            named = sorted({int(problem.split(":")[1]) for problem in problems})
            ok = named == lines and all(problem.startswith(path + ":") for problem in problems)
            print(f"{'ok' if ok else 'WRONG'}: {what}: {problems}")
            failures += not ok
        # The command: exit status 1 and the file named, 0 when nothing is refused.
        status = glossary.main([terms_path, path])
        clean = os.path.join(folder, "clean.po")
        with open(clean, "w", encoding="utf-8") as out:
            out.write('msgid "x"\nmsgstr "フォルダー"\n')
        ok = status == 1 and glossary.main([terms_path, clean]) == 0
        print(f"{'ok' if ok else 'WRONG'}: the exit status")
        failures += not ok
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
