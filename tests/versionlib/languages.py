#!/usr/bin/env python3
"""Runs versionlib in English and in each other language on the same arguments and fails unless
every language gives the same exit status, the same --json codes, every line of the English run
translated, and every file name and quoted log line of it still there as it is:
   languages.py [--by-environment VARIABLE] [--json] [--any-length] -- COMMAND... ARGUMENTS...
Each language is chosen with --lang XX, or with --by-environment through VARIABLE=xx_XX.UTF-8,
the other locale variables unset: LANG as a Linux desktop or a Steam Deck sets it, or LC_ALL,
from which Wine takes the Windows display language even where the machine has no such locale.
With --json the command is also run with --json, and the codes of its findings compared. Each
language writes as many lines as English, unless --any-length (a text that a translation may wrap
otherwise). With --columns 60,100 the report is also run in every language, English too, on
screens of those widths (COLUMNS), and must come out wrapped as the same text: no line wider than
the screen but one that holds a path or a quoted log line too wide for it alone, every
continuation further in than its line (never at column 0), and every path (the JSON's, with
--json, and the file names) and quoted log line whole on one line. Prints what it ran and "same
outcome in N languages", or what differs."""

import json
import os
import re
import subprocess
import sys
import unicodedata

LANGUAGES = {"fr": "fr_FR", "de": "de_DE", "es": "es_ES", "it": "it_IT", "ja": "ja_JP", "pl": "pl_PL"}
# Names stay as they are in every language: programs, stores, the game's objects, options.
NAMES = {"OK", "FAIL", "Starfield", "SFSE", "Corbelwick", "Steam", "Microsoft", "Store", "Xbox",
         "MO2", "Mod", "Organizer", "Address", "Library", "for", "Plugins", "versionlib", "Proton",
         "OneDrive", "Windows", "Linux", "Deck", "Data", "Documents", "My", "Games", "Logs"}
# English words that a sentence in English has and none of the other six languages uses.
ENGLISH = re.compile(r"\b(the|is|are|not|and|with|does|cannot|this|there|your|fits|missing|"
                     r"install|found|should|which|when|from|into|too)\b")


def run(command, language, by_environment, extra=(), columns=None):
    env = dict(os.environ)
    if columns:
        env["COLUMNS"] = str(columns)
    args = list(command) + list(extra)
    if by_environment and language != "en":
        for name in ("LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"):
            env.pop(name, None)
        env[by_environment] = LANGUAGES[language] + ".UTF-8"
    else:
        args += ["--lang", language]
    done = subprocess.run(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=60)
    text = (done.stdout + done.stderr).decode("utf-8", "replace").replace("\r", "")
    return done.returncode, text, done.stdout.decode("utf-8", "replace")


def unquoted(line):
    """The line without its quoted parts (log lines, arguments as given) and its paths."""
    line = re.sub(r'"[^"]*"|“[^”]*”|„[^“”]*[“”]|«[^»]*»|「[^」]*」|`[^`]*`', " ", line)
    # A command as it is typed, and the words that stand for what is given (FILE, A.B.C.D).
    line = re.sub(r"\bversionlib( (check|dump|pack|help))?\b", " ", line)
    return " ".join(word for word in line.split()
                    if not re.search(r"[\\/]|\.[A-Za-z]|^\[?-|[0-9]|^[A-Z-]{2,}\]?$", word))


def sentence(line):
    """Whether the English line says something in words besides names."""
    words = re.findall(r"[A-Za-z]{2,}", unquoted(line))
    return any(word not in NAMES for word in words)


def file_names(text):
    return set(re.findall(r"[^\s\"'(),;:«»„“”「」]+\.(?:exe|dll|bin|txt|log|ini|vdf|csv)\b", text))


def quoted(text):
    """The log lines the run quotes: SFSE's, in double quotes after sfse.txt, and the plugin's line
    that ended the last start, from its time on."""
    return (set(re.findall(r'sfse\.txt ?: ("[^\n]*")', text)) |
            set(re.findall(r"\[\d{4}-\d\d-\d\d [^\n]*", text)))


def codes(value):
    """Every "code" of the JSON document, in order."""
    found = []
    if isinstance(value, dict):
        for key, item in value.items():
            if key == "code":
                found.append(item)
            found += codes(item)
    elif isinstance(value, list):
        for item in value:
            found += codes(item)
    return found


def paths(value):
    """Every "path" of the JSON document."""
    found = []
    if isinstance(value, dict):
        for key, item in value.items():
            if key == "path":
                found.append(item)
            found += paths(item)
    elif isinstance(value, list):
        for item in value:
            found += paths(item)
    return found


