#!/usr/bin/env python3
"""Renders a players' guide, written in Markdown, as the text file shipped beside the plugin:
   tools/render-guide.py GUIDE.md OUT.txt
Notepad shows a .txt file as it is, so the text carries no Markdown marks: a code span stands in
double quotes instead of backquotes (bare when it holds a double quote itself), emphasis loses its
stars, and headings their hashes, a heading standing out by the line of = or - under it (and over
it, for the title). Every line is wrapped to fit in 100 columns (a
character that CJK fonts draw double-width counts 2). A table is laid out in aligned columns
under a rule, its last column's text wrapped within what the others leave; one whose other columns
leave too little for that becomes a list: each row's first cell on a line of its own, then each
other cell under it, named by its column's heading. Code lines stay as they are
unless too wide, then they are broken at spaces. The file is UTF-8 with a byte-order mark, so that
every editor reads the letters as UTF-8 (Notepad on a Japanese system included), and has CRLF
line ends."""

import re
import sys
import unicodedata

WIDTH = 100
CODE_CONTINUATION = 4  # further indentation of the rest of a code line broken in two

# Japanese line-breaking rules: no line starts with these, and none ends with those.
NO_LINE_START = set(
    "、。，．・：；？！ー～）」』】〕〉》〙〗］｝"
    "ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ々ゝゞヽヾ"
    "”’),.:;!?]}%"
)
NO_LINE_END = set("（「『【〔〈《〘〖［｛“‘([{")


def is_wide(char, ambiguous_wide=False):
    kind = unicodedata.east_asian_width(char)
    return kind in "WF" or (ambiguous_wide and kind == "A")


def writes_cjk(text):
    """Whether a text is written in a CJK script: its fonts draw ambiguous-width characters, such
    as › and …, double-width too."""
    return any(is_wide(char) for char in text)


class Measure:
    def __init__(self, ambiguous_wide):
        self.ambiguous_wide = ambiguous_wide

    def width(self, text):
        return sum(2 if is_wide(c, self.ambiguous_wide) else 1 for c in text)


def split_code_spans(text):
    """The text in pieces, each a `code span` or the plain text between them."""
    return [piece for piece in re.split(r"(`[^`]*`)", text) if piece]


def is_code_span(piece):
    return len(piece) > 1 and piece.startswith("`") and piece.endswith("`")


# Emphasis, *one* or **more** stars around a text that neither starts nor ends with a space; a
# star inside a word or a name (`README*.txt`) is no emphasis.
EMPHASIS = re.compile(r"(?<![\w*])(\*{1,2})(?=[^\s*])(.+?)(?<=[^\s*])\1(?![\w*])")


def segments(text):
    """The text as (piece, is_code) pairs without their marks: a code span's text in double
    quotes, which show where a message starts and ends, spaces included; the text between code
    spans without its emphasis stars."""
    result = []
    for piece in split_code_spans(text):
        if is_code_span(piece):
            code = piece[1:-1]
            result.append((code if '"' in code else f'"{code}"', True))
        else:
            result.append((EMPHASIS.sub(r"\2", piece), False))
    return result


def plain(text):
    """The text as Notepad shows it: code spans quoted, no emphasis."""
    return "".join(piece for piece, _ in segments(text))


def is_wide_mark(char):
    return is_wide(char) and unicodedata.category(char)[0] in "PS"


def join_lines(lines):
    """A paragraph's source lines as one text: a line break between two CJK characters, or next to
    a CJK mark such as 、 or 「, stands for nothing, any other for a space."""
    text = ""
    for line in (line.strip() for line in lines):
        if text and line:
            before, after = text[-1], line[0]
            if not (
                (is_wide(before) and is_wide(after)) or is_wide_mark(before) or is_wide_mark(after)
            ):
                text += " "
        text += line
    return text


def tokens(text):
    """The text, its marks dropped, as (piece, spaced) pairs, a line break allowed before each
    piece: spaced pieces follow a space, which the break replaces; the others follow a CJK
    character, or come before one, where the line-breaking rules allow. A code span is never
    broken."""
    result = []
    spaced = False
    word = ""

    def finish_word():
        nonlocal word, spaced
        if word:
            result.append((word, spaced))
        word = ""

    for piece, is_code in segments(text):
        if is_code:
            if word and piece and may_break(word[-1], piece[0]):
                finish_word()
                spaced = False
            word += piece
            continue
        for index, char in enumerate(piece):
            if char == " " and not keeps_together(word, piece[index + 1 : index + 2]):
                finish_word()
                spaced = True
                continue
            if word and may_break(word[-1], char):
                finish_word()
                spaced = False
            word += char
    finish_word()
    return result


# French sets a space before these marks, and after «: no line starts or ends there.
NO_BREAK_AFTER_SPACE = set(":;!?»")


def keeps_together(word, after):
    """Whether a space between `word` and the character `after` is one no line may break at."""
    return bool(after) and after in NO_BREAK_AFTER_SPACE or word.endswith("«")


def may_break(before, after):
    if before == " " or after == " ":
        return False
    if not (is_wide(before) or is_wide(after)):
        return False
    return after not in NO_LINE_START and before not in NO_LINE_END


def wrap(text, indent, measure, hanging=None, width=WIDTH):
    """The text in lines of at most `width` columns, the first indented by `indent`, the others by
    `hanging` (the same by default). A piece wider than a whole line stands on a line of its own."""
    hanging = indent if hanging is None else hanging
    lines = []
    line = " " * indent
    empty = True
    for piece, spaced in tokens(text):
        gap = " " if spaced and not empty else ""
        if not empty and measure.width(line + gap + piece) > width:
            lines.append(line.rstrip())
            line = " " * hanging
            gap = ""
        line += gap + piece
        empty = False
    lines.append(line.rstrip())
    return lines


