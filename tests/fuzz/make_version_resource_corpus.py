#!/usr/bin/env python3
"""Writes the version-resource fuzzer's seed corpus into version_resource_corpus/ beside this
script: small 64-bit and 32-bit Windows executables laid out as a linker lays them out, with
version resources as a resource compiler writes them, well formed and damaged at each step of the
way to ProductVersion. `make test` replays the corpus natively."""
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent

NT_HEADERS = 0x80
FILE_ALIGNMENT = 0x200
SUBDIRECTORY = 0x80000000
RT_VERSION = 16
CODE, INITIALIZED_DATA = 0x20, 0x40
EXECUTE, READ, WRITE = 0x20000000, 0x40000000, 0x80000000


def utf16(text):
    return text.encode("utf-16-le", "surrogatepass")


def align4(data):
    return data + b"\0" * (-len(data) % 4)


def node(key, value=b"", text=False, children=()):
    # wLength, wValueLength (characters for a text, bytes otherwise), wType, the key and its
    # terminator, then the value and each child on a 4-byte boundary.
    body = align4(b"\0" * 6 + utf16(key + "\0")) + value
    for child in children:
        body = align4(body) + child
    value_length = len(value) // 2 if text else len(value)
    return struct.pack("<3H", len(body), value_length, int(text)) + body[6:]


def text_value(key, text, terminated=True):
    return node(key, utf16(text + ("\0" if terminated else "")), text=True)


def block(key, children):
    return node(key, text=True, children=children)


def version_info(strings, table="040904B0", string_info="StringFileInfo"):
    fixed = struct.pack("<I", 0xFEEF04BD) + b"\0" * 48
    translation = node("Translation", struct.pack("<I", 0x04B00409))
    return node("VS_VERSION_INFO", fixed, children=[
        block(string_info, [block(table, strings)]),
        block("VarFileInfo", [translation])])


def game_info(version="1.10.32.0"):
    return version_info([text_value("FileDescription", "Starfield"),
                         text_value("FileVersion", version),
                         text_value("ProductVersion", version)])


def directory(entries, named=()):
    # A resource directory: its header with the counts of named and id entries, then the entries,
    # each a name or id and the offset of what it leads to, from the section's start.
    out = struct.pack("<IIHHHH", 0, 0, 0, 0, len(named), len(entries))
    for name, target in list(named) + list(entries):
        out += struct.pack("<II", name, target)
    return out


def resource_section(address, data, type_=RT_VERSION, id_=1, languages=(0x0409,),
                     named_types=0):
    # The directories of types, ids and languages, the data entries, then the resource's bytes.
    types_at = 0
    types_size = 16 + 8 * (1 + named_types)
    ids_at = types_at + types_size
    languages_at = ids_at + 24
    entries_at = languages_at + 16 + 8 * len(languages)
    data_at = entries_at + 16 * len(languages)
    named = [(SUBDIRECTORY | 0x7FF0, 0)] * named_types  # names the reader passes over
    out = directory([(type_, SUBDIRECTORY | ids_at)], named)
    out += directory([(id_, SUBDIRECTORY | languages_at)])
    out += directory([(language, entries_at + 16 * i) for i, language in enumerate(languages)])
    for _ in languages:
        out += struct.pack("<4I", address + data_at, len(data), 0, 0)
    return out + data


