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
otherwise). Prints what it ran and "same outcome in N languages", or what differs."""

import json
import os
import re
import subprocess
import sys

LANGUAGES = {"fr": "fr_FR", "de": "de_DE", "es": "es_ES", "it": "it_IT", "ja": "ja_JP", "pl": "pl_PL"}
# Names stay as they are in every language: programs, stores, the game's objects, options.
NAMES = {"OK", "FAIL", "Starfield", "SFSE", "Corbelwick", "Steam", "Microsoft", "Store", "Xbox",
         "MO2", "Mod", "Organizer", "Address", "Library", "for", "Plugins", "versionlib", "Proton",
         "OneDrive", "Windows", "Linux", "Deck", "Data", "Documents", "My", "Games", "Logs"}
# English words that a sentence in English has and none of the other six languages uses.
ENGLISH = re.compile(r"\b(the|is|are|not|and|with|does|cannot|this|there|your|fits|missing|"
                     r"install|found|should|which|when|from|into|too)\b")


def run(command, language, by_environment, extra=()):
    env = dict(os.environ)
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
    for problem in problems:
        print("DIFFERS:", problem)
    if not problems:
        print(f"same outcome in {len(LANGUAGES) + 1} languages")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