def wrap_code(line, measure):
    """A code line as it is, or broken at spaces into lines that fit, the rest indented further."""
    if measure.width(line) <= WIDTH:
        return [line]
    indent = len(line) - len(line.lstrip(" "))
    words = line.strip().split(" ")
    lines = []
    current = " " * indent + words[0]
    for word in words[1:]:
        if measure.width(current + " " + word) > WIDTH:
            lines.append(current)
            current = " " * (indent + CODE_CONTINUATION) + word
        else:
            current += " " + word
    lines.append(current)
    return lines


def table_cells(line):
    """The cells of a table row, split at the bars outside code spans."""
    cells = [""]
    for piece in split_code_spans(line.strip().strip("|")):
        if piece.startswith("`"):
            cells[-1] += piece
            continue
        parts = piece.split("|")
        cells[-1] += parts[0]
        cells.extend(parts[1:])
    return [cell.strip() for cell in cells]


COLUMN_GAP = "  "
NARROWEST_LAST_COLUMN = 40  # a table whose last column would be narrower becomes a list


def is_table_rule(line):
    return re.fullmatch(r"\|?[-|: ]+\|?", line) is not None


def render_table(lines, measure):
    rows = [table_cells(line) for line in lines if not is_table_rule(line)]
    columns = max(len(row) for row in rows)
    rows = [row + [""] * (columns - len(row)) for row in rows]
    shown = [[plain(cell) for cell in row] for row in rows]
    widths = [max(measure.width(row[column]) for row in shown) for column in range(columns)]
    # The last column starts where the others end; its text wraps within what is left.
    last = sum(widths[:-1]) + len(COLUMN_GAP) * (columns - 1)
    if last + min(widths[-1], NARROWEST_LAST_COLUMN) <= WIDTH:
        widths[-1] = min(widths[-1], WIDTH - last)

        def aligned(row, cells):
            lead = [cell + " " * (width - measure.width(cell)) for cell, width in zip(row, widths)]
            lines = wrap(cells[-1], last, measure, width=WIDTH) if columns > 1 else [row[0]]
            lines[0] = (COLUMN_GAP.join(lead[:-1]) + COLUMN_GAP + lines[0].lstrip()).rstrip()
            return lines

        rule = COLUMN_GAP.join("-" * width for width in widths)
        out = aligned(shown[0], rows[0]) + [rule]
        for row, cells in zip(shown[1:], rows[1:]):
            out.extend(aligned(row, cells))
        return out

    names, rows = shown[0], rows[1:]
    out = []
    for row in rows:
        if out:
            out.append("")
        out.extend(wrap(row[0], 0, measure))
        for name, cell in zip(names[1:], row[1:]):
            out.extend(wrap(f"{name}: {cell}", 4, measure, hanging=6))
    return out


HEADING = re.compile(r"^(#+) +")


def render_heading(lines, measure):
    """A heading without its hashes, underlined: the title with = over and under it, a part with
    = under it, a section with - under it."""
    level = len(HEADING.match(lines[0]).group(1))
    text = join_lines([HEADING.sub("", lines[0])] + lines[1:])
    out = wrap(text, 0, measure)
    rule = "=" if level <= 2 else "-"
    underline = rule * max(measure.width(line) for line in out)
    return ([underline] if level == 1 else []) + out + [underline]


LIST_ITEM = re.compile(r"^( *)([-*]|\d+\.) ")


def render_block(lines, measure):
    if all(line.startswith("|") for line in lines):
        return render_table(lines, measure)
    if HEADING.match(lines[0]):
        return render_heading(lines, measure)
    if all(line.startswith("    ") for line in lines) and not LIST_ITEM.match(lines[0]):
        return [part for line in lines for part in wrap_code(line, measure)]

    # Paragraphs and list items: each item's text runs on, under its marker, until the next item.
    out = []
    items = []  # (indent of the text, indent of the first line, marker, lines)
    for line in lines:
        item = LIST_ITEM.match(line)
        if item:
            indent = len(item.group(1))
            marker = item.group(2) + " "
            items.append((indent + len(marker), indent, marker, [line[item.end() :]]))
        elif items:
            items[-1][3].append(line)
        else:
            indent = len(line) - len(line.lstrip(" "))
            items.append((indent, indent, "", [line]))
    for hanging, indent, marker, text in items:
        out.extend(wrap(marker + join_lines(text), indent, measure, hanging))
    return out


def render(markdown):
    measure = Measure(ambiguous_wide=writes_cjk(markdown))
    blocks = []
    current = []
    for line in markdown.splitlines():
        line = line.rstrip()
        if line:
            current.append(line)
        elif current:
            blocks.append(current)
            current = []
    if current:
        blocks.append(current)
    out = []
    for block in blocks:
        if out:
            out.append("")
        out.extend(render_block(block, measure))
    return out


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: render-guide.py GUIDE.md OUT.txt")
    with open(sys.argv[1], encoding="utf-8") as source:
        lines = render(source.read())
    with open(sys.argv[2], "wb") as target:
        target.write(b"\xef\xbb\xbf" + "".join(line + "\r\n" for line in lines).encode("utf-8"))


if __name__ == "__main__":
    main()