def executable(resources, pe32=False, resource_index=3, directory_count=16):
    # Code, read-only and writable data, and the resources in the section `resource_index`.
    sections = [(".text", 0x1000, 0x2000, CODE | EXECUTE | READ),
                (".rdata", 0x3000, 0x400, INITIALIZED_DATA | READ),
                (".data", 0x3400, 0x400, INITIALIZED_DATA | READ | WRITE)]
    if resources is not None:
        sections.insert(resource_index, (".rsrc", 0x5000, 0x1000, INITIALIZED_DATA | READ))
    optional_size = 224 if pe32 else 240
    headers_size = NT_HEADERS + 24 + optional_size + 40 * len(sections)
    raw_at = -(-headers_size // FILE_ALIGNMENT) * FILE_ALIGNMENT
    optional = bytearray(optional_size)
    struct.pack_into("<H", optional, 0, 0x10B if pe32 else 0x20B)
    struct.pack_into("<II", optional, 56, 0x6000, 0x400)  # SizeOfImage, SizeOfHeaders
    directories_at = 96 if pe32 else 112
    struct.pack_into("<I", optional, directories_at - 4, directory_count)
    if resources is not None:
        struct.pack_into("<II", optional, directories_at + 16, 0x5000, len(resources))
    dos = bytearray(0x80)
    dos[0:2] = b"MZ"
    struct.pack_into("<i", dos, 0x3C, NT_HEADERS)
    file_header = b"PE\0\0" + struct.pack("<HHIIIHH", 0x8664, len(sections), 0, 0, 0,
                                           optional_size, 0x22)
    table = b""
    for name, address, size, flags in sections:
        raw = (len(resources), raw_at) if name == ".rsrc" else (0, 0)
        table += struct.pack("<8sIIIIIIHHI", name.encode(), size, address, raw[0], raw[1], 0, 0,
                             0, 0, flags)
    out = bytes(dos) + file_header + bytes(optional) + table
    out += b"\0" * (raw_at - len(out))
    return out + (resources or b"")


def with_version(info, **options):
    return executable(resource_section(0x5000, info), **options)


def patched(data, at, fmt, value):
    out = bytearray(data)
    struct.pack_into(fmt, out, at, value)
    return bytes(out)


GAME = with_version(game_info())
RSRC = GAME.index(resource_section(0x5000, game_info()))
STRINGS = GAME.index(utf16("StringFileInfo")) - 6
PRODUCT = GAME.index(utf16("ProductVersion")) - 6

FILES = {
    "game.exe": GAME,
    "pe32.exe": with_version(game_info(), pe32=True),
    "resources_first_section.exe": with_version(game_info(), resource_index=0),
    "names_in_other_cases.exe": with_version(
        version_info([text_value("PRODUCTVERSION", "1.7.23.0")], table="040904b0",
                     string_info="stringfileinfo")),
    "no_terminator.exe": with_version(
        version_info([text_value("ProductVersion", "1.2", terminated=False)])),
    "two_product_versions.exe": with_version(
        version_info([text_value("ProductVersion", "1.7.23.0"),
                      text_value("ProductVersion", "2.0.0.0")])),
    "empty_product_version.exe": with_version(version_info([block("ProductVersion", [])])),
    "not_a_version.exe": with_version(
        version_info([text_value("ProductVersion", "beta \u00e9\ud800 \U0001f600")])),
    "other_table.exe": with_version(
        version_info([text_value("ProductVersion", "1.0.0.0")], table="040704B0")),
    "no_product_version.exe": with_version(
        version_info([text_value("FileVersion", "1.10.32.0")])),
    "named_types_first.exe": executable(resource_section(0x5000, game_info(), named_types=2)),
    "two_languages.exe": executable(
        resource_section(0x5000, game_info(), languages=(0x0407, 0x0409))),
    "other_resource_type.exe": executable(resource_section(0x5000, game_info(), type_=24)),
    "other_resource_id.exe": executable(resource_section(0x5000, game_info(), id_=2)),
    "no_resources.exe": executable(None),
    "two_data_directories.exe": with_version(game_info(), directory_count=2),
    "cut_in_the_section.exe": GAME[:RSRC + 80],
    "cut_in_the_tree.exe": GAME[:PRODUCT + 20],
    "data_smaller_than_its_tree.exe": patched(GAME, RSRC + 72 + 4, "<I", 64),
    "node_past_its_parent.exe": patched(GAME, STRINGS, "<H", 0xFFF0),
    "value_past_its_node.exe": patched(GAME, PRODUCT + 2, "<H", 0x100),
    "section_past_the_file.exe": patched(GAME, NT_HEADERS + 24 + 240 + 40 * 3 + 20, "<I",
                                         0x7FFF0000),
    "more_section_headers_than_held.exe": patched(GAME, NT_HEADERS + 6, "<H", 0xFFFF),
    "dos_header_only.exe": GAME[:0x40],
}

if __name__ == "__main__":
    corpus = HERE / "version_resource_corpus"
    corpus.mkdir(exist_ok=True)
    for name, data in FILES.items():
        (corpus / name).write_bytes(data)