def width(text):
    """The columns a console gives `text`, as versionlib counts them."""
    columns = 0
    for character in text:
        if unicodedata.category(character) in ("Mn", "Me", "Cf"):
            continue
        columns += 2 if unicodedata.east_asian_width(character) in ("W", "F") else 1
    return columns


def wrapping_problems(unwrapped, wrapped, columns, whole):
    """What is wrong with `wrapped`, the report `unwrapped` laid out on a screen of `columns`."""
    problems = []
    lines = wrapped.splitlines()
    for line in lines:
        if width(line) <= columns:
            continue
        # Too wide only for a path or quoted log line alone, with its punctuation.
        body = line.strip()
        held = max((each for each in whole if each in body), key=len, default="")
        rest = body.replace(held, "", 1) if held else body
        if not held or " " in rest or len(rest) > 4:
            problems.append(f"{width(line)} columns wide: {line}")
    at = 0
    for line in unwrapped.splitlines():
        want = "".join(line.split())
        indent = len(line) - len(line.lstrip(" "))
        got = ""
        first = True
        while first or len(got) < len(want):
            if at == len(lines):
                return problems + [f"the wrapped text ends before: {line}"]
            piece = lines[at]
            at += 1
            lead = len(piece) - len(piece.lstrip(" "))
            if not first and lead <= indent:
                problems.append(f"a continuation at column {lead}: {piece}")
            got += "".join(piece.split())
            first = False
        if got != want:
            return problems + [f"the wrapped text differs from: {line}"]
    if at != len(lines):
        problems.append(f"the wrapped text goes on: {lines[at]}")
    for each in sorted(whole):
        if each in unwrapped and not any(each in line for line in lines):
            problems.append(f"broken: {each}")
    return problems


def keys(value):
    if isinstance(value, dict):
        return {key: keys(item) for key, item in value.items()}
    if isinstance(value, list):
        return [keys(item) for item in value]
    return None


def main(argv):
    options = argv[: argv.index("--")]
    by_environment = None
    if "--by-environment" in options:
        by_environment = options[options.index("--by-environment") + 1]
    with_json = "--json" in options
    any_length = "--any-length" in options
    widths = []
    if "--columns" in options:
        widths = [int(each) for each in options[options.index("--columns") + 1].split(",")]
    command = argv[argv.index("--") + 1:]
    problems = []
    status, english, _ = run(command, "en", False)
    english_lines = english.splitlines()
    english_sentences = {line for line in english_lines if sentence(line)}
    if with_json:
        _, _, english_json = run(command, "en", False, ["--json"])
        english_document = json.loads(english_json)
    print(f"English, exit status {status}:\n{english}")
    for language in LANGUAGES:
        their_status, text, _ = run(command, language, by_environment)
        where = f"{language}{' by ' + by_environment if by_environment else ''}"
        print(f"{where}, exit status {their_status}:\n{text}")
        if their_status != status:
            problems.append(f"{where}: exit status {their_status}, English {status}")
        lines = text.splitlines()
        if len(lines) != len(english_lines) and not any_length:
            problems.append(f"{where}: {len(lines)} lines, English {len(english_lines)}")
        for line in lines:
            if line in english_sentences:
                problems.append(f"{where}: not translated: {line}")
        for line in lines:
            left = ENGLISH.search(unquoted(line))
            if left:
                problems.append(f"{where}: English \"{left.group(0)}\" in: {line}")
        for name in sorted(name for name in file_names(english) if name not in text):
            problems.append(f"{where}: {name} is no longer named")
        for quote in sorted(quote for quote in quoted(english) if quote not in text):
            problems.append(f"{where}: {quote} is no longer quoted as it is")
        if with_json:
            _, _, document = run(command, language, by_environment, ["--json"])
            document = json.loads(document)
            if codes(document) != codes(english_document):
                problems.append(f"{where}: JSON codes {codes(document)}, English "
                                f"{codes(english_document)}")
            if keys(document) != keys(english_document):
                problems.append(f"{where}: the JSON keys differ from English")
            if document.get("exit") != english_document.get("exit"):
                problems.append(f"{where}: JSON exit differs")
    whole = file_names(english) | quoted(english)
    if with_json:
        whole |= set(paths(english_document))
    for language in ["en", *LANGUAGES] if widths else []:
        _, _, unwrapped = run(command, language, by_environment)
        for columns in widths:
            _, _, text = run(command, language, by_environment, columns=columns)
            where = f"{language} at {columns} columns"
            print(f"{where}:\n{text}")
            problems += [f"{where}: {problem}"
                         for problem in wrapping_problems(unwrapped, text, columns, whole)]
    for problem in problems:
        print("DIFFERS:", problem)
    if not problems:
        print(f"same outcome in {len(LANGUAGES) + 1} languages")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
