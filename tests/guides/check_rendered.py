#!/usr/bin/env python3
"""Renders every shipped guide as tools/package.sh does, and checks that the text files read in
Notepad without scrolling sideways and lose nothing:
   check_rendered.py SOURCE_DIR
- a UTF-8 byte-order mark, then CRLF line ends only;
- every line within 100 columns, a CJK font's double-width characters counting 2;
- no line that starts with a CJK mark that may not begin one (、。）」 and the like), nor one broken
  at the space French sets before : ; ! ? » or after «;
- no Markdown mark left: no backquote, no "**", no *emphasis*, no line that starts with "#", no
  table row written with bars;
- every troubleshooting message, quoted, on one line; every table cell's text and every other
  source line's text, spaces and marks aside, in the rendered text."""

import importlib.util
import pathlib
import re
import subprocess
import sys
import tempfile

source = pathlib.Path(sys.argv[1])
renderer_path = source / "tools" / "render-guide.py"
loader_spec = importlib.util.spec_from_file_location("render_guide", renderer_path)
renderer = importlib.util.module_from_spec(loader_spec)
loader_spec.loader.exec_module(renderer)

WIDTH = 100  # Notepad's window at a usual size, with word wrap off
failures = []


def fail(guide, text):
    failures.append(f"{guide}: {text}")


def shipped_guides(work):
    # The players' guide is the README up to its developers' part, as the release ships it.
    readme = (source / "README.md").read_text(encoding="utf-8")
    players = work / "README.md"
    players.write_text(readme[: readme.index("\n## For developers")] + "\n", encoding="utf-8")
    yield players
    yield from sorted((source / "docs").glob("guide.*.md"))
    yield source / "tools" / "versionlib" / "README.md"


def flat(text):
    """The text without spaces and without the marks the renderer drops or changes."""
    return re.sub(r'[\s`*"]+', "", re.sub(r"^#+ ", "", text))


# What Notepad would show as Markdown: a star that opens emphasis (after a space or a mark, before
# a letter) and one that closes it (after a letter, before a space or a mark), on one line.
EMPHASIS = re.compile(r"(?<![\w*])\*[^\s*][^*]*(?<=[^\s*])\*(?![\w*])")
MARKS = [
    ("a backquote", re.compile(r"`")),
    ('"**"', re.compile(r"\*\*")),
    ("emphasis", EMPHASIS),
    ("a heading's hashes", re.compile(r"^\s*#")),
    ("a table row with bars", re.compile(r"^\s*\|")),
]


def check(guide, markdown, rendered_bytes):
    name = guide.name if guide.parent.name != "versionlib" else "tools/versionlib/README.md"
    bom = b"\xef\xbb\xbf"
    if not rendered_bytes.startswith(bom):
        fail(name, "no UTF-8 byte-order mark")
    text = rendered_bytes[len(bom) :].decode("utf-8")
    if not text.endswith("\r\n"):
        fail(name, "the last line has no CRLF")
    lines = text.split("\r\n")[:-1]
    measure = renderer.Measure(renderer.writes_cjk(markdown))
    for number, line in enumerate(lines, 1):
        if "\r" in line or "\n" in line:
            fail(name, f"line {number}: a line end other than CRLF")
        if measure.width(line) > WIDTH:
            fail(name, f"line {number} is {measure.width(line)} columns wide: {line}")
        if line and line[0] in "、。，．）」』】〕":
            fail(name, f"line {number} starts with a mark that ends a phrase: {line}")
        if line.strip() and (line.lstrip()[0] in ":;!?»" or line.endswith("«")):
            fail(name, f"line {number} is broken at a French mark's space: {line}")
        for mark, pattern in MARKS:
            if pattern.search(line):
                fail(name, f"line {number} holds Markdown, {mark}: {line}")

    everything = flat(text)
    for line in markdown.splitlines():
        if line.startswith("| `"):
            message = renderer.plain(re.match(r"\| (`[^`]*`)", line).group(1))
            if not any(message in rendered for rendered in lines):
                fail(name, f"the troubleshooting message {message} is lost")
        if line.startswith("|"):
            cells = renderer.table_cells(line)
            lost = [cell for cell in cells if flat(cell) not in everything]
            if lost and not re.fullmatch(r"\|?[-|: ]+\|?", line):
                fail(name, f"a table cell is lost: {lost[0]}")
        elif flat(line) not in everything:
            fail(name, f"a line is lost: {line}")


with tempfile.TemporaryDirectory() as folder:
    work = pathlib.Path(folder)
    guides = list(shipped_guides(work))
    if len(guides) < 3:
        fail("docs", "the translated guides are missing")
    for guide in guides:
        out = work / "rendered.txt"
        subprocess.run([sys.executable, str(renderer_path), str(guide), str(out)], check=True)
        check(guide, guide.read_text(encoding="utf-8"), out.read_bytes())

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
