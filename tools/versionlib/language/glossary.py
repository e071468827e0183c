#!/usr/bin/env python3
"""Holds each language's texts and guide to the one word its glossary gives for each thing:
   glossary.py GLOSSARY.LANG.ini FILE...   (LANG.po and docs/guide.LANG.md)
A glossary (po/glossary.LANG.ini) has a section for each English term:
   [log folder]
   use = dossier des journaux | dossiers des journaux    the translation and the forms the texts use
   refuse = dossier du journal | dossier de journaux     wrong variants, in each form met
   except = ...                                          right words or phrases holding a variant
A refused variant is found as a whole word, whatever its case (in Japanese, as a string: a
language without spaces between words), unless it lies inside one of the term's exceptions or
inside a word of any term's `use` that holds it, so that an inflected form or a longer word is
not taken for it. In a .po file only the translations are read (msgstr), in a guide every line
but code: `quoted` names, options and log lines, and indented or fenced blocks. Every variant found is printed as
FILE:LINE: "VARIANT" for TERM: use "TRANSLATION", and the exit status is 1."""

import configparser
import re
import sys

# The languages whose words are not set apart by spaces.
WITHOUT_SPACES = {"ja"}


def read_glossary(path):
    """{term: {"use": [...], "refuse": [...], "except": [...]}} and the language's code."""
    parser = configparser.ConfigParser(interpolation=None, delimiters=("=",))
    parser.optionxform = str
    with open(path, encoding="utf-8") as glossary:
        parser.read_file(glossary)
    terms = {}
    for term in parser.sections():
        section = parser[term]
        unknown = set(section) - {"use", "refuse", "except"}
        if unknown or "use" not in section:
            raise ValueError(f"{path}: [{term}]: needs `use`, and has only use, refuse, except")
        terms[term] = {key: [word.strip() for word in section.get(key, "").split("|")
                             if word.strip()]
                       for key in ("use", "refuse", "except")}
    code = re.sub(r"^glossary\.|\.ini$", "", path.rsplit("/", 1)[-1])
    return terms, code


def po_lines(path):
    """(the line numbers at which its parts start, text) of each translation of a .po file, the
    header left out: a translation whole, so that a phrase that the file wraps is still found."""
    entry_is_header = False
    state = None
    starts, parts = [], []

    def whole():
        text = "".join(parts)
        parts.clear()
        found = (list(starts), text)
        starts.clear()
        return found

    with open(path, encoding="utf-8") as po:
        for number, line in enumerate(po, 1):
            line = line.rstrip("\n")
            if line.startswith("msgid ") and state == "msgstr" and parts:
                yield whole()
            if line.startswith("msgid "):
                entry_is_header = line == 'msgid ""'
                state = "msgid"
            elif line.startswith(("msgid_plural ", "msgctxt ")):
                state = "msgid"
            elif line.startswith("msgstr"):
                if parts:
                    yield whole()
                state = "msgstr"
            elif line.startswith('"'):
                # A msgid "" that goes on over the next lines is no header.
                if state == "msgid":
                    entry_is_header = False
            else:
                if state == "msgstr" and parts:
                    yield whole()
                state = None
            if state == "msgstr" and not entry_is_header and '"' in line:
                content = line[line.find('"') + 1:line.rfind('"')]
                starts.append((sum(len(part) for part in parts), number))
                parts.append(unescape(content))
    if parts:
        yield whole()


def unescape(text):
    return re.sub(r"\\(.)", lambda found: {"n": "\n", "t": "\t"}.get(found.group(1),
                                                                       found.group(1)), text)


def guide_lines(path):
    """(the line numbers at which its lines start, text) of each paragraph of a guide, without
    its code: a paragraph whole, so that a phrase that it wraps is still found."""
    fenced = in_code = False
    previous = last_text = ""
    starts, parts = [], []

    def whole():
        found = (list(starts), " ".join(parts))
        starts.clear()
        parts.clear()
        return found

    with open(path, encoding="utf-8") as guide:
        for number, line in enumerate(guide, 1):
            line = line.rstrip("\n")
            if line.lstrip().startswith("```"):
                fenced = not fenced
                continue
            # An indented block after a blank line is code, unless it continues a list's item.
            indented = line.startswith("    ")
            in_code = indented and (in_code or (not previous.strip() and not re.match(
                r"\s*([-*]|[0-9]+\.)\s|\s", last_text)))
            previous = line
            if line.strip() and not in_code:
                last_text = line
            if fenced or in_code or not line.strip():
                if parts:
                    yield whole()
                continue
            starts.append((sum(len(part) + 1 for part in parts), number))
            parts.append(re.sub(r"`[^`]*`", lambda code: " " * len(code.group(0)), line))
    if parts:
        yield whole()


def finder(variant, language):
    # A space stands for any run of them, as a wrapped line leaves it.
    pattern = r"\s+".join(re.escape(word) for word in variant.split(" "))
    if language in WITHOUT_SPACES:
        return re.compile(pattern)
    return re.compile(r"(?<!\w)" + pattern + r"(?!\w)", re.IGNORECASE)


def check(glossary_path, files):
    terms, language = read_glossary(glossary_path)
    allowed = [word for term in terms.values() for word in term["use"]]
    rules = []
    for term, words in terms.items():
        for variant in words["refuse"]:
            # A term's own word that holds the variant ("フォルダー" holds "フォルダ") is right.
            holding = [word for word in allowed if variant.lower() in word.lower()]
            shelter = [finder(word, language) for word in words["except"] + holding]
            rules.append((term, words["use"][0], variant, finder(variant, language), shelter))
    problems = []
    for path in files:
        lines = po_lines(path) if path.endswith(".po") else guide_lines(path)
        for starts, text in lines:
            for term, use, variant, found, shelter in rules:
                # What an exception or a term's own word covers is taken out, the rest kept
                # apart so that nothing joins across it.
                open_text = text
                for covered in shelter:
                    open_text = covered.sub(lambda match: "\0" * len(match.group(0)), open_text)
                for match in found.finditer(open_text):
                    number = [line for offset, line in starts if offset <= match.start()][-1]
                    problems.append(f'{path}:{number}: "{variant}" for {term}: use "{use}"')
    return problems


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        problems = check(argv[0], argv[1:])
    except (ValueError, configparser.Error, OSError) as error:
        print(f"glossary.py: {error}", file=sys.stderr)
        return 2
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
